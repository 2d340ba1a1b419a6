/*
 * Checks that ProEngine hands its calls to whichever AIEngineService is installed and answers zero
 * or false when there is none. A recording engine logs the name and arguments of a call and
 * returns a fixed value, so one test can compare both the answers and the exact call order. The
 * installed engine is shared by the process, so the tests clear it around their work.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gtp/AIEngineService.h"
#include "strength/ProEngine.h"

using namespace varnok::platform;

namespace {

// Records every call and answers fixed values.
class RecordingEngine : public AIEngineService {
 public:
  std::vector<std::string> calls;
  // The comma operator logs the call first and then yields the answer.
  bool PB_InitGame(int16_t size, int16_t handicap) override { return Note("InitGame", size, handicap), true; }
  bool PB_PutStone2(int16_t pos, int16_t colour) override { return Note("PutStone2", pos, colour), true; }
  void PB_GetLastWorthThread() override { Note("Thread", 0, 0); }
  int32_t PB_GetLastWorthFlag() override { return Note("Flag", 0, 0), 7; }
  // The two selectors get different answers, so a lost or swapped argument shows in the value as
  // well as in the log.
  int16_t PB_GetLastWorth2(int16_t which) override { return Note("Worth2", which, 0), which ? -45 : 30; }
  bool PB_GetAIEnginePos(int16_t colour) override { return Note("Pos", colour, 0), true; }
  int16_t PB_GetAIEnginePos2() override { return Note("Pos2", 0, 0), 0x0803; }
  bool PB_PutStone(int16_t pos, int16_t colour) override { return Note("PutStone", pos, colour), true; }
  int16_t PB_GetRet() override { return Note("Ret", 0, 0), 1; }

 private:
  void Note(const char* what, int a, int b) { calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b)); }
};

}  // namespace

TEST(ProEngine, EveryCallAnswersZeroWithoutAnEngine) {
  InstallAIEngine(nullptr);
  ProEngine e;
  EXPECT_FALSE(e.PB_InitGame(9, 0));
  EXPECT_FALSE(e.PB_PutStone2(0x0404, 1));
  // Nothing is returned here; the call only has to come back without an engine to run on.
  e.PB_GetLastWorthThread();
  EXPECT_EQ(e.PB_GetLastWorthFlag(), 0);
  EXPECT_EQ(e.PB_GetLastWorth2(0), 0);
  EXPECT_EQ(e.PB_GetLastWorth2(1), 0);
  EXPECT_FALSE(e.PB_GetAIEnginePos(2));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0);
  EXPECT_FALSE(e.PB_PutStone(0x0404, 2));
  EXPECT_EQ(e.PB_GetRet(), 0);
}

TEST(ProEngine, PassesCallsToTheInstalledEngineAndCountsInstances) {
  // The counter is static and other instances may exist, so the test compares against its starting
  // value rather than zero.
  const int before = ProEngine::_count;
  // This second owner keeps the recorder alive after it is uninstalled, because its calls are read
  // at the end.
  auto engine = std::make_shared<RecordingEngine>();
  InstallAIEngine(engine);
  {
    ProEngine e;
    EXPECT_EQ(ProEngine::_count, before + 1);
    EXPECT_TRUE(e.PB_InitGame(9, 0));
    EXPECT_TRUE(e.PB_PutStone2(0x0803, 1));
    e.PB_GetLastWorthThread();
    EXPECT_EQ(e.PB_GetLastWorthFlag(), 7);
    EXPECT_EQ(e.PB_GetLastWorth2(0), 30);
    EXPECT_EQ(e.PB_GetLastWorth2(1), -45);
    EXPECT_TRUE(e.PB_GetAIEnginePos(2));
    EXPECT_EQ(e.PB_GetAIEnginePos2(), 0x0803);
    EXPECT_TRUE(e.PB_PutStone(0x2020, 2));
    EXPECT_EQ(e.PB_GetRet(), 1);
  }
  EXPECT_EQ(ProEngine::_count, before);
  InstallAIEngine(nullptr);
  // Positions are logged in decimal: 0x0803 is 2051 and 0x2020 is 8224. Exact equality also shows
  // that creating and destroying a ProEngine reaches none of the recorded methods.
  const std::vector<std::string> expected = {"InitGame 9 0", "PutStone2 2051 1", "Thread 0 0", "Flag 0 0",
                                             "Worth2 0 0",   "Worth2 1 0",       "Pos 2 0",    "Pos2 0 0",
                                             "PutStone 8224 2", "Ret 0 0"};
  EXPECT_EQ(engine->calls, expected);
}
