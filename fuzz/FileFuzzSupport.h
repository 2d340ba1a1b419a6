#pragma once
// Inputs that the code under test reads as files: each input is written to a file of its own
// name in a scratch folder made once (in memory when /dev/shm exists).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace filefuzz {

// The folder is removed when the process exits; its name outlives every static destructor.
inline const std::string& Folder() {
  static const std::string* folder = [] {
    const std::string dir = (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp")) +
                            "/varnok-filefuzz-" + std::to_string(getpid());
    ::mkdir(dir.c_str(), 0700);
    auto* path = new std::string(dir + "/");
    std::atexit([] {
      const std::string cmd = "rm -rf '" + Folder() + "'";
      if (std::system(cmd.c_str()) != 0) return;
    });
    return path;
  }();
  return *folder;
}

// Writes the bytes to Folder() + name and returns the full path.
inline std::string Write(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = Folder() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace filefuzz
