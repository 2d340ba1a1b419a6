#pragma once
// Decoded pictures for drawing, cached by resolved file and dropped together with the image
// cache. A file that cannot be decoded draws nothing and is logged once.
#include <map>
#include <memory>
#include <string>

#include "platform/scene/Image.h"

namespace varnok::scene {

class TextureCache {
 public:
  static TextureCache& Shared();
  // The decoded picture of the asset name or path; null (logged once per file) when it is
  // missing or cannot be decoded. The pointer stays valid until clear().
  const Image* get(const std::string& name);
  // Forgets every decoded picture and every logged failure.
  void clear();
  size_t size() const { return images_.size(); }

 private:
  std::map<std::string, std::unique_ptr<Image>> images_;  // null: known to fail
};

}  // namespace varnok::scene
