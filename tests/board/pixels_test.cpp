// The board as drawn by the pixel renderer: stones dark and light on the board's colour, and
// screenshots of an empty 19 x 19, a 13 x 13 mid-game with numbers and the last-move mark, and
// a 9 x 9 with territory marks (build/screenshots/board/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "BoardViewKit.h"
#include "board/BoardPictures.h"
#include "platform/scene/LayoutAudit.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;
using boardtest::BoardScreen;

namespace {

int Brightness(const Color4B& c) { return (c.r + c.g + c.b) / 3; }

bool Near(const Color4B& a, const Color4B& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Rgb(const Color4B& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

struct Look {
  int size;
  bool art;
};

class StonePixels : public ::testing::TestWithParam<Look> {};

TEST_P(StonePixels, BlackIsDarkWhiteIsLightAndAnEmptyPointIsTheBoard) {
  const int n = GetParam().size;
  BoardScreen::Options o;
  o.size = n;
  o.art = GetParam().art;
  BoardScreen screen(o);
  BKPanView* v = screen.view();
  v->PutDol(2, 2, 0, true);
  v->PutDol(n - 3, n - 3, 1, true);
  v->PutDol(n / 2, 1, 0, true);
  // Off the lines (a quarter spacing along the diagonal), still well inside a stone.
  const float off = v->GetSpacing() * 0.25f * v->getScale();
  auto at = [&](const testkit::Frame& f, int col, int row) { return f.at(screen.World(col, row) + Vec2(off, off)); };
  testkit::Frame frame;
  const Color4B black = at(frame, 2, 2), white = at(frame, n - 3, n - 3), empty = at(frame, 1, n - 2);
  // The board itself: the middle of a grid square far from every stone.
  const Color4B board = frame.at(screen.World(1, n - 2) + Vec2(v->GetSpacing() / 2, -v->GetSpacing() / 2));
  EXPECT_LT(Brightness(black), 70) << Rgb(black);
  EXPECT_GT(Brightness(white), 200) << Rgb(white);
  EXPECT_TRUE(Near(empty, board, 12)) << Rgb(empty) << " vs board " << Rgb(board);
  EXPECT_GT(Brightness(board), 90) << Rgb(board);
  EXPECT_LT(Brightness(board), 230) << Rgb(board);
  // A capture clears the pixels: surround and take the white stone.
  const int c = n - 3, r = n - 3;
  for (auto [dc, dr] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
    v->PutDol(c + dc, r + dr, 0, true);
  ASSERT_EQ(screen.record()->GetDolAlive(c, r), nullptr);
  testkit::Frame after;
  EXPECT_TRUE(Near(at(after, c, r), board, 12)) << Rgb(at(after, c, r));
}

// With the generated pictures, and without any (the board then draws itself as shapes).
INSTANTIATE_TEST_SUITE_P(Sizes, StonePixels,
                         ::testing::Values(Look{9, true}, Look{19, true}, Look{9, false}, Look{19, false}),
                         [](const ::testing::TestParamInfo<Look>& i) {
                           return std::to_string(i.param.size) + (i.param.art ? "Pictures" : "Shapes");
                         });

TEST(BoardScreenshots, EmptyNineteen) {
  for (bool art : {true, false}) {
    BoardScreen::Options o;
    o.size = 19;
    o.art = art;
    BoardScreen screen(o);
    testkit::Frame frame;
    ASSERT_TRUE(frame.save(art ? "board/empty_19.png" : "board/empty_19_shapes.png"));
    // The grid is drawn: the pixel on the centre line is dark, the board is not.
    const Vec2 onLine = screen.World(9, 9) + Vec2(screen.view()->GetSpacing() * 0.3f, 0);
    EXPECT_LT(Brightness(frame.at(onLine)), 90) << Rgb(frame.at(onLine));
  }
}

TEST(BoardScreenshots, ThirteenMidGameWithNumbersAndTheLastMark) {
  BoardScreen::Options o;
  o.size = 13;
  o.plain = true;  // numbers and the triangle mark
  BoardScreen screen(o);
  BKPanView* v = screen.view();
  std::mt19937 rng(1313);
  int placed = 0;
  while (placed < 48) {
    const int c = static_cast<int>(rng() % 13), r = static_cast<int>(rng() % 13);
    if (screen.record()->ChecktDol(c, r, v->GetCurrentColor()) != 1) continue;
    screen.Tap(c, r);
    ++placed;
  }
  const BKDolData* last = screen.record()->GetLastDol();
  BKDolSprite* lastSprite = v->GetAliveDolSprite(last->col, last->row);
  ASSERT_NE(lastSprite, nullptr);
  ASSERT_NE(lastSprite->GetCurMark(), nullptr);
  ASSERT_NE(lastSprite->GetSeqLabel(), nullptr);
  EXPECT_EQ(lastSprite->GetSeqLabel()->getString(), std::to_string(last->seq + 1));
  ASSERT_TRUE(testkit::SaveFrame("board/midgame_13.png"));
  // Every number reads: the last move's mark lies beneath its digits, not over them.
  const auto faults = testkit::AuditTextLayout(*Director::getInstance()->getRunningScene());
  EXPECT_TRUE(faults.empty()) << testkit::DescribeFaults(faults);
}

TEST(BoardScreenshots, NineWithTerritoryMarks) {
  BoardScreen screen(9);
  BKPanView* v = screen.view();
  // Black walls off the left, white the right.
  for (int r = 0; r < 9; ++r) {
    v->PutDol(3, r, 0, true);
    v->PutDol(5, r, 1, true);
  }
  // One byte per point, col by col, each col from the top row down.
  std::vector<uint8_t> bytes;
  for (int c = 0; c < 9; ++c)
    for (int r = 8; r >= 0; --r) {
      uint8_t b = 0;
      if (c < 3) b = (r % 3 == 0) ? 3 : 1;
      if (c > 5) b = (r % 3 == 0) ? 4 : 2;
      if (c == 4) b = r < 2 ? 5 : (r > 6 ? 6 : 0);
      if (c == 3 || c == 5) b = 1;  // on living stones: never drawn in test mode
      bytes.push_back(b);
    }
  v->SetCheckerBytes(bytes);
  v->ViewSingleCheckerVector(true, false);
  EXPECT_EQ(v->GetCheckerMarks().size(), static_cast<size_t>(27 + 27 + 4));
  ASSERT_TRUE(testkit::SaveFrame("board/territory_9.png"));
  // The first byte belongs to (0, 8): a mark is drawn there.
  const Vec2 topLeft = screen.World(0, 8);
  bool found = false;
  for (const auto& m : v->GetCheckerMarks())
    if (m->getPosition().distance(v->GetBKPointByColRow(0, 8)->centre) < 1e-3f) found = true;
  EXPECT_TRUE(found) << topLeft.x;
  // A tap while the marks are shown only hides them.
  screen.Tap(4, 4);
  EXPECT_FALSE(v->IsCheckerShown());
  EXPECT_TRUE(v->GetCheckerMarks().empty());
  EXPECT_EQ(screen.record()->GetDolAlive(4, 4), nullptr);
}

TEST(BoardPictures, WithTheGeneratedArtEveryPictureTheBoardAsksForExists) {
  BoardScreen screen(9);
  ASSERT_TRUE(PictureExists("board_big.png")) << "no generated art in this build (the assets_generated target makes it)";
  for (const std::string& name : BoardPictureNames()) EXPECT_TRUE(PictureExists(name)) << name;
}

}  // namespace
