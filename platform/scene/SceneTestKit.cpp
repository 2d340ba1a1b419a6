/*
 * Runs scenes without a display by steering the Director singleton. A Harness resets that
 * singleton, gives it a manual clock and a view, and moves time on by advancing the clock and then
 * ticking the director. The input helpers send touches and keys to the current director's
 * dispatcher, and a Frame copies the running scene's pixels at the moment it is built. Because the
 * free functions look the director up on every call, they act on the most recently built Harness.
 */
#include "platform/scene/SceneTestKit.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/core/Log.h"

#include "platform/scene/Audio.h"
#include "platform/scene/ImageCache.h"
#include "platform/scene/PixelRenderer.h"
#include "platform/scene/SpriteFrame.h"

namespace varnok::scene::testkit {

const TestScreen& CurrentTestScreen() {
  // The environment is read on the first call only; changing the variable later in the run has no
  // effect.
  static const TestScreen screen = [] {
    const TestScreen portrait{"portrait", Size(1080, 1920), Size(1080, 1920), false};
    const char* env = std::getenv("VARNOK_TEST_SCREEN");
    const std::string name = env ? env : "";
    if (name.empty() || name == "portrait") return portrait;
    if (name == "landscape") return TestScreen{"landscape", Size(1920, 1080), Size(1920, 1080), false};
    if (name == "tablet") return TestScreen{"tablet", Size(1200, 1920), Size(1080, 1920), true};
    VLOG("VARNOK_TEST_SCREEN=%s is not portrait, landscape or tablet; drawing in portrait", name.c_str());
    return portrait;
  }();
  return screen;
}

Harness::Harness() : Harness(CurrentTestScreen().frame, CurrentTestScreen().design) {}

Harness::Harness(const Size& frame, const Size& design)
    : clock_(std::make_shared<platform::ManualClock>(1'000'000)) {
  Director::resetInstance();
  Director* d = Director::getInstance();
  auto view = std::make_shared<FrameView>("test", frame);
  view->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::ExactFit);
  d->setView(view);
  d->setClock(clock_);
  d->setAnimationInterval(1.0 / 60);
  InstallAudio(nullptr);
  d->tick();  // primes the frame clock so the first advanced frame counts in full
}

// The director and both caches are shared by the whole process, so destroying one Harness also
// clears them for another that is still alive.
Harness::~Harness() {
  Director::resetInstance();
  SpriteFrameCache::Shared().removeSpriteFrames();
  ImageCache::Shared().clear();
  InstallAudio(nullptr);
}

// The local reference ends on return, so the raw pointer is good only while something else, such
// as the director, holds the scene.
Scene* Harness::runEmptyScene() {
  auto scene = Scene::create();
  director()->runWithScene(scene);
  return director()->getRunningScene();
}

void Harness::frames(int n) {
  // Rounded to whole microseconds: 1/60 s gives 16667, so 60 frames pass 1,000,020 microseconds,
  // slightly over a second.
  const int64_t step = std::llround(director()->getAnimationInterval() * 1e6);
  for (int i = 0; i < n; ++i) {
    clock_->Advance(step);
    director()->tick();
  }
}

void Harness::advance(float seconds) {
  // Whole frames; the last one lands exactly on the requested time.
  const int64_t total = std::llround(static_cast<double>(seconds) * 1e6);
  const int64_t step = std::llround(director()->getAnimationInterval() * 1e6);
  int64_t done = 0;
  while (done < total) {
    // One second at 1/60 s takes 59 steps of 16667 and a last one of 16647, so the total is
    // exactly 1,000,000.
    const int64_t dt = std::min(step, total - done);
    clock_->Advance(dt);
    director()->tick();
    done += dt;
  }
}

Node* FindByTag(Node* root, int tag) {
  if (!root) return nullptr;
  if (root->getTag() == tag) return root;
  for (const auto& c : root->getChildren())
    if (Node* n = FindByTag(RawPtr(c), tag)) return n;
  return nullptr;
}

Node* FindByName(Node* root, const std::string& name) {
  if (!root) return nullptr;
  if (root->getName() == name) return root;
  for (const auto& c : root->getChildren())
    if (Node* n = FindByName(RawPtr(c), name)) return n;
  return nullptr;
}

