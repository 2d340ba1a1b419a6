// The pixel renderer checked against the frame it draws: where colour layers, sprites, labels,
// nine-slices, scroll views and rotated pictures land, and how opacity blends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PngFixture.h"
#include "platform/core/Log.h"
#include "platform/scene/DrawNode.h"
#include "platform/scene/Image.h"
#include "platform/scene/ImageCache.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Label.h"
#include "platform/scene/Layer.h"
#include "platform/scene/PixelRenderer.h"
#include "platform/scene/Scale9Sprite.h"
#include "platform/scene/SceneTestKit.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/SpriteFrame.h"

using namespace varnok::scene;

namespace {

// An opaque black, equal to what the frame holds where nothing is drawn. The comparisons are exact
// and include alpha, so a pixel that is even slightly blended counts as neither background nor a
// test colour.
const Color4B kClear(0, 0, 0, 255);
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kYellow(255, 255, 0, 255);

// A real PNG of one colour (or of four coloured quarters) in the test's asset folder.
void WriteSolidPng(const scenetest::AssetDir& dir, const std::string& name, int w, int h,
                   const Color4B& c) {
  // A failed ASSERT in a void helper returns from the helper alone. The calling test carries on
  // without its file and fails later, where the picture is used.
  ASSERT_TRUE(SavePng(Image(w, h, c), dir.path() + "/" + name));
}
void WriteQuartersPng(const scenetest::AssetDir& dir, const std::string& name, int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Picture rows run from the top, so the quarters are red top left, green top right, blue
      // bottom left and yellow bottom right. At 120 x 60 the split falls at x 60 and y 30.
      const bool right = x >= w / 2, bottom = y >= h / 2;
      img.set(x, y, bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed));
    }
  ASSERT_TRUE(SavePng(img, dir.path() + "/" + name));
}

// The pixel box (x0, y0, x1, y1; exclusive ends) holding every pixel of the colour, and the
// number of such pixels.
struct Box {
  // The box starts inside out, so the first match replaces all four bounds. Without a match it
  // stays at x0 = 1 << 30, x1 = -1 and count 0, which no expected box equals.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  long count = 0;
};
Box BoxOf(const Image& img, const Color4B& c) {
  Box b;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) == c) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        // The far ends lie one past the last match, so x1 - x0 is the width: columns 100 to 299
        // give 100 and 300.
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
        ++b.count;
      }
  return b;
}

// Used for black text on white. Glyph edges are blended to greys, and this counts those that are
// more than about half ink, which an exact match with black would miss.
bool Dark(const Color4B& c) { return c.r < 128 && c.g < 128 && c.b < 128; }

TEST(Render, ColourLayerFillsExactlyItsRectangle) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto layer = LayerColor::create(kRed, 200, 100);
  layer->setPosition(100, 300);
  scene->addChild(layer.get());
  testkit::Frame f;
  EXPECT_EQ(f.at(200, 350), kRed);
  const Box b = BoxOf(f.image(), kRed);
  // Design (100, 300)-(300, 400) is pixel rows 1920-400 .. 1920-300 with y flipped.
  EXPECT_EQ(b.x0, 100);
  EXPECT_EQ(b.x1, 300);
  EXPECT_EQ(b.y0, 1520);
  EXPECT_EQ(b.y1, 1620);
  // Equal box and count together prove that the rectangle has no holes; the box alone would also
  // fit an outline.
  EXPECT_EQ(b.count, 200L * 100L);
  // Half a point beyond the left and right edges the background must show, so nothing bleeds into
  // the neighbouring columns.
  EXPECT_EQ(f.at(99.5f, 350), kClear);
  EXPECT_EQ(f.at(300.5f, 350), kClear);
}

