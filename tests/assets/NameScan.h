#pragma once
// Picture and sound names as the code spells them: string literals of C++ sources (comments
// removed) that end in a picture or sound extension, sorted into what each promises.
#include <set>
#include <string>

namespace assetscan {

struct Names {
  std::set<std::string> plain;     // "board_big.png": found through the image search paths
  std::set<std::string> perLang;   // "btn_check.png" from "%s/btn_check.png" or a ByLang factory
  std::set<std::string> patterns;  // "emoticon_bk%d_%02d.png": at least one value must exist
  std::set<std::string> digitSets; // a number sprite's pattern: every digit 0..9 must exist
};

// The source text with comments blanked out (string and character literals kept).
std::string StripComments(const std::string& source);
// Adds the names of one source text.
void Scan(const std::string& source, Names& into);
// Every .cpp/.h under the given folders of the repository.
Names ScanTree(const std::string& repoRoot, const std::set<std::string>& folders);

}  // namespace assetscan
