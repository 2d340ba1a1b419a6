/*
 * Chooses fonts, pictures and node sizes to suit the current language. GetResourceByLanguage maps
 * the language to a picture folder, GetImageNameByLang looks there first and falls back to the
 * plain name, and PictureSprite makes the sprite from an image file or a sheet frame. Flags take
 * the same last step once their code has been checked. Sprite functions return null when no
 * picture is found, so callers must test the result.
 */
#include "settings/Language.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/scene/ImageCache.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrame.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"

namespace {

const char kKoreanFont[] = "fonts/NanumBarunGothicBold.ttf";
const char kWideFont[] = "fonts/arial.ttf";

// A picture may be a file of its own or a frame in a loaded sheet, so both caches are asked before
// a name counts as missing.
bool PictureExists(const std::string& name) {
  return varnok::scene::ImageCache::Shared().find(name).has_value() ||
         varnok::scene::SpriteFrameCache::Shared().getSpriteFrameByName(name) != nullptr;
}

// A sprite of the image file, else of the sheet frame of that name; none (logged) otherwise.
varnok::scene::SpritePtr PictureSprite(const std::string& name) {
  if (varnok::scene::ImageCache::Shared().find(name)) return varnok::scene::Sprite::create(name);
  if (varnok::scene::SpriteFrameCache::Shared().getSpriteFrameByName(name)) {
    return varnok::scene::Sprite::createWithSpriteFrameName(name);
  }
  VLOG("no picture %s", name.c_str());
  return varnok::scene::SpritePtr();
}

// Flag codes come from the server (the user's flag nation), so only plain codes name files.
bool IsPlainCode(const std::string& code) {
  if (code.empty() || code.size() > 8) return false;
  for (char ch : code) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// The whole code must match, so a plain "zh" uses the "en" folder although CheckEastAsiaLanguage
// accepts it.
std::string GetResourceByLanguage() {
  const std::string& language = AppIni::getInstance()->Language;
  for (const char* folder : {"ko", "ja", "zhrtw", "zhrcn"}) {
    if (language == folder) return folder;
  }
  return "en";
}

// Two letters are enough to cover both "zhrtw" and "zhrcn". An empty or one-letter language is
// fine for substr and gives false.
bool CheckEastAsiaLanguage() {
  const std::string head = AppIni::getInstance()->Language.substr(0, 2);
  return head == "ko" || head == "ja" || head == "zh";
}

// The font follows the code passed in, not AppIni's Language, so the two must be kept in step by
// the caller.
void SetDefaultFontNameByLanguage(const std::string& code) {
  AppIni::getInstance()->DefaultFontName = (code == "ko" || code == "en") ? kKoreanFont : kWideFont;
}

std::string GetDefaultFontName() { return AppIni::getInstance()->GetDefaultFontName(); }

// For Korean, "title.png" becomes "ko/title.png" if that picture exists and stays "title.png"
// otherwise.
std::string GetImageNameByLang(const std::string& name) {
  char path[128];
  std::snprintf(path, sizeof path, "%s/%s", GetResourceByLanguage().c_str(), name.c_str());
  return PictureExists(path) ? std::string(path) : name;
}

Poco::AutoPtr<varnok::scene::Sprite> MakeSpriteByLang(const std::string& name) {
  return PictureSprite(GetImageNameByLang(name));
}

Poco::AutoPtr<varnok::scene::Sprite> GetNationFlagSprite(const std::string& code) {
  if (!IsPlainCode(code)) {
    VLOG("flag code refused (%zu bytes)", code.size());
    return varnok::scene::SpritePtr();
  }
  std::string file = code + ".png";
  if (code == "tw" && AppUserInfo::getInstance()->Country == "cn") file = "tw2.png";
  return PictureSprite(file);
}

// Building a std::string from a null pointer is undefined, so null becomes the empty text, which
// IsPlainCode refuses.
Poco::AutoPtr<varnok::scene::Sprite> GetNationFlagSprite(char* code) {
  return GetNationFlagSprite(std::string(code ? code : ""));
}

Poco::AutoPtr<varnok::scene::Sprite> GetNationFlagSprite(const char* code) {
  return GetNationFlagSprite(std::string(code ? code : ""));
}

// Nodes are shrunk but not enlarged: width 200 with a limit of 150 gives scale 0.75, while a
// narrower node keeps its present scale. The negated comparison also turns away a NaN limit.
void SetRatioWidthByLanguage(varnok::scene::Node* node, float maxWidth) {
  if (!node || !(maxWidth > 0)) return;
  const float width = node->getContentSize().width;
  if (width > 0 && width >= maxWidth) node->setScale(maxWidth / width);
}

void SetRatioHeightByLanguage(varnok::scene::Node* node, float maxHeight) {
  if (!node || !(maxHeight > 0)) return;
  // A height of zero is left alone, since it would otherwise be a divisor.
  const float height = node->getContentSize().height;
  if (height > 0 && height >= maxHeight) node->setScale(maxHeight / height);
}
