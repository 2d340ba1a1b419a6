// The touch-target half of the layout audit (declared in LayoutAudit.h): a finger needs about
// 48 density-independent pixels whatever the screen, so the same button can be big enough on
// a tablet and too small on a phone of higher density.
#include <cmath>
#include <cstdio>

#include "platform/scene/ControlButton.h"
#include "platform/scene/Director.h"
#include "platform/scene/LayoutAudit.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SceneTestKit.h"

namespace varnok::scene::testkit {

const TouchScreen kPhone6Inch{"6-inch 1080 x 1920 phone", 6.f, 1080.f, 1920.f};
const TouchScreen kTablet10Inch{"10-inch 1200 x 1920 tablet", 10.f, 1200.f, 1920.f};

namespace {

constexpr float kFingerDp = 48.f;
constexpr float kDpPerInch = 160.f;
// Rounding of the measured boxes.
constexpr float kSlack = 0.5f;

float PixelsPerInch(const TouchScreen& s) {
  return std::hypot(s.widthPixels, s.heightPixels) / s.diagonalInches;
}

std::string Describe(const Node* n) {
  std::string s = n->describe();
  if (!n->getName().empty()) s += " '" + n->getName() + "'";
  if (const auto* b = dynamic_cast<const ControlButton*>(n)) {
    if (const Scale9Sprite* face = b->getBackgroundSprite()) {
      std::string t = face->getTextureName();
      const size_t slash = t.find_last_of('/');
      if (slash != std::string::npos) t = t.substr(slash + 1);
      if (!t.empty()) s += " " + t;
    }
  }
  int depth = 0;
  for (const Node* p = n->getParent(); p && depth < 2; p = p->getParent(), ++depth) s += " < " + p->describe();
  return s;
}

}  // namespace

Size MinimumTouchSize(const TouchScreen& screen) {
  const Size design = Director::getInstance()->getWinSize();
  float w = screen.widthPixels, h = screen.heightPixels;
  if ((design.width > design.height) != (w > h)) std::swap(w, h);
  const float pixels = kFingerDp * PixelsPerInch(screen) / kDpPerInch;
  // Exact fit: each design point spans frame / design pixels along its axis.
  return Size(pixels * design.width / w, pixels * design.height / h);
}

std::vector<std::string> AuditTouchTargets(const Node& root, const TouchScreen& screen) {
  const Size least = MinimumTouchSize(screen);
  const Size window = Director::getInstance()->getWinSize();
  std::vector<std::string> faults;
  WalkDrawOrder(root, [&](const DrawItem& item) {
    const auto* button = dynamic_cast<const ControlButton*>(item.node);
    if (!button || item.opacity == 0) return;
    const Rect area = button->getTouchArea();
    if (area.size.width <= 0 || area.size.height <= 0) return;
    if (item.clipped && area.intersection(item.clip).size.width <= 0) return;  // scrolled out of view
    // A picture partly off the window cannot be reached there (a list clips its own rows).
    const Size cs = button->getContentSize();
    const Rect box = item.world.apply(Rect(0, 0, cs.width, cs.height));
    if (!item.clipped && (box.getMinX() < -kSlack || box.getMinY() < -kSlack || box.getMaxX() > window.width + kSlack ||
                          box.getMaxY() > window.height + kSlack)) {
      char buf[160];
      std::snprintf(buf, sizeof buf, " [%.0f..%.0f x %.0f..%.0f] lies partly outside the window", box.getMinX(),
                    box.getMaxX(), box.getMinY(), box.getMaxY());
      faults.push_back(Describe(button) + buf);
      return;
    }
    if (area.size.width + kSlack >= least.width && area.size.height + kSlack >= least.height) return;
    char buf[256];
    std::snprintf(buf, sizeof buf, " at (%.0f, %.0f) takes touches on %.0f x %.0f points; a finger needs %.0f x %.0f on a %s",
                  area.getMidX(), area.getMidY(), area.size.width, area.size.height, std::ceil(least.width),
                  std::ceil(least.height), screen.name);
    faults.push_back(Describe(button) + buf);
  });
  return faults;
}

std::vector<std::string> AuditTouchTargets(const Node& root) {
  return AuditTouchTargets(root, CurrentTestScreen().tablet ? kTablet10Inch : kPhone6Inch);
}

}  // namespace varnok::scene::testkit
