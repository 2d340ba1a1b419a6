#pragma once
// Small valid PNG files (signature, IHDR with CRC, IEND) in a temporary asset folder.
#include <Poco/Checksum.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <fstream>
#include <string>

#include "platform/core/Assets.h"

namespace scenetest {

inline void PutBe32(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

inline std::string Chunk(const std::string& type, const std::string& data) {
  std::string out;
  PutBe32(out, static_cast<uint32_t>(data.size()));
  Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
  const std::string body = type + data;
  crc.update(body.data(), static_cast<unsigned>(body.size()));
  out += body;
  PutBe32(out, crc.checksum());
  return out;
}

// The bytes of a PNG header of the given size (no pixel data; only the size is ever read).
inline std::string PngBytes(uint32_t w, uint32_t h) {
  std::string ihdr;
  PutBe32(ihdr, w);
  PutBe32(ihdr, h);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IEND", "");
}

// A temporary folder made the asset root for the test's life; search paths are cleared.
class AssetDir {
 public:
  AssetDir() : dir_(Poco::TemporaryFile::tempName()) {
    Poco::File(dir_).createDirectories();
    auto& a = varnok::platform::Assets::Shared();
    oldRoot_ = a.Root();
    oldPaths_ = a.SearchPaths();
    a.SetRoot(dir_);
    a.SetSearchPaths({});
  }
  ~AssetDir() {
    auto& a = varnok::platform::Assets::Shared();
    a.SetRoot(oldRoot_);
    a.SetSearchPaths(oldPaths_);
    try {
      Poco::File(dir_).remove(true);
    } catch (...) {
    }
  }
  const std::string& path() const { return dir_; }
  // Writes a file under the folder (sub-folders are created).
  void write(const std::string& name, const std::string& bytes) const {
    Poco::Path p(dir_ + "/" + name);
    Poco::File(p.parent()).createDirectories();
    std::ofstream out(p.toString(), std::ios::binary);
    out << bytes;
  }
  void png(const std::string& name, uint32_t w, uint32_t h) const { write(name, PngBytes(w, h)); }

 private:
  std::string dir_;
  std::string oldRoot_;
  std::vector<std::string> oldPaths_;
};

// A Korean-capable TrueType font that Debian ships (fonts-nanum).
inline const char* kSystemFont = "/usr/share/fonts/truetype/nanum/NanumBarunGothicBold.ttf";

}  // namespace scenetest
