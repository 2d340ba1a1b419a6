#pragma once
// The check a person's eye makes on a screen, for the screen tests: every visible label
// stays inside the panel it stands on, touches no other text and no button it is not the
// title of (a child of the button, or a caption drawn whole on it), is not taller than the
// box laid out for it, lies under no picture drawn over part of it and has every character
// in its font; every visible button shows its picture. Reads the scene as the renderer draws
// it (visibility, opacity, scroll clipping). Every text is at least the readable minimum of
// platform/scene/Readability.h and keeps its shape.
#include <string>
#include <vector>

#include "platform/scene/Geometry.h"

namespace varnok::scene {

class Node;

namespace testkit {

// The faults of the visible texts under root, one line each (empty when the screen reads
// cleanly). A text hidden under an opaque picture drawn later (a dialog above the screen) is
// not compared with what covers it.
std::vector<std::string> AuditTextLayout(const Node& root);
// The visible texts under root drawn below minPoints (the rendered size of their font: its
// point size times the world scale, a bitmap font's line height likewise) or squashed (their
// horizontal scale under kMinTextAspect of the vertical one), one line each. AuditTextLayout
// includes these faults at kMinReadableTextPoints.
std::vector<std::string> AuditTextSize(const Node& root, float minPoints);
// The least size AuditTextLayout holds texts to on the screen of this run: the readable
// minimum on the upright phone, the same physical size in the tablet's points; 0 (no check)
// on the turned phone, whose popups the layout rule draws at 0.6.
float ReadableTextPoints();
// A screen a finger uses: its diagonal and its pixels in portrait.
struct TouchScreen {
  const char* name;
  float diagonalInches;
  float widthPixels, heightPixels;
};
// A 6-inch 1080 x 1920 phone and a 10-inch 1200 x 1920 tablet.
extern const TouchScreen kPhone6Inch;
extern const TouchScreen kTablet10Inch;
// The least touch area a finger hits reliably: 48 density-independent pixels (1/160 inch
// each), in design points of the running view shown on `screen` (turned to the view's
// orientation, stretched to fit), across and up.
Size MinimumTouchSize(const TouchScreen& screen);
// The visible buttons under root whose touch area (Control::getTouchArea) is smaller than
// MinimumTouchSize(screen), or whose picture lies partly outside the window, one line each
// naming the button and the sizes.
std::vector<std::string> AuditTouchTargets(const Node& root, const TouchScreen& screen);
// The same on the device of this test run: the tablet on the tablet screen, else the phone
// (upright or turned), see CurrentTestScreen in SceneTestKit.h.
std::vector<std::string> AuditTouchTargets(const Node& root);

// The faults joined into one message for a test's failure output.
std::string DescribeFaults(const std::vector<std::string>& faults);

}  // namespace testkit
}  // namespace varnok::scene
