/*
 * Runs the scene in an SDL2 window: SDL events become touches, scrolls, keys, edit-box text and
 * quit requests, and each finished frame is copied to the window through a streaming texture. Open
 * builds the window and gives the director a pixel renderer; runMainLoop then repeats events, tick
 * and picture until the director ends. Mouse positions pass through windowToDesign before the
 * scene sees them, because the window counts y downwards and the scene upwards. The held button,
 * the background state and the box being edited are remembered between events, so that paired
 * calls stay paired.
 */
#include "platform/window/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/Director.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/ScrollView.h"

namespace varnok::window {

using scene::Director;
using scene::Size;
using scene::Vec2;

namespace {
// The mouse acts as a single finger, so began, moved, ended and cancelled must all carry this same
// id.
constexpr int kTouchId = 1;
constexpr float kWheelStep = 80.f;  // design points per wheel notch

scene::FrameView* View() { return Director::getInstance()->getView(); }
}  // namespace

// Keeps the SDL types out of the header. The destructor frees in reverse order of creation, since
// a texture belongs to its renderer and a renderer to its window. Null members are skipped, so
// Open can drop a half-built window at any step.
struct DesktopWindow::Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureW = 0;
  int textureH = 0;
  ~Sdl() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    // The video subsystem stays up: quitting it unloads the X libraries SDL opened, and a
    // window opened later in the process (tests, the benchmark) starts it again anyway.
  }
};

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowOptions& options, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::unique_ptr<DesktopWindow>();
  };
  // Checked before anything is created: the size below and the point conversions use the view
  // without testing it again.
  if (!View()) return fail("the director has no view");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Ctrl-C stops the program through its own handler, not as a close request.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The close button is one request: SDL would follow the window's close event with a quit
  // event of its own, and the second request would end the app under the question the first
  // one opened.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display: ") + SDL_GetError());
  std::unique_ptr<DesktopWindow> w(new DesktopWindow());
  w->sdl_ = std::make_unique<Sdl>();
  w->screenShare_ = std::clamp(options.screenShare, 0.1f, 1.f);
  const Size frame = View()->getFrameSize();
  int width = options.width, height = options.height;
  // One missing dimension is enough to compute both from the display.
  if (width <= 0 || height <= 0) {
    SDL_Rect usable{0, 0, 1280, 720};
    // The usable area leaves out panels and docks; the full display bounds are the second choice,
    // and 1280 x 720 stands in if neither can be read.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const float share = w->screenShare_;
    const float aspect = frame.width / frame.height;
    float h = static_cast<float>(usable.h) * share, wd = h * aspect;
    // Height is tried first and width limits it. With 1000 x 1000 usable, a share of 0.9 and a
    // 1920 x 1080 view, the height 900 would need a width of 1600, so the width becomes 900 and
    // the height about 506.
    if (wd > static_cast<float>(usable.w) * share) {
      wd = static_cast<float>(usable.w) * share;
      h = wd / aspect;
    }
    width = std::max(1, static_cast<int>(std::lround(wd)));
    height = std::max(1, static_cast<int>(std::lround(h)));
  }
  w->sdl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->sdl_->window) return fail(std::string("cannot open a window: ") + SDL_GetError());
  w->sdl_->renderer = SDL_CreateRenderer(w->sdl_->window, -1, SDL_RENDERER_ACCELERATED);
  // Machines without a usable graphics driver still get a window through SDL's software renderer.
  if (!w->sdl_->renderer) w->sdl_->renderer = SDL_CreateRenderer(w->sdl_->window, -1, SDL_RENDERER_SOFTWARE);
  if (!w->sdl_->renderer) return fail(std::string("cannot draw into the window: ") + SDL_GetError());
  SDL_StopTextInput();  // only while an edit box is being edited
  w->renderer_ = std::make_shared<scene::PixelRenderer>();
  // The renderer gets its frame size before the director receives it, so the first tick already
  // draws at the window's size.
  w->fitWindowToView();
  Director::getInstance()->setRenderer(w->renderer_);
  VLOG("window open: %d x %d for a %.0f x %.0f view", width, height, static_cast<double>(frame.width),
       static_cast<double>(frame.height));
  return w;
}

// The body runs before sdl_ is released, so text input stops while the window still exists. It is
// defined here because deleting Sdl needs its complete type.
DesktopWindow::~DesktopWindow() {
  if (textBox_) SDL_StopTextInput();
}

unsigned long X11WindowOf(SDL_Window* window);

