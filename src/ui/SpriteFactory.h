#pragma once
// The one way every screen, popup and the board view makes a picture by name: a name works
// whether it is an image file or a frame of a loaded sprite sheet. When the picture is
// missing the caller chooses what stands in:
// - createSprite(name): nothing; the caller draws something else (the board draws shapes).
// - PictureOrStandIn(name, size): an empty sprite of that size, so a screen or dialog keeps its
//   layout and its children's coordinates without the artwork.
// (The button counterpart, ButtonOrStandIn, is with the button factories in ui/ControlButtons.h.)
// A missing picture is logged once per name; the art check of the build catches it.
#include <string>

#include "platform/scene/Scale9Sprite.h"
#include "platform/scene/Sprite.h"

// An empty sprite.
Poco::AutoPtr<varnok::scene::Sprite> createSprite();
// A sprite of the image file `name`, else of the sheet frame `name`; none when neither exists.
Poco::AutoPtr<varnok::scene::Sprite> createSprite(const std::string& name);
// A nine-slice sprite of the file, else of the frame; none when neither exists.
Poco::AutoPtr<varnok::scene::Scale9Sprite> createScale9Sprite(const std::string& name);
// True when `name` is an image file or a sheet frame.
bool PictureExists(const std::string& name);
// The sprite of createSprite(name); without the picture an empty sprite of `standIn` size.
// Never null. Anchored at its centre, as every sprite is.
Poco::AutoPtr<varnok::scene::Sprite> PictureOrStandIn(const std::string& name,
                                                      const varnok::scene::Size& standIn = {});
