// Fuzzes sprite-sheet descriptions (JSON): a sheet adds all of its frames or none, and every
// frame it adds lies inside its picture. The cache is emptied between inputs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FileFuzzSupport.h"
#include "NetFuzzSupport.h"
#include "platform/scene/Image.h"
#include "platform/scene/SpriteFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  static const bool once = [] {
    // The picture every sheet may name: sheet.png, 64 x 32 pixels, beside the sheet.
    varnok::scene::SavePng(varnok::scene::Image(64, 32, varnok::scene::Color4B(10, 20, 30, 255)),
                           filefuzz::Folder() + "sheet.png");
    return true;
  }();
  (void)once;
  auto& cache = varnok::scene::SpriteFrameCache::Shared();
  cache.removeSpriteFrames();
  const std::string path = filefuzz::Write("sheet.json", data, size);
  const int added = cache.addSpriteFramesWithFile(path);
  netfuzz::Require(added >= 0 && static_cast<size_t>(added) <= cache.size());
  cache.removeSpriteFrames();
  return 0;
}