TEST(Render, ScaledSpriteCoversTheExpectedBoxOnAScaledFrame) {
  // The frame is half the design size: every point is half a pixel.
  testkit::Harness h(Size(540, 960), Size(1080, 1920));
  scenetest::AssetDir dir;
  WriteSolidPng(dir, "green.png", 40, 20, kGreen);
  Scene* scene = h.runEmptyScene();
  auto s = Sprite::create("green.png");
  ASSERT_TRUE(s);
  s->setPosition(400, 600);  // anchor (0.5, 0.5) by default
  s->setScale(2);
  scene->addChild(s.get());
  // The temporary frame lives until the end of the full expression, so its image stays valid while
  // BoxOf scans it, and the box comes back by value.
  const Box b = BoxOf(testkit::Frame().image(), kGreen);
  // 80 x 40 points around (400, 600): x 360..440, y 580..620, halved, y flipped on 960 rows.
  EXPECT_NEAR(b.x0, 180, 1);
  EXPECT_NEAR(b.x1, 220, 1);
  EXPECT_NEAR(b.y0, 960 - 310, 1);
  EXPECT_NEAR(b.y1, 960 - 290, 1);
  // 80 x 40 points at half scale make 800 pixels. The slack of 64 allows roughly one blended pixel
  // along one long and one short edge, plus a few at the corners.
  EXPECT_NEAR(static_cast<double>(b.count), 40.0 * 20.0, 40.0 + 20.0 + 4.0);
}

TEST(Render, RotatedSpriteCornersLandWhereTheAffineSays) {
  testkit::Harness h;
  scenetest::AssetDir dir;
  WriteQuartersPng(dir, "quarters.png", 120, 60);
  Scene* scene = h.runEmptyScene();
  auto s = Sprite::create("quarters.png");
  ASSERT_TRUE(s);
  s->setPosition(500, 800);
  s->setRotation(30);
  s->setScale(1.5f);
  scene->addChild(s.get());
  testkit::Frame f;
  const Affine world = s->getNodeToWorldTransform();
  // The middle of the 120 x 60 content. With the default anchor it lands on the sprite's position,
  // (500, 800), whatever the rotation and scale.
  const Vec2 centre = world.apply(Vec2(60, 30));
  // Each corner of the content in node space (y up) with the colour of its picture quarter
  // (picture rows run from the top).
  const struct {
    Vec2 corner;
    Color4B colour;
  } corners[] = {{Vec2(0, 60), kRed}, {Vec2(120, 60), kGreen}, {Vec2(0, 0), kBlue}, {Vec2(120, 0), kYellow}};
  for (const auto& c : corners) {
    const Vec2 at = world.apply(c.corner);
    // A unit vector from the corner to the centre. Three points along it is far enough from the
    // blended edge: the scaled sprite is 180 x 90, so the step ends about 1.3 points from the long
    // side and 2.7 from the short one.
    const Vec2 towards = (centre - at) / (centre - at).length();
    EXPECT_EQ(f.at(at + towards * 3), c.colour) << "inside corner " << c.corner.x << "," << c.corner.y;
    // The same step outwards must hit background. A sprite drawn too large would pass the inside
    // check and fail here.
    EXPECT_EQ(f.at(at - towards * 3), kClear) << "outside corner " << c.corner.x << "," << c.corner.y;
  }
}

TEST(Render, SheetFramesAndFramesStoredTurnedAreDrawnUpright) {
  testkit::Harness h;
  scenetest::AssetDir dir;
  // The sheet holds the 40 x 20 quarters picture twice: as it is at (0, 0), and turned a
  // quarter clockwise (20 wide, 40 high) at (50, 0).
  Image sheet(100, 50);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool right = x >= 20, bottom = y >= 10;
      const Color4B c = bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
      sheet.set(x, y, c);
      // Picture pixel (x, y) goes to column 69 - y, row x. The top left pixel (0, 0) lands at (69,
      // 0), the top right of the turned cell, and the bottom left (0, 19) at (50, 0), its top
      // left.
      sheet.set(50 + (19 - y), x, c);  // turned clockwise: column from the bottom row up
    }
  ASSERT_TRUE(SavePng(sheet, dir.path() + "/sheet.png"));
  // The turned frame gives its upright size, 40 x 20, although its cell in the sheet is 20 wide
  // and 40 high. Reading w and h as the cell's own size would cut out the wrong pixels.
  dir.write("sheet.json", R"({"meta":{"image":"sheet.png"},"frames":{
      "plain.png":{"frame":{"x":0,"y":0,"w":40,"h":20}},
      "turned.png":{"frame":{"x":50,"y":0,"w":40,"h":20},"rotated":true}}})");
  // The call returns the number of frames it added, so both entries must have been read before any
  // sprite is made by name.
  ASSERT_EQ(SpriteFrameCache::Shared().addSpriteFramesWithFile("sheet.json"), 2);
  Scene* scene = h.runEmptyScene();
  for (const auto& [name, x] : {std::pair{"plain.png", 200.f}, std::pair{"turned.png", 400.f}}) {
    auto s = Sprite::createWithSpriteFrameName(name);
    ASSERT_TRUE(s) << name;
    // The turn concerns storage alone: both sprites report the upright size, so layout code need
    // not know how a frame is packed.
    EXPECT_EQ(s->getContentSize(), Size(40, 20)) << name;
    s->setPosition(x, 300);
    scene->addChild(s.get());
  }
  testkit::Frame f;
  // Each sprite covers 20 points either side of x and y 290 to 310. The four samples sit in the
  // middle of the quarters, well away from the colour borders, and y 305 is the upper half because
  // design y points up.
  for (float x : {200.f, 400.f}) {
    EXPECT_EQ(f.at(x - 10, 305), kRed) << x;
    EXPECT_EQ(f.at(x + 10, 305), kGreen) << x;
    EXPECT_EQ(f.at(x - 10, 295), kBlue) << x;
    EXPECT_EQ(f.at(x + 10, 295), kYellow) << x;
  }
}

