#pragma once
// Numbers drawn with digit pictures: levels and counts. The pictures are children laid out
// left to right from x = 0; the content size is (total width, height of the last picture).
#include <string>
#include <vector>

#include "platform/scene/Sprite.h"

class ImageNumSprite : public varnok::scene::Sprite {
 public:
  // digitPattern names a digit's picture with one integer conversion ("typo_%02d.png");
  // an empty comma picture means no grouping.
  static Poco::AutoPtr<ImageNumSprite> create(int64_t value, const std::string& digitPattern,
                                              const std::string& commaPicture);
  static Poco::AutoPtr<ImageNumSprite> create(int64_t value, const std::string& digitPattern,
                                              const std::string& commaPicture,
                                              const std::string& minusPicture);
  ImageNumSprite() = default;

  // A plus picture shown before values of 1 and more (none by default).
  void SetPlusPicture(const std::string& picture) { m_PlusPicture = picture; }
  // Rebuilds the pictures for a new value.
  void MakeContent(int64_t value);
  // The digit sprites of the last content, most significant first.
  const std::vector<varnok::scene::Sprite*>& GetDigitSprites() const { return m_Digits; }
  // The picture names of the last content, in order (tests and logs).
  const std::vector<std::string>& GetPictureNames() const { return m_Names; }
  std::string describe() const override { return "ImageNumSprite"; }

 private:
  std::string m_DigitPattern;
  std::string m_MinusPicture;
  std::string m_PlusPicture;
  std::string m_CommaPicture;
  std::vector<varnok::scene::Sprite*> m_Digits;  // children of this sprite
  std::vector<std::string> m_Names;
};

// Fills a printf-style digit pattern with one integer: the pattern must hold exactly one
// conversion of the form %[0][width]d (and may hold %%); anything else gives the empty text
// and a log line instead of undefined formatting.
std::string FormatDigitPicture(const std::string& pattern, int digit);

// Lays the named pictures out left to right on `parent` (removing its children first), each
// anchored at its lower-left at the running x; missing pictures are skipped. Sets the
// parent's content size and returns the sprites made.
std::vector<varnok::scene::Sprite*> LayoutPictureRow(varnok::scene::Sprite* parent,
                                                     const std::vector<std::string>& names);
