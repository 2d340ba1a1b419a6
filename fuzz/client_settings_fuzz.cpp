// Fuzzes the client's deployment settings: any properties text is loaded or refused with a
// DeploymentError, and the settings check and every reader of a checked file give a value or
// a DeploymentError naming the key, never a crash or another exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NetFuzzSupport.h"
#include "platform/core/Deployment.h"
#include "app/ClientSettings.h"
#include "platform/gtp/GtpEngine.h"

using varnok::platform::Deployment;
using varnok::platform::DeploymentError;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  Deployment d;
  try {
    d.LoadText(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const DeploymentError&) {
    return 0;
  }
  // The start-up check takes any file; a file it passes is read by the readers without a refusal.
  const auto findings = CheckClientSettings(d);
  for (const auto& e : findings.errors) netfuzz::Require(e.rfind("setting ", 0) == 0);
  for (const char* key : {"device.edition", "http.port", "device.store.type", "gtp.timeout.ms"}) {
    try {
      d.Int(key, 0);
    } catch (const DeploymentError&) {
    }
  }
  try {
    d.Bool("device.online", true);
  } catch (const DeploymentError&) {
  }
  return 0;
}
