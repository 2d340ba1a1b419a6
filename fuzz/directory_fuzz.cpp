// Fuzzes the directory and user-data decoders: input = [decoder][reply body]. A decoder either
// takes the whole reply or changes nothing, and what it builds fits inside the reply.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "NetFuzzSupport.h"
#include "net/ComServerManager.h"
#include "net/codec/JDMsgClass.h"
#include "net/UserData.h"
#include "platform/core/Clock.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"

namespace {

// Keeps the harness off the network: sends are dropped but reported as done, and receives return 0
// at once with the buffer and address untouched.
class SilentLink : public varnok::net::DatagramLink {
 public:
  bool SendTo(const uint8_t*, size_t, const ABSocketAddress&) override { return true; }
  size_t ReceiveFrom(uint8_t*, size_t, ABSocketAddress&, int64_t) override { return 0; }
};

// Builds the manager on the first call and installs it as the shared instance, so that case 0
// below can watch its ServerSocket. It is kept for the whole process, and its state carries over
// from one input to the next.
ComServerManager* Transport() {
  static ComServerManager* manager = [] {
    auto* m = new ComServerManager(std::make_shared<SilentLink>(),
                                   std::make_shared<varnok::platform::ManualClock>(0), ComServerManager::Timing{});
    ComServerManager::replaceInstance(m);
    return m;
  }();
  return manager;
}

// A message holding the body as received (the header check is the codec's own harness).
JDMsgPtr Wrap(const uint8_t* body, size_t n) {
  ByteBufferPtr bytes(ByteBuffer::create(static_cast<int32_t>(JDMsgClass::HeaderSize + n)));
  std::memset(bytes->data, 0, JDMsgClass::HeaderSize);
  if (n > 0) std::memcpy(bytes->data + JDMsgClass::HeaderSize, body, n);
  JDMsgPtr m(JDMsgClass::create(bytes.get(), ABSocketAddress("127.0.0.1", 21300)));
  // Reading starts after the zeroed header, so the decoders see just the n body bytes.
  m->Position = JDMsgClass::HeaderSize;
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  ComServerManager* transport = Transport();
  // The decoder byte must exist before data[0] is read. A one-byte input is still run, with an
  // empty body.
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  const size_t n = size - 1;
  JDMsgPtr m = Wrap(body, n);
  // These singletons outlive each input, so a refusal is checked against values saved just before
  // the call, not against empty ones.
  AppIni* ini = AppIni::getInstance();
  AppUserInfo* user = AppUserInfo::getInstance();

  // The remainder picks the decoder: byte 8 gives case 2, byte 11 gives 5 and lands in default.
  switch (data[0] % 6) {
    case 0: {
      const ABSocketAddress before = transport->ServerSocket;
      const int64_t time = ini->ServerTime;
      if (!ini->ParseMainServerAddress(m.get())) {
        netfuzz::Require(transport->ServerSocket == before && ini->ServerTime == time);
      } else {
        netfuzz::Require(transport->ServerSocket.IsSet() && transport->ServerSocket.host.size() <= n);
      }
      break;
    }
    case 1: {
      const size_t before = ini->MainServerList.size();
      if (!ini->ParseSystemServerInfo(m.get())) {
        netfuzz::Require(ini->MainServerList.size() == before);
      } else {
        // Allows one group per 6 body bytes, so a 20-byte body may give at most 3. Groups left
        // over from earlier inputs would break this bound.
        netfuzz::Require(ini->MainServerGroups.size() <= n / 6);
        netfuzz::Require(ini->MainServerList.size() == ini->MainServerPortGroups.size());
        for (auto& g : ini->MainServerGroups) {
          // Must come before the next check, which calls front() and so needs at least one socket.
          netfuzz::Require(g->PortCount > 0 && static_cast<size_t>(g->PortCount) == g->Sockets.size());
          netfuzz::Require(g->NextSocket().IsSet() || g->Sockets.front().host.empty());
        }
      }
      break;
    }
    case 2: {
      const size_t steps = ini->StepTable.size();
      const size_t groups = ini->GroupTable.size();
      if (!ini->ParseSystemCode3(m.get())) {
        netfuzz::Require(ini->StepTable.size() == steps && ini->GroupTable.size() == groups);
      } else {
        // Charges 7 bytes per step, 3 per group and 10 fixed: two steps and one group need n of at
        // least 27.
        netfuzz::Require(ini->StepTable.size() * 7 + ini->GroupTable.size() * 3 + 10 <= n);
      }
      break;
    }
    case 3: {
      const size_t before = ini->Notices.size();
      if (!ini->ParseNoticeInfo(m.get())) {
        netfuzz::Require(ini->Notices.size() == before);
      } else {
        // Three notices need at least 32 bytes: 10 each plus 2.
        netfuzz::Require(ini->Notices.size() * 10 + 2 <= n);
      }
      break;
    }
    case 4: {
      const uint32_t before = user->UserNo;
      // A copy, since a reference would follow the change it is meant to detect.
      const std::string nick = user->NickName;
      if (!SetUserInfoData(m.get(), "fuzz")) {
        netfuzz::Require(user->UserNo == before && user->NickName == nick);
      } else {
        netfuzz::Require(n >= 45 && user->NickName.size() <= n);
      }
      break;
    }
    default: {
      const int64_t until = user->UseStopUntil;
      // Only a refusal is checked here; an accepted body has no size bound to meet.
      if (!SetUserInfoData2(m.get())) netfuzz::Require(user->UseStopUntil == until);
      break;
    }
  }
  return 0;
}
