#pragma once
// Turns the parsed picture list into files under the output tree:
//   images/large/NAME, images/small/NAME (half size), images/{large,small}/LANG/NAME for
//   language pictures, flag/NAME, imagefont/NAME(.fnt + .png), sound/NAME (.wav and .ogg),
// and manifest.txt listing every file written, one relative path a line.
#include <map>
#include <string>
#include <vector>

#include "PictureList.h"

namespace artgen {

// The language folders, in the order their copies are drawn.
extern const char* const kLanguages[5];

struct Options {
  std::string assetsDir;  // the source assets/ (catalogues and fonts)
  std::string outDir;
};

class Generator {
 public:
  // threads: how many files are drawn at once (the output does not depend on it).
  Generator(Options options, int threads);
  // Makes every file; throws std::runtime_error naming the picture on any fault.
  void Run(const std::vector<Picture>& pictures);
  // Relative paths written by Run, in list order.
  const std::vector<std::string>& Written() const { return written_; }

 private:
  using Files = std::vector<std::string>;
  // One file to draw (or, for a sound or a bitmap font, the whole entry).
  struct Job {
    const Picture* pic;
    std::string language;
    std::string relPath;
    double scale;
  };
  static std::vector<Job> Jobs(const std::vector<Picture>& pictures);
  std::string Caption(const Picture& p, const std::string& language) const;
  void Make(const Job& job, Files& out) const;
  void DrawPng(const Picture& p, const std::string& language, const std::string& relPath, double scale,
               Files& out) const;
  void MakeBitmapFont(const Picture& p, Files& out) const;
  void MakeSound(const Picture& p, Files& out) const;

  Options options_;
  int threads_;
  std::map<std::string, std::map<std::string, std::string>> catalogues_;  // language -> key -> text
  std::vector<std::string> written_;
};

// Writes contact sheets of the pictures (relative paths under outDir): prefix-1.png, ...;
// returns the files written.
std::vector<std::string> WriteSheets(const std::string& outDir, const std::vector<std::string>& pictures,
                                     const std::string& prefix);

}  // namespace artgen
