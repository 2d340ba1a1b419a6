#pragma once
// Pieces the academy screens share: how a failed request is shown, the popup placement, and
// the labels and pictures they are built from.
#include <string>

#include "net/codec/JDMsgClass.h"
#include "platform/scene/Label.h"
#include "platform/scene/Node.h"
#include "platform/scene/Sprite.h"

// A request of the screen failed: removes the waiting indicator from layer and shows the
// catalogue text of the code in a one-button box on layer (identifier -1). For a refusal
// that carries its own text (-12002) that text is shown. The screen stays usable.
void ShowRequestError(varnok::scene::Node* layer, JDMsgClass* message, int code);

// Scales a popup for the screen: 0.6 in landscape, then the tablet scale.
void ScalePopup(varnok::scene::Node* popup);

// A TTF label in the default font, anchored as given.
Poco::AutoPtr<varnok::scene::Label> MakeLabel(const std::string& text, float size,
                                              const varnok::scene::Color3B& colour,
                                              const varnok::scene::Vec2& anchor);
// Fits a one-line label into width x height: a text too wide goes on two lines at a blank
// (never inside a word) or, in a text without blanks in Japanese or Chinese, between two
// characters when that lets it stand larger; the label shrinks uniformly until it fits.
void FitLabel(varnok::scene::Label* label, float width, float height);