TEST(Render, HalfOpacityOverWhiteGivesTheHalfwayColour) {
  testkit::Harness h;
  scenetest::AssetDir dir;
  WriteSolidPng(dir, "black.png", 50, 50, Color4B(0, 0, 0, 255));
  Scene* scene = h.runEmptyScene();
  // Added first at the same z as the rest, so it lies beneath them and every blend below starts
  // from white.
  scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255)).get());
  auto layer = LayerColor::create(Color4B(0, 0, 255, 255), 100, 100);
  layer->setPosition(100, 100);
  // Opacity 128 leaves 127/255 of what is underneath. Blue over white gives red and green 255 *
  // 127 / 255 = 127, while blue is 255 in both and stays 255.
  layer->setOpacity(128);
  scene->addChild(layer.get());
  auto sprite = Sprite::create("black.png");
  sprite->setPosition(500, 500);
  sprite->setOpacity(128);
  scene->addChild(sprite.get());
  // A parent's opacity reaches its children too.
  auto parent = Node::create();
  // The parent draws nothing itself and the child's own opacity is left alone, so a grey child
  // pixel can come from the inherited 128 and nothing else.
  parent->setOpacity(128);
  auto child = LayerColor::create(Color4B(0, 0, 0, 255), 50, 50);
  child->setPosition(700, 700);
  parent->addChild(child.get());
  scene->addChild(parent.get());
  testkit::Frame f;
  const Color4B layerPixel = f.at(150, 150), spritePixel = f.at(500, 500), childPixel = f.at(725, 725);
  EXPECT_NEAR(layerPixel.r, 127, 1);
  EXPECT_NEAR(layerPixel.g, 127, 1);
  EXPECT_EQ(layerPixel.b, 255);
  for (const Color4B& c : {spritePixel, childPixel}) {
    // Black adds nothing, so what remains is the white part, 127. The tolerance of 1 leaves room
    // for rounding.
    EXPECT_NEAR(c.r, 127, 1);
    EXPECT_NEAR(c.g, 127, 1);
    EXPECT_NEAR(c.b, 127, 1);
  }
}

TEST(Render, TintMultipliesThePicture) {
  testkit::Harness h;
  scenetest::AssetDir dir;
  WriteSolidPng(dir, "white.png", 10, 10, Color4B(255, 255, 255, 255));
  Scene* scene = h.runEmptyScene();
  auto s = Sprite::create("white.png");
  s->setPosition(50, 50);
  // Each channel is multiplied as a fraction of 255. A white picture therefore shows the tint
  // itself: 255, 128 and 0.
  s->setColor(Color3B(255, 128, 0));
  scene->addChild(s.get());
  const Color4B c = testkit::Frame().at(50, 50);
  EXPECT_EQ(c.r, 255);
  EXPECT_NEAR(c.g, 128, 1);
  EXPECT_EQ(c.b, 0);
}

