#include "groups/LevelRules.h"

#include "settings/AppIni.h"
#include "settings/AppMsg.h"

namespace {

AppIni* Ini() { return AppIni::getInstance(); }

int BStepOf(const BPowerStepInfo2Ptr& step) { return step ? step->BStep : 0; }
int AStepOf(const BPowerStepInfo2Ptr& step) { return step ? step->AStep : 0; }

// The strongest level a manager may type (system code byte 2).
BPowerStepInfo2Ptr Cap() { return Ini()->GetStepBPowerListByAStep(Ini()->SystemCodeByte2); }

}  // namespace

int ShownLevel(int aStep) {
  if (aStep == 0) return 0;
  return BStepOf(Ini()->GetStepBPowerListByAStep(aStep));
}

std::string LevelName(int aStep) {
  if (aStep == 0) return {};
  BPowerStepInfo2Ptr step = Ini()->GetStepBPowerListByAStep(aStep);
  if (!step) return {};
  return FormatMessageString(step->StepSub ? "user.level.kyu" : "user.level.dan", {static_cast<int>(step->BStep)});
}

std::string LevelRangeText() {
  return FormatMessageString("user.level.range",
                             {LevelName(Ini()->GetStepBPowerAStepMinList()), LevelName(AStepOf(Cap()))});
}

namespace {

std::string RangeRefusal(int typed) {
  return FormatMessageString("user.level.range.error",
                             {typed, LevelName(Ini()->GetStepBPowerAStepMinList()), LevelName(AStepOf(Cap()))});
}

}  // namespace

CurrentLevelResult CurrentLevelFromTyped(int v) {
  if (v == 0) return {};
  const int weakest = Ini()->GetStepBPowerBStepMinList();
  // The rule moved a number outside the range onto its edge, or emptied the box; a person
  // could not tell. It is refused now, with the range named.
  BPowerStepInfo2Ptr e = Ini()->GetStepBPowerListByBStep(v);
  if (v > weakest || v < BStepOf(Cap()) || BStepOf(e) != v) {
    CurrentLevelResult r;
    r.accepted = false;
    r.message = RangeRefusal(v);
    return r;
  }
  return {true, {}, AStepOf(e), v};
}

TryLevelResult TryLevelFromTyped(int v, int current) {
  TryLevelResult r;
  if (v == 0) {
    r.message = GetMessageString("test.no.ask.level");
    return r;
  }
  const int capB = BStepOf(Cap());
  if (v < capB) {
    r.message = FormatMessageString("test.no.over.group", {capB});
    return r;
  }
  // A number weaker than the weakest level (or missing from the table) was moved onto the
  // nearest level without a word; it is refused, with the range named.
  const int b = v;
  BPowerStepInfo2Ptr e = Ini()->GetStepBPowerListByBStep(b);
  if (b > Ini()->GetStepBPowerBStepMinList() || BStepOf(e) != b) {
    r.message = RangeRefusal(v);
    return r;
  }
  if (current != 0 && AStepOf(e) >= current) {
    r.message = GetMessageString("test.no.lower.ask.level");
    return r;
  }
  // At most one level group above the current level's group. A group table without the
  // groups concerned sets no limit.
  BPowerGroupPtr have = Ini()->GetBPowerGroupListByAStep(current);
  const int d = have ? have->GroupNo : -1;
  BPowerGroupPtr want = Ini()->GetBPowerGroupListByAStep(AStepOf(e));
  BPowerGroupPtr next = Ini()->GetBPowerGroupListByGroupNo(d + 1);
  if (want && next && d + 1 < want->GroupNo) {
    // The message names the strongest level still allowed: the strongest of the next group.
    r.message = FormatMessageString("test.no.over.group", {ShownLevel(next->MinAStep)});
    return r;
  }
  r.accepted = true;
  r.aStep = AStepOf(e);
  r.shown = b;
  return r;
}

std::string CheckStudentLevels(const std::vector<TestUserInfoPtr>& students) {
  const int weakest = Ini()->GetStepBPowerAStepMinList();
  for (size_t i = 0; i < students.size(); ++i) {
    const TestUserInfo& s = *students[i];
    if (s.CurrentLevel == 0 && s.TryLevel >= weakest - 10) continue;
    if (s.CurrentLevel == 0 || s.TryLevel == 0) {
      return FormatMessageString("test.level.error.0", {RowName(s, i)});
    }
    if (s.TryLevel >= s.CurrentLevel) return FormatMessageString("test.level.error.1", {RowName(s, i)});
  }
  return {};
}

std::string RowName(const TestUserInfo& student, size_t row) {
  if (!student.Name.empty()) return student.Name;
  return FormatMessageString("user.row", {static_cast<int>(row + 1)});
}

bool IsTestable(const TestUserInfo& student) { return !student.Name.empty() && student.BirthDate != 0; }

int CountTestable(const std::vector<TestUserInfoPtr>& students) {
  int n = 0;
  for (const auto& s : students) n += IsTestable(*s) ? 1 : 0;
  return n;
}

std::string CheckTestRequest(const std::vector<TestUserInfoPtr>& students, bool saved) {
  for (size_t i = 0; i < students.size(); ++i) {
    if (!IsTestable(*students[i])) return FormatMessageString("test.ask.row.empty", {static_cast<int>(i + 1)});
  }
  std::string levels = CheckStudentLevels(students);
  if (!levels.empty()) return levels;
  if (!saved) return GetMessageString("test.ask.unsaved");
  return {};
}
