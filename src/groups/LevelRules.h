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

// A typed current level.
struct CurrentLevelResult {
  int aStep = 0;  // the level kept (0: none)
  int shown = 0;  // what the box shows afterwards (0: the box is emptied)
};
// 0 or a number weaker than the weakest level gives none; a number stronger than the
// strongest typable level becomes that level; a number the table lacks becomes the first
// table level.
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
// level allowed); not stronger than the current level ("test.no.lower.ask.level"). A number
// weaker than the weakest level becomes the weakest.
TryLevelResult TryLevelFromTyped(int typed, int currentAStep);

// The levels of every student checked in list order before a save: a student without a
// current level may try any level from ten steps above the weakest one down; otherwise both
// levels must be set ("test.level.error.0") and the level to try must be stronger than the
// current one ("test.level.error.1"). Empty when every student passes, else the first
// refusal's text (formatted with the student's name).
std::string CheckStudentLevels(const std::vector<TestUserInfoPtr>& students);