Label* FindLabelByText(Node* root, const std::string& text) {
  // FindAll collects in the same depth-first order as the finders above, so the first match is
  // also the first in the tree.
  for (Label* l : FindAll<Label>(root))
    if (l->getString() == text) return l;
  return nullptr;
}

Vec2 WorldCentre(const Node* node) {
  const Size s = node->getContentSize();
  return node->convertToWorldSpace(Vec2(s.width / 2, s.height / 2));
}

// No frame runs between the two events; work that the tap schedules needs frames() or advance()
// afterwards.
void TapAt(const Vec2& world, int touchId) {
  EventDispatcher* d = Director::getInstance()->getEventDispatcher();
  d->touchBegan(touchId, world);
  d->touchEnded(touchId, world);
}

void Tap(const Node* node, int touchId) { TapAt(WorldCentre(node), touchId); }

void Drag(const Vec2& from, const Vec2& to, int steps, int touchId) {
  EventDispatcher* d = Director::getInstance()->getEventDispatcher();
  d->touchBegan(touchId, from);
  // Keeps the division below from being by zero. With 4 steps from y 0 to y 100 the moves land on
  // 25, 50, 75 and 100.
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    d->touchMoved(touchId, from + (to - from) * t);
  }
  d->touchEnded(touchId, to);
}

void PressKey(KeyCode key) {
  EventDispatcher* d = Director::getInstance()->getEventDispatcher();
  d->keyPressed(key);
  d->keyReleased(key);
}

void TypeInto(EditBox* box, const std::string& text, bool pressReturn) {
  if (!box) return;
  Tap(box);
  // If the tap did not begin editing, the keyboard is opened directly, so a passing call does not
  // prove that the box can be tapped.
  if (!box->isEditing()) box->openKeyboard();
  box->insertText(text);
  if (pressReturn) box->pressReturn();
}

Frame::Frame() {
  PixelRenderer renderer;
  Director* d = Director::getInstance();
  if (Scene* scene = d->getRunningScene()) {
    renderer.render(*scene);
    image_ = renderer.frame();
  } else {
    // An empty scene still yields a cleared image of the full frame size, so at() and save() need
    // no special case.
    renderer.render(*Scene::create());
    image_ = renderer.frame();
  }
  design_ = d->getView() ? d->getView()->getDesignResolutionSize()
                         : Size(static_cast<float>(image_.width), static_cast<float>(image_.height));
}

Vec2 Frame::toPixel(const Vec2& p) const {
  // Design y grows upwards and image rows grow downwards, hence the flip. On the tablet screen
  // (540, 480) becomes x 540 * 1200 / 1080 = 600 and y 1920 - 480 = 1440.
  if (!(design_.width > 0) || !(design_.height > 0)) return p;
  return Vec2(p.x * static_cast<float>(image_.width) / design_.width,
              static_cast<float>(image_.height) - p.y * static_cast<float>(image_.height) / design_.height);
}

Color4B Frame::at(const Vec2& design) const {
  const Vec2 px = toPixel(design);
  // Floor sends -0.5 to -1, outside the frame, where a plain cast would give column 0. Design y 0
  // maps to the row just past the last one.
  return image_.at(static_cast<int>(std::floor(px.x)), static_cast<int>(std::floor(px.y)));
}

bool Frame::save(const std::string& path) const {
  namespace fs = std::filesystem;
  fs::path target(path);
  if (target.is_relative()) target = fs::path(ScreenshotDir()) / target;
  std::error_code ec;
  // The error code is not read; a folder that could not be made shows up as SavePng failing.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (!SavePng(image_, target.string())) {
    VLOG("cannot write the frame to %s", target.c_str());
    return false;
  }
  return true;
}

bool SaveFrame(const std::string& path) { return Frame().save(path); }

std::string ScreenshotDir() {
#ifdef VARNOK_SCREENSHOT_DIR
  std::string dir = VARNOK_SCREENSHOT_DIR;
#else
  std::string dir = "screenshots";
#endif
  // A folder for each screen keeps pictures of the same name from overwriting each other between
  // runs.
  if (CurrentTestScreen().name != "portrait") dir += "/" + CurrentTestScreen().name;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace varnok::scene::testkit
