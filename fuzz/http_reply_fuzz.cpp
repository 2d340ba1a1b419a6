// Fuzzes the HTTP channel's reply parsing and the typed getters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NetFuzzSupport.h"
#include "net/HttpMsgClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();  // the parsers log what they refuse; a fuzzing run must not fill the disk
  HttpMsgPtr message(new HttpMsgClass("/fuzz", ""));
  message->SetResultJSon(std::string(reinterpret_cast<const char*>(data), size));
  message->GetMsgCommand();
  message->GetMsgStatus();
  for (const char* key : {"cmd", "status", "name", "value", ""}) {
    message->GetInt32Value(key);
    message->GetUInt32Value(key);
    message->GetStrValue(key);
  }
  return 0;
}
