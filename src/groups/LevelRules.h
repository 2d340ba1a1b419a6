#pragma once
// The rules by which a manager types a student's current level and the level to try, and the
// check of the whole list before it is saved. Levels are typed and shown as BStep numbers and
// kept as AStep numbers of the step table (AppIni); a smaller AStep is a stronger level. The
// rules read the step and group tables and the system code byte 2 (the strongest level that
// may be typed); call them only once the system codes have arrived.
#include <string>
#include <vector>

#include "groups/TestGroupInfo.h"

// The number shown for an AStep: its step's BStep, 0 for 0.
int ShownLevel(int aStep);

// A level as a person reads it in the current language ("18 kyu", "3 dan"); empty for 0.
std::string LevelName(int aStep);
// The levels a manager may type, weakest first, as shown beside the boxes
// ("user.level.range": from 18 kyu, the weakest, to the strongest typable level).
std::string LevelRangeText();

// A typed current level.
struct CurrentLevelResult {
  bool accepted = true;
  std::string message;  // the refusal's text when not accepted
  int aStep = 0;        // the level kept (0: none)
  int shown = 0;        // what the box shows afterwards (0: the box is emptied)
};
// 0 gives none. A number outside the typable range (weaker than the weakest level, stronger
// than the strongest typable one, or missing from the table) is refused with
// "user.level.range.error", which names the range; the level stays as it was.
CurrentLevelResult CurrentLevelFromTyped(int typed);

// A typed level to try.
struct TryLevelResult {
  bool accepted = false;
  std::string message;  // the refusal's text when not accepted
  int aStep = 0;        // the level kept when accepted
  int shown = 0;        // what the box shows when accepted
};
// Refused: 0 ("test.no.ask.level"); stronger than the strongest typable level, or more than
// one level group above the current level's group ("test.no.over.group" with the strongest
// level allowed); not stronger than the current level ("test.no.lower.ask.level"); weaker
// than the weakest level or missing from the table ("user.level.range.error").
TryLevelResult TryLevelFromTyped(int typed, int currentAStep);

// The levels of every student checked in list order before a save: a student without a
// current level may try any level from ten steps above the weakest one down; otherwise both
// levels must be set ("test.level.error.0") and the level to try must be stronger than the
// current one ("test.level.error.1"). Empty when every student passes, else the first
// refusal's text (formatted with the student's name, or "student 3" for a row without one).
std::string CheckStudentLevels(const std::vector<TestUserInfoPtr>& students);

// How a person names a row of the list: the student's name, else "student <row>" (1-based).
std::string RowName(const TestUserInfo& student, size_t row);
// True when the row has what a test needs: a name and a birth date.
bool IsTestable(const TestUserInfo& student);
// The rows that will be tested.
int CountTestable(const std::vector<TestUserInfoPtr>& students);
// Why the group's test cannot be requested yet, or empty: a row without name or birth date
// ("test.ask.row.empty" with its number), a row whose levels break the rules above, or
// changes not saved ("test.ask.unsaved").
std::string CheckTestRequest(const std::vector<TestUserInfoPtr>& students, bool saved);
