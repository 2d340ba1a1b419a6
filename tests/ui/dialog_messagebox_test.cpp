// Message boxes and the modal base: one box at a time, answers and Back, the frozen screen
// beneath, the Back key taken from the main layer, transport errors while a dialog is up.
#include "dialog_fixture.h"
#include "device/DeviceServices.h"
#include "settings/AppUserInfo.h"
#include "ui/JDComWaitSprite.h"
#include "ui/MessageBoxLayer.h"

using namespace dialogtest;

namespace {

// Drives the message boxes through the fixture's screen: a test opens a box with one of the Show
// functions, lets animation time pass, then taps a button or presses Back and reads what the
// screen's `heard` list recorded. A box carries three side effects that must end with it: the
// shared exist flag, the frozen and dimmed screen beneath, and the Back key taken from its former
// owner. Several tests stack a popup or a wait on top of a box to check that these effects are
// released by the last overlay and not by the first to go. The remaining tests cover the layouts,
// transport errors, and the service-stop and blocked-user boxes.
TEST_F(DialogTest, TwoBoxesInARowShowOneWithTheFirstIdentifier) {
  EXPECT_TRUE(ShowMessageBox("first", screen.get(), 7));
  EXPECT_FALSE(ShowMessageBox("second", screen.get(), 8));
  EXPECT_FALSE(ShowMessageBoxOKCancel("third", screen.get(), 9, 0));
  EXPECT_FALSE(ShowMessageBoxEndApp("fourth", screen.get(), 10, 0));
  auto boxes = All<MessageBoxLayer>();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->GetId(), 7);
  EXPECT_EQ(boxes[0]->GetText(), "first");
  EXPECT_EQ(boxes[0]->getTag(), 2021);
  EXPECT_EQ(boxes[0]->getLocalZOrder(), 300);
  EXPECT_TRUE(MessageBoxLayer::MsgBoxExistFlag);

  // The picture needs 0.2 s to pop in, so 0.3 s brings it to full scale before the button is
  // tapped.
  Advance(0.3f);
  tk::Tap(boxes[0]->GetOkButton());
  EXPECT_EQ(screen->heard, std::vector<std::string>{"close 7"});
  EXPECT_TRUE(All<MessageBoxLayer>().empty());
  EXPECT_FALSE(MessageBoxLayer::MsgBoxExistFlag);
  EXPECT_TRUE(ShowMessageBox("again", screen.get(), 11));  // the flag followed the box's life
}

// Runs a table of cases through one loop. A one-button box answers "close" to both its button and
// Back, while a two-button box, the exit box included, treats Back as "cancel". The number after
// the word is the identifier given at opening, which lets one delegate tell its boxes apart.
TEST_F(DialogTest, AnswersReachTheDelegateByType) {
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<void(MessageBoxLayer*)> act;
    const char* heard;
  };
  const Case cases[] = {
      {"confirm", [&] { ShowMessageBox("m", screen.get(), 1); }, [](MessageBoxLayer* b) { tk::Tap(b->GetOkButton()); },
       "close 1"},
      {"back on one button", [&] { ShowMessageBox("m", screen.get(), 2); },
       [](MessageBoxLayer*) { tk::PressKey(sc::KeyCode::Back); }, "close 2"},
      {"ok", [&] { ShowMessageBoxOKCancel("m", screen.get(), 3, 1); },
       [](MessageBoxLayer* b) { tk::Tap(b->GetOkButton()); }, "ok 3"},
      {"cancel", [&] { ShowMessageBoxOKCancel("m", screen.get(), 4, 1); },
       [](MessageBoxLayer* b) { tk::Tap(b->GetCancelButton()); }, "cancel 4"},
      {"back on ok/cancel", [&] { ShowMessageBoxOKCancel("m", screen.get(), 5, 2); },
       [](MessageBoxLayer*) { tk::PressKey(sc::KeyCode::Back); }, "cancel 5"},
      {"back on the exit box", [&] { ShowMessageBoxEndApp("m", screen.get(), 9100, 0); },
       [](MessageBoxLayer*) { tk::PressKey(sc::KeyCode::Back); }, "cancel 9100"},
      {"other keys do nothing", [&] { ShowMessageBox("m", screen.get(), 6); },
       [](MessageBoxLayer* b) {
         // Menu must leave the box open: had it closed the box, the tap that follows would have no
         // live button to press and the expected "close 6" could not come from it.
         tk::PressKey(sc::KeyCode::Menu);
         tk::Tap(b->GetOkButton());
       },
       "close 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one screen, so earlier answers are dropped; the comparison below expects
    // exactly one entry and would also catch a double report.
    screen->heard.clear();
    c.open();
    Advance(0.3f);
    auto boxes = All<MessageBoxLayer>();
    ASSERT_EQ(boxes.size(), 1u);
    c.act(boxes[0]);
    EXPECT_EQ(screen->heard, std::vector<std::string>{c.heard});
    // The box must be gone before the next case, because a second Show call is refused while one
    // is up.
    EXPECT_TRUE(All<MessageBoxLayer>().empty());
  }
}

