#pragma once
// The banned-word filter for user-chosen names: a banned list per language and one list of
// allowed words that contain banned words, both plain UTF-8 word lists from the assets.
// Main thread only.
#include <string>
#include <vector>

class WordBanClass {
 public:
  // The filter used by the name check; loads both lists on first use.
  static WordBanClass* getInstance();
  // A second, independent filter; loads both lists on first use.
  static WordBanClass* getInstance2();
  // Deletes the first filter so that its next use reloads the lists (language change).
  static void removeInstance();

  // Loads "jd911_<language>.bwf" and "jd902.bwf" for the current language.
  WordBanClass();
  // A filter over the given lists, in order (no files read).
  WordBanClass(std::vector<std::string> banned, std::vector<std::string> allowed);

  // True when the text, or one of its normalised variants, holds a banned word that no
  // allowed word in the text excuses.
  bool CheckBanWord(const std::string& text) const;
  // The core test on an already normalised text.
  bool CheckBanWord3(const std::string& text) const;

  const std::vector<std::string>& BannedWords() const { return banned_; }
  const std::vector<std::string>& AllowedWords() const { return allowed_; }

  // Splits a word-list file: one word per "\n"-separated line, every "\r" removed; empty
  // lines stay as empty entries (they never match).
  static std::vector<std::string> SplitWordList(const std::string& text);

  // The text without digits, blanks and ASCII punctuation (the 41 characters of the filter).
  static std::string RemoveSymbols(const std::string& text);
  // The text without the lowercase Latin letters a-z.
  static std::string RemoveLowerLatin(const std::string& text);
  // Only the lowercase Latin letters of the text, in order.
  static std::string KeepLowerLatin(const std::string& text);

 private:
  void LoadList(const std::string& name, std::vector<std::string>& into);

  std::vector<std::string> banned_;
  std::vector<std::string> allowed_;
};

// The text of "ban.user" when the name holds a banned word, else its first 10 characters.
std::string GetNickNameByCheck(const std::string& name);
