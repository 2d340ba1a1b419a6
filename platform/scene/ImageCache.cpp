/*
 * Finds the pixel size of image files from their leading bytes, without decoding any pixels. A
 * name is resolved to a path, the path is looked up in a map, and on a miss up to 64 KiB of the
 * file goes to the PNG or JPEG header reader. Only successful measurements are stored, so a file
 * that failed is read again on the next request.
 */
#include "platform/scene/ImageCache.h"

#include <fstream>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/scene/TextureCache.h"

namespace varnok::scene {

namespace {
uint32_t Be32(const std::string& b, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3]));
}
uint16_t Be16(const std::string& b, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]));
}

std::optional<ImageInfo> ReadJpeg(const std::string& b) {
  // Walk the markers up to the first start-of-frame, which holds the size.
  size_t at = 2;
  // The furthest read below is at + 8, the low byte of the width, so this bound keeps each access
  // inside b.
  while (at + 9 < b.size()) {
    if (static_cast<uint8_t>(b[at]) != 0xFF) return std::nullopt;
    const uint8_t marker = static_cast<uint8_t>(b[at + 1]);
    // Extra 0xFF bytes may pad a marker, so advance one byte until a real code follows.
    if (marker == 0xFF) { ++at; continue; }
    const uint16_t len = Be16(b, at + 2);
    if (len < 2) return std::nullopt;
    // C4, C8 and CC fall in the frame range but do not start a frame.
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                     marker != 0xCC;
    if (sof) {
      ImageInfo info;
      info.height = Be16(b, at + 5);
      info.width = Be16(b, at + 7);
      if (info.width == 0 || info.height == 0) return std::nullopt;
      return info;
    }
    // The length counts its own two bytes but not the marker: at offset 2 with len 16 the next
    // marker is at 20.
    at += 2 + len;
  }
  return std::nullopt;
}
}  // namespace

std::optional<ImageInfo> ReadImageHeader(const std::string& b) {
  static const char kPng[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
  if (b.size() >= 24 && b.compare(0, 8, std::string(kPng, 8)) == 0 && b.compare(12, 4, "IHDR") == 0) {
    const uint32_t w = Be32(b, 16), h = Be32(b, 20);
    // The format allows up to 2^31-1; anything beyond a sane texture is a broken header.
    if (w == 0 || h == 0 || w > 65535 || h > 65535) return std::nullopt;
    ImageInfo info;
    info.width = static_cast<int>(w);
    info.height = static_cast<int>(h);
    return info;
  }
  if (b.size() >= 4 && static_cast<uint8_t>(b[0]) == 0xFF && static_cast<uint8_t>(b[1]) == 0xD8)
    return ReadJpeg(b);
  return std::nullopt;
}

ImageCache& ImageCache::Shared() {
  static ImageCache cache;
  return cache;
}

void ImageCache::clear() {
  cache_.clear();
  TextureCache::Shared().clear();
}

std::optional<ImageInfo> ImageCache::lookup(const std::string& name) { return resolve(name, true); }
std::optional<ImageInfo> ImageCache::find(const std::string& name) { return resolve(name, false); }

std::optional<ImageInfo> ImageCache::resolve(const std::string& name, bool logMissing) {
  if (name.empty()) {
    if (logMissing) VLOG("no image name");
    return std::nullopt;
  }
  const std::string path = platform::Assets::Shared().FullPath(name);
  if (path.empty()) {
    if (logMissing) VLOG("image not found: %s", name.c_str());
    return std::nullopt;
  }
  auto hit = cache_.find(path);
  if (hit != cache_.end()) return hit->second;
  std::ifstream in(path, std::ios::binary);
  std::string head(64 * 1024, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file that could not be opened leaves zero bytes here and ends as unreadable below.
  head.resize(static_cast<size_t>(in.gcount()));
  auto info = ReadImageHeader(head);
  if (!info) {
    // Logged even for find(), which is silent only about missing files.
    VLOG("not a readable image: %s", path.c_str());
    return std::nullopt;
  }
  info->path = path;
  cache_[path] = *info;
  return info;
}

}  // namespace varnok::scene
