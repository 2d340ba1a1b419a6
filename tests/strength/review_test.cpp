// The board review of the end screen, used as a trainer uses it: stepping through a board,
// jumping to the biggest mistakes, closing with Back; what it draws; and the game file a
// finished test board leaves for it.
#include <gtest/gtest.h>

#include <random>

#include "platform/core/Assets.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/LayoutAudit.h"
#include "platform/scene/SceneTestKit.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "board/BKDolData.h"
#include "strength/BTestReviewLayer.h"
#include "strength/GameScoring.h"
#include "strength/TestGameFiles.h"

using namespace varnok::scene;
namespace tk = varnok::scene::testkit;

namespace {

SgfMove Stone(int color, int col, int row, std::optional<int> worth = std::nullopt, int weight = 1) {
  SgfMove m;
  m.color = color;
  m.point = {col, row};
  m.worth = worth;
  m.stageWeight = weight;
  return m;
}

// A seeded 9 x 9 board as a test leaves it: prepared stones, then the student (black) and
// the computer in turn, every student move valued, two passes at the end.
SgfGame PlayedBoard(unsigned seed) {
  SgfGame g;
  g.size = 9;
  g.setupBlack = {{2, 2}, {6, 6}};
  g.setupWhite = {{2, 6}, {6, 2}};
  Poco::AutoPtr<BKPanData> record(BKPanData::create(9));
  for (auto p : g.setupBlack) record->PrevDol(p.col, p.row, 0);
  for (auto p : g.setupWhite) record->PrevDol(p.col, p.row, 1);
  std::mt19937 rng(seed);
  for (int i = 0; i < 40; ++i) {
    const int color = i % 2;
    for (int attempt = 0; attempt < 60; ++attempt) {
      const int c = static_cast<int>(rng() % 9), r = static_cast<int>(rng() % 9);
      if (record->PutDolColor(c, r, color) == 1) {
        const int n = i + 1;
        const int weight = n <= 9 ? 1 : n <= 20 ? 2 : n <= 30 ? 3 : 4;
        g.moves.push_back(color == 0 ? Stone(0, c, r, static_cast<int>(rng() % 13) - 9, weight) : Stone(1, c, r));
        break;
      }
    }
  }
  SgfMove pass;
  pass.pass = true;
  pass.color = 0;
  pass.worth = 0;
  g.moves.push_back(pass);
  pass.color = 1;
  pass.worth.reset();
  g.moves.push_back(pass);
  return g;
}

struct ReviewScreen {
  tk::Harness harness;
  Scene* scene = harness.runEmptyScene();
  Poco::AutoPtr<BTestReviewLayer> review;

  explicit ReviewScreen(const SgfGame& game, const std::string& language = "en") {
    // The picture folders of a large portrait screen, as start-up chooses them.
    varnok::platform::Assets::Shared().SetSearchPaths(
        {"imagefont", "images", "images/large", "images/large/emoticon", "flag"});
    AppIni::getInstance()->SetLanguage(language);
    SetDefaultFontNameByLanguage(language);  // the font with the language's characters
    AppMsg::sharedAppMsg()->Reinit();
    review = BTestReviewLayer::create(game, 2);
    if (review) scene->addChild(review.get(), 300);
    harness.advance(0.5f);
  }
  ~ReviewScreen() { varnok::platform::Assets::Shared().SetSearchPaths({}); }
  void Press(const std::string& name) {
    Node* button = tk::FindByName(scene, name);
    ASSERT_NE(button, nullptr) << name;
    tk::Tap(button);
    harness.frames(2);
  }
  bool Shows(const std::string& text) { return tk::FindLabelByText(scene, text) != nullptr; }
};

}  // namespace

