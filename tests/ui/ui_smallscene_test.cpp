// A small screen driven headless: a layer with a label, a button and an edit box. A tap fires
// the button, typed text with blanks is cleaned on return, an action sequence runs to its end.
#include "platform/scene/Actions.h"
#include "platform/scene/Label.h"
#include "settings/Helpers.h"
#include "ui/ControlButtons.h"
#include "ui/NodeHelpers.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Builds one small screen from the UI kit's own makers and drives it as a user would, with no
// window. Taps go through the button's target to a counter, typed text goes through the edit box
// delegate, which cleans it, and an action sequence runs on the title in virtual time. The fixture
// writes the pictures first, then creates and builds the screen, then attaches it to the scene.
const char* kFont = "/usr/share/fonts/truetype/nanum/NanumBarunGothicBold.ttf";

class NameScreen : public sc::Layer, public sc::EditBoxDelegate {
 public:
  // The button and the edit box are made from pictures, so both files must exist before this runs.
  void Build() {
    title = sc::Label::createWithTTF("msg.username", kFont, 44);
    title->setPosition(540, 1500);
    addChild(title);
    ok = MakeControlButton2("btn_ok.png");
    ok->setPosition(540, 600);
    ok->addTargetWithActionForControlEvents(
        this, [this](sc::Node*, sc::ControlEvent) { ++pressed; }, sc::kControlEventTouchUpInside);
    addChild(ok);
    name = makeEditBox("input.png", 12, 40);
    name->setPosition(540, 1000);
    name->setDelegate(this);
    addChild(name);
  }
  // The box is its own source and target here: the text is read, stripped of blanks and written
  // back, so later reads see the clean form.
  void editBoxReturn(sc::EditBox* box) override {
    std::string text = box->getText();
    removeWhitespace(text);
    box->setText(text);
  }
  sc::LabelPtr title;
  Poco::AutoPtr<sc::ControlButton> ok;
  Poco::AutoPtr<sc::EditBox> name;
  int pressed = 0;
};

class SmallScene : public UiTest {
 protected:
  SmallScene() {
    Png("btn_ok.png", 300, 120);
    Png("input.png", 600, 90);
    screen = sc::Adopt(new NameScreen());
    screen->Build();
    scene->addChild(screen);
  }
  Poco::AutoPtr<NameScreen> screen;
};

TEST_F(SmallScene, TapTypeAndAnimate) {
  ASSERT_NE(tk::FindLabelByText(scene, "msg.username"), nullptr);
  // A width above 100 shows that the text was really measured with the font.
  EXPECT_GT(screen->title->getContentSize().width, 100.f);

  tk::Tap(screen->ok);
  EXPECT_EQ(screen->pressed, 1);
  // The button is 300 by 120 around (540, 600), so this point misses it and the count stays at 1.
  tk::TapAt(sc::Vec2(100, 100));
  EXPECT_EQ(screen->pressed, 1);

  // Spaces, a tab and a line break are mixed in to show that all of them go, inside the text as
  // well as at its ends.
  tk::TypeInto(screen->name, " kim \tmin\nsu ");
  EXPECT_EQ(screen->name->getText(), "kimminsu");
  EXPECT_NE(tk::FindLabelByText(scene, "kimminsu"), nullptr);

  bool finished = false;
  screen->title->runAction(sc::Sequence::create(
      {sc::FadeOut::create(0.3f), sc::MoveBy::create(0.2f, sc::Vec2(0, 100)),
       sc::CallFunc::create([&] { finished = true; })}));
  // The steps run one after another, 0.3 s and then 0.2 s. At 0.4 s the fade is done but the move
  // is halfway; at 0.5 s the callback has run and the title is 100 higher.
  harness().advance(0.4f);
  EXPECT_FALSE(finished);
  EXPECT_EQ(screen->title->getOpacity(), 0);
  harness().advance(0.1f);
  EXPECT_TRUE(finished);
  EXPECT_EQ(screen->title->getPosition(), sc::Vec2(540, 1600));
}

}  // namespace
