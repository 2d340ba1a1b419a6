// The end screen of a test as a trainer reads it: every board's level and strength under its
// stamp, the whole test's level, range and strength above the boards, in every language,
// with no text running into another or out of the panel; and levels as they are written.
#include <gtest/gtest.h>

#include "platform/core/Assets.h"
#include "platform/scene/Label.h"
#include "platform/scene/LayoutAudit.h"
#include "platform/scene/SceneTestKit.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "strength/BTestEndLayer.h"
#include "strength/LevelText.h"
#include "strength/RivovAdureHisLayer.h"
#include "ui/ModalLayer.h"
#include "ui/NodeHelpers.h"

using namespace varnok::scene;
namespace tk = varnok::scene::testkit;

namespace {

// 2 dan (AStep 1), 1 dan, then 1 kyu to 10 kyu (AStep 3 to 12); weaker than the table is 13.
void UseStepTable() {
  AppIni* ini = AppIni::getInstance();
  ini->StepTable = {MakeStepRow(1, 60, 2, 0), MakeStepRow(2, 40, 1, 0)};
  for (int k = 1; k <= 10; ++k) ini->StepTable.push_back(MakeStepRow(k + 2, 40 - 10 * k, k, 1));
}

void UseLanguage(const std::string& language) {
  AppIni::getInstance()->SetLanguage(language);
  SetDefaultFontNameByLanguage(language);
  AppMsg::sharedAppMsg()->Reinit();
}

strength::StrengthEstimate Estimate(int strength, double error) {
  strength::StrengthEstimate e;
  e.strength = strength;
  e.standardError = error;
  e.errorKnown = error > 0;
  e.moves = 30;
  return e;
}

struct EndScreen {
  tk::Harness harness;
  Scene* scene = harness.runEmptyScene();
  Poco::AutoPtr<BTestEndLayer> end;
  BTestEndTestExtra whole;
  std::vector<int> levels = {5, 7, 6, 13, 3};  // AStep of each board

  EndScreen() {
    varnok::platform::Assets::Shared().SetSearchPaths({"imagefont", "images", "images/large", "flag"});
    UseStepTable();
  }
  ~EndScreen() { varnok::platform::Assets::Shared().SetSearchPaths({}); }

  void Open() {
    TestUserInfoPtr student = TestUserInfo::create();
    student->Name = "Min";
    student->TryLevel = 6;  // 4 kyu
    std::vector<TestPanInfo2Ptr> boards;
    std::vector<BTestEndBoardExtra> extras;
    for (size_t k = 0; k < levels.size(); ++k) {
      TestPanInfo2Ptr b(TestPanInfo2::create());
      b->boardNo = static_cast<int8_t>(k);
      b->level = static_cast<int16_t>(levels[k]);
      boards.push_back(b);
      BTestEndBoardExtra extra;
      extra.gameFile = "games/1/2/board" + std::to_string(k + 1) + ".sgf";
      extra.estimate = Estimate(-10 - 3 * static_cast<int>(k), k == 4 ? 0 : 4.4);
      extra.verdict = k == 2 ? strength::TargetVerdict::CloseToTarget : strength::TargetVerdict::Failed;
      extras.push_back(extra);
    }
    whole.level = 6;
    whole.estimate = Estimate(-16, 2.6);
    whole.range = {5, 7};
    whole.verdict = strength::TargetVerdict::CloseToTarget;
    end = BTestEndLayer::create(student.get(), boards, extras, "/home/min/.local/share/varnok/games/1/2/", whole);
    scene->addChild(end.get(), 300);
    harness.advance(0.3f);
  }

