// Kept apart: the X11 headers define names (None, Bool, KeyCode) that clash with the scene's.
#include <SDL.h>
#include <SDL_syswm.h>

namespace varnok::window {

unsigned long X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
  return 0;
}

}  // namespace varnok::window
