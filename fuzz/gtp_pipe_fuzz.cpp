// Fuzzes GTP reply framing over a real pipe: the engine process is `cat` of the input, so the
// client reads the input as the engine's whole output (multi-line replies, missing blank
// lines, wrong ids, garbage, an early end). Every command ends in a reply or a clear failure
// within its deadline, never a hang or a crash.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FileFuzzSupport.h"
#include "NetFuzzSupport.h"
#include "platform/core/Clock.h"
#include "platform/gtp/GtpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  static const bool once = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)once;
  const std::string path = filefuzz::Write("engine-output.txt", data, size);
  varnok::platform::GtpClient client(varnok::platform::RealClock::Shared());
  if (!client.Start({"cat", path})) return 0;
  const int64_t deadline = 200000;  // a closed pipe ends every wait long before this
  for (const char* command : {"name", "version", "boardsize 9", "genmove b"}) {
    auto reply = client.Command(command, deadline);
    if (reply) netfuzz::Require(reply->text.size() <= varnok::platform::GtpClient::kMaxReply);
  }
  auto fenced = client.FencedCommand("all_move_values", deadline);
  if (fenced) netfuzz::Require(fenced->text.size() <= varnok::platform::GtpClient::kMaxReply);
  client.Stop();
  return 0;
}
