// Fuzzes the catalogue parser and the checked formatter: any catalogue file must parse or be
// refused, and any value must either fill or show its fallback, never read past the values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NetFuzzSupport.h"
#include "settings/AppMsg.h"
#include "settings/MessageFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();  // the parsers log what they refuse; a fuzzing run must not fill the disk
  const std::string text(reinterpret_cast<const char*>(data), size);
  AppMsg::Conf conf = AppMsg::ParseCatalogue(text);
  if (!conf.isNull()) {
    Poco::Util::AbstractConfiguration::Keys keys;
    conf->keys(keys);
    for (const std::string& key : keys) {
      std::string value = conf->getRawString(key, "");
      FormatChecked(value, {1, "x"});
      FormatChecked(value, {});
    }
  }
  // The whole input as a catalogue value, filled with every kind of value.
  bool ok = false;
  PlaceholderKinds(text, &ok);
  FormatChecked(text, {42, 2.5, "text", int64_t{-1}});
  FormatChecked(text, {"%s%n"});
  return 0;
}
