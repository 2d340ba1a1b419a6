// Board geometry: margin and spacing from the picture width, point <-> position round trips
// on every board size in both screen orientations, and hit squares that cover a touch.
#include <gtest/gtest.h>

#include "BoardViewKit.h"

using namespace varnok::scene;
using boardtest::BoardScreen;

namespace {

TEST(BoardGeometry, NineteenLinesOnAThousandWidePicture) {
  const BKGridGeometry g = BKPanView::GridGeometry(1000, 19, 1);
  EXPECT_NEAR(g.margin, 33.333f, 0.01f);
  EXPECT_NEAR(g.spacing, 51.852f, 0.01f);
  EXPECT_FLOAT_EQ(g.lineWidth, 2.f);  // large screens thicken lines on a wide picture
  EXPECT_FLOAT_EQ(g.starScale, 1.f);
  const BKGridGeometry at540 = BKPanView::GridGeometry(540, 19, 1);
  EXPECT_FLOAT_EQ(at540.lineWidth, 1.f);
  EXPECT_FLOAT_EQ(at540.starScale, 0.5f);
}

TEST(BoardGeometry, TheViewLaysOutItsPointsFromItsPicture) {
  BoardScreen screen(19);
  BKPanView* v = screen.view();
  const float w = v->GetBoardImage()->getContentSize().width;
  const BKGridGeometry g = BKPanView::GridGeometry(w, 19, 0);
  EXPECT_FLOAT_EQ(v->GetMargin(), g.margin);
  EXPECT_FLOAT_EQ(v->GetSpacing(), g.spacing);
  ASSERT_EQ(v->GetPoints().size(), 361u);
  // Row by row from the bottom line; (0,0) at the lower-left and (18,18) at the upper-right.
  EXPECT_EQ(v->GetPoints()[1]->col, 1);
  EXPECT_EQ(v->GetPoints()[19]->row, 1);
  EXPECT_NEAR(v->GetBKPointByColRow(0, 0)->centre.x, g.margin, 1e-3);
  EXPECT_NEAR(v->GetBKPointByColRow(18, 18)->centre.y, w - g.margin, 1e-2);
  if (w == 1000.f) {
    EXPECT_NEAR(v->GetBKPointByColRow(0, 0)->centre.x, 33.33f, 0.01f);
    EXPECT_NEAR(v->GetBKPointByColRow(18, 18)->centre.x, 966.67f, 0.01f);
  }
  EXPECT_EQ(BKPanView::StarPoints(19).size(), 9u);
  EXPECT_EQ(BKPanView::StarPoints(13).size(), 5u);
  EXPECT_EQ(BKPanView::StarPoints(9), (std::vector<std::pair<int, int>>{{2, 2}, {2, 6}, {6, 2}, {6, 6}}));
}

struct Layout {
  int size;
  bool landscape;
  float scale;
};

class RoundTrip : public ::testing::TestWithParam<Layout> {};

TEST_P(RoundTrip, EveryPointAndEveryTouchInItsSquareComesBack) {
  const Layout l = GetParam();
  BoardScreen::Options o;
  o.size = l.size;
  o.landscape = l.landscape;
  o.scale = l.scale;
  BoardScreen screen(o);
  BKPanView* v = screen.view();
  Node* parent = v->getParent();
  const float s = v->GetSpacing();
  const int n = l.size;
  // Inside a square, short of its edges (a shared edge belongs to the earlier point).
  const float in = 0.49f * s;
  const Vec2 offsets[] = {{0, 0}, {in, 0}, {-in, 0}, {0, in}, {0, -in}, {in, in}, {-in, -in}, {in, -in}, {-in, in}};
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      BKPoint* p = v->GetBKPointByColRow(col, row);
      ASSERT_NE(p, nullptr);
      for (const Vec2& off : offsets) {
        const Vec2 world = v->convertToWorldSpace(p->centre + off);
        EXPECT_EQ(v->GetBKPointByPoint(parent->convertToNodeSpace(world)), p)
            << "size " << n << " point " << col << "," << row << " offset " << off.x << "," << off.y;
      }
    }
  // Outside every square: beyond the outer lines by more than half a spacing.
  const float out = 0.51f * s;
  const float lo = v->GetMargin() - out, hi = v->GetBoardImage()->getContentSize().width - v->GetMargin() + out;
  for (const Vec2& local : {Vec2(lo, lo), Vec2(hi, hi), Vec2(lo, 500), Vec2(hi, 300), Vec2(200, lo), Vec2(300, hi)})
    EXPECT_EQ(v->GetBKPointByPoint(parent->convertToNodeSpace(v->convertToWorldSpace(local))), nullptr)
        << local.x << "," << local.y;
  // The edge between (0,0) and (1,0) belongs to (0,0), the earlier point in the list.
  // (Computed in the parent's space as the view maps squares, so no rounding moves it.)
  const Rect& h = v->GetBKPointByColRow(0, 0)->hit;
  const Vec2 edge(h.origin.x * v->getScaleX() + v->getPositionX() + h.size.width * v->getScaleX(),
                  h.origin.y * v->getScaleY() + v->getPositionY() + h.size.height * v->getScaleY() / 2);
  EXPECT_EQ(v->GetBKPointByPoint(edge), v->GetBKPointByColRow(0, 0));
}

INSTANTIATE_TEST_SUITE_P(AllSizes, RoundTrip,
                         ::testing::Values(Layout{9, false, 1.f}, Layout{13, false, 1.f}, Layout{19, false, 1.f},
                                           Layout{9, true, 0.9f}, Layout{13, true, 0.9f}, Layout{19, true, 0.9f}),
                         [](const ::testing::TestParamInfo<Layout>& i) {
                           return std::to_string(i.param.size) + (i.param.landscape ? "Landscape" : "Portrait");
                         });

TEST(BoardGeometry, ATapOnEachPointReachesThatPoint) {
  BoardScreen screen(9);
  screen.view()->SetLockFlag(true);  // locked: the touch is reported, nothing is placed
  for (int row = 0; row < 9; ++row)
    for (int col = 0; col < 9; ++col) {
      screen.rec.calls.clear();
      screen.Tap(col, row);
      EXPECT_EQ(screen.rec.Named("onTouchPanPoint"),
                std::vector<std::string>{"onTouchPanPoint " + std::to_string(col) + "," + std::to_string(row)});
    }
}

}  // namespace
