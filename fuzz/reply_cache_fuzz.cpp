// Fuzzes the two reply cache files the loading scene replays (the server list and the system
// codes): input = [flags][file bytes]. Flag bit 0 picks the file, bit 1 writes the rest as a
// body under a valid header (so the list decoders see it), otherwise the bytes go to the file
// as they are. A file is replayed only when its header and digest check out, and a decoder
// either takes the whole reply or changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FileFuzzSupport.h"
#include "NetFuzzSupport.h"
#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "platform/core/Assets.h"
#include "settings/AppIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  static const bool once = [] {
    varnok::platform::Assets::Shared().SetWritablePath(filefuzz::Folder());
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  const bool systemCodes = data[0] & 1;
  const std::string name = systemCodes ? "rd2213.lsf" : "rd2202.lsf";
  const uint16_t command = systemCodes ? 1217 : 1005;
  if (data[0] & 2) {
    JDMsgPtr m(JDMsgClass::create(static_cast<int>(size)));
    for (size_t i = 1; i < size; ++i) m->push(static_cast<uint8_t>(data[i]));
    m->MakeHeader(command, 1, false);
    m->WriteMsgClass(name);
  } else {
    filefuzz::Write(name, data + 1, size - 1);
  }
  JDMsgPtr cached(JDMsgClass::create());
  const int read = cached->ReadMsgClass(name);
  if (read <= 0) return 0;
  netfuzz::Require(cached->Length == read && cached->Position == JDMsgClass::HeaderSize);
  AppIni* ini = AppIni::getInstance();
  if (systemCodes) {
    const size_t steps = ini->StepTable.size();
    if (!ini->ParseSystemCode3(cached.get())) netfuzz::Require(ini->StepTable.size() == steps);
  } else {
    const size_t servers = ini->MainServerList.size();
    if (!ini->ParseSystemServerInfo(cached.get())) netfuzz::Require(ini->MainServerList.size() == servers);
  }
  return 0;
}