uint32_t DesktopWindow::sdlWindowId() const { return SDL_GetWindowID(sdl_->window); }

unsigned long DesktopWindow::x11Window() const { return X11WindowOf(sdl_->window); }

Size DesktopWindow::windowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl_->window, &w, &h);
  return Size(static_cast<float>(w), static_cast<float>(h));
}

// Scales each axis by its own ratio and flips y. In a 540 x 960 window over a 1080 x 1920 design,
// the point (270, 240) becomes (540, 1440).
Vec2 DesktopWindow::windowToDesign(const Vec2& p) const {
  const Size win = windowSize();
  const Size design = View()->getDesignResolutionSize();
  // A window without area gives the origin instead of a division by zero.
  if (!(win.width > 0) || !(win.height > 0)) return Vec2();
  return Vec2(p.x / win.width * design.width, (1.f - p.y / win.height) * design.height);
}

// The inverse of windowToDesign: with the same sizes, (540, 1440) goes back to (270, 240).
Vec2 DesktopWindow::designToWindow(const Vec2& d) const {
  const Size win = windowSize();
  const Size design = View()->getDesignResolutionSize();
  if (!(design.width > 0) || !(design.height > 0)) return Vec2();
  return Vec2(d.x / design.width * win.width, (1.f - d.y / design.height) * win.height);
}

void DesktopWindow::fitWindowToView() {
  // The frame is drawn at the window's own pixel size: no scaling when it is shown.
  int w = 0, h = 0;
  // On a high-density display the output can have more pixels than the window has coordinates, so
  // the renderer is asked first and the window size is only the fallback.
  if (SDL_GetRendererOutputSize(sdl_->renderer, &w, &h) != 0 || w <= 0 || h <= 0)
    SDL_GetWindowSize(sdl_->window, &w, &h);
  renderer_->setFrameSize(std::max(1, w), std::max(1, h));
}

void DesktopWindow::setOrientation(bool portrait) {
  scene::FrameView* view = View();
  const Size f = view->getFrameSize();
  const float longSide = std::max(f.width, f.height), shortSide = std::min(f.width, f.height);
  // Built from the long and short sides, not by swapping, so asking for the current orientation
  // again leaves the frame as it is. The view must turn before the window, whose new aspect is
  // read from it below.
  view->setFrameSize(portrait ? Size(shortSide, longSide) : Size(longSide, shortSide));
  if (portrait) view->setDesignResolutionSize(1080, 1920, scene::ResolutionPolicy::ExactFit);
  else view->setDesignResolutionSize(1920, 1080, scene::ResolutionPolicy::ExactFit);
  // The window keeps its long side where the display allows and turns its shape.
  SDL_Rect usable{0, 0, 1280, 720};
  // The index is negative when SDL cannot tell; the first display is used then.
  const int display = std::max(0, SDL_GetWindowDisplayIndex(sdl_->window));
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
  const Size nf = view->getFrameSize();
  const float aspect = nf.width / nf.height;
  float h = static_cast<float>(usable.h) * screenShare_, w = h * aspect;
  if (w > static_cast<float>(usable.w) * screenShare_) {
    w = static_cast<float>(usable.w) * screenShare_;
    h = w / aspect;
  }
  SDL_SetWindowSize(sdl_->window, std::max(1, static_cast<int>(std::lround(w))),
                    std::max(1, static_cast<int>(std::lround(h))));
  fitWindowToView();
}

void DesktopWindow::goBackground() {
  // Minimising can report both a lost focus and a minimised window; the flag lets the hook run
  // once for the pair.
  if (background_) return;
  background_ = true;
  if (mouseDown_) {
    // The button may be released over another program and never reported here, so the touch is
    // cancelled now. With the flag cleared, a release that does arrive is ignored.
    mouseDown_ = false;
    Director::getInstance()->getEventDispatcher()->touchCancelled(kTouchId, Vec2());
  }
  if (hooks_.enterBackground) hooks_.enterBackground();
}

void DesktopWindow::goForeground() {
  if (!background_) return;
  background_ = false;
  if (hooks_.enterForeground) hooks_.enterForeground();
}

