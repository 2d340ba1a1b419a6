// Replays a seed corpus through a libFuzzer harness in builds without libFuzzer: every file of
// the directories (or the files) named on the command line is fed to LLVMFuzzerTestOneInput once.
// A few fixed inputs run first, so a harness without a corpus is still exercised.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::vector<uint8_t>& bytes) { LLVMFuzzerTestOneInput(bytes.data(), bytes.size()); }

void RunFile(const std::filesystem::path& path, int& count) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Run(bytes);
  ++count;
}

}  // namespace

int main(int argc, char** argv) {
  Run({});
  Run({0});
  Run(std::vector<uint8_t>(64, 0xFF));
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(p, ec)) {
        if (entry.is_regular_file()) RunFile(entry.path(), count);
      }
    } else if (std::filesystem::is_regular_file(p, ec)) {
      RunFile(p, count);
    }
  }
  std::printf("replayed %d corpus files\n", count);
  return 0;
}
