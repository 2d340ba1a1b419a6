#pragma once
// Image files as the headless engine knows them: resolved through the asset search paths and
// measured from their headers (PNG, also JPEG), never decoded.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace varnok::scene {

struct ImageInfo {
  std::string path;  // the resolved file
  int width = 0;     // pixels
  int height = 0;
};

// The pixel size in a PNG (or JPEG) header; nothing when the bytes are not a valid header.
std::optional<ImageInfo> ReadImageHeader(const std::string& bytes);

class ImageCache {
 public:
  static ImageCache& Shared();
  // The image under this asset name (or absolute path); nothing, with a log line, when the file
  // is missing or not a readable image. Results are cached by resolved path.
  std::optional<ImageInfo> lookup(const std::string& name);
  // Like lookup but silent when the file is missing (for "file, else frame" lookups).
  std::optional<ImageInfo> find(const std::string& name);
  // Forgets every measured image and the decoded pictures drawn from them.
  void clear();

 private:
  std::optional<ImageInfo> resolve(const std::string& name, bool logMissing);
  std::map<std::string, ImageInfo> cache_;
};

}  // namespace varnok::scene
