/*
 * Turns typed level numbers into steps of the AppIni table and checks a whole student list before
 * it is saved. A typed number is tested against the limits, looked up by BStep, and the step found
 * supplies the AStep to keep. A larger BStep is a weaker level. Nothing is stored here, so a
 * result depends on the arguments and the tables as they stand.
 */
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

CurrentLevelResult CurrentLevelFromTyped(int v) {
  const int weakest = Ini()->GetStepBPowerBStepMinList();
  if (v == 0 || v > weakest) return {};
  int c = v;
  // With a cap of BStep 5, typing 3 gives 5, while typing 7 stays 7 for the lookup.
  if (BStepOf(Cap()) >= v) c = BStepOf(Cap());
  BPowerStepInfo2Ptr e = Ini()->GetStepBPowerListByBStep(c);
  if (BStepOf(e) < v) c = BStepOf(e);
  return {AStepOf(e), c};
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
  int b = std::min(v, Ini()->GetStepBPowerBStepMinList());
  BPowerStepInfo2Ptr e = Ini()->GetStepBPowerListByBStep(b);
  if (BStepOf(e) < b) b = BStepOf(e);
  if (current != 0 && AStepOf(e) >= current) {
    r.message = GetMessageString("test.no.lower.ask.level");
    return r;
  }
  // At most one level group above the current level's group. A group table without the
  // groups concerned sets no limit.
  BPowerGroupPtr have = Ini()->GetBPowerGroupListByAStep(current);
  // A larger GroupNo is stronger: from group 4, group 5 passes (5 < 5 is false) and group 6 is
  // refused.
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
  for (const auto& s : students) {
    // With a weakest AStep of 40, a student without a current level passes at 30 but gets the
    // first error at 29.
    if (s->CurrentLevel == 0 && s->TryLevel >= weakest - 10) continue;
    if (s->CurrentLevel == 0 || s->TryLevel == 0) {
      return FormatMessageString("test.level.error.0", {s->Name});
    }
    if (s->TryLevel >= s->CurrentLevel) return FormatMessageString("test.level.error.1", {s->Name});
  }
  return {};
}