// Positions are worked out on a 1080 x 1920 screen. The two-button box of 800 x 600 is centred by
// its lower-left corner: 540 - 400 = 140 across and 960 - 300 = 660 up. The exit box of 820 x 500
// is centred across at 540 - 410 = 130, but its lower edge sits 20 above the middle, at 980.
TEST_F(DialogTest, LayoutOfTheBoxes) {
  ShowMessageBoxOKCancel("left text", screen.get(), 1, 0);
  MessageBoxLayer* box = All<MessageBoxLayer>()[0];
  EXPECT_EQ(box->getContentSize(), sc::Size(800, 600));
  EXPECT_EQ(box->getPosition(), sc::Vec2(1080 / 2 - 400, 1920 / 2 - 300));
  EXPECT_EQ(box->GetLabel()->getPosition(), sc::Vec2(400, 370));
  EXPECT_EQ(box->GetLabel()->getDimensions(), sc::Size(600, 400));
  EXPECT_EQ(box->GetLabel()->getHorizontalAlignment(), sc::TextHAlignment::Left);
  EXPECT_EQ(box->GetLabel()->getFontSize(), 44);
  EXPECT_EQ(box->GetOkButton()->getPosition(), sc::Vec2(200, 40 + 20));
  EXPECT_EQ(box->GetCancelButton()->getPosition(), sc::Vec2(600, 40 + 20));
  // The picture pops in over 0.2 s.
  EXPECT_EQ(box->GetDialogPicture()->getScale(), 0.f);
  Advance(0.3f);
  EXPECT_EQ(box->GetDialogPicture()->getScale(), 1.f);
  // The dim layer lies under it.
  sc::LayerColor* dim = box->GetDimLayer();
  ASSERT_NE(dim, nullptr);
  EXPECT_EQ(dim->getParent(), screen.get());
  EXPECT_EQ(dim->getTag(), 8000);
  EXPECT_EQ(dim->getLocalZOrder(), 290);
  EXPECT_EQ(dim->getOpacity(), 200);
  tk::Tap(box->GetCancelButton());
  // The dim layer is a child of the screen and not of the box, so removing the box does not take
  // it along by itself; closing has to remove it separately.
  EXPECT_EQ(screen->getChildByTag(8000), nullptr);

  ShowMessageBoxEndApp("bye", screen.get(), 9100, 0);
  // The pointer is fetched again because the first box has been closed; the old value must not be
  // used past that point.
  box = All<MessageBoxLayer>()[0];
  EXPECT_TRUE(box->IsEndApp());
  EXPECT_EQ(box->GetType(), MessageBoxOkCancel);
  EXPECT_EQ(box->getContentSize(), sc::Size(820, 500));
  EXPECT_EQ(box->getPosition(), sc::Vec2(1080 / 2 - 410, 1920 / 2 + 20));
  EXPECT_EQ(box->GetLabel()->getPosition(), sc::Vec2(410, 310));
  EXPECT_EQ(box->GetLabel()->getHorizontalAlignment(), sc::TextHAlignment::Center);
}

