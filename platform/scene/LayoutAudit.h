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
// The faults joined into one message for a test's failure output.
std::string DescribeFaults(const std::vector<std::string>& faults);

}  // namespace testkit
}  // namespace varnok::scene
