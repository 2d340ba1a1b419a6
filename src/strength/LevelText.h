#pragma once
// A level (AStep) as a person reads it, in the current language: "12 kyu", "3 dan".
#include <string>

namespace strength {

// The shown step and its unit from the step table. A level weaker than every row (the
// greatest AStep + 1 that a board weaker than the table gets) reads "Below <weakest row>";
// 0, a level the table lacks, or an empty table give "-".
std::string LevelText(int aStep);

}  // namespace strength