// The plain layer does not implement the delegate protocol, yet the box still opens on it and its
// button still closes it; the answer simply goes nowhere. The screen's empty list shows that it is
// not sent to some other layer instead.
TEST_F(DialogTest, NoDelegateClosesWithoutReportAndAParentIsRequired) {
  Poco::AutoPtr<sc::Layer> plain = sc::Layer::create();
  scene->addChild(plain.get());
  ASSERT_TRUE(ShowMessageBox("m", plain.get(), 1));
  Advance(0.3f);
  tk::Tap(All<MessageBoxLayer>()[0]->GetOkButton());
  EXPECT_TRUE(All<MessageBoxLayer>().empty());
  EXPECT_TRUE(screen->heard.empty());
  // Asked after the first box has closed, so the refusal comes from the null parent and not from
  // the one-box rule. The flag must stay down too, or the failed call would block later boxes.
  EXPECT_FALSE(ShowMessageBox("m", nullptr, 1));
  EXPECT_FALSE(MessageBoxLayer::MsgBoxExistFlag);
}

// The first tap proves that the target reacts at all; without it, an unchanged count under the box
// would prove nothing.
TEST_F(DialogTest, TouchesBeneathADialogHaveNoEffectUntilItCloses) {
  tk::Tap(target.get());
  EXPECT_EQ(targetTaps, 1);

  ShowMessageBox("m", screen.get(), 1);
  Advance(0.3f);
  tk::Tap(target.get());
  EXPECT_EQ(targetTaps, 1);

  tk::PressKey(sc::KeyCode::Back);
  tk::Tap(target.get());
  EXPECT_EQ(targetTaps, 2);
}

// Several overlays on one screen: the screen stays frozen until the last of them is gone, and
// the box that remains keeps its buttons live.
TEST_F(DialogTest, TheScreenStaysFrozenWhileAnyOverlayRemains) {
  ShowMessageBox("m", screen.get(), 1);
  Advance(0.3f);
  // The AutoPtr adopts the reference from new, so the popup outlives its removal from the screen.
  // It is added and removed while the box is up, which leaves one overlay; a freeze kept as a
  // plain on/off state would be lifted here.
  Poco::AutoPtr<ModalLayer> popup(new ModalLayer());
  screen->addChild(popup.get(), 300);
  popup->removeFromParent();
  tk::Tap(target.get());
  EXPECT_EQ(targetTaps, 0) << "a second popup's close thawed the screen under the box";

  // The wait freezes the same screen as the box, so ending it is a second way to thaw too early.
  RunActionWaitAnimation(screen.get());
  StopActionWaitAnimation(screen.get());
  tk::Tap(target.get());
  EXPECT_EQ(targetTaps, 0) << "the end of a wait thawed the screen under the box";

  auto boxes = All<MessageBoxLayer>();
  ASSERT_EQ(boxes.size(), 1u);
  tk::Tap(boxes[0]->GetOkButton());
  EXPECT_EQ(screen->heard.size(), 1u) << "the remaining box's button is live";
  tk::Tap(target.get());
  EXPECT_EQ(targetTaps, 1);
}

// A wait on the box itself stays in force when another overlay on the screen goes.
TEST_F(DialogTest, AWaitOnABoxOutlivesAnotherOverlayOfTheScreen) {
  ShowMessageBox("m", screen.get(), 1);
  Advance(0.3f);
  auto boxes = All<MessageBoxLayer>();
  ASSERT_EQ(boxes.size(), 1u);
  RunActionWaitAnimation(boxes[0]);
  Poco::AutoPtr<ModalLayer> popup(new ModalLayer());
  screen->addChild(popup.get(), 300);
  popup->removeFromParent();
  tk::Tap(boxes[0]->GetOkButton());
  EXPECT_TRUE(screen->heard.empty()) << "the box answered under its own wait";
  StopActionWaitAnimation(boxes[0]);
  // The same tap as before now gets through, which shows that the earlier silence came from the
  // wait and not from a dead button.
  tk::Tap(boxes[0]->GetOkButton());
  EXPECT_EQ(screen->heard.size(), 1u);
}