void DesktopWindow::scrollAt(const Vec2& design, float dx, float dy) {
  Director* d = Director::getInstance();
  if (!d->getRunningScene()) return;
  // The front-most scroll view under the pointer: the last one drawn there.
  scene::ScrollView* target = nullptr;
  // Later items are drawn on top, so each match replaces the one before and the last one wins.
  scene::WalkDrawOrder(*d->getRunningScene(), [&](const scene::DrawItem& item) {
    auto* sv = dynamic_cast<scene::ScrollView*>(const_cast<scene::Node*>(item.node));
    if (sv && sv->isRunning() && sv->isTouchEnabled() && sv->isWorldPointVisible(design)) target = sv;
  });
  if (!target) return;
  Vec2 offset = target->getContentOffset();
  const scene::ScrollDirection dir = target->getDirection();
  if (dir == scene::ScrollDirection::Horizontal) {
    // A sideways list also follows an ordinary wheel: one notch of dy = 1 moves the offset by +80,
    // one of dx = 1 by -80.
    offset.x += (dy - dx) * kWheelStep;
  } else {
    if (dir == scene::ScrollDirection::Both) offset.x -= dx * kWheelStep;
    offset.y -= dy * kWheelStep;
  }
  // std::clamp requires its lower bound not to exceed the upper one, so each pair of limits is
  // sorted first.
  const Vec2 lo = target->minContainerOffset(), hi = target->maxContainerOffset();
  offset.x = std::clamp(offset.x, std::min(lo.x, hi.x), std::max(lo.x, hi.x));
  offset.y = std::clamp(offset.y, std::min(lo.y, hi.y), std::max(lo.y, hi.y));
  target->setContentOffset(offset, false);
}

void DesktopWindow::syncTextInput() {
  // Typed text goes to the box being edited; the input method opens only while one is.
  scene::EditBox* box = scene::EditBox::editingBox();
  if (box == textBox_) return;
  // Kept only for comparison and never dereferenced, so it does no harm if the box is destroyed
  // before the next call.
  textBox_ = box;
  if (!box) {
    SDL_StopTextInput();
    return;
  }
  const Vec2 lowLeft = designToWindow(box->convertToWorldSpace(Vec2(0, 0)));
  const Vec2 upRight = designToWindow(box->convertToWorldSpace(
      Vec2(box->getContentSize().width, box->getContentSize().height)));
  // Window y grows downwards, so the box's upper right corner supplies the top edge. The input
  // method uses this rectangle to place its candidate list; each side is at least 1.
  SDL_Rect r{static_cast<int>(lowLeft.x), static_cast<int>(upRight.y),
             std::max(1, static_cast<int>(upRight.x - lowLeft.x)),
             std::max(1, static_cast<int>(lowLeft.y - upRight.y))};
  SDL_SetTextInputRect(&r);
  SDL_StartTextInput();
}

void DesktopWindow::handle(const void* raw) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  Director* d = Director::getInstance();
  scene::EventDispatcher* dispatch = d->getEventDispatcher();
  switch (e.type) {
    case SDL_QUIT:
      d->requestQuit();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != sdlWindowId()) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          d->requestQuit();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        // Mapping and unmapping (SDL hides and shows a new window once) are not the person
        // leaving; focus and minimising are.
        case SDL_WINDOWEVENT_MINIMIZED:
          goBackground();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          goForeground();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          fitWindowToView();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // Uncovered while the frame loop may be paused: show the last frame again.
          present();
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      // A second press while the button is held would begin the same touch twice. Mouse events
      // that SDL derives from a touch screen are left out.
      if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID || mouseDown_) break;
      mouseDown_ = true;
      dispatch->touchBegan(kTouchId, windowToDesign(Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y))));
      break;
    case SDL_MOUSEMOTION:
      if (!mouseDown_ || e.motion.which == SDL_TOUCH_MOUSEID) break;
      dispatch->touchMoved(kTouchId, windowToDesign(Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      dispatch->touchEnded(kTouchId, windowToDesign(Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y))));
      break;
    case SDL_MOUSEWHEEL: {
      int mx = 0, my = 0;
      // The event's x and y are scroll amounts, so the pointer's position is asked for separately.
      SDL_GetMouseState(&mx, &my);
      float dx = static_cast<float>(e.wheel.x), dy = static_cast<float>(e.wheel.y);
      // A flipped wheel reports reversed signs; undoing that gives scrollAt one convention.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      scrollAt(windowToDesign(Vec2(static_cast<float>(mx), static_cast<float>(my))), dx, dy);
      break;
    }
    case SDL_KEYDOWN: {
      scene::EditBox* box = scene::EditBox::editingBox();
      const SDL_Keycode key = e.key.keysym.sym;
      // The edited box is served before the repeat test below, so holding Backspace keeps
      // deleting, and the key does not act as Back during text entry.
      if (box && key == SDLK_BACKSPACE) {
        // While composing, the input method takes the key itself.
        if (box->getComposingText().empty()) box->deleteBackward();
        break;
      }
      if (box && (key == SDLK_RETURN || key == SDLK_KP_ENTER) && box->getComposingText().empty()) {
        box->pressReturn();
        break;
      }
      // A held key reaches the scene as one press.
      if (e.key.repeat) break;
      if (key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK) dispatch->keyPressed(scene::KeyCode::Back);
      else if (key == SDLK_F1 || key == SDLK_MENU) dispatch->keyPressed(scene::KeyCode::Menu);
      else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) dispatch->keyPressed(scene::KeyCode::Enter);
      break;
    }
    case SDL_KEYUP: {
      const SDL_Keycode key = e.key.keysym.sym;
      // While a box is being edited these keys belong to it, so their releases are kept from the
      // scene; Escape still passes.
      if (scene::EditBox::editingBox() && (key == SDLK_BACKSPACE || key == SDLK_RETURN || key == SDLK_KP_ENTER)) break;
      if (key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK) dispatch->keyReleased(scene::KeyCode::Back);
      else if (key == SDLK_F1 || key == SDLK_MENU) dispatch->keyReleased(scene::KeyCode::Menu);
      else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) dispatch->keyReleased(scene::KeyCode::Enter);
      break;
    }
    case SDL_TEXTINPUT:
      if (scene::EditBox* box = scene::EditBox::editingBox()) {
        // Committed text takes the place of the composition, which is therefore cleared before the
        // insert.
        box->setComposingText("");
        box->insertText(e.text.text);
      }
      break;
    case SDL_TEXTEDITING:
      if (scene::EditBox* box = scene::EditBox::editingBox()) box->setComposingText(e.edit.text);
      break;
    default:
      break;
  }
}

