#pragma once
// The kit a screen or popup is built from, in one include: the picture makers and what stands
// in for a missing picture (ui/SpriteFactory.h: createSprite, PictureOrStandIn), the button
// maker with its stand-in (ui/ControlButtons.h: ButtonOrStandIn), the language version of a
// picture name (settings/Language.h: GetImageNameByLang), and a label in the default font.
#include <string>

#include "platform/scene/Label.h"
#include "settings/Language.h"
#include "ui/ControlButtons.h"
#include "ui/SpriteFactory.h"

// A label in the default font of the language.
Poco::AutoPtr<varnok::scene::Label> MakeScreenLabel(const std::string& text, float fontSize);