TEST(Review, BiggestMistakesAreTheStudentsLargestGradedLosses) {
  SgfGame g;
  g.moves = {Stone(0, 0, 0, -5, 1), Stone(1, 1, 0, -50, 4),  // a computer loss is not the student's
             Stone(0, 2, 0, -3, 4),                           // -12 graded
             Stone(0, 3, 0, 7, 2),                            // a gain
             Stone(0, 4, 0, -12, 1),                          // -12, later: after the first -12
             Stone(0, 5, 0),                                  // not measured
             Stone(0, 6, 0, -4, 3)};                          // -12 too
  EXPECT_EQ(BTestReviewLayer::BiggestMistakes(g), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(BTestReviewLayer::BiggestMistakes(g, 5), (std::vector<int>{2, 4, 6, 0}));
  EXPECT_TRUE(BTestReviewLayer::BiggestMistakes(SgfGame{}).empty());
}

TEST(Review, StepsThroughTheBoardAndJumpsToAMistake) {
  const SgfGame game = PlayedBoard(11);
  const int last = static_cast<int>(game.moves.size());
  ReviewScreen screen(game);
  ASSERT_TRUE(screen.review);
  EXPECT_TRUE(screen.Shows("Board 2"));
  EXPECT_TRUE(screen.Shows("Move " + std::to_string(last) + " / " + std::to_string(last)));

  screen.Press("review_btn_prev");
  EXPECT_EQ(screen.review->CurrentMove(), last - 1);
  screen.Press("review_btn_first");
  EXPECT_TRUE(screen.Shows("Move 0 / " + std::to_string(last)));
  // Only the prepared stones stand.
  const SgfPoint firstMove = game.moves[0].point;
  EXPECT_NE(screen.review->Board()->GetAliveDolSprite(2, 2), nullptr);
  EXPECT_EQ(screen.review->Board()->GetAliveDolSprite(firstMove.col, firstMove.row), nullptr);
  screen.Press("review_btn_prev");  // held at the start
  EXPECT_EQ(screen.review->CurrentMove(), 0);
  screen.Press("review_btn_next");
  EXPECT_NE(screen.review->Board()->GetAliveDolSprite(firstMove.col, firstMove.row), nullptr);

  const auto mistakes = BTestReviewLayer::BiggestMistakes(game);
  ASSERT_EQ(mistakes.size(), 3u);
  const auto& worst = game.moves[static_cast<size_t>(mistakes[0])];
  EXPECT_TRUE(screen.Shows("1. Move " + std::to_string(mistakes[0] + 1) + ": " +
                           std::to_string(*worst.worth * worst.stageWeight)));
  screen.Press("review_btn_mistake");  // the first of the three: the worst
  EXPECT_EQ(screen.review->CurrentMove(), mistakes[0] + 1);
  EXPECT_NE(screen.review->Board()->GetAliveDolSprite(worst.point.col, worst.point.row), nullptr);

  screen.Press("review_btn_last");
  EXPECT_EQ(screen.review->CurrentMove(), last);
  tk::PressKey(KeyCode::Back);
  screen.harness.frames(2);
  EXPECT_EQ(screen.review->getParent(), nullptr);
}

TEST(Review, AGameThatCannotBeShownIsRefused) {
  SgfGame seven;
  seven.size = 7;
  EXPECT_FALSE(BTestReviewLayer::create(seven, 1));
  SgfGame illegal;
  illegal.moves = {Stone(0, 4, 4), Stone(1, 4, 4)};
  EXPECT_FALSE(BTestReviewLayer::create(illegal, 1));
}

TEST(Review, Screenshots) {
  for (const char* lang : {"en", "ko", "ja", "zhrcn", "zhrtw"}) {
    ReviewScreen screen(PlayedBoard(11), lang);
    ASSERT_TRUE(screen.review);
    screen.Press("review_btn_mistake");
    tk::Frame frame;
    ASSERT_TRUE(frame.save(std::string("strength/review_") + lang + ".png"));
    const auto faults = tk::AuditTextLayout(*screen.scene);
    EXPECT_TRUE(faults.empty()) << lang << tk::DescribeFaults(faults);
    const auto small = tk::AuditTouchTargets(*screen.scene);
    EXPECT_TRUE(small.empty()) << lang << tk::DescribeFaults(small);
    // The loss bars are drawn in their red below the line, somewhere in the graph band (in
    // the panel's points: it is shown smaller on the turned screen and the tablet).
    int red = 0;
    for (float x = 60; x < 960; x += 4)
      for (float y = 190; y < 300; y += 4) {
        const Color4B c = frame.at(screen.review->convertToWorldSpace(Vec2(x, y)));
        red += c.r > 150 && c.g < 110 && c.b < 100;
      }
    EXPECT_GT(red, 10) << lang;
  }
}

// ---- the game file a finished test board leaves ----

TEST(TestGameFile, ResultFromTheCountInHalfPoints) {
  const struct {
    int black, white;
    const char* result;
  } cases[] = {{0, 0, ""}, {10, 3, "B+3.5"}, {4, 10, "W+3"}, {6, 6, "0"}, {0, 1, "W+0.5"}};
  for (const auto& c : cases) EXPECT_EQ(strength::ResultFromHalfPoints(c.black, c.white), c.result) << c.black << " " << c.white;
}

// A resumed board: prepared stones, two moves played before the interruption (no
// measurement left), then moves measured in this run; the file carries the raw worths of
// those only, and reads back as written.
TEST(TestGameFile, CarriesTheWorthsMeasuredInThisRunAndReadsBack) {
  Poco::AutoPtr<TestPanInfo2> board(TestPanInfo2::create());
  board->boardSize = 9;
  auto add = [&](int col, int row, int color, bool played, bool stone) {
    board->moves.push_back(MakeDolCodeA(col, color, 1));
    board->moves.push_back(MakeDolCodeB(row, played, stone));
  };
  add(2, 2, 0, false, true);  // seq 0, 1: prepared
  add(6, 6, 1, false, true);
  add(4, 4, 0, true, true);   // seq 2, 3: before the interruption
  add(5, 5, 1, true, true);
  add(3, 5, 0, true, true);   // seq 4 .. 7: this run
  add(5, 3, 1, true, true);
  add(0, 0, 0, true, false);  // a student pass
  add(0, 0, 1, true, false);  // the computer's pass, never measured
  const std::vector<MeasuredMove> measured = {
      {1, 4, true, 0, -7 * strength::StageWeight(4)},
      {2, 5, true, 0, 3 * strength::StageWeight(5)},
      {1, 6, false, 0, -20 * strength::StageWeight(6)},
  };
  const SgfGame game = strength::GameFromTestBoard(*board, measured, "Min", 0, "2026-12-24", "W+3");
  EXPECT_EQ(game.blackName, "Min");
  EXPECT_EQ(game.whiteName, strength::kTestEngineName);
  EXPECT_EQ(game.setupBlack, (std::vector<SgfPoint>{{2, 2}}));
  EXPECT_EQ(game.setupWhite, (std::vector<SgfPoint>{{6, 6}}));
  ASSERT_EQ(game.moves.size(), 6u);
  EXPECT_FALSE(game.moves[0].worth);
  EXPECT_FALSE(game.moves[1].worth);
  EXPECT_EQ(game.moves[2].worth, -7);
  EXPECT_EQ(game.moves[2].stageWeight, strength::StageWeight(4));
  EXPECT_EQ(game.moves[3].worth, 3);
  EXPECT_TRUE(game.moves[4].pass);
  EXPECT_EQ(game.moves[4].worth, -20);
  EXPECT_TRUE(game.moves[5].pass);
  EXPECT_FALSE(game.moves[5].worth);
  SgfGame back;
  std::string error;
  ASSERT_TRUE(ReadSgf(WriteSgf(game), &back, &error)) << error;
  EXPECT_EQ(back.moves, game.moves);
  EXPECT_EQ(back.result, "W+3");
  EXPECT_EQ(strength::StudentWorths(measured), (std::vector<int>{measured[0].worth, measured[2].worth}));
}
