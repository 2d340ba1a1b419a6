#pragma once
// Picture and sound names as the code spells them: string literals of C++ sources (comments
// removed) that end in a picture or sound extension, sorted into what each promises.
#include <set>
#include <string>
#include <vector>

namespace assetscan {

struct Names {
  std::set<std::string> plain;     // "board_big.png": found through the image search paths
  std::set<std::string> perLang;   // "btn_check.png" from "%s/btn_check.png" or a ByLang factory
  std::set<std::string> patterns;  // "emoticon_bk%d_%02d.png": at least one value must exist
  // The digit patterns of one number-sprite statement ("typo_%02d.png" and the digit-one
  // pattern "typo_%03d.png"): every digit 0..9 must exist under one of them.
  std::set<std::vector<std::string>> digitSets;
};

// The source text with comments blanked out (string and character literals kept).
std::string StripComments(const std::string& source);
// Adds the names of one source text; file is its name (the number sprites' own sources hold
// digit patterns outside any create call). A literal whose line has the comment
// "not an asset" is left out.
void Scan(const std::string& source, Names& into, const std::string& file = "");
// Every .cpp/.h under the given folders of the repository.
Names ScanTree(const std::string& repoRoot, const std::set<std::string>& folders);

}  // namespace assetscan
