/*
 * Tests user-chosen names for banned substrings, taking into account a second list of allowed
 * words that contain them. The constructor loads both lists; CheckBanWord derives variants of a
 * name by dropping or keeping ASCII bytes and passes each to CheckBanWord3, which does the
 * matching. GetNickNameByCheck applies the first of two lazily created filters to a name. The
 * banned list is chosen by AppIni's language at construction, so the first filter follows a
 * language change only after removeInstance.
 */
#include "settings/WordBanClass.h"

#include <Poco/Exception.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Helpers.h"

namespace {

WordBanClass* gFirst = nullptr;
WordBanClass* gSecond = nullptr;

// Digits, blank and ASCII punctuation, then a backslash and a double quote: 41 characters.
constexpr char kSymbols[] = "0123456789`~ !@#$%^&*()_+][{}|';:/.,<>?\\\"";
static_assert(sizeof kSymbols - 1 == 41, "the symbol set has 41 characters");

// strchr also finds the terminating zero of the set, so without the first test a zero byte would
// count as a symbol.
bool IsSymbol(char ch) { return ch != '\0' && std::strchr(kSymbols, ch) != nullptr; }
bool IsLowerLatin(char ch) { return ch >= 'a' && ch <= 'z'; }

// Every non-empty word of the list that occurs in the text, once each, in list order.
std::vector<const std::string*> Occurring(const std::vector<std::string>& list, const std::string& text) {
  // The pointers refer to entries of the list, so the list must not change while they are in use.
  std::vector<const std::string*> found;
  for (const std::string& word : list) {
    // find reports an empty word at position 0 of every text, so empty entries must be skipped.
    if (!word.empty() && text.find(word) != std::string::npos) found.push_back(&word);
  }
  return found;
}

}  // namespace

// All three variants only ever drop or keep ASCII bytes. An ASCII byte is always a whole
// character in UTF-8 and never part of a longer one, so a byte walk gives the same result as
// a character walk on valid text and never splits or overruns a character on broken text.
std::string WordBanClass::RemoveSymbols(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (!IsSymbol(ch)) out.push_back(ch);
  }
  return out;
}

std::string WordBanClass::RemoveLowerLatin(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (!IsLowerLatin(ch)) out.push_back(ch);
  }
  return out;
}

std::string WordBanClass::KeepLowerLatin(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (IsLowerLatin(ch)) out.push_back(ch);
  }
  return out;
}

std::vector<std::string> WordBanClass::SplitWordList(const std::string& text) {
  std::vector<std::string> words;
  if (text.empty()) return words;
  std::string line;
  for (char ch : text) {
    if (ch == '\n') {
      words.push_back(std::move(line));
      line.clear();
    } else if (ch != '\r') {
      line.push_back(ch);
    }
  }
  // The last line needs no newline, so it is added after the loop. "ab\r\ncd\n" gives "ab", "cd"
  // and an empty entry.
  words.push_back(std::move(line));
  return words;
}

WordBanClass* WordBanClass::getInstance() {
  if (!gFirst) gFirst = new WordBanClass();
  return gFirst;
}

WordBanClass* WordBanClass::getInstance2() {
  if (!gSecond) gSecond = new WordBanClass();
  return gSecond;
}

// Pointers taken from getInstance before this call dangle afterwards. The second filter keeps the
// lists it has loaded.
void WordBanClass::removeInstance() {
  delete gFirst;
  gFirst = nullptr;
}

WordBanClass::WordBanClass() {
  const std::string& language = AppIni::getInstance()->Language;
  // The code becomes part of a file name, so it is checked first. When it is refused, the banned
  // list stays empty and only the allowed list is loaded.
  if (IsSafeLanguageCode(language)) {
    char name[64];
    std::snprintf(name, sizeof name, "jd911_%s.bwf", language.c_str());
    LoadList(name, banned_);
  } else {
    VLOG("language code refused for file names (%zu bytes)", language.size());
  }
  LoadList("jd902.bwf", allowed_);
}

WordBanClass::WordBanClass(std::vector<std::string> banned, std::vector<std::string> allowed)
    : banned_(std::move(banned)), allowed_(std::move(allowed)) {}

void WordBanClass::LoadList(const std::string& name, std::vector<std::string>& into) {
  try {
    std::optional<std::string> text = varnok::platform::Assets::Shared().ReadAll(name);
    if (!text) {
      // An unreadable list is logged and leaves the vector as it was; without banned words every
      // check returns false.
      VLOG("Error : [%s]", ("cannot read " + name).c_str());
      return;
    }
    VLOG("%s size %d", name.c_str(), static_cast<int>(text->size()));
    std::vector<std::string> words = SplitWordList(*text);
    into.reserve(into.size() + words.size());
    for (std::string& w : words) into.push_back(std::move(w));
  } catch (const Poco::Exception& e) {
    VLOG("Error : [%s]", e.displayText().c_str());
  } catch (const std::exception& e) {
    VLOG("Error : [%s]", e.what());
  }
}

// Counts the pairs in which an allowed word found in the text contains a banned word found there.
// With "ab" banned and "cab" allowed, "cab" gives one pair for one banned word and passes, while
// "abx" gives no pair and is reported.
bool WordBanClass::CheckBanWord3(const std::string& text) const {
  std::vector<const std::string*> banned = Occurring(banned_, text);
  if (banned.empty()) return false;
  std::vector<const std::string*> allowed = Occurring(allowed_, text);
  size_t pairs = 0;
  for (const std::string* b : banned) {
    for (const std::string* a : allowed) {
      if (a->find(*b) != std::string::npos) ++pairs;
    }
  }
  return pairs != banned.size();
}

bool WordBanClass::CheckBanWord(const std::string& text) const {
  // Joins words split by symbols: "b.a.d" becomes "bad". The next test also drops a-z, and the
  // last keeps nothing else, so "bXaXd" becomes "bad" too. List words that contain one of the 41
  // symbols cannot match any of these variants.
  std::string stripped = RemoveSymbols(text);
  if (CheckBanWord3(stripped)) return true;
  if (CheckBanWord3(RemoveLowerLatin(stripped))) return true;
  return CheckBanWord3(KeepLowerLatin(text));
}

std::string GetNickNameByCheck(const std::string& name) {
  // The whole name is tested before the cut, so a banned word beyond the tenth character counts as
  // well.
  if (WordBanClass::getInstance()->CheckBanWord(name)) return GetMessageString("ban.user");
  return SubStringUTF8(name, 10);
}