TEST(Render, LabelsInKoreanJapaneseAndChineseInkOnlyTheirMeasuredBox) {
  const std::string fonts = std::string(VARNOK_SOURCE_DIR) + "/assets/fonts/";
  const struct {
    const char* text;
    const char* font;
  } cases[] = {{"바둑 학원의 실력 시험", "NanumBarunGothicBold.ttf"},
               {"囲碁の実力テストを始めます", "arial.ttf"},
               {"围棋实力测试开始了", "arial.ttf"},
               {"圍棋實力測試，請稍候", "arial.ttf"}};
  for (const auto& c : cases) {
    // A new harness for each text, so ink from one label cannot be counted against the next.
    testkit::Harness h;
    Scene* scene = h.runEmptyScene();
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255)).get());
    auto label = Label::createWithTTF(c.text, fonts + c.font, 40);
    label->setTextColor(Color4B(0, 0, 0, 255));
    label->setPosition(540, 960);
    scene->addChild(label.get());
    testkit::Frame f;
    // The content rectangle carried into world space is the measured box. Pixel rows run
    // downwards, so its top left pixel comes from the smallest x and the largest y.
    const Rect box = label->getNodeToWorldTransform().apply(
        Rect(0, 0, label->getContentSize().width, label->getContentSize().height));
    // A label that measures as nearly nothing has failed to lay out its text; stopping here keeps
    // the ink counts below meaningful.
    ASSERT_GT(box.size.width, 100) << c.text;
    const Vec2 tl = f.toPixel(Vec2(box.getMinX(), box.getMaxY()));
    const Vec2 br = f.toPixel(Vec2(box.getMaxX(), box.getMinY()));
    long inside = 0, outside = 0;
    for (int y = 0; y < f.image().height; ++y)
      for (int x = 0; x < f.image().width; ++x) {
        if (!Dark(f.image().at(x, y))) continue;
        // One pixel of slack on each side for blended edges. A box from 400.6 to 680.2 accepts
        // columns 399 to 681.
        const bool in = x >= std::floor(tl.x) - 1 && x < std::ceil(br.x) + 1 &&
                        y >= std::floor(tl.y) - 1 && y < std::ceil(br.y) + 1;
        (in ? inside : outside) += 1;
      }
    // Without this floor a label that drew no glyphs at all would pass the outside check.
    EXPECT_GT(inside, 500) << c.text;
    EXPECT_EQ(outside, 0) << c.text;
    // c refers into the array, so the pointer difference is the case's index, 0 to 3, and each
    // text gets its own picture.
    f.save(std::string("platform/label_") + std::to_string(&c - cases) + ".png");
  }
}

TEST(Render, ScrollViewLeavesPixelsOutsideItsViewUntouched) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto view = ScrollView::create(Size(300, 200));
  view->setPosition(200, 400);
  auto content = LayerColor::create(kRed, 1000, 1000);
  view->getContainer()->addChild(content.get());
  view->setContainerSize(Size(1000, 1000));
  // With this offset the red square spans 100 to 1100 in both x and y, past the view on all four
  // sides. A red box of exactly 300 x 200 can then result from clipping alone.
  view->setContentOffset(Vec2(-100, -300));
  scene->addChild(view.get());
  const Box b = BoxOf(testkit::Frame().image(), kRed);
  EXPECT_EQ(b.x0, 200);
  EXPECT_EQ(b.x1, 500);
  EXPECT_EQ(b.y0, 1920 - 600);
  EXPECT_EQ(b.y1, 1920 - 400);
  EXPECT_EQ(b.count, 300L * 200L);
}

TEST(Render, NineSliceKeepsItsCornersAndStretchesItsMiddle) {
  testkit::Harness h;
  scenetest::AssetDir dir;
  // 30 x 30: a 10-pixel red frame around a green middle.
  Image img(30, 30, kRed);
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) img.set(x, y, kGreen);
  ASSERT_TRUE(SavePng(img, dir.path() + "/panel.png"));
  Scene* scene = h.runEmptyScene();
  auto panel = Scale9Sprite::create("panel.png");
  ASSERT_TRUE(panel);
  // Ten times the picture's width and over three times its height. A plain stretch would start the
  // green at x 100 + 10 * 10 = 200; with corners kept at 10 points it starts at 110.
  panel->setPreferredSize(Size(300, 100));
  panel->setAnchorPoint(Vec2(0, 0));
  panel->setPosition(100, 100);
  scene->addChild(panel.get());
  testkit::Frame f;
  const Box green = BoxOf(f.image(), kGreen);
  EXPECT_NEAR(green.x0, 110, 1);
  // The panel ends at 400 and its right border is still 10 wide, so the middle ends at 390. The
  // rows follow the same way from y 110 to 190.
  EXPECT_NEAR(green.x1, 390, 1);
  EXPECT_NEAR(green.y0, 1920 - 190, 1);
  EXPECT_NEAR(green.y1, 1920 - 110, 1);
  EXPECT_EQ(f.at(105, 150), kRed);
  EXPECT_EQ(f.at(395, 150), kRed);
  EXPECT_EQ(f.at(98, 150), kClear);
}

