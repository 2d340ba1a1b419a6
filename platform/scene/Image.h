#pragma once
// Decoded pictures: 8-bit RGBA pixels, rows from the top, not premultiplied. PNG and JPEG
// files are decoded by libpng and libjpeg; frames are written as PNG.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Geometry.h"

namespace varnok::scene {

// Where a picture row has ink: [begin, end) holds every pixel that is not fully transparent,
// [opaqueBegin, opaqueEnd) the longest run of fully opaque pixels (empty when none).
struct RowSpan {
  int begin = 0, end = 0;
  int opaqueBegin = 0, opaqueEnd = 0;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
  // One span per row once MeasureRows() ran (drawing then skips clear pixels and copies
  // opaque runs whole); empty otherwise.
  std::vector<RowSpan> rows;

  Image() = default;
  // A picture of the size filled with one colour.
  Image(int w, int h, const Color4B& fill = Color4B(0, 0, 0, 0));
  bool empty() const { return width <= 0 || height <= 0; }
  // The pixel at column x, row y from the top; transparent black outside the picture.
  Color4B at(int x, int y) const;
  void set(int x, int y, const Color4B& c);
  // Fills `rows` from the pixels (call again after changing them).
  void MeasureRows();
};

// Decodes PNG or JPEG bytes; nothing (with the reason in `error`) for anything else, a
// truncated or damaged file, or a picture larger than 16384 pixels a side or 2^26 pixels.
std::optional<Image> DecodeImage(const std::string& bytes, std::string* error = nullptr);
// Reads and decodes a picture file.
std::optional<Image> LoadImageFile(const std::string& path, std::string* error = nullptr);
// Writes the picture as a PNG file (the folder must exist); false when it cannot be written.
bool SavePng(const Image& image, const std::string& path);

}  // namespace varnok::scene
