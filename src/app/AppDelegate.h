#pragma once
// The application delegate: the engine calls it once the process starts (launch) and when
// the app goes to the background or comes back. One delegate exists at a time; the native
// entry owns it.
#include <memory>

class JDMainLayer;

// The GL context the view asks for.
struct GLContextAttrs {
  int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class AppDelegate {
 public:
  AppDelegate() = default;
  virtual ~AppDelegate() = default;

  // Before the view exists: red, green, blue and alpha 8, depth 24, stencil 8.
  GLContextAttrs initGLContextAttrs() const { return GLContextAttrs(); }
  // Launch, in order: view, design resolution (exact fit), content scale factor,
  // directories, statistics off and 1/60 s frames, design resolution again, the transport's
  // receive thread and its two per-frame tasks, then the first scene. Returns true.
  bool applicationDidFinishLaunching();
  // Stops the frame loop and the music and tells the main layer, if there is one.
  void applicationDidEnterBackground();
  // Restarts the frame loop, tells the main layer, if there is one, then plays music.
  void applicationWillEnterForeground();
};

// The main layer's background hooks; the main layer's module installs them (nothing is
// called while they are unset).
struct MainLayerCalls {
  void (*enterBackground)(JDMainLayer*) = nullptr;
  void (*enterForeground)(JDMainLayer*) = nullptr;
};
void SetMainLayerCalls(const MainLayerCalls& calls);

// The native app-init entry that the platform glue calls once: logs under the tag "main",
// makes a new delegate and keeps it, destroying an earlier one. jniEnv is not used here.
void VarnokNativeAppInit(void* jniEnv);
// The delegate made by the native entry, null before.
AppDelegate* GetAppDelegate();
// Destroys the delegate (at process end or in tests).
void ReleaseAppDelegate();

// Keys and target of the transport's per-frame tasks on the scheduler.
extern const char* const kTransportSendTask;
extern const char* const kTransportEventTask;
const void* TransportTaskTarget();
