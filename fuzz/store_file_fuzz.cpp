// Fuzzes the key-value store file: any file opens as a store (or is refused and left alone),
// values read back as they were set, and a flushed store reopens with the same values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FileFuzzSupport.h"
#include "NetFuzzSupport.h"
#include "platform/core/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  auto& store = varnok::platform::KeyValueStore::Shared();
  store.Reset();
  const std::string path = filefuzz::Write("store.properties", data, size);
  if (!store.Open(path)) {
    store.Reset();
    return 0;
  }
  store.GetText("Language");
  store.GetInt("UserNo");
  store.GetBool("Setting.Music");
  store.SetText("fuzz.text", "a = b\n#c\\");
  store.SetInt("fuzz.int", -7);
  netfuzz::Require(store.GetText("fuzz.text") == "a = b\n#c\\" && store.GetInt("fuzz.int") == -7);
  if (store.Flush()) {
    store.Reset();
    netfuzz::Require(store.Open(path));
    netfuzz::Require(store.GetText("fuzz.text") == "a = b\n#c\\" && store.GetInt("fuzz.int") == -7);
  }
  store.Reset();
  return 0;
}
