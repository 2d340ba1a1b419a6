// Fuzzes the server's settings parser: any properties text is taken with every value in range
// or refused with a ConfigError, never a crash or another exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NetFuzzSupport.h"
#include "server/ServerConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  try {
    varnok::server::ServerConfig c =
        varnok::server::ServerConfig::LoadText(std::string(reinterpret_cast<const char*>(data), size));
    c.Validate();
    netfuzz::Require(!c.steps.empty() && c.mainPortCount >= 1);
  } catch (const varnok::server::ConfigError&) {
  }
  return 0;
}
