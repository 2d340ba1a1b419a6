/*
 * Builds text labels in the default font; position and colour are left to the caller.
 */
#include "ui/ScreenPieces.h"

using namespace varnok::scene;

Poco::AutoPtr<Label> MakeScreenLabel(const std::string& text, float fontSize) {
  return Label::createWithTTF(text, GetDefaultFontName(), fontSize);
}
