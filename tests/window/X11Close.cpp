// Kept apart: the X11 headers define names (None, Bool, KeyCode) that clash with the scene's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Asks the window to close the way a window manager's close button does: a WM_DELETE_WINDOW
// client message through the X server. False when the display cannot be opened.
bool SendWindowCloseRequest(unsigned long xid) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, xid, False, NoEventMask, &e);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0;
}