TEST(Render, NineSlicesAtUnevenSizesAndScalesLeaveNoSeams) {
  scenetest::AssetDir dir;
  // Neither 31 nor 29 divides by three, so the slices cannot all be equal in whole pixels. One
  // colour throughout makes any gap or blended seam inside the panel stand out.
  WriteSolidPng(dir, "plain.png", 31, 29, kGreen);
  // Uneven sizes, positions and frame scales put slice borders at every fraction of a pixel.
  for (const Size frame : {Size(1080, 1920), Size(547, 972), Size(700, 1300)}) {
    for (const Size box : {Size(237.3f, 91.7f), Size(180, 70), Size(401.5f, 133.3f)}) {
      // The harness is rebuilt for each of the nine combinations of frame and box, while the
      // picture on disk is written once and shared.
      testkit::Harness h(frame, Size(1080, 1920));
      Scene* scene = h.runEmptyScene();
      auto panel = Scale9Sprite::create("plain.png");
      ASSERT_TRUE(panel);
      panel->setPreferredSize(box);
      panel->setAnchorPoint(Vec2(0, 0));
      panel->setPosition(100.4f, 200.7f);
      scene->addChild(panel.get());
      testkit::Frame f;
      // toPixel supplies the mapping, so the test needs no formula of its own for frames such as
      // 700 x 1300, whose proportions differ from the design's.
      const Vec2 tl = f.toPixel(Vec2(100.4f, 200.7f + box.height));
      const Vec2 br = f.toPixel(Vec2(100.4f + box.width, 200.7f));
      long holes = 0;
      // The scan stays inside the outer edge, which may be blended where it crosses a pixel. At
      // full scale the 237.3 wide box runs from 100.4 to 337.7, and columns 102 to 335 are
      // checked.
      for (int y = static_cast<int>(std::ceil(tl.y)) + 1; y < static_cast<int>(br.y) - 1; ++y)
        for (int x = static_cast<int>(std::ceil(tl.x)) + 1; x < static_cast<int>(br.x) - 1; ++x)
          holes += f.image().at(x, y) != kGreen;
      EXPECT_EQ(holes, 0) << frame.width << " frame, box " << box.width << " x " << box.height;
      // A picture is kept just for the failing combination. The sizes in its name are cut to whole
      // numbers, as in nine_slice_seams_547_237.png.
      if (holes) f.save("platform/nine_slice_seams_" + std::to_string(static_cast<int>(frame.width)) + "_" +
                        std::to_string(static_cast<int>(box.width)) + ".png");
    }
  }
}

TEST(Render, DrawNodeLinesAndPolygonsAndZOrder) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto draw = DrawNode::create();
  draw->drawSolidPoly({Vec2(100, 100), Vec2(300, 100), Vec2(200, 300)}, kBlue);
  draw->drawSegment(Vec2(100, 500), Vec2(400, 500), 5, kGreen);
  draw->drawDot(Vec2(600, 600), 20, kYellow);
  scene->addChild(draw.get(), 1);
  // Drawn later in order but below in z: the layer is covered by the triangle.
  auto under = LayerColor::create(kRed, 50, 50);
  under->setPosition(175, 150);
  // Arrival order decides among equal z values alone; 0 goes below 1 although this layer was added
  // second. At both heights sampled the triangle is wider than the layer, as at y 175, where it
  // spans 137.5 to 262.5.
  scene->addChild(under.get(), 0);
  testkit::Frame f;
  EXPECT_EQ(f.at(200, 175), kBlue);   // inside the triangle, over the layer
  EXPECT_EQ(f.at(180, 155), kBlue);
  // Inside the triangle's bounding box but outside its shape: at y 280 the left edge is at x 190.
  EXPECT_EQ(f.at(120, 280), kClear);  // beside the triangle's slanted edge
  EXPECT_EQ(f.at(250, 500), kGreen);
  // Ten points off the line is twice the 5 passed to drawSegment. Likewise the last check is 25
  // from the centre of a dot of radius 20.
  EXPECT_EQ(f.at(250, 510), kClear);
  EXPECT_EQ(f.at(600, 600), kYellow);
  EXPECT_EQ(f.at(600, 625), kClear);
}

