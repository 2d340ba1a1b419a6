#pragma once
// The board view's clock: "mm:ss", or "hh:mm:ss" when hours are shown, drawn with the
// pictures "mp_restmode_number_%02d.png" and "mp_restmode_colon.png". Children are anchored
// at their left-middle on the content's middle line.
#include <string>
#include <vector>

#include "platform/scene/Sprite.h"

class DigitalClockSprite : public varnok::scene::Sprite {
 public:
  static Poco::AutoPtr<DigitalClockSprite> create(int64_t seconds, bool alwaysShowHours);
  DigitalClockSprite() = default;
  // Rebuilds for a new time; negative times count as 0. Hours of 100 and more show all their
  // digits.
  void MakeContent(int64_t seconds);
  // The same as MakeContent.
  void Refresh(int64_t seconds) { MakeContent(seconds); }
  const std::vector<std::string>& GetPictureNames() const { return m_Names; }
  std::string describe() const override { return "DigitalClockSprite"; }

 private:
  bool m_AlwaysShowHours = false;
  std::vector<std::string> m_Names;
};