// The key is taken when the first modal appears and given back when the last one goes. With a box
// and a popup the owner therefore sees one removal and one install, not two of either; a second
// install would register its key handling twice.
TEST_F(DialogTest, TheMainLayersBackKeyIsOffWhileDialogsAreUp) {
  KeyOwner main;
  SetMainLayerBackKeyOwner(&main);
  ShowMessageBox("m", screen.get(), 1);
  EXPECT_FALSE(main.installed);

  // A second modal on top (a popup over the box) shares the one removal.
  Poco::AutoPtr<ModalLayer> popup(new ModalLayer());
  screen->addChild(popup.get(), 300);
  EXPECT_EQ(main.removals, 1);
  popup->removeFromParent();
  EXPECT_FALSE(main.installed);  // the box is still up

  // With the popup gone, this press goes to the box, closes it, and so ends the last claim on the
  // key.
  tk::PressKey(sc::KeyCode::Back);
  EXPECT_TRUE(All<MessageBoxLayer>().empty());
  EXPECT_TRUE(main.installed);
  EXPECT_EQ(main.installs, 1);
}

// A parent that owns the Back key itself (as the login scene does).
class OwningScreen : public Screen, public BackKeyOwnerDelegateProtocol {
 public:
  void RemoveKeyboard() override { owned = false; }
  void InitKeyboard() override { owned = true; }
  bool owned = true;
};

TEST_F(DialogTest, AParentThatOwnsTheBackKeyGetsItBack) {
  Poco::AutoPtr<OwningScreen> login(new OwningScreen());
  scene->addChild(login.get());
  // The parent plays both roles here: it hands over the Back key and it receives the answer.
  ShowMessageBox("m", login.get(), 3);
  EXPECT_FALSE(login->owned);
  tk::PressKey(sc::KeyCode::Back);
  EXPECT_TRUE(login->owned);
  EXPECT_EQ(login->heard, std::vector<std::string>{"close 3"});
}

// Follows an error through a popup that is waiting: the popup takes the error, stores the code and
// ends its wait at once, and the box with the message follows a moment later as the popup's own
// child. Its identifier is -1.
TEST_F(DialogTest, TransportErrorsWhileADialogIsUpAreShownInABox) {
  Poco::AutoPtr<ModalLayer> popup(new ModalLayer());
  screen->addChild(popup.get(), 300);
  RunActionWaitAnimation(popup.get());
  // Makes sure that an indicator exists, so its absence after the error means that it was removed.
  ASSERT_NE(popup->getChildByTag(6000), nullptr);

  DeliverError(1340, -10431);
  EXPECT_TRUE(screen->heard.empty());            // the dialog consumed it
  EXPECT_EQ(popup->getChildByTag(6000), nullptr);  // and stopped its waiting indicator
  EXPECT_EQ(popup->GetErrorCode(), -10431);
  // No box yet straight after delivery; it has to appear within the next 0.15 s.
  EXPECT_TRUE(All<MessageBoxLayer>().empty());
  Advance(0.15f);
  auto boxes = All<MessageBoxLayer>();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->getParent(), popup.get());
  EXPECT_EQ(boxes[0]->GetId(), -1);
  EXPECT_EQ(boxes[0]->GetText(), GetErrMsg(-10431));

  // After both are gone the screen hears the transport again.
  tk::PressKey(sc::KeyCode::Back);  // the box
  tk::PressKey(sc::KeyCode::Back);  // the popup
  EXPECT_EQ(popup->getParent(), nullptr);
  DeliverError(1340, -3303);
  EXPECT_EQ(screen->heard, std::vector<std::string>{"com-error 1340 -3303"});
}

