// The rules by which a manager types levels, over the level tables the reference server sends
// by default (18 kyu = AStep 25 up to 1 kyu = AStep 8, then 1 dan = AStep 7 up to 7 dan; level
// groups 18-25, 11-17, 8-10, 4-7, 1-3; system code byte 2 = AStep 8, 1 kyu, the strongest
// level that may be typed).
#include <gtest/gtest.h>

#include "groups/GroupRequests.h"
#include "groups/LevelRules.h"
#include "platform/core/Assets.h"
#include "platform/core/KeyValueStore.h"
#include "server/ServerConfig.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"

namespace {

class LevelRules : public ::testing::Test {
 protected:
  void SetUp() override {
    varnok::platform::KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    AppIni* ini = AppIni::getInstance();
    ini->SetLanguage("en");
    auto& assets = varnok::platform::Assets::Shared();
    saved_ = assets.SearchPaths();
    assets.AddSearchPath(std::string(VARNOK_SOURCE_DIR) + "/assets");
    AppMsg::release();
    AppMsg::sharedAppMsg()->Reinit();
    const auto config = varnok::server::ServerConfig::Defaults();
    for (const auto& row : config.steps) {
      BPowerStepInfo2Ptr s(new BPowerStepInfo2());
      s->AStep = row.aStep;
      s->ScoreLimit = row.scoreLimit;
      s->BStep = row.bStep;
      s->StepSub = row.stepSub;
      ini->StepTable.push_back(s);
    }
    for (const auto& row : config.levelGroups) {
      BPowerGroupPtr g(new BPowerGroup());
      g->GroupNo = row.groupNo;
      g->MinAStep = row.minAStep;
      g->MaxAStep = row.maxAStep;
      ini->GroupTable.push_back(g);
    }
    ini->SystemCodeByte2 = config.codeByte2;
  }
  void TearDown() override {
    AppMsg::release();
    AppIni::resetInstance();
    varnok::platform::Assets::Shared().SetSearchPaths(saved_);
  }
  std::vector<std::string> saved_;
};

TEST_F(LevelRules, CurrentLevelTyped) {
  // A number outside the range is refused with the range named, never emptied or moved.
  auto outside = [](int typed) {
    return FormatMessageString("user.level.range.error", {typed, "18 kyu", "1 kyu"});
  };
  struct Case {
    int typed;
    bool accepted;
    int aStep, shown;
    std::string message;
  } cases[] = {
      {0, true, 0, 0, ""},             // nothing typed: no level
      {19, false, 0, 0, outside(19)},  // weaker than 18 kyu
      {25, false, 0, 0, outside(25)},
      {18, true, 25, 18, ""},          // the weakest level
      {5, true, 12, 5, ""},
      {1, true, 8, 1, ""},             // the strongest typable level (1 kyu)
      {-3, false, 0, 0, outside(-3)},  // stronger than the strongest typable level
  };
  for (const Case& c : cases) {
    const CurrentLevelResult r = CurrentLevelFromTyped(c.typed);
    EXPECT_EQ(r.accepted, c.accepted) << "typed " << c.typed;
    EXPECT_EQ(r.message, c.message) << "typed " << c.typed;
    EXPECT_EQ(r.aStep, c.aStep) << "typed " << c.typed;
    if (c.aStep) {
      EXPECT_EQ(r.shown, c.shown) << "typed " << c.typed;
    }
  }
  EXPECT_EQ(LevelRangeText(), FormatMessageString("user.level.range", {"18 kyu", "1 kyu"}));
}

TEST_F(LevelRules, TryLevelTyped) {
  const std::string noLevel = GetMessageString("test.no.ask.level");
  const std::string notStronger = GetMessageString("test.no.lower.ask.level");
  auto atMost = [](int level) { return FormatMessageString("test.no.over.group", {level}); };
  auto outside = [](int typed) {
    return FormatMessageString("user.level.range.error", {typed, "18 kyu", "1 kyu"});
  };
  struct Case {
    int typed, current;
    bool accepted;
    int aStep, shown;
    std::string message;
  } cases[] = {
      {0, 25, false, 0, 0, noLevel},
      {-1, 25, false, 0, 0, atMost(1)},        // stronger than 1 kyu cannot be typed
      {10, 25, true, 17, 10, ""},              // next level group: allowed
      {4, 25, true, 11, 4, ""},                // the strongest of the next group: allowed
      {3, 25, false, 0, 0, atMost(4)},         // two groups up: refused, 4 kyu named
      {5, 12, false, 0, 0, notStronger},       // equal to the current level
      {6, 12, false, 0, 0, notStronger},       // weaker than the current level
      {30, 25, false, 0, 0, outside(30)},      // weaker than 18 kyu: refused, the range named
      {20, 0, false, 0, 0, outside(20)},       // not moved onto 18 kyu either
      {18, 0, true, 25, 18, ""},
      {1, 0, true, 8, 1, ""},                  // no current level: no group limit here
      {1, 9, true, 8, 1, ""},                  // 2 kyu to 1 kyu: same group
  };
  for (const Case& c : cases) {
    const TryLevelResult r = TryLevelFromTyped(c.typed, c.current);
    EXPECT_EQ(r.accepted, c.accepted) << "typed " << c.typed << " over " << c.current;
    if (c.accepted) {
      EXPECT_EQ(r.aStep, c.aStep) << "typed " << c.typed;
      EXPECT_EQ(r.shown, c.shown) << "typed " << c.typed;
    } else {
      EXPECT_EQ(r.message, c.message) << "typed " << c.typed;
    }
  }
}

TEST_F(LevelRules, SaveCheckTakesTheFirstStudentThatFails) {
  auto student = [](const char* name, int16_t current, int16_t target) {
    TestUserInfoPtr s = TestUserInfo::create();
    s->Name = name;
    s->CurrentLevel = current;
    s->TryLevel = target;
    return s;
  };
  struct Case {
    int16_t current, target;
    std::string key;  // empty: passes
  } cases[] = {
      {0, 17, ""},                    // no current level, at most ten steps above the weakest
      {0, 15, ""},                    // the edge: 25 - 10
      {0, 14, "test.level.error.0"},  // beyond it a current level is needed
      {0, 0, "test.level.error.0"},
      {25, 0, "test.level.error.0"},
      {12, 12, "test.level.error.1"},
      {12, 11, ""},
  };
  for (const Case& c : cases) {
    const std::string got = CheckStudentLevels({student("Min", 20, 15), student("Ara", c.current, c.target)});
    EXPECT_EQ(got, c.key.empty() ? std::string() : FormatMessageString(c.key, {"Ara"}))
        << c.current << " / " << c.target;
  }
}

TEST(TestCostTest, WorkedOutInSixtyFourBits) {
  EXPECT_EQ(TestCost(12, 15000), 180000);
  // The product passes 32 bits: it is still the right number.
  EXPECT_EQ(TestCost(200, 2147483647), int64_t{429496729400});
  EXPECT_EQ(TestCost(0, 15000), 0);
  EXPECT_FALSE(TestCost(5, -1).has_value());
  EXPECT_FALSE(TestCost(-1, 5).has_value());
  EXPECT_FALSE(TestCost(int64_t{1} << 40, int64_t{1} << 40).has_value());
}

}  // namespace
