#include "strength/LevelText.h"

#include "settings/AppIni.h"
#include "settings/AppMsg.h"

namespace strength {
namespace {

std::string RowText(const BPowerStepInfo2& row) {
  return std::to_string(row.BStep) + " " + GetMessageString("baduk.power.btype." + std::to_string(row.StepSub ? 1 : 0));
}

}  // namespace

std::string LevelText(int aStep) {
  // The table's own lookup falls back to its first row for an unknown level, which would
  // show a weaker-than-the-table result as the strongest level; look the row up here.
  const AppIni* ini = AppIni::getInstance();
  for (const auto& row : ini->StepTable) {
    if (row && row->AStep == aStep && aStep != 0) return RowText(*row);
  }
  const int weakest = ini->GetStepBPowerAStepMinList();
  if (weakest > 0 && aStep > weakest) {
    return FormatMessageString("test.level.below", {RowText(*ini->GetStepBPowerListByAStep(weakest))});
  }
  return "-";
}

}  // namespace strength
