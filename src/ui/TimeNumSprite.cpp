/*
 * Splits a number of seconds into digit groups, turns them into a list of picture names and hands
 * that list to the shared row layout. The mode only decides which empty groups are filled with 00.
 */
#include "ui/TimeNumSprite.h"

#include "ui/ImageNumSprite.h"

using namespace varnok::scene;

namespace {
// The decimal digits of a group, with a leading 0 for one digit; empty for 0.
std::vector<int> Group(int64_t v) {
  std::vector<int> out;
  if (v <= 0) return out;
  // The value is positive here, so no minus sign can appear. 7 gives 0, 7 and 100 gives 1, 0, 0,
  // so long hour counts are not cut.
  for (char c : std::to_string(v)) out.push_back(c - '0');
  if (out.size() == 1) out.insert(out.begin(), 0);
  return out;
}
}  // namespace

Poco::AutoPtr<TimeNumSprite> TimeNumSprite::create(int64_t seconds, int mode,
                                                   const std::string& digitPattern,
                                                   const std::string& digitOnePattern,
                                                   const std::string& colonPicture) {
  auto s = Adopt(new TimeNumSprite());
  s->m_Mode = mode;
  s->m_DigitPattern = digitPattern;
  s->m_DigitOnePattern = digitOnePattern;
  s->m_ColonPicture = colonPicture;
  s->MakeContent(seconds);
  return s;
}

void TimeNumSprite::MakeContent(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  std::vector<int> h = Group(seconds / 3600);
  std::vector<int> m = Group((seconds / 60) % 60);
  std::vector<int> s = Group(seconds % 60);
  if (s.empty()) s = {0, 0};
  if (m_Mode == 2 && h.empty()) h = {0, 0};
  // For 65 seconds mode 0 gives 01:05 and mode 2 gives 00:01:05; for 5 seconds mode 1 gives 00:05.
  if ((m_Mode == 1 || m_Mode == 2) && m.empty()) m = {0, 0};
  m_Names.clear();
  auto digits = [&](const std::vector<int>& g) {
    for (int d : g)
      m_Names.push_back(FormatDigitPicture(d == 1 ? m_DigitOnePattern : m_DigitPattern, d));
  };
  digits(h);
  if (!h.empty()) m_Names.push_back(m_ColonPicture);
  digits(m);
  if (!m.empty()) m_Names.push_back(m_ColonPicture);
  digits(s);
  LayoutPictureRow(this, m_Names);
}
