#pragma once
// The pictures of the board view, and the one way it loads them: a missing picture is logged
// once and answered with nothing, and the caller draws shapes instead.
#include <string>
#include <vector>

#include "platform/scene/Sprite.h"

// The sprite of the picture (file or sheet frame), or null when it is missing.
varnok::scene::SpritePtr BoardPicture(const std::string& name);
// Every picture name the board view may ask for (the emoticons for kinds 1..4, variants 0..2).
std::vector<std::string> BoardPictureNames();
