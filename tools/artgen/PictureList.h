#pragma once
// The picture list (assets/pictures.list): one line per picture or sound, expanded into the
// concrete files to make. Line format and keys are documented at the top of the list itself.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace artgen {

// A fault of the list, naming the line.
struct ListError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Picture {
  std::string name;   // the file name the code asks for (conversions filled in)
  std::string kind;   // drawing kind or "sound"
  double width = 0;   // design points (for sounds: 0)
  double height = 0;
  double seconds = 0;  // sounds only
  bool lang = false;   // drawn once per language folder
  std::string dir;     // "images", "flag", "imagefont" or "sound"
  std::map<std::string, std::string> params;  // key=value pairs, plus n and m when expanded
  int line = 0;

  // The parameter, or fallback when absent.
  std::string Param(const std::string& key, const std::string& fallback = "") const;
  // The parameter as an integer, or fallback.
  int IntParam(const std::string& key, int fallback = 0) const;
};

// Parses the whole list; each line with ranges becomes one Picture per value. Throws ListError.
std::vector<Picture> ParseList(const std::string& text);

// The file names of every expanded entry, in list order.
std::vector<std::string> Names(const std::vector<Picture>& pictures);

}  // namespace artgen
