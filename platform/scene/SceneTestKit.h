#pragma once
// Helpers for driving scenes headless in tests: a director on a manual clock, finding nodes,
// tapping, dragging, typing, letting virtual time pass, and drawing the running scene into
// pixels (no display needed) to read colours or save screenshots.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/scene/Director.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"

namespace varnok::scene::testkit {

// The screen a test program draws on, chosen by $VARNOK_TEST_SCREEN for the whole run:
//   portrait (unset): the phone held upright, a 1080 x 1920 frame on the 1080 x 1920 design;
//   landscape: the phone turned, 1920 x 1080 on 1920 x 1080;
//   tablet: a 1200 x 1920 tablet on the portrait design, popups at the tablet scale.
// Screen tests run once for each (ctest names *_landscape and *_tablet); their pictures go to
// screenshots/<name>/ for the last two.
struct TestScreen {
  std::string name;
  Size frame;
  Size design;
  bool tablet = false;
};
// The screen of this run; an unknown name is reported once and gives the portrait screen.
const TestScreen& CurrentTestScreen();

// Sets up a fresh director (manual clock, view of the frame size with the design resolution,
// headless renderer, silent audio) and tears it all down at the end of the test.
class Harness {
 public:
  // On the screen of this run (CurrentTestScreen).
  Harness();
  explicit Harness(const Size& frame, const Size& design = Size(1080, 1920));
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  Director* director() const { return Director::getInstance(); }
  platform::ManualClock& clock() const { return *clock_; }
  // Runs a fresh scene at once and returns it.
  Scene* runEmptyScene();
  // Lets `seconds` of virtual time pass, one frame per animation interval.
  void advance(float seconds);
  // Runs n frames of one interval each.
  void frames(int n);

 private:
  std::shared_ptr<platform::ManualClock> clock_;
};

// The first node of the subtree (depth first, the root included) with the tag or name.
Node* FindByTag(Node* root, int tag);
Node* FindByName(Node* root, const std::string& name);
// Every node of the subtree of the type T.
template <class T>
std::vector<T*> FindAll(Node* root) {
  std::vector<T*> out;
  if (!root) return out;
  if (auto* t = dynamic_cast<T*>(root)) out.push_back(t);
  for (const auto& c : root->getChildren()) {
    auto sub = FindAll<T>(RawPtr(c));
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}
// The first label of the subtree showing exactly this text, else null.
Label* FindLabelByText(Node* root, const std::string& text);
// The world point at the centre of the node's content.
Vec2 WorldCentre(const Node* node);
// A touch going down and up at the node's centre (or at a world point).
void Tap(const Node* node, int touchId = 1);
void TapAt(const Vec2& world, int touchId = 1);
// A touch going down at `from`, moving in `steps` equal moves to `to`, and lifting there.
void Drag(const Vec2& from, const Vec2& to, int steps = 4, int touchId = 1);
// Key press and release.
void PressKey(KeyCode key);
// Taps the box to begin editing, types the text and, when asked, presses return.
void TypeInto(EditBox* box, const std::string& text, bool pressReturn = true);

// One frame of the running scene drawn by the pixel renderer at the view's frame size (the
// same drawing as the desktop window's).
class Frame {
 public:
  // Draws the running scene now (an empty black frame when no scene runs).
  Frame();
  const Image& image() const { return image_; }
  // The colour under a design point (transparent outside the frame).
  Color4B at(const Vec2& design) const;
  Color4B at(float x, float y) const { return at(Vec2(x, y)); }
  // Where a design point lands: pixels from the frame's top-left corner.
  Vec2 toPixel(const Vec2& design) const;
  // Writes the frame as PNG (a relative path lands in ScreenshotDir()); false on failure.
  bool save(const std::string& path) const;

 private:
  Image image_;
  Size design_;
};
// Draws the running scene and saves it (see Frame::save).
bool SaveFrame(const std::string& path);
// The folder screen tests write their pictures to (screenshots/ in the build tree, its
// landscape/ or tablet/ folder on those screens), created on demand.
std::string ScreenshotDir();

}  // namespace varnok::scene::testkit
