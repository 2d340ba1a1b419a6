/*
 * Decodes pictures on first request and hands out plain pointers to the cached copies. Entries are
 * keyed by the name as the caller gave it, not by the resolved path.
 */
#include "platform/scene/TextureCache.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/scene/Raster.h"

namespace varnok::scene {

TextureCache& TextureCache::Shared() {
  static TextureCache cache;
  return cache;
}

const Image* TextureCache::get(const std::string& name) {
  if (name.empty()) return nullptr;
  auto hit = images_.find(name);
  if (hit != images_.end()) return hit->second.get();
  const std::string path = platform::Assets::Shared().FullPath(name);
  std::unique_ptr<Image> image;
  if (path.empty()) {
    VLOG("picture not found, drawn as nothing: %s", name.c_str());
  } else {
    std::string why;
    if (auto decoded = LoadImageFile(path, &why)) {
      image = std::make_unique<Image>(std::move(*decoded));
      image->MeasureRows();
    }
    else VLOG("picture %s cannot be decoded, drawn as nothing: %s", path.c_str(), why.c_str());
  }
  const Image* out = image.get();
  // A null entry is stored too, so a failed picture is neither tried nor logged again until
  // clear().
  images_[name] = std::move(image);
  return out;
}

void TextureCache::clear() {
  raster::ForgetScaledCopies();
  images_.clear();
}

}  // namespace varnok::scene
