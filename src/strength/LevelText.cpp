#include "strength/LevelText.h"

#include <cmath>

#include "grading/LevelBand.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "strength/RivovAdureFieldLayer.h"
#include "strength/TestGrading.h"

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

std::string LevelBandText(int strongest, int weakest) {
  const int sure = static_cast<int>(std::lround(100 * grading::kBandConfidence));
  if (strongest == weakest) return FormatMessageString("test.level.sure", {sure});
  return FormatMessageString("test.level.range", {LevelText(strongest), LevelText(weakest), sure});
}

std::string RecordedLevelBandText(int aStep) {
  const AppIni* ini = AppIni::getInstance();
  const auto band = grading::BandOfLevel(GradingTable(ini->StepTable), static_cast<int16_t>(aStep),
                                         RivovAdureFieldLayer::MyBPowerLine, GameCountFromCode(ini->SystemCodeByte1));
  return LevelBandText(band.strongest, band.weakest);
}

}  // namespace strength
