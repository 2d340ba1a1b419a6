// Fuzzes the word-list splitter and the banned-word test: the input's first line is the
// name, the rest is split into a banned and an allowed list at the first NUL byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/WordBanClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t nameEnd = text.find('\n');
  std::string name = text.substr(0, nameEnd);
  std::string lists = nameEnd == std::string::npos ? std::string() : text.substr(nameEnd + 1);
  size_t cut = lists.find('\0');
  std::string banned = lists.substr(0, cut);
  std::string allowed = cut == std::string::npos ? std::string() : lists.substr(cut + 1);
  WordBanClass filter(WordBanClass::SplitWordList(banned), WordBanClass::SplitWordList(allowed));
  filter.CheckBanWord(name);
  filter.CheckBanWord3(name);
  return 0;
}
