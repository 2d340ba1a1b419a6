#pragma once
// The screenshot tour: every screen the client can show on its own, drawn offscreen by the
// pixel renderer in each language and written as PNG files (`varnok-client --screenshots`
// and the screen tests). A new screen joins by adding a page to the table in the .cpp.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Layer.h"

struct ScreenshotPage {
  std::string name;                                   // file name stem
  std::function<void(varnok::scene::Node* screen)> build;  // puts the screen on a backdrop
  float settleSeconds = 1.f;                           // virtual time before the picture
};

// The pages of the tour, in order.
const std::vector<ScreenshotPage>& ScreenshotPages();
// The five language codes of the catalogues and picture folders.
const std::vector<std::string>& ScreenshotLanguages();

// Draws each page (all when `pages` is empty) in each language into dir/<page>_<lang>.png,
// on the running director's view, in virtual time and over a transport that sends nothing.
// Returns the files written; a page that cannot be written is logged and skipped. The
// director is left running an empty scene on the real clock. `inspect`, when given, sees each
// page's scene as drawn, with the file it was written to.
using ScreenshotInspector = std::function<void(const std::string& file, varnok::scene::Scene& scene)>;
std::vector<std::string> WriteScreenshots(const std::string& dir,
                                          const std::vector<std::string>& languages,
                                          const std::vector<std::string>& pages = {},
                                          const ScreenshotInspector& inspect = {});
