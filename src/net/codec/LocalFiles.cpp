#include "net/codec/LocalFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <Poco/BinaryReader.h>
#include <Poco/BinaryWriter.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

uint32_t JDFileReader::getFileSize() const {
  try {
    Poco::File file(name_);
    if (!file.exists() || !file.isFile()) return 0;
    return static_cast<uint32_t>(file.getSize());
  } catch (const Poco::Exception&) {
    return 0;
  }
}

uint32_t JDFileReader::readFileBinary(uint8_t* dest, uint32_t n) const {
  try {
    Poco::FileInputStream in(name_, std::ios::in | std::ios::binary);
    Poco::BinaryReader reader(in);
    reader.readRaw(reinterpret_cast<char*>(dest), static_cast<std::streamsize>(n));
    return static_cast<uint32_t>(in.gcount());
  } catch (const Poco::Exception& e) {
    VLOG("%s [%s]", e.displayText().c_str(), name_.c_str());
    return 0;
  }
}

ByteBufferPtr ReadBinFromFile(const std::string& name) {
  JDFileReader reader(varnok::platform::Assets::Shared().WritablePath() + name);
  uint32_t size = reader.getFileSize();
  if (size == 0 || size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return {};
  ByteBufferPtr buffer(ByteBuffer::create(static_cast<int32_t>(size)));
  // A file that shrank while being read is not a whole cached reply: treat it as absent.
  if (reader.readFileBinary(buffer->data, size) != size) return {};
  return buffer;
}

bool WriteBinFile(const std::string& name, const ByteBuffer* buffer) {
  if (!buffer || buffer->len <= 0) return false;
  std::string path = varnok::platform::Assets::Shared().WritablePath() + name;
  std::string temp = path + ".tmp";
  try {
    {
      Poco::FileOutputStream out(temp, std::ios::out | std::ios::binary | std::ios::trunc);
      Poco::BinaryWriter writer(out);
      writer.writeRaw(reinterpret_cast<const char*>(buffer->data), buffer->len);
      writer.flush();
      out.close();
      if (!out.good()) throw Poco::WriteFileException(temp);
    }
    // The bytes must be on disk before the rename makes them the file.
    int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
      if (fd >= 0) ::close(fd);
      throw Poco::WriteFileException(temp, std::strerror(errno));
    }
    ::close(fd);
    Poco::File(temp).renameTo(path);
    return true;
  } catch (const Poco::Exception& e) {
    varnok::platform::LogText("WriteBinFile", "Exception : [" + e.displayText() + "][" + path + "]");
  } catch (...) {
  }
  ::unlink(temp.c_str());
  return false;
}