  std::string Text(const std::string& name) {
    auto* label = dynamic_cast<Label*>(tk::FindByName(end.get(), name));
    return label ? label->getString() : "(no " + name + ")";
  }
};

Rect WorldBox(const Node* node) {
  const Vec2 a = node->convertToWorldSpace(Vec2(0, 0));
  const Vec2 b = node->convertToWorldSpace(Vec2(node->getContentSize().width, node->getContentSize().height));
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

}  // namespace

TEST(EndScreen, LevelsReadAsTheStepTableNamesThem) {
  UseStepTable();
  UseLanguage("en");
  const struct {
    int aStep;
    const char* text;
  } cases[] = {{1, "2 dan"}, {2, "1 dan"}, {3, "1 kyu"}, {12, "10 kyu"},
               {13, "Below 10 kyu"},  // a board weaker than the table
               {0, "-"}, {40, "Below 10 kyu"}};
  for (const auto& c : cases) EXPECT_EQ(strength::LevelText(c.aStep), c.text) << c.aStep;
  UseLanguage("ko");
  EXPECT_EQ(strength::LevelText(12), "10 급");
  EXPECT_EQ(strength::LevelText(13), "10 급 미만");
  AppIni::getInstance()->StepTable.clear();
  EXPECT_EQ(strength::LevelText(3), "-");
}

// A past test weaker than the table used to read as the table's first (strongest) level.
TEST(EndScreen, TheHistoryShowsATestWeakerThanTheTableAsSuch) {
  tk::Harness harness;
  Scene* scene = harness.runEmptyScene();
  varnok::platform::Assets::Shared().SetSearchPaths({"imagefont", "images", "images/large", "flag"});
  UseStepTable();
  UseLanguage("en");
  Poco::AutoPtr<RivovAdureHisLayer> history = RivovAdureHisLayer::create({{7, 1766500000000000, 13}, {7, 1766400000000000, 4}});
  scene->addChild(history.get(), 300);
  harness.advance(0.2f);
  EXPECT_NE(tk::FindLabelByText(scene, "Below 10 kyu"), nullptr);
  EXPECT_NE(tk::FindLabelByText(scene, "2 kyu"), nullptr);
  EXPECT_EQ(tk::FindLabelByText(scene, "2 dan"), nullptr);
  varnok::platform::Assets::Shared().SetSearchPaths({});
}

// Each past test carries the band a test of the client's length typically has, under its
// level, in every language and clear of the other texts.
TEST(EndScreen, TheHistoryCarriesEachTestsBand) {
  tk::Harness harness;
  Scene* scene = harness.runEmptyScene();
  varnok::platform::Assets::Shared().SetSearchPaths({"imagefont", "images", "images/large", "flag"});
  AppIni* ini = AppIni::getInstance();
  // Rows two worth units wide, as narrow as a fitted 9 x 9 table's; three boards a test.
  ini->StepTable.clear();
  for (int a = 25; a >= 1; --a) {
    ini->StepTable.push_back(MakeStepRow(a, a == 1 ? 1000 : -48 + 2 * (25 - a), a >= 8 ? a - 7 : 8 - a, a >= 8 ? 1 : 0));
  }
  const int8_t boards = ini->SystemCodeByte1;
  ini->SystemCodeByte1 = 3;
  for (const char* lang : {"en", "ko", "ja", "zhrcn", "zhrtw"}) {
    SCOPED_TRACE(lang);
    UseLanguage(lang);
    Poco::AutoPtr<RivovAdureHisLayer> history = RivovAdureHisLayer::create({{7, 1766500000000000, 13}, {7, 1766400000000000, 26}});
    // Placed as popups are: scaled 0.6 in landscape and by the tablet scale on tablets.
    if (!IsPortraitScreen()) history->setScale(0.6f);
    SetIPadScale(history.get());
    scene->addChild(history.get(), 300);
    harness.advance(0.2f);
    const auto* band = dynamic_cast<Label*>(tk::FindByName(scene, "his.band.0"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->getString(), strength::RecordedLevelBandText(13));
    EXPECT_FALSE(band->getString().empty());
    EXPECT_NE(tk::FindByName(scene, "his.band.1"), nullptr);  // weaker than the table: a band too
    const auto faults = tk::AuditTextLayout(*scene);
    EXPECT_TRUE(faults.empty()) << tk::DescribeFaults(faults);
    EXPECT_TRUE(tk::SaveFrame(std::string("strength/history_band_") + lang + ".png"));
    history->removeFromParent();
  }
  ini->SystemCodeByte1 = boards;
  UseLanguage("en");
  varnok::platform::Assets::Shared().SetSearchPaths({});
}

TEST(EndScreen, EveryBoardAndTheWholeTestShowTheirLevelAndStrengthInEveryLanguage) {
  EndScreen screen;
  for (const char* lang : {"en", "ko", "ja", "zhrcn", "zhrtw"}) {
    SCOPED_TRACE(lang);
    UseLanguage(lang);
    screen.Open();
    using strength::LevelText;
    EXPECT_EQ(screen.Text("end.test.level"),
              FormatMessageString("test.level.whole", {LevelText(6)}) + " (" +
                  FormatMessageString("test.level.range", {LevelText(5), LevelText(7), 80}) + ")");
    EXPECT_EQ(screen.Text("end.test.strength"), FormatMessageString("test.strength.error", {-16, 3}));
    EXPECT_EQ(screen.Text("end.test.close"), GetMessageString("test.close.target"));
    for (int k = 0; k < 5; ++k) {
      const std::string n = std::to_string(k);
      EXPECT_EQ(screen.Text("end.level." + n), LevelText(screen.levels[static_cast<size_t>(k)])) << k;
      EXPECT_EQ(screen.Text("end.strength." + n), k == 4 ? "-22" : std::to_string(-10 - 3 * k) + " \u00b1 4") << k;
      EXPECT_EQ(tk::FindByName(screen.end.get(), "end.close." + n) != nullptr, k == 2) << k;
    }
    if (std::string(lang) == "en") {
      EXPECT_EQ(screen.Text("end.level.3"), "Below 10 kyu");
    }

    // What a person reads stands inside the panel and clear of every other text and button;
    // the buttons at both ends of the row of boards stand inside the panel too.
    const auto faults = tk::AuditTextLayout(*screen.scene);
    EXPECT_TRUE(faults.empty()) << tk::DescribeFaults(faults);
    const auto small = tk::AuditTouchTargets(*screen.scene);
    EXPECT_TRUE(small.empty()) << tk::DescribeFaults(small);
    const Rect panel = WorldBox(screen.end.get());
    for (const char* button : {"end.check", "end.review.0", "end.review.4"}) {
      const Rect a = WorldBox(tk::FindByName(screen.end.get(), button));
      EXPECT_TRUE(a.getMinX() >= panel.getMinX() + 20 && a.getMaxX() <= panel.getMaxX() - 20 &&
                  a.getMinY() >= panel.getMinY() + 20 && a.getMaxY() <= panel.getMaxY() - 20)
          << button << " leaves the panel";
    }
    EXPECT_TRUE(tk::SaveFrame(std::string("strength/end_") + lang + ".png"));
    screen.end->removeFromParent();
  }
  UseLanguage("en");
}