TEST(Render, BitmapFontLabelsDrawTheirCharactersFromThePage) {
  testkit::Harness h;
  scenetest::AssetDir dir;
  // A page with a red "A" cell and a blue "B" cell, 20 x 30 each.
  Image page(64, 32, Color4B(0, 0, 0, 0));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 20; ++x) {
      page.set(x, y, kRed);
      page.set(32 + x, y, kBlue);
    }
  ASSERT_TRUE(SavePng(page, dir.path() + "/digits.png"));
  // Characters are found by code, 65 for A and 66 for B. xadvance is 25 against a cell width of
  // 20, which leaves a gap of 5 between the two boxes.
  dir.write("digits.fnt",
            "info face=\"t\" size=30\n"
            "common lineHeight=40 base=32 scaleW=64 scaleH=32 pages=1\n"
            "page id=0 file=\"digits.png\"\n"
            "char id=65 x=0 y=0 width=20 height=30 xoffset=0 yoffset=5 xadvance=25 page=0\n"
            "char id=66 x=32 y=0 width=20 height=30 xoffset=0 yoffset=5 xadvance=25 page=0\n");
  Scene* scene = h.runEmptyScene();
  auto label = Label::createWithBMFont("digits.fnt", "AB");
  label->setAnchorPoint(Vec2(0, 0));
  label->setPosition(100, 100);
  scene->addChild(label.get());
  // Two advances of 25 by one line of 40. The size follows the font's metrics, not the inked
  // cells, which span 45 x 30.
  ASSERT_EQ(label->getContentSize(), Size(50, 40));
  testkit::Frame f;
  const Box red = BoxOf(f.image(), kRed), blue = BoxOf(f.image(), kBlue);
  // Line top at y 140; each cell 5 below it, 30 high; B one advance (25) to the right.
  EXPECT_EQ(red.x0, 100);
  EXPECT_EQ(red.x1, 120);
  EXPECT_EQ(red.y0, 1920 - 135);
  EXPECT_EQ(red.y1, 1920 - 105);
  EXPECT_EQ(blue.x0, 125);
  EXPECT_EQ(blue.x1, 145);
  // 20 x 30 pixels, the whole cell, drawn at its own size with nothing lost at the edges.
  EXPECT_EQ(red.count, 600);
}

TEST(Render, ParticlesAreDrawnAroundTheirNodeWhileTheyLive) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto sun = ParticleSystem::createPreset(ParticlePreset::Sun);
  sun->setPosition(540, 960);
  sun->setDuration(0.5f);
  scene->addChild(sun.get());
  // Stops short of the 0.5 second duration, so the system is still emitting when the frame is
  // taken.
  h.advance(0.4f);
  long lit = 0, far = 0;
  {
    testkit::Frame f;
    for (int y = 0; y < f.image().height; ++y)
      for (int x = 0; x < f.image().width; ++x) {
        if (f.image().at(x, y) == kClear) continue;
        // The node is at the exact middle of the frame, where flipping y changes nothing (1920 -
        // 960 = 960), so pixel coordinates can be compared with design ones directly.
        const float d = std::hypot(static_cast<float>(x) - 540.f, static_cast<float>(y) - 960.f);
        (d < 120 ? lit : far) += 1;
      }
  }
  EXPECT_GT(lit, 500);
  EXPECT_EQ(far, 0);
  h.advance(2.f);  // emission ended and the last particle died: the system removed itself
  EXPECT_EQ(BoxOf(testkit::Frame().image(), kClear).count, 1080L * 1920L);
}

TEST(Render, NodesSquashedOrPlacedAbsurdlyDrawNothing) {
  testkit::Harness h;
  scenetest::AssetDir dir;
  WriteSolidPng(dir, "dot.png", 10, 10, kRed);
  Scene* scene = h.runEmptyScene();
  // Each case is applied to a sprite and to a colour layer, which between them cover textured and
  // plain fills. C++ leaves converting NaN or 1e30 to int undefined, so such bounds have to be
  // caught while they are still floats.
  const struct {
    Vec2 at;
    float scale;
  } cases[] = {{Vec2(100.3f, 100.3f), 0.f}, {Vec2(1e30f, 5), 1.f}, {Vec2(-1e30f, -1e30f), 1.f},
               {Vec2(std::nanf(""), 100), 1.f}, {Vec2(100, 100), std::nanf("")}};
  for (const auto& c : cases) {
    auto s = Sprite::create("dot.png");
    s->setPosition(c.at);
    s->setScale(c.scale);
    scene->addChild(s.get());
    auto layer = LayerColor::create(kRed, 50, 50);
    layer->setPosition(c.at);
    layer->setScale(c.scale);
    scene->addChild(layer.get());
  }
  // All nodes share one frame, and every one of its pixels must still be background.
  EXPECT_EQ(BoxOf(testkit::Frame().image(), kClear).count, 1080L * 1920L);
}

