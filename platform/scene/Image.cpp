/*
 * Decodes PNG and JPEG bytes into tightly packed 8-bit RGBA rows, top row first, and writes such
 * pictures back as PNG. The leading bytes choose the decoder, and both decoders check the size in
 * the header before pixel memory is allocated. Failures come back as an empty optional with a
 * reason, and libjpeg's errors reach that path by a long jump. Row spans are a separate step over
 * finished pixels.
 */
#include "platform/scene/Image.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace varnok::scene {

namespace {
constexpr int kMaxSide = 16384;
// 64 million pixels (256 MB decoded): a header may not make the decoder take more.
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;
// The area needs its own test: 16384 x 16384 passes the side limit but has four times the allowed
// pixels, while 8192 x 8192 is exactly at the limit. The sides are tested first, so the product
// cannot overflow.
bool TooLarge(uint64_t w, uint64_t h) { return w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels; }

std::optional<Image> Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

std::optional<Image> DecodePng(const std::string& bytes, std::string* error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()))
    return Fail(error, std::string("PNG header: ") + img.message);
  if (TooLarge(img.width, img.height)) {
    // A started read holds libpng memory, so leaving before the pixels are read has to free it.
    png_image_free(&img);
    return Fail(error, "PNG size out of range");
  }
  img.format = PNG_FORMAT_RGBA;
  Image out;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  out.rgba.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
    std::string why = std::string("PNG data: ") + img.message;
    png_image_free(&img);
    return Fail(error, why);
  }
  return out;
}

// mgr must stay the first member, because JpegExit turns libjpeg's pointer to it into a pointer to
// the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return. The message is formatted before the jump,
// since the code jumped to reads it from the struct.
void JpegExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}
// libjpeg reports damaged data (a premature end, a bad code) as a warning and goes on with
// made-up pixels; such a file is refused like any other damaged one. Trace messages pass.
void JpegWarning(j_common_ptr info, int level) {
  if (level < 0) JpegExit(info);
}

// Plain C state only between setjmp and longjmp: no destructors are skipped.
bool DecodeJpegInto(const std::string& bytes, Image& out, char* why, size_t whyLen) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegExit;
  err.mgr.emit_message = JpegWarning;
  std::vector<uint8_t>* pixels = &out.rgba;
  // Reached a second time, with a nonzero result, when JpegExit jumps. Destroying the decoder
  // there frees everything in its pools.
  if (setjmp(err.jump)) {
    std::snprintf(why, whyLen, "JPEG: %s", err.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Refused from the header, before the decoder sets up buffers for the claimed size.
  if (TooLarge(info.image_width, info.image_height)) {
    std::snprintf(why, whyLen, "JPEG size out of range");
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Asking for RGB also expands grey pictures to three components, which the copy loop below
  // relies on.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (TooLarge(info.output_width, info.output_height) || info.output_components != 3) {
    std::snprintf(why, whyLen, "JPEG size or colour layout out of range");
    jpeg_destroy_decompress(&info);
    return false;
  }
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  // Filling with 255 sets the alpha beforehand, since JPEG has none and the loop writes only red,
  // green and blue.
  pixels->assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 255);
  // The row lives in the decoder's own pool, so a jump out of a damaged file frees it too.
  JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                              info.output_width * 3, 1);
  const JSAMPROW row = rows[0];
  while (info.output_scanline < info.output_height) {
    // Taken before the read, because reading a scanline moves this counter on.
    const size_t y = info.output_scanline;
    jpeg_read_scanlines(&info, rows, 1);
    uint8_t* dst = pixels->data() + y * static_cast<size_t>(out.width) * 4;
    for (int x = 0; x < out.width; ++x) {
      dst[x * 4 + 0] = row[x * 3 + 0];
      dst[x * 4 + 1] = row[x * 3 + 1];
      dst[x * 4 + 2] = row[x * 3 + 2];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}
}  // namespace

Image::Image(int w, int h, const Color4B& fill) : width(w), height(h) {
  // Negative sides count as 0, giving an empty buffer instead of a huge unsigned size.
  rgba.resize(static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0) * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = fill.r;
    rgba[i + 1] = fill.g;
    rgba[i + 2] = fill.b;
    rgba[i + 3] = fill.a;
  }
}

// Outside the picture this reads as transparent black, and set ignores such writes. In a picture
// 10 wide, (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
Color4B Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color4B(0, 0, 0, 0);
  const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return Color4B(p[0], p[1], p[2], p[3]);
}

void Image::set(int x, int y, const Color4B& c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

// Finds, for each row, the span holding its visible pixels and its longest fully opaque run, with
// ends exclusive. Alphas 0, 128, 255, 255, 0, 255 give 1 to 6 and 2 to 4. The spans do not follow
// later calls of set, so measure again after changing pixels.
void Image::MeasureRows() {
  rows.assign(static_cast<size_t>(std::max(0, height)), RowSpan());
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    RowSpan& r = rows[static_cast<size_t>(y)];
    r.begin = width;
    r.end = 0;
    int runStart = -1;
    // Goes one step past the row with an alpha of 0, which closes a run that reaches the right
    // edge.
    for (int x = 0; x <= width; ++x) {
      const uint8_t a = x < width ? p[x * 4 + 3] : 0;
      if (a) {
        r.begin = std::min(r.begin, x);
        r.end = x + 1;
      }
      if (a == 255 && runStart < 0) runStart = x;
      if (a != 255 && runStart >= 0) {
        // Strictly longer, so of two equal runs the left one is kept.
        if (x - runStart > r.opaqueEnd - r.opaqueBegin) {
          r.opaqueBegin = runStart;
          r.opaqueEnd = x;
        }
        runStart = -1;
      }
    }
    // A fully transparent row still has begin at the width and end at 0; both become 0 to mark it
    // empty.
    if (r.end <= r.begin) r.begin = r.end = 0;
  }
}

std::optional<Image> DecodeImage(const std::string& bytes, std::string* error) {
  if (bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0)
    return DecodePng(bytes, error);
  if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
      static_cast<uint8_t>(bytes[1]) == 0xD8) {
    Image out;
    // Leaves room for the prefix in front of the longest libjpeg message.
    char why[JMSG_LENGTH_MAX + 16] = {0};
    if (!DecodeJpegInto(bytes, out, why, sizeof why)) return Fail(error, why);
    return out;
  }
  return Fail(error, "neither PNG nor JPEG");
}

std::optional<Image> LoadImageFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return DecodeImage(ss.str(), error);
}

bool SavePng(const Image& image, const std::string& path) {
  // libpng reads width * height * 4 bytes from the buffer, so a shorter one is refused before
  // anything is written.
  if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return false;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(image.width);
  img.height = static_cast<png_uint_32>(image.height);
  img.format = PNG_FORMAT_RGBA;
  const int ok = png_image_write_to_file(&img, path.c_str(), 0, image.rgba.data(), 0, nullptr);
  png_image_free(&img);
  return ok != 0;
}

}  // namespace varnok::scene
