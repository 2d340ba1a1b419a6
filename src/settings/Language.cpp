#include "settings/Language.h"

#include "settings/AppIni.h"

namespace {

const char kKoreanFont[] = "fonts/NanumBarunGothicBold.ttf";
const char kWideFont[] = "fonts/arial.ttf";

}  // namespace

std::string GetResourceByLanguage() {
  const std::string& language = AppIni::getInstance()->Language;
  for (const char* folder : {"ko", "ja", "zhrtw", "zhrcn"}) {
    if (language == folder) return folder;
  }
  return "en";
}

bool CheckEastAsiaLanguage() {
  const std::string head = AppIni::getInstance()->Language.substr(0, 2);
  return head == "ko" || head == "ja" || head == "zh";
}

void SetDefaultFontNameByLanguage(const std::string& code) {
  AppIni::getInstance()->DefaultFontName = (code == "ko" || code == "en") ? kKoreanFont : kWideFont;
}

std::string GetDefaultFontName() { return AppIni::getInstance()->GetDefaultFontName(); }