void DesktopWindow::pumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    handle(&e);
    // Synced after each event because a click can open or close a box, and the typing queued
    // behind it depends on that. The last call below covers a change made by the scene when no
    // event was waiting.
    syncTextInput();
  }
  syncTextInput();
}

void DesktopWindow::present() {
  const scene::Image& frame = renderer_->frame();
  if (frame.empty()) return;
  // The texture is reused until the frame size changes. If creation fails it stays null, so the
  // next call tries again.
  if (!sdl_->texture || sdl_->textureW != frame.width || sdl_->textureH != frame.height) {
    if (sdl_->texture) SDL_DestroyTexture(sdl_->texture);
    sdl_->texture = SDL_CreateTexture(sdl_->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                      frame.width, frame.height);
    sdl_->textureW = frame.width;
    sdl_->textureH = frame.height;
    if (!sdl_->texture) {
      VLOG("cannot make the window's picture: %s", SDL_GetError());
      return;
    }
  }
  // The row length is in bytes, four per pixel: a frame 1080 wide has rows of 4320.
  SDL_UpdateTexture(sdl_->texture, nullptr, frame.rgba.data(), frame.width * 4);
  SDL_RenderClear(sdl_->renderer);
  SDL_RenderCopy(sdl_->renderer, sdl_->texture, nullptr, nullptr);
  SDL_RenderPresent(sdl_->renderer);
}

void DesktopWindow::runMainLoop(uint64_t maxFrames) {
  Director* d = Director::getInstance();
  platform::Clock& clock = d->getClock();
  int64_t next = clock.NowMicros();
  uint64_t done = 0;
  while (!d->isEnded() && (maxFrames == 0 || done < maxFrames)) {
    if (hooks_.stopRequested && hooks_.stopRequested()) {
      d->end();
      break;
    }
    pumpEvents();
    // An event may have ended the director; no further tick runs then.
    if (d->isEnded()) break;
    const uint64_t before = d->getTotalFrames();
    d->tick();
    // The frame counter shows whether the tick produced a new frame; without one there is nothing
    // to copy.
    if (d->getTotalFrames() != before) present();
    ++done;
    // The deadline advances from the previous deadline, not from the current time, so small
    // oversleeps do not add up. At an interval of 1/60 s it moves 16667 microseconds; if the work
    // took 5000, the loop sleeps 11667.
    next += std::llround(d->getAnimationInterval() * 1e6);
    const int64_t now = clock.NowMicros();
    if (next > now) clock.SleepMicros(next - now);
    else next = now;  // late: no burst of frames to catch up
  }
}

}  // namespace varnok::window
