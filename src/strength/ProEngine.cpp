/*
 * Forwards each call to the engine installed at that moment and supplies a neutral answer when
 * there is none. The instances share only the live counter, so two of them speak to the same
 * engine.
 */
#include "strength/ProEngine.h"

#include "platform/gtp/AIEngineService.h"

using varnok::platform::InstalledAIEngine;

int ProEngine::_count = 0;

ProEngine::ProEngine() { ++_count; }
ProEngine::~ProEngine() { --_count; }

bool ProEngine::PB_InitGame(short size, short handicap) {
  const auto e = InstalledAIEngine();
  return e ? e->PB_InitGame(size, handicap) : false;
}

bool ProEngine::PB_PutStone2(short pos, short colour) {
  const auto e = InstalledAIEngine();
  return e ? e->PB_PutStone2(pos, colour) : false;
}

void ProEngine::PB_GetLastWorthThread() {
  if (const auto e = InstalledAIEngine()) e->PB_GetLastWorthThread();
}

int ProEngine::PB_GetLastWorthFlag() {
  const auto e = InstalledAIEngine();
  // Without an engine this reads as idle, which ends a caller's polling; PB_IsReady then tells
  // that apart from a finished evaluation.
  return e ? e->PB_GetLastWorthFlag() : 0;
}

short ProEngine::PB_GetLastWorth2(short which) {
  const auto e = InstalledAIEngine();
  return e ? e->PB_GetLastWorth2(which) : 0;
}

bool ProEngine::PB_GetAIEnginePos(short colour) {
  const auto e = InstalledAIEngine();
  return e ? e->PB_GetAIEnginePos(colour) : false;
}

short ProEngine::PB_GetAIEnginePos2() {
  const auto e = InstalledAIEngine();
  // The 0 returned without an engine is also a valid code, column 0 in engine row 0, so PB_IsReady
  // has to be checked before this value is played.
  return e ? e->PB_GetAIEnginePos2() : 0;
}

bool ProEngine::PB_PutStone(short pos, short colour) {
  const auto e = InstalledAIEngine();
  return e ? e->PB_PutStone(pos, colour) : false;
}

short ProEngine::PB_GetRet() {
  const auto e = InstalledAIEngine();
  return e ? e->PB_GetRet() : 0;
}

void ProEngine::PB_GetAIEnginePosThread(short colour) {
  if (const auto e = InstalledAIEngine()) e->PB_GetAIEnginePosThread(colour);
}

bool ProEngine::PB_IsReady() {
  const auto e = InstalledAIEngine();
  return e && e->PB_IsReady();
}

void ProEngine::PB_Abort() {
  if (const auto e = InstalledAIEngine()) e->PB_Abort();
}
