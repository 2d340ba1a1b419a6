#pragma once
// What the current language decides beside the texts: the picture folder, the font, the
// language group, flags and pictures with a language-specific version, and shrinking nodes
// so that translated texts keep to their room. Main thread only.
#include <Poco/AutoPtr.h>

#include <string>

namespace varnok::scene {
class Node;
class Sprite;
}  // namespace varnok::scene

// The picture folder of the current language: "ko", "ja", "zhrtw" or "zhrcn" for those
// codes, "en" for every other.
std::string GetResourceByLanguage();

// True when the current language is East Asian: its first two characters are "ko", "ja" or
// "zh".
bool CheckEastAsiaLanguage();

// Sets the default font for the language code: "fonts/NanumBarunGothicBold.ttf" for "ko" and
// "en", "fonts/arial.ttf" (a font with Japanese and Chinese glyphs) for every other code.
void SetDefaultFontNameByLanguage(const std::string& code);
// The font of every TTF label and edit box.
std::string GetDefaultFontName();

// The picture to show for name: "<folder>/<name>" when the language folder has that picture
// (file or sheet frame), else name itself.
std::string GetImageNameByLang(const std::string& name);

// A sprite of GetImageNameByLang(name) (file, else sheet frame); none when neither exists.
Poco::AutoPtr<varnok::scene::Sprite> MakeSpriteByLang(const std::string& name);

// The flag picture "<code>.png"; users whose Country is "cn" see "tw2.png" for "tw". None
// when the picture is missing or the code is not a plain country code.
Poco::AutoPtr<varnok::scene::Sprite> GetNationFlagSprite(const std::string& code);
Poco::AutoPtr<varnok::scene::Sprite> GetNationFlagSprite(char* code);
Poco::AutoPtr<varnok::scene::Sprite> GetNationFlagSprite(const char* code);

// Scales the node uniformly by maxWidth / width when its content width is at least maxWidth;
// narrower nodes (and non-positive sizes or limits) keep their scale.
void SetRatioWidthByLanguage(varnok::scene::Node* node, float maxWidth);
// The same for the content height.
void SetRatioHeightByLanguage(varnok::scene::Node* node, float maxHeight);
