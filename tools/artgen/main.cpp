// artgen: draws every picture and sound of assets/pictures.list into the generated asset tree.
//   artgen --assets DIR --list FILE --out DIR [--sheet PREFIX [--lang L] [--reuse]]
//   artgen --kinds
// With --sheet it also writes contact sheets PREFIX-1.png, PREFIX-2.png, ... of the large
// pictures (common copies, or the copies of language L) to look at everything at once;
// --reuse takes the files already in DIR (its manifest) instead of drawing them again.
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <algorithm>

#include "Generator.h"
#include "Kinds.h"
#include "Paint.h"
#include "PictureList.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: artgen --assets DIR --list FILE --out DIR [--sheet PREFIX [--lang L] [--reuse]]\n"
                       "       artgen --kinds\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string assets, list, out, sheet, sheetLang;
  bool reuse = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--kinds") {
      for (const auto& [name, fn] : artgen::Kinds()) std::printf("%s\n", name.c_str());
      std::printf("bmfont\nsound\n");
      return 0;
    }
    bool ok = true;
    if (a == "--reuse") reuse = true;
    else if (a == "--assets") ok = value(assets);
    else if (a == "--list") ok = value(list);
    else if (a == "--out") ok = value(out);
    else if (a == "--sheet") ok = value(sheet);
    else if (a == "--lang") ok = value(sheetLang);
    else ok = false;
    if (!ok) return Usage();
  }
  if (assets.empty() || list.empty() || out.empty()) return Usage();
  try {
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(list, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + list);
    std::stringstream text;
    text << in.rdbuf();
    const auto pictures = artgen::ParseList(text.str());
    std::vector<std::string> written;
    if (reuse && !sheet.empty()) {
      std::ifstream manifest(out + "/manifest.txt");
      if (!manifest) throw std::runtime_error("no manifest in " + out + " to reuse");
      for (std::string rel; std::getline(manifest, rel);) written.push_back(rel);
    } else {
      // A few threads keep the build step short without crowding a shared machine.
      const int threads = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
      artgen::Generator gen({assets, out}, threads);
      gen.Run(pictures);
      written = gen.Written();
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      std::printf("artgen: %zu entries, %zu files in %.0f ms\n", pictures.size(), written.size(), ms);
    }
    if (!sheet.empty()) {
      std::vector<std::string> shown;
      for (const std::string& f : written) {
        if (f.size() < 4 || f.compare(f.size() - 4, 4, ".png") != 0) continue;
        const bool large = f.rfind("images/large/", 0) == 0;
        const std::string rest = large ? f.substr(13) : f;
        const bool inLang = large && rest.find('/') != std::string::npos;
        if (!large) {
          if (sheetLang.empty() && f.rfind("images/small/", 0) != 0) shown.push_back(f);
        } else if (sheetLang.empty() ? !inLang : rest.rfind(sheetLang + "/", 0) == 0) {
          shown.push_back(f);
        }
      }
      artgen::LoadFonts(assets);
      for (const std::string& file : artgen::WriteSheets(out, shown, sheet)) std::printf("sheet %s\n", file.c_str());
      artgen::ReleaseFonts();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "artgen: %s\n", e.what());
    return 1;
  }
  cairo_debug_reset_static_data();  // so a leak check sees only what is really left behind
  return 0;
}
