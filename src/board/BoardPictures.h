#pragma once
// The pictures of the board view. It loads them with createSprite (ui/SpriteFactory.h): a
// missing picture is answered with nothing and the view draws shapes instead.
#include <string>
#include <vector>

// Every picture name the board view may ask for (the emoticons for kinds 1..4, variants 0..2).
std::vector<std::string> BoardPictureNames();
