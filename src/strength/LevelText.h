#pragma once
// A level (AStep) as a person reads it, in the current language: "12 kyu", "3 dan".
#include <string>

namespace strength {

// The shown step and its unit from the step table. A level weaker than every row (the
// greatest AStep + 1 that a board weaker than the table gets) reads "Below <weakest row>";
// 0, a level the table lacks, or an empty table give "-".
std::string LevelText(int aStep);

// A band of levels as the end screen and the history show it: "3 kyu to 5 kyu, 80 % sure",
// or "80 % sure" when the band is the level alone.
std::string LevelBandText(int strongest, int weakest);

// The band a recorded test level carries where only the level is known (the history, printed
// results): the typical band of a test of the client's board count and size
// (grading::BandOfLevel), as LevelBandText.
std::string RecordedLevelBandText(int aStep);

}  // namespace strength
