#pragma once
// Fitting a text into its room without making it unreadable: it takes a smaller font (or a
// smaller scale) down to the readable minimum (platform/scene/Readability.h) and, when it is
// still too long there, is cut after the last character that fits and ends with "…".
#include <string>

#include "platform/scene/Label.h"

// A wrapped label (fixed width) whose text is taller than maxHeight: the font shrinks from its
// size towards the minimum until it fits, then the text is cut. Returns whether it was cut.
bool FitWrappedText(varnok::scene::Label* label, float maxHeight);
// A one-line label wider than maxWidth: it is scaled down (uniformly) no further than the
// minimum, then cut. Returns whether it was cut.
bool FitLineWidth(varnok::scene::Label* label, float maxWidth);
// The text cut to its first `chars` characters (UTF-8 aware) with "…" added.
std::string CutWithEllipsis(const std::string& text, size_t chars);