// Times are in microseconds: 3,600,000,000 make an hour. A stop that begins 13 hours ahead is not
// announced, one 11 hours ahead is. The text gets the time until the start and then the length of
// the stop, here 11 h and 12 - 11 = 1 h.
TEST_F(DialogTest, ServiceStopAndBlockBoxes) {
  constexpr int64_t kHour = 3'600'000'000LL;
  AppIni* ini = AppIni::getInstance();
  const int64_t now = ini->ServerTime;
  EXPECT_FALSE(ShowServiceStopMsg2(screen.get(), now + 13 * kHour, now + 14 * kHour));
  EXPECT_TRUE(All<MessageBoxLayer>().empty());
  ASSERT_TRUE(ShowServiceStopMsg2(screen.get(), now + 11 * kHour, now + 12 * kHour));
  auto boxes = All<MessageBoxLayer>();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->GetId(), 7410);
  EXPECT_EQ(boxes[0]->GetText(), FormatMessageString("msg.service.stop3", {11, "h", 1, "h"}));
  tk::PressKey(sc::KeyCode::Back);
  EXPECT_EQ(screen->heard, std::vector<std::string>{"close 7410"});

  AppUserInfo* user = AppUserInfo::getInstance();
  user->UseStopFlag = true;
  // An end time of -1 counts as a stop still in force, unlike an end time that has passed.
  user->UseStopUntil = -1;
  // The return value tells whether the user is stopped; the second argument decides whether a box
  // is shown as well.
  EXPECT_TRUE(CheckUseStopFlag(screen.get(), false));
  EXPECT_TRUE(All<MessageBoxLayer>().empty());
  EXPECT_TRUE(CheckUseStopFlag(screen.get(), true));
  boxes = All<MessageBoxLayer>();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->GetText(), GetMessageString("err.use.stop"));
  EXPECT_EQ(boxes[0]->GetId(), -1);
  // The end lies 60 seconds in the past, so the stop has run out although the flag is still set.
  // The box from the previous call is still up, so just the return value is checked.
  user->UseStopUntil = now - 60'000'000LL;
  EXPECT_FALSE(CheckUseStopFlag(screen.get(), true));
  // The user info is a shared instance, so the stop state set here is cleared before other tests
  // run.
  user->Init();
}

}  // namespace

namespace {

// Overrides one answer of the device services, the one that makes the exit box take the ordinary
// box's picture and measures.
class PartnerEdition : public DeviceServices {
 public:
  int IsEduAppFlag() override { return 1; }
};

TEST_F(DialogTest, ThePartnerEditionsExitBoxUsesThePlainPicture) {
  InstallDeviceServices(std::make_shared<PartnerEdition>());
  ShowMessageBoxEndApp("bye", screen.get(), 9100, 2);
  // The services are uninstalled before the checks: the layout was settled while the box was being
  // opened, and a failing assertion can no longer leave the edition in place for later tests.
  InstallDeviceServices(nullptr);
  MessageBoxLayer* box = All<MessageBoxLayer>()[0];
  EXPECT_EQ(box->getContentSize(), sc::Size(800, 600));
  EXPECT_EQ(box->GetLabel()->getPosition(), sc::Vec2(400, 370));
  EXPECT_EQ(box->GetLabel()->getDimensions().width, 600);
  // The picture and label width are those of the ordinary box, but the text keeps the exit box's
  // centring.
  EXPECT_EQ(box->GetLabel()->getHorizontalAlignment(), sc::TextHAlignment::Center);
  Advance(0.3f);
  tk::Tap(box->GetOkButton());
  EXPECT_EQ(screen->heard, std::vector<std::string>{"ok 9100"});
}

// Text taller than 140 is scaled so that its drawn height is exactly 140; a label 280 high, for
// example, would get a scale of 0.5. Shorter text keeps scale 1 and is not enlarged.
TEST_F(DialogTest, ALongExitTextIsShrunkToItsRoom) {
  ShowMessageBoxEndApp("line\nline\nline\nline\nline\nline", screen.get(), 9100, 0);
  sc::Label* label = All<MessageBoxLayer>()[0]->GetLabel();
  // Six lines must really exceed the room, or the scale check below would not test the shrinking.
  ASSERT_GT(label->getContentSize().height, 140);
  EXPECT_NEAR(label->getScale() * label->getContentSize().height, 140, 0.01);
  // Closes the first exit box; with it still up, the next call would be refused and the check
  // would read the old label.
  tk::PressKey(sc::KeyCode::Back);

  ShowMessageBoxEndApp("short", screen.get(), 9100, 0);
  EXPECT_EQ(All<MessageBoxLayer>()[0]->GetLabel()->getScale(), 1.f);
}

}  // namespace
