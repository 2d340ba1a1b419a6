#pragma once
// The desktop window on SDL2: shows the pixel renderer's frames and turns the person's mouse,
// wheel, keys and typing into the scene's touches, scrolls, keys and edit-box text.
//
// The design area (1080 x 1920 portrait, 1920 x 1080 landscape) is stretched over the whole
// window (exact fit). The window opens at 90 % of the display's usable height and keeps the
// view's shape; a resize re-fits the drawing, an orientation change turns the view and the
// window. Mouse button and drag are one touch; the wheel scrolls the scroll view under the
// pointer; Esc and Backspace (outside text entry) are the Back key, F1 the Menu key; closing
// the window asks the director to quit; losing focus or minimising sends the app to the
// background, coming back to the foreground.
//
// Only the program's entry and the screenshot tool use this; screens never do.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Geometry.h"
#include "platform/scene/PixelRenderer.h"

namespace varnok::window {

struct WindowOptions {
  std::string title = "Varnok";
  // Share of the display's usable height the window takes at first.
  float screenShare = 0.9f;
  // An explicit first window size in pixels (0 x 0: from the screen share).
  int width = 0;
  int height = 0;
};

// What the app does when the window goes to the background and comes back.
struct WindowHooks {
  std::function<void()> enterBackground;
  std::function<void()> enterForeground;
  // Asked between frames, in the background too: true ends the main loop at once (a signal).
  std::function<bool()> stopRequested;
};

class DesktopWindow {
 public:
  // Opens the window over the director's view (which must exist) and installs its renderer
  // on the director. Null, with the reason in `error`, when no display can be opened.
  static std::unique_ptr<DesktopWindow> Open(const WindowOptions& options, std::string* error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  void setHooks(WindowHooks hooks) { hooks_ = std::move(hooks); }
  // Delivers every pending window event to the director (main thread, between frames).
  void pumpEvents();
  // Shows the renderer's last frame.
  void present();
  // Frames on the director's clock until the director ends (or maxFrames when positive):
  // events, one tick, the picture. While in the background only events are handled.
  void runMainLoop(uint64_t maxFrames = 0);
  // Turns the view and the window: portrait 1080 x 1920, landscape 1920 x 1080.
  void setOrientation(bool portrait);

  // The window's size in its own coordinates (what mouse events use).
  scene::Size windowSize() const;
  // A window point (origin at the top-left) in design points.
  scene::Vec2 windowToDesign(const scene::Vec2& point) const;
  scene::Vec2 designToWindow(const scene::Vec2& design) const;
  // True between losing focus (or minimising) and coming back.
  bool isInBackground() const { return background_; }
  const std::shared_ptr<scene::PixelRenderer>& renderer() const { return renderer_; }
  // The SDL window id (tests address synthetic events with it) and the X11 window, if any.
  uint32_t sdlWindowId() const;
  unsigned long x11Window() const;

 private:
  DesktopWindow() = default;
  struct Sdl;
  void handle(const void* event);
  void fitWindowToView();
  void syncTextInput();
  void goBackground();
  void goForeground();
  void scrollAt(const scene::Vec2& design, float dx, float dy);

  std::unique_ptr<Sdl> sdl_;
  std::shared_ptr<scene::PixelRenderer> renderer_;
  WindowHooks hooks_;
  float screenShare_ = 0.9f;
  bool background_ = false;
  bool mouseDown_ = false;
  const void* textBox_ = nullptr;
};

}  // namespace varnok::window
