// The phone bridge's position-code calls over the move-typed engine: codes count rows from
// the engine's side (the top line) and colours from 1; 0x2020 is a pass. Converted once, in
// the adapter's base, into the moves the engine takes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gtp/AIEngineService.h"
#include "strength/TestFeed.h"

using namespace varnok::platform;

namespace {

// Records every move it is given and answers fixed values.
class RecordingEngine : public AIEngineService {
 public:
  std::vector<std::string> calls;
  GoMove chosen = GoMove::Stone(3, 0, 1);
  bool ready = true;
  bool NewBoard(int size) override { return Note("NewBoard " + std::to_string(size)), true; }
  bool HandOver(const GoMove& m) override { return Note("HandOver " + Text(m)), true; }
  void StartValuation() override { Note("Value"); }
  bool Busy() override { return false; }
  StoneValue LastValue() override { return {30, -45}; }
  bool Choose(int colour) override { return Note("Choose " + std::to_string(colour)), true; }
  GoMove Chosen() override { return chosen; }
  bool PlayOwn(const GoMove& m) override { return Note("PlayOwn " + Text(m)), true; }
  bool IsReady() override { return ready; }

 private:
  static std::string Text(const GoMove& m) {
    if (m.IsPass()) return "pass " + std::to_string(m.colour);
    return std::to_string(m.col) + "," + std::to_string(m.row) + " " + std::to_string(m.colour);
  }
  void Note(const std::string& s) { calls.push_back(s); }
};

}  // namespace

TEST(EngineCodes, ThePositionCodesBecomeMovesOnceInTheAdapter) {
  RecordingEngine e;
  EXPECT_TRUE(e.PB_InitGame(9, 0));
  // 0x0803: column 3, engine row 8, i.e. board row 0 on 9 x 9; colour 1 is black.
  EXPECT_TRUE(e.PB_PutStone2(0x0803, 1));
  e.PB_GetLastWorthThread();
  EXPECT_EQ(e.PB_GetLastWorthFlag(), 0);
  EXPECT_EQ(e.PB_GetLastWorth2(0), 30);
  EXPECT_EQ(e.PB_GetLastWorth2(1), -45);
  EXPECT_TRUE(e.PB_GetAIEnginePos(2));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0x0803);
  // Column 0, engine row 0 is a stone (the top-left corner), not a pass.
  EXPECT_TRUE(e.PB_PutStone(0x0000, 2));
  EXPECT_EQ(e.PB_GetRet(), 1);
  // A pass code is no stone: nothing reaches the engine.
  EXPECT_FALSE(e.PB_PutStone(0x2020, 2));
  EXPECT_EQ(e.PB_GetRet(), 0);
  EXPECT_FALSE(e.PB_PutStone2(0x0909, 1));  // off a 9 x 9 board
  e.chosen = GoMove::Pass(1);
  EXPECT_EQ(e.PB_GetAIEnginePos2(), kEnginePass);
  e.ready = false;  // a failed engine's move reads as code 0
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0);
  const std::vector<std::string> expected = {"NewBoard 9", "HandOver 3,0 0", "Value", "Choose 1", "PlayOwn 0,8 1"};
  EXPECT_EQ(e.calls, expected);
}

TEST(EngineCodes, WithoutAnEngineTheFeedReadsZerosAndIsNotReady) {
  TestFeed feed;
  feed.Start(nullptr, 9, {});
  EXPECT_FALSE(feed.EngineReady());
  EXPECT_FALSE(feed.EngineBusy());
  feed.Queue(GoMove::Stone(4, 4, 0), 10);
  feed.Tick();  // handed over to nobody
  const auto m = feed.Tick();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->score, 0);
  EXPECT_EQ(m->worth, 0);
}
