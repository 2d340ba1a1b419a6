// Fuzzes picture decoding (PNG and JPEG headers and data): a picture is refused or decoded to
// exactly width x height RGBA pixels within the size limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "NetFuzzSupport.h"
#include "platform/scene/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  std::string error;
  auto image = varnok::scene::DecodeImage(std::string(reinterpret_cast<const char*>(data), size), &error);
  if (image) {
    netfuzz::Require(image->width > 0 && image->height > 0 && image->width <= 16384 && image->height <= 16384);
    netfuzz::Require(image->rgba.size() == static_cast<size_t>(image->width) * image->height * 4);
  }
  return 0;
}
