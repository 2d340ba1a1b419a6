// The layout check the screen tests run: a clean panel passes, and each kind of fault a
// person would see is named (a text leaving its panel, two texts or a text and a button
// running into each other, a title reaching its button's rounded ends, a text taller than its
// box, a text partly under a picture drawn over it, a character the font lacks, a button
// without its picture, a text below the readable size or squashed), while a button's own title, a text scrolled out of view and a screen
// under an opaque dialog pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PngFixture.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/Image.h"
#include "platform/scene/LayoutAudit.h"
#include "platform/scene/Layer.h"
#include "platform/scene/SceneTestKit.h"
#include "platform/scene/ScrollView.h"

using namespace varnok::scene;
namespace tk = varnok::scene::testkit;

namespace {

LabelPtr Text(const std::string& text, float x, float y, const Size& box = Size()) {
  auto l = Label::createWithTTF(text, scenetest::kSystemFont, 40, box, TextHAlignment::Center,
                                TextVAlignment::Center);
  l->setPosition(Vec2(x, y));
  return l;
}

// A 600 x 400 panel at (240, 760) on an empty scene.
LayerColor* Panel(Scene* scene) {
  auto panel = LayerColor::create(Color4B(40, 50, 60, 255), 600, 400);
  panel->setPosition(Vec2(240, 760));
  scene->addChild(panel.get());
  return panel.get();
}

ControlButtonPtr Button(float x, float y, const std::string& title = "OK") {
  auto b = ControlButton::create(Label::createWithTTF(title, scenetest::kSystemFont, 40).get(),
                                 Scale9Sprite::create("face.png").get());
  b->setPreferredSize(Size(200, 80));
  b->setPosition(Vec2(x, y));
  return b;
}

TEST(LayoutAudit, NamesWhatAPersonWouldSeeAsBroken) {
  scenetest::AssetDir assets;
  Image face;
  face.width = 200;
  face.height = 80;
  face.rgba.assign(200 * 80 * 4, 200);
  ASSERT_TRUE(SavePng(face, assets.path() + "/face.png"));
  struct Case {
    const char* name;
    std::function<void(Scene*)> build;
    const char* fault;  // a part of the one fault expected; null for none
  };
  const Case cases[] = {
      {"at the readable minimum", [](Scene* s) {
         auto t = Label::createWithTTF("Small print", scenetest::kSystemFont, 28);
         t->setPosition(Vec2(300, 200));
         Panel(s)->addChild(t.get());
       }, nullptr},
      {"below the readable minimum", [](Scene* s) {
         auto t = Label::createWithTTF("Small print", scenetest::kSystemFont, 24);
         t->setPosition(Vec2(300, 200));
         Panel(s)->addChild(t.get());
       }, "drawn at 24.0 points, below the readable 28"},
      {"shrunk below the minimum", [](Scene* s) {
         auto t = Text("A long group name", 300, 200);
         t->setScale(0.5f);
         Panel(s)->addChild(t.get());
       }, "drawn at 20.0 points"},
      {"squashed", [](Scene* s) {
         auto t = Text("Squashed", 300, 200);
         t->setScaleX(0.6f);
         Panel(s)->addChild(t.get());
       }, "squashed to 60% of its width"},
      {"clean", [](Scene* s) {
         LayerColor* p = Panel(s);
         p->addChild(Text("Title", 300, 330).get());
         p->addChild(Text("Two lines of body\ntext in the middle", 300, 200, Size(560, 0)).get());
         p->addChild(Button(300, 60).get());  // its title lies on it
         p->addChild(Button(100, 60, "").get());
         p->addChild(Text("Go", 100, 60).get());  // a caption laid on the button
       }, nullptr},
      {"leaves its panel", [](Scene* s) { Panel(s)->addChild(Text("A text far too wide for the panel it stands on", 300, 200).get()); },
       "leaves its LayerColor"},
      {"two texts", [](Scene* s) {
         LayerColor* p = Panel(s);
         p->addChild(Text("Upper", 300, 220).get());
         p->addChild(Text("Lower", 300, 195).get());
       }, "overlaps \"Lower\""},
      {"text on a button", [](Scene* s) {
         LayerColor* p = Panel(s);
         p->addChild(Button(300, 60).get());
         p->addChild(Text("Hint", 300, 100).get());
       }, "overlaps the button"},
      {"title into the button's ends", [](Scene* s) {
         LayerColor* p = Panel(s);
         p->addChild(Button(300, 60, "").get());
         LabelPtr caption = Text("Caption", 300, 60);
         caption->setScale(190 / caption->getContentSize().width);  // 190 of the button's 200
         p->addChild(caption.get());
       }, "runs into the ends of its button"},
      {"taller than its box", [](Scene* s) {
         Panel(s)->addChild(Text("one two three four five six", 300, 200, Size(200, 50)).get());
       }, "taller than its box"},
      {"missing glyph", [](Scene* s) { Panel(s)->addChild(Text("\xE0\xB8\x81\xE0\xB8\x82", 300, 200).get()); },
       "has no glyph"},
      {"button without its picture", [](Scene* s) {
         auto b = ControlButton::create(Scale9Sprite::create("missing.png").get());
         b->setPreferredSize(Size(100, 100));
         Panel(s)->addChild(b.get());
       }, "without its picture"},
      {"partly under a picture", [](Scene* s) {
         LayerColor* p = Panel(s);
         p->addChild(Text("Covered", 300, 200).get());
         auto badge = LayerColor::create(Color4B(200, 60, 50, 255), 40, 40);
         badge->setPosition(Vec2(320, 190));
         p->addChild(badge.get());
       }, "lies partly under the picture"},
      {"under an opaque dialog", [](Scene* s) {
         Panel(s)->addChild(Text("Beneath", 300, 200).get());
         LayerColor* dialog = Panel(s);
         dialog->addChild(Text("Above", 300, 200).get());
       }, nullptr},
      {"scrolled out of view", [](Scene* s) {
         LayerColor* p = Panel(s);
         auto view = ScrollView::create(Size(600, 200));
         view->setPosition(Vec2(0, 100));
         p->addChild(view.get());
         view->getContainer()->addChild(Text("Seen", 300, 100).get());
         view->getContainer()->addChild(Text("Out of view", 300, -200).get());
       }, nullptr},
  };
  for (const Case& c : cases) {
    tk::Harness h;
    Scene* scene = h.runEmptyScene();
    c.build(scene);
    const auto faults = tk::AuditTextLayout(*scene);
    if (!c.fault) {
      EXPECT_TRUE(faults.empty()) << c.name << tk::DescribeFaults(faults);
    } else {
      ASSERT_EQ(faults.size(), 1u) << c.name << tk::DescribeFaults(faults);
      EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.name << tk::DescribeFaults(faults);
    }
  }
}

}  // namespace