TEST(Render, DecodedPicturesAreKeptUntilTheImageCacheIsPurged) {
  testkit::Harness h;
  scenetest::AssetDir dir;
  WriteSolidPng(dir, "swap.png", 10, 10, kRed);
  Scene* scene = h.runEmptyScene();
  auto s = Sprite::create("swap.png");
  s->setPosition(50, 50);
  scene->addChild(s.get());
  EXPECT_EQ(testkit::Frame().at(50, 50), kRed);
  // Same name and size, new colour: the frame's pixels are the one place where a second read of
  // the file would show.
  WriteSolidPng(dir, "swap.png", 10, 10, kBlue);
  EXPECT_EQ(testkit::Frame().at(50, 50), kRed);  // drawn from the cache, the file is not read again
  ImageCache::Shared().clear();
  // The sprite was not created again, so it must obtain its picture when it is drawn and not hold
  // on to the old one.
  EXPECT_EQ(testkit::Frame().at(50, 50), kBlue);
}

TEST(Render, PicturesThatCannotBeDecodedDrawNothingAndAreLoggedOnce) {
  testkit::Harness h;
  scenetest::AssetDir dir;
  dir.png("header_only.png", 64, 64);  // a header and no pixel data
  Scene* scene = h.runEmptyScene();
  auto s = Sprite::create("header_only.png");
  // Creation succeeds although there are no pixels to decode; the failure belongs to drawing,
  // which is why the log is collected around the frames.
  ASSERT_TRUE(s);
  s->setPosition(100, 100);
  scene->addChild(s.get());
  std::vector<std::string> lines;
  // The sink holds a reference to the local vector, so it has to be replaced before the test ends.
  varnok::platform::SetLogSink([&](const std::string& l) { lines.push_back(l); });
  testkit::Frame first;
  // The second frame meets the same bad picture again. It must stay silent, or mentions would be
  // 2.
  testkit::Frame second;
  varnok::platform::SetLogSink({});
  EXPECT_EQ(BoxOf(second.image(), kClear).count, 1080L * 1920L);
  long mentions = 0;
  for (const auto& l : lines) mentions += l.find("header_only.png") != std::string::npos;
  EXPECT_EQ(mentions, 1);
  // A header that claims more than the decoder takes is refused before any pixel is made.
  std::string why;
  std::string huge = scenetest::PngBytes(16000, 16000);
  // The closing IEND chunk takes 12 bytes (length, type and checksum, 4 each), so this inserts the
  // data just before it. The message is checked below because the data is bogus too, and the
  // refusal must come from the size.
  huge.insert(huge.size() - 12, scenetest::Chunk("IDAT", "x"));  // data follows the header
  EXPECT_FALSE(DecodeImage(huge, &why));
  EXPECT_NE(why.find("out of range"), std::string::npos) << why;
  // Input that does not begin with the PNG signature gives no picture either.
  EXPECT_FALSE(DecodeImage("GIF89a....", &why));
  EXPECT_FALSE(DecodeImage(std::string("\xFF\xD8\xFF\xE0", 4), &why));
}

TEST(Render, FramesAreSavedAsPngAndReadBack) {
  // A frame of a tenth of the design size: the 540 wide layer covers pixel columns 0 to 53, so
  // column 10 is green and column 100 is background.
  testkit::Harness h(Size(108, 192), Size(1080, 1920));
  Scene* scene = h.runEmptyScene();
  auto layer = LayerColor::create(kGreen, 540, 1920);
  scene->addChild(layer.get());
  ASSERT_TRUE(testkit::SaveFrame("platform/half_green.png"));
  // SaveFrame takes a path relative to the screenshot folder, while the loader needs the folder in
  // front.
  auto back = LoadImageFile(testkit::ScreenshotDir() + "/platform/half_green.png");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 108);
  EXPECT_EQ(back->height, 192);
  EXPECT_EQ(back->at(10, 100), kGreen);
  EXPECT_EQ(back->at(100, 100), kClear);
}

}  // namespace
