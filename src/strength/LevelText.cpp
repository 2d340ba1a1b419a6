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
  const BPowerStepInfo2* weakest = nullptr;
  for (const auto& row : AppIni::getInstance()->StepTable) {
    if (!row) continue;
    if (row->AStep == aStep && aStep != 0) return RowText(*row);
    if (!weakest || row->AStep > weakest->AStep) weakest = row.get();
  }
  if (weakest && aStep > weakest->AStep) return FormatMessageString("test.level.below", {RowText(*weakest)});
  return "-";
}

}  // namespace strength
