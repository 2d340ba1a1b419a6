#pragma once
// The factories every screen builds its pictures with: a name works whether it is an image
// file or a frame of a loaded sprite sheet.
#include <string>

#include "platform/scene/Scale9Sprite.h"
#include "platform/scene/Sprite.h"

// An empty sprite.
Poco::AutoPtr<varnok::scene::Sprite> createSprite();
// A sprite of the image file `name`, else of the sheet frame `name`; none (with a log line)
// when neither exists.
Poco::AutoPtr<varnok::scene::Sprite> createSprite(const std::string& name);
// A nine-slice sprite of the file, else of the frame; none (with a log line) when neither exists.
Poco::AutoPtr<varnok::scene::Scale9Sprite> createScale9Sprite(const std::string& name);
// True when `name` is an image file or a sheet frame.
bool PictureExists(const std::string& name);
