#pragma once
// Pieces the screens and popups share: a full-screen background that keeps its
// children's coordinates even without its picture, a picture button that still takes taps
// when its picture is missing (a log line says so; the art check of the build catches it),
// and a label in the default font.
#include <functional>
#include <string>

#include "platform/scene/ControlButton.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"

// A sprite of the picture (of the language's folder when byLanguage), anchored at its centre;
// without the picture an empty sprite of `fallback` size.
Poco::AutoPtr<varnok::scene::Sprite> MakeScreenPicture(const std::string& name, bool byLanguage,
                                                       const varnok::scene::Size& fallback);
// A button of the picture (language folder first when byLanguage) that calls onPress when a
// touch ends inside it; anchored at its centre. Without the picture: an empty button of
// `fallback` size.
Poco::AutoPtr<varnok::scene::ControlButton> MakeScreenButton(const std::string& name, bool byLanguage,
                                                             const varnok::scene::Size& fallback,
                                                             std::function<void()> onPress);
// A label in the default font of the language.
Poco::AutoPtr<varnok::scene::Label> MakeScreenLabel(const std::string& text, float fontSize);
