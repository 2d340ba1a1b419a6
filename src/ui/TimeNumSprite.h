#pragma once
// An elapsed time drawn with digit pictures: hours, minutes and seconds groups separated by
// colon pictures. Mode 0 drops empty leading groups, mode 1 always shows minutes, mode 2 also
// hours. The digit 1 has its own picture pattern.
#include <string>
#include <vector>

#include "platform/scene/Sprite.h"

class TimeNumSprite : public varnok::scene::Sprite {
 public:
  static Poco::AutoPtr<TimeNumSprite> create(int64_t seconds, int mode,
                                             const std::string& digitPattern,
                                             const std::string& digitOnePattern,
                                             const std::string& colonPicture);
  TimeNumSprite() = default;
  // Rebuilds the pictures for a new time (negative times count as 0).
  void MakeContent(int64_t seconds);
  // The picture names of the last content, in order.
  const std::vector<std::string>& GetPictureNames() const { return m_Names; }
  std::string describe() const override { return "TimeNumSprite"; }

 private:
  std::string m_DigitPattern;
  std::string m_DigitOnePattern;
  std::string m_ColonPicture;
  int m_Mode = 0;
  std::vector<std::string> m_Names;
};
