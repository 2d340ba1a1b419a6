/*
 * Draws the strength test and passes touches, replies and time to a TestSession, which runs the
 * test and calls back here for what to show. onEnter opens the session and ticks it each frame;
 * MakeBoard gives it a surface through which it places stones on the board view. In two places the
 * session is told when an animation is done: StartShown after the start picture, and ResultShown
 * after a finished board's count panel and flying stamp. The ready screen, the end screen and the
 * message boxes answer through the delegate methods near the end.
 */
#include "strength/RivovAdureFieldLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "account/ConfigLayer.h"
#include "app/JDMainLayer.h"
#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/scene/Actions.h"
#include "platform/scene/Director.h"
#include "platform/scene/DrawNode.h"
#include "platform/scene/EventDispatcher.h"
#include "platform/scene/EventListener.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Helpers.h"
#include "settings/Language.h"
#include "strength/BoardCount.h"
#include "strength/GameScoring.h"
#include "strength/LevelEstimate.h"
#include "strength/PendingEndSaves.h"
#include "strength/PreparedPositions.h"
#include "strength/TestGameFiles.h"
#include "strength/TestGrading.h"
#include "ui/ControlButtons.h"
#include "ui/ImageNumSprite.h"
#include "ui/JDComWaitSprite.h"
#include "ui/MessageBoxLayer.h"
#include "ui/NodeHelpers.h"
#include "ui/ModalLayer.h"
#include "ui/ParticleMakers.h"
#include "ui/ScreenPieces.h"
#include "ui/SoundHelpers.h"
#include "ui/SpriteFactory.h"
#include "ui/TimeNumSprite.h"

using namespace varnok::scene;

// A reference to the session's static, so reading or setting the size through either class reaches
// the same int.
int& RivovAdureFieldLayer::MyBPowerLine = TestSession::MyBPowerLine;

namespace {

constexpr float kDesignW = 1080;
constexpr float kDesignH = 1920;
constexpr float kBoardBottom = 540;
constexpr float kBoardBottomTablet = 440;
constexpr int kReadyTag = 7300;
constexpr int kEndTag = 7301;
constexpr int kHistoryTag = 7302;
constexpr int kCountTag = 7303;
// The smallest scale a text is shrunk to so that it fits its room: below it a text would be
// hard to read, and it wraps instead.
constexpr float kMinTextScale = 0.75f;

// Half points as a person reads them: 25 -> "12.5", 24 -> "12".
std::string Points(int halfPoints) {
  // Division drops the fraction towards zero, so the minus is added by hand: -1 has a whole part
  // of 0 and would lose its sign, but gives "-0.5". -25 gives "-12.5".
  const int whole = halfPoints / 2;
  std::string text = std::to_string(std::abs(whole));
  if (halfPoints < 0) text = "-" + text;
  if (halfPoints % 2 != 0) text += ".5";
  return text;
}

// Shrinks a one-line label to the width it has, down to kMinTextScale.
void FitWidth(Label* label, float width) {
  // The content size does not include the scale, so a second call starts from the full width
  // again. A 500 wide text in 400 is scaled to 0.8; an 800 wide one would need 0.5 and stops at
  // 0.75.
  const float w = label->getContentSize().width;
  label->setScale(w > width && w > 0 ? std::max(kMinTextScale, width / w) : 1.f);
}


// The pattern must take exactly one int: "bottom_typo_%02d.png" with 1 gives "bottom_typo_01.png".
// Names are cut at 63 characters.
std::string Numbered(const char* pattern, int n) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

Poco::AutoPtr<Label> Text(const std::string& text, float size, const Color4B& colour) {
  Poco::AutoPtr<Label> l = Label::createWithTTF(text, AppIni::getInstance()->GetDefaultFontName(), size);
  l->setTextColor(colour);
  return l;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction and layout

Poco::AutoPtr<RivovAdureFieldLayer> RivovAdureFieldLayer::create(AppUserInfo* user, TestGroupInfo* group,
                                                                 TestUserInfo* student) {
  // The AutoPtr takes over the reference the new object starts with. Build runs only once the
  // layer is held, because it hands this to buttons and calls the session.
  Poco::AutoPtr<RivovAdureFieldLayer> layer(new RivovAdureFieldLayer(user, group, student));
  layer->Build();
  return layer;
}

// The true makes each AutoPtr take a reference of its own, so student and group outlive the
// caller's hold on them. The session gets this as its view before any child node exists, so view
// methods such as RefreshTurn and ElapsedChanged test their node pointers first.
RivovAdureFieldLayer::RivovAdureFieldLayer(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student)
    : student_(student, true), group_(group, true), session_(user, group, student, this) {
  gameCount_ = session_.GameCount();
}

RivovAdureFieldLayer::~RivovAdureFieldLayer() = default;

void RivovAdureFieldLayer::Build() {
  const bool portrait = IsPortraitScreen();
  const Size win = Director::getInstance()->getWinSize();
  // Portrait works in the fixed design size, landscape in the window's own size. Code that places
  // something on the layer itself has to ask getContentSize; inside the column the design size
  // holds in both cases.
  setContentSize(portrait ? Size(kDesignW, kDesignH) : win);
  Poco::AutoPtr<Sprite> bg =
      PictureOrStandIn(portrait ? "main_bg.png" : "main_bg_h.png", portrait ? Size(kDesignW, kDesignH) : win);
  bg->setAnchorPoint(Vec2(0, 0));
  addChild(bg.get(), 0);
  SetBackgroundSprite(bg.get());

  // The bars keep their portrait layout; on the turned screen they stand in a column at the
  // right edge, as high as the window, and the board fills the rest from the left edge.
  column_ = this;
  if (!portrait) {
    Poco::AutoPtr<Node> column = Node::create();
    column->setContentSize(Size(kDesignW, kDesignH));
    // In a 1920 x 1080 window the scale is 1080 / 1920 = 0.5625, so the column is 607.5 wide and
    // starts at x = 1312.5.
    const float scale = win.height / kDesignH;
    column->setScale(scale);
    column->setPosition(Vec2(win.width - kDesignW * scale, 0));
    column->setName("column");
    addChild(column.get(), 5);
    column_ = column.get();
  }

  Poco::AutoPtr<Sprite> top = PictureOrStandIn(GetImageNameByLang("main_top_bg.png"), Size(kDesignW, 140));
  top->setAnchorPoint(Vec2(0, 1));
  top->setPosition(Vec2(0, kDesignH));
  column_->addChild(top.get(), 5);
  Poco::AutoPtr<ControlButton> menu = ButtonOrStandIn("btn_menu.png", {}, [this] { onKeyMenu(); });
  menu->setName("menu");
  menu->setPosition(Vec2(80, top->getContentSize().height / 2));
  top->addChild(menu.get());
  Poco::AutoPtr<ControlButton> close =
      ButtonOrStandIn("btn_logout.png", {}, [this] { ShowEndMessageBox(); });
  // Without its picture the button has no width, and so nothing to touch.
  if (close->getContentSize().width <= 0) close->setPreferredSize(Size(120, 120));
  close->setPosition(Vec2(top->getContentSize().width - 80, top->getContentSize().height / 2));
  close->setName("close");
  top->addChild(close.get());
  // Like the other node members this is a plain pointer: the parent holds the node after addChild,
  // and the local AutoPtr lets go at the end of the method.
  closeButton_ = close.get();

  Poco::AutoPtr<Sprite> field = PictureOrStandIn("top_field_bg.png", Size(kDesignW, 200));
  field->setAnchorPoint(Vec2(0.5f, 1));
  field->setPosition(Vec2(kDesignW / 2, kDesignH - top->getContentSize().height));
  field->setName("top.field");
  column_->addChild(field.get(), 5);
  MakeScoreSprite(field.get());
  Poco::AutoPtr<TimeNumSprite> time =
      TimeNumSprite::create(0, 1, "typo_measure_or_%02d.png", "typo_measure_or_%03d.png", "typo_measure_or_colon.png");
  time->setAnchorPoint(Vec2(0.5f, 0.5f));
  time->setPosition(Vec2(860, 80));
  time->setName("time");
  field->addChild(time.get());
  time_ = time.get();

  // Whose turn it is, at the field's left: the stone of the side to move and its words.
  Poco::AutoPtr<Node> turn = Node::create();
  turn->setName("turn");
  turn->setPosition(Vec2(40, field->getContentSize().height / 2));
  // Hidden until RefreshTurn finds a side to move.
  turn->setVisible(false);
  field->addChild(turn.get(), 3);
  turn_ = turn.get();
  // A light disc behind the stone, so that black reads on the dark field as well as white.
  Poco::AutoPtr<DrawNode> disc = DrawNode::create();
  disc->drawDot(Vec2(31, 0), 36, Color4B(220, 184, 116, 255));
  turn->addChild(disc.get());
  for (const bool white : {false, true}) {
    Poco::AutoPtr<Sprite> stone = PictureOrStandIn(white ? "stone_wh_b.png" : "stone_bk_b.png", Size(180, 180));
    stone->setScale(62.f / std::max(1.f, stone->getContentSize().width));
    stone->setAnchorPoint(Vec2(0, 0.5f));
    stone->setName(white ? "turn.stone.white" : "turn.stone.black");
    turn->addChild(stone.get());
    (white ? turnWhite_ : turnBlack_) = stone.get();
  }
  Poco::AutoPtr<Label> turnText = Text("", 40, Color4B(255, 255, 255, 255));
  turnText->setAnchorPoint(Vec2(0, 0.5f));
  turnText->setPosition(Vec2(84, 0));
  turnText->setName("turn.text");
  turn->addChild(turnText.get());
  turnText_ = turnText.get();

  Poco::AutoPtr<Label> thinking = Text(GetMessageString("test.thinking"), 44, Color4B(255, 255, 255, 255));
  thinking->setAnchorPoint(Vec2(0.5f, 0.5f));
  // In the gap between the board and the board indicators.
  thinking->setPosition(Vec2(kDesignW / 2, 495));
  thinking->setVisible(false);
  thinking->setName("thinking");
  column_->addChild(thinking.get(), 30);
  thinking_ = thinking.get();
  Poco::AutoPtr<Label> progress = Text("", 44, Color4B(255, 255, 255, 255));
  progress->setAnchorPoint(Vec2(0.5f, 0.5f));
  // The same spot as the thinking label, so the two would overlap if both were visible.
  progress->setPosition(Vec2(kDesignW / 2, 495));
  progress->setVisible(false);
  progress->setName("progress");
  column_->addChild(progress.get(), 30);
  progress_ = progress.get();

  BuildBottomBar();
  // Only the empty, locked board here: the boards of the test are not known yet, so a
  // prepared position drawn now would belong to no board (or overwrite a stored one).
  session_.ShowEmptyBoard();
}

void RivovAdureFieldLayer::BuildBottomBar() {
  Poco::AutoPtr<Sprite> shade = PictureOrStandIn("bottom_back_shade.png", Size(kDesignW, 520));
  shade->setAnchorPoint(Vec2(0, 0));
  column_->addChild(shade.get(), 4);
  Poco::AutoPtr<Sprite> bar = PictureOrStandIn("bottom_field_bg.png", Size(kDesignW, 500));
  bar->setAnchorPoint(Vec2(0, 0));
  column_->addChild(bar.get(), 5);
  bottomBar_ = bar.get();
  Poco::AutoPtr<Label> info = Label::createWithTTF(GetMessageString("test.info.msg"), AppIni::getInstance()->GetDefaultFontName(),
                                                   40, Size(600, 0), TextHAlignment::Left, TextVAlignment::Center);
  info->setTextColor(Color4B(230, 190, 120, 255));
  info->setAnchorPoint(Vec2(0, 0.5f));
  info->setPosition(Vec2(100, 90));
  bar->addChild(info.get());
  info_ = info.get();
  // Said in the same place, instead of the rule, while it applies.
  Poco::AutoPtr<Label> notice = Label::createWithTTF(GetMessageString("test.pass.playedon"), AppIni::getInstance()->GetDefaultFontName(),
                                                     36, Size(620, 0), TextHAlignment::Left, TextVAlignment::Center);
  notice->setTextColor(Color4B(255, 225, 150, 255));
  notice->setAnchorPoint(Vec2(0, 0.5f));
  notice->setPosition(Vec2(90, 110));
  notice->setName("pass.notice");
  notice->setVisible(false);
  bar->addChild(notice.get());
  passNotice_ = notice.get();
  // The boards stand 200 apart starting at 120, so the third is at x = 520. gameCount_ must be
  // known by now, and the order of indicators_ matters: GetStamp, VisibleOKFailSprite and
  // VisibleCountSprite take the board's index as the position in it.
  for (int k = 0; k < gameCount_; ++k) {
    Indicator ind;
    const float x = 120 + 200 * static_cast<float>(k);
    // The pointer it returns stays valid after the AutoPtr is gone because the bar holds the
    // sprite. The lambda refers to x and bar and is used only within this pass of the loop.
    auto place = [&](const std::string& name, float y, const std::string& nodeName, bool visible) {
      Poco::AutoPtr<Sprite> s = PictureOrStandIn(name, Size(120, 120));
      s->setAnchorPoint(Vec2(0.5f, 0.5f));
      s->setPosition(Vec2(x, y));
      s->setName(nodeName);
      s->setVisible(visible);
      bar->addChild(s.get(), 3);
      return s.get();
    };
    // The pictures are numbered from 1 and the boards from 0. Both number pictures share one place
    // and just one is visible at a time; the two stamps below them start hidden until a board has
    // a result.
    ind.first = place(Numbered("bottom_typo_%02d.png", k + 1), 400, "indicator." + std::to_string(k), true);
    ind.second = place(Numbered("bottom_typo_%02d_s.png", k + 1), 400, "indicator.s." + std::to_string(k), false);
    ind.ok = place(GetImageNameByLang("bottom_stamp_01.png"), 280, "stamp.ok." + std::to_string(k), false);
    ind.fail = place("bottom_stamp_02.png", 280, "stamp.fail." + std::to_string(k), false);
    indicators_.push_back(ind);
  }
  Poco::AutoPtr<ControlButton> pass =
      ButtonOrStandIn(GetImageNameByLang("bottom_btn_pass.png"), {}, [this] { OnPassPressed(); });
  pass->setAnchorPoint(Vec2(1, 0));
  pass->setPosition(Vec2(bar->getContentSize().width - 80, 20));
  pass->setName("pass");
  // Without its picture the button keeps a size a finger can hit.
  if (pass->getContentSize().width <= 0) pass->setPreferredSize(Size(220, 120));
  bar->addChild(pass.get(), 4);
  passButton_ = pass.get();
}

void RivovAdureFieldLayer::MakeScoreSprite(Node* holder) {
  AppIni* ini = AppIni::getInstance();
  // A missing student looks up level 0. When no row comes back the number shown is 0, and the code
  // below must not read the row.
  BPowerStepInfo2Ptr step = ini->GetStepBPowerListByAStep(student_ ? student_->TryLevel : 0);
  const int bStep = step ? step->BStep : 0;
  const bool korean = ini->Language == "ko";
  Poco::AutoPtr<ImageNumSprite> number =
      ImageNumSprite::create(bStep, "typo_measure_large_%02d.png", "typo_measure_yl_comma.png", "typo_measure_yl_minus.png");
  number->setAnchorPoint(Vec2(0.5f, 0.5f));
  // More digits get a smaller scale to keep the number compact: 9 is drawn at 0.4, 12 at 0.35 and
  // 25 at 0.3.
  number->setScale(bStep < 10 ? 0.4f : bStep < 20 ? 0.35f : 0.3f);
  number->setName("level.number");
  // The unit follows the level: kyu levels carry StepSub, dan levels do not.
  const bool kyu = step && step->StepSub != 0;
  Poco::AutoPtr<Sprite> unit =
      PictureOrStandIn(GetImageNameByLang(kyu ? "typo_measure_kyu.png" : "typo_measure_dan.png"));
  unit->setName(kyu ? "unit.kyu" : "unit.dan");
  unit->setAnchorPoint(Vec2(1, 0.5f));
  unit->setScale(0.5f);

  // The level is read as one word, "2 kyu": its own box, centred in the top field and only as
  // wide as the number and the unit need, holds both. In a box as wide as the field the unit
  // would stand at the field's far edge with the timer between it and its number.
  constexpr float kGap = 16;
  // Content sizes are unscaled, so the scale is multiplied in. With a number 60 and a unit 80
  // wide, the width is 2 * (16 + 80 + 30 - 20) = 212: the number ends at 106 and the unit starts
  // at 212 - 10 - 80 = 122, which leaves 16. In Korean it is 272, with the number ending at 166
  // and the unit starting at 182.
  const float numberW = number->getContentSize().width * number->getScale();
  const float unitW = unit->getContentSize().width * unit->getScale();
  // The number is centred 30 left of the box's middle (on it in Korean) and the unit ends 10
  // before the box's right edge: this width leaves kGap between them.
  const float width =
      std::max(0.f, korean ? 2 * (kGap + 10 + unitW + numberW / 2) : 2 * (kGap + unitW + numberW / 2 - 20));
  const Size& fs = holder->getContentSize();
  Poco::AutoPtr<Node> level = Node::create();
  level->setName("level");
  level->setContentSize(Size(width, fs.height));
  level->setAnchorPoint(Vec2(0.5f, 0.5f));
  level->setPosition(Vec2(fs.width / 2, fs.height / 2));
  holder->addChild(level.get());

  const Size& hs = level->getContentSize();
  number->setPosition(korean ? Vec2(hs.width / 2, hs.height / 2) : Vec2(hs.width / 2 - 30, hs.height / 2));
  level->addChild(number.get());
  unit->setPosition(Vec2(hs.width - 10, korean ? hs.height / 2 : hs.height / 2 - 10));
  level->addChild(unit.get());
}

Node* RivovAdureFieldLayer::GetStamp(int k, bool ok) const {
  // Null for an index without an indicator; the stamp animation tests for it and then flies
  // nowhere.
  if (k < 0 || k >= static_cast<int>(indicators_.size())) return nullptr;
  return ok ? indicators_[static_cast<size_t>(k)].ok : indicators_[static_cast<size_t>(k)].fail;
}

// Looked up by tag at each call and not kept in a member, so a layer that has been removed gives
// null instead of a stale pointer. The methods that open the ready and end screens rely on this to
// avoid opening a second one.
BTestEndLayer* RivovAdureFieldLayer::GetEndLayer() const { return dynamic_cast<BTestEndLayer*>(getChildByTag(kEndTag)); }
TempReadyLayer* RivovAdureFieldLayer::GetReadyLayer() const {
  return dynamic_cast<TempReadyLayer*>(getChildByTag(kReadyTag));
}

// ---------------------------------------------------------------------------------------
// The board view as the session's board

namespace {

// The session's way to the board view. The view's calls give no result that is used here, so Place
// and Pass compare the length of the move record before and after: a longer record means the move
// was taken, and its last entry supplies the number and code bytes to report. The AutoPtr keeps
// the view alive for as long as the session holds the surface, even after the view has left the
// scene.
class PanViewSurface final : public TestBoardSurface {
 public:
  explicit PanViewSurface(BKPanView* view) : view_(view, true) {}
  BKPanData* Record() override { return view_->GetPanData(); }
  int PlacePrepared(int col, int row, int colour) override { return view_->PrevPutDolColor(col, row, colour); }
  void ReplayPass(int colour) override {
    // PassDol takes no colour, so the side that passes has to be set first. The pass mark is taken
    // off again at once, since a replayed pass is not news to the student.
    view_->SetCurrentColor(colour);
    view_->PassDol(true, false);
    view_->RemovePassDolSprite(false);
  }
  std::optional<PlacedMove> Place(const GoMove& stone, bool byProgram) override {
    // Must be read before PutDol, or the growth could not be seen.
    const size_t before = Record()->Moves().size();
    view_->PutDol(stone.col, stone.row, stone.colour, byProgram);
    return Grown(before);
  }
  std::optional<PlacedMove> Pass(int colour, bool byProgram) override {
    const size_t before = Record()->Moves().size();
    view_->SetCurrentColor(colour);
    if (byProgram) {
      view_->PassDol(true, false);
    } else {
      view_->PassDolCheck(false);
    }
    return Grown(before);
  }
  void SetNextColour(int colour) override { view_->SetCurrentColor(colour); }
  void SetLocked(bool locked) override { view_->SetLockFlag(locked); }
  bool Locked() const override { return view_->GetLockFlag(); }
  void ClearMarks() override {
    view_->ViewSingleCheckerVector(false, false);
    view_->RemoveTakeBackSprite(false);
  }
  void ClearPassMark() override { view_->RemovePassDolSprite(false); }

 private:
  std::optional<PlacedMove> Grown(size_t before) {
    BKPanData* record = Record();
    // Nothing was added, so the last entry is an earlier move and must not be reported as this
    // one.
    if (record->Moves().size() <= before) return std::nullopt;
    const BKDolData* d = record->GetLastDol();
    return PlacedMove{d->seq, d->GetCodeA(), d->GetCodeB()};
  }
  Poco::AutoPtr<BKPanView> view_;
};

}  // namespace

// Replaces the board shown. The old one leaves the scene and both pointers are cleared before the
// new view is made, so a failed creation returns null with no pointer left to a removed view.
std::unique_ptr<TestBoardSurface> RivovAdureFieldLayer::MakeBoard(int size) {
  if (scroll_) {
    scroll_->removeFromParent();
    scroll_ = nullptr;
    panView_ = nullptr;
  }
  Poco::AutoPtr<BKPanView> view = BKPanView::createTrainBig(size);
  if (!view) return nullptr;
  // From here on a stone put on this view is reported to onPutDol.
  view->SetDelegate(this);
  const Size vs = view->getContentSize();
  Poco::AutoPtr<ScrollView> scroll = ScrollView::create(vs, view.get());
  // The scroll view serves only as a frame: with scrolling and bouncing off, a drag cannot move
  // the board under the finger.
  scroll->setTouchEnabled(false);
  scroll->setBounceable(false);
  scroll->setName("board.scroll");
  const float bottom = AppIni::getInstance()->TabletFlag ? kBoardBottomTablet : kBoardBottom;
  if (IsPortraitScreen()) {
    scroll->setPosition(Vec2((kDesignW - vs.width) / 2, bottom));
  } else {
    // At the left edge, as large as the room beside the column allows.
    const Size win = Director::getInstance()->getWinSize();
    // The column takes its scaled width from the window: 1920 - 607.5 leaves 1312.5 in a 1920 x
    // 1080 window. When column_ is the layer itself there is no separate column to subtract.
    const float room = win.width - (column_ && column_ != this ? kDesignW * column_->getScaleX() : 0);
    // The smallest of the three fits the board both ways, and the 1 keeps it from being enlarged.
    // A 1080 x 1080 board in that room has the limits 1, 1 and 1.215, and so stays at 1.
    const float scale = std::min({1.f, win.height / vs.height, room / vs.width});
    scroll->setScale(scale);
    scroll->setAnchorPoint(Vec2(0, 0));
    scroll->setPosition(Vec2(0, (win.height - vs.height * scale) / 2));
  }
  addChild(scroll.get(), 2);
  scroll_ = scroll.get();
  panView_ = view.get();
  view->SetDirectPutFlag(true);
  // Touches stay shut out until the session unlocks the board through SetLocked.
  view->SetLockFlag(true);
  return std::make_unique<PanViewSurface>(view.get());
}

// ---------------------------------------------------------------------------------------
// What the session shows

void RivovAdureFieldLayer::ShowWaiting(bool on) {
  if (on) {
    RunActionWaitAnimation(this);
  } else {
    StopActionWaitAnimation(this);
  }
}

void RivovAdureFieldLayer::ShowReady() { ShowTempReadyLayer(); }

void RivovAdureFieldLayer::ShowEnd() { BTestEndShowMessage(); }

void RivovAdureFieldLayer::ShowBox(TestBox box, const std::string& text) {
  // The id comes back in onMsgBoxOkEnd or onMsgBoxCloseEnd, where each of these three closes the
  // test.
  const int id = box == TestBox::kComError ? kBoxComError : box == TestBox::kEngine ? kBoxEngine : kBoxEndCheck;
  ShowMessageBox(text, this, id);
}

void RivovAdureFieldLayer::ShowHistory(const BTestHisReply& reply) {
  // The entries are copied because the layer is made 0.1 s later, when the reply may no longer
  // exist.
  history_.clear();
  for (const auto& e : reply.entries) history_.push_back(StudentPowerHis{reply.userNo, e.time, e.level});
  scheduleOnce([this](float) {
    Poco::AutoPtr<RivovAdureHisLayer> his = RivovAdureHisLayer::create(history_);
    addChild(his.get(), DialogZ::Dialog, kHistoryTag);
  }, 0.1f, "history");
}

void RivovAdureFieldLayer::BoardStarting(int index, bool first) {
  StartSpriteAnimation();
  VisibleCountSprite(index, !first);
}

void RivovAdureFieldLayer::StampsChanged() {
  if (!GetBoards()) return;
  // Goes through the whole list, as MakeOKFailSprite passes over boards that have not ended.
  for (const auto& b : GetBoards()->Boards()) MakeOKFailSprite(*b, true);
}

void RivovAdureFieldLayer::BoardResult(int index, bool passed) {
  // The two waits add up: the pass mark goes after 0.2 s and the count opens 0.5 s later. The
  // surface is asked for when the timer fires and not captured, because the board may have been
  // removed in between.
  scheduleOnce([this, index, passed](float) {
    if (TestBoardSurface* s = session_.Surface()) s->ClearPassMark();
    scheduleOnce([this, index, passed](float) { ShowCountPanel(index, passed); }, 0.5f, "stamp");
  }, 0.2f, "passMarks");
}

Node* RivovAdureFieldLayer::GetCountPanel() const { return getChildByTag(kCountTag); }

void RivovAdureFieldLayer::ShowCountPanel(int index, bool ok) {
  // One panel at a time: a second result that comes while a count is still there is dropped.
  // Putting the panel away starts the stamp's flight, which ends by telling the session that the
  // result was shown.
  if (GetCountPanel()) return;
  // The count stays with the board's stamp until the student has read it and taps: on its
  // button, or anywhere else on the screen.
  Poco::AutoPtr<Sprite> panel = PictureOrStandIn("popup_dialog.png", Size(760, 740));
  panel->setName("count");
  const Size ps = panel->getContentSize();
  // Over the middle of the board, wherever the board stands (centred in portrait, at the left
  // in landscape).
  Vec2 centre(getContentSize().width / 2, 1060);
  if (scroll_) {
    const Size bs = scroll_->getContentSize();
    centre = scroll_->getPosition() + Vec2(bs.width / 2, bs.height / 2);
  }
  panel->setPosition(centre);
  addChild(panel.get(), 25, kCountTag);
  // Shared by the button and the listener for the whole screen. Whichever runs first hides the
  // panel, and the visibility test stops the other, so one tap cannot send off two stamps. It
  // outlives this call, so it holds copies of the index and the result.
  auto goOn = [this, index, ok] {
    Node* p = GetCountPanel();
    if (!p || !p->isVisible()) return;
    // Removed after this touch has been handled (the listener belongs to the panel).
    p->setVisible(false);
    scheduleOnce([this](float) {
      if (Node* q = GetCountPanel()) q->removeFromParent();
    }, 0.f, "countGone");
    StartOKFailSpriteAnimation(index, ok);
  };
  Poco::AutoPtr<ControlButton> next = ButtonOrStandIn(GetImageNameByLang("btn_next.png"), {}, goOn);
  next->setName("count.next");
  next->setPosition(Vec2(ps.width / 2, 70));
  panel->addChild(next.get(), 3);
  Poco::AutoPtr<EventListenerTouchOneByOne> anywhere = EventListenerTouchOneByOne::create();
  // Swallowing keeps a tap meant for the count from reaching the board or the bars beneath it.
  // onTouchBegan has to return true, or the end of the touch would not be delivered.
  anywhere->setSwallowTouches(true);
  anywhere->onTouchBegan = [](Touch*, Event*) { return true; };
  anywhere->onTouchEnded = [goOn](Touch*, Event*) { goOn(); };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(anywhere.get(), panel.get());
  // Captures by reference, which works because it is called only while this method runs, unlike
  // goOn.
  const auto add = [&](const std::string& text, float size, const Color4B& colour, const Vec2& at, const Vec2& anchor,
                       const std::string& name, float width) {
    Poco::AutoPtr<Label> l = Text(text, size, colour);
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    l->setName(name);
    FitWidth(l.get(), width);
    panel->addChild(l.get(), 2);
    return l.get();
  };
  const Color4B white(255, 255, 255, 255), soft(210, 215, 220, 255), gold(255, 215, 130, 255);
  add(FormatMessageString("test.count.title", {index + 1}), 48, gold, Vec2(ps.width / 2, ps.height - 70), Vec2(0.5f, 0.5f),
      "count.title", ps.width - 80);
  const BoardTally& t = session_.LastTally();
  if (t.counted) {
    // The tally counts in half points, so 45 reads as 22.5. Areas go through Points as well, but
    // captures are whole stones and are printed as they are.
    const auto pts = [](int half) { return FormatMessageString("test.count.points", {Points(half)}); };
    const std::string area = GetMessageString("test.count.area"), caps = GetMessageString("test.count.captures");
    add(GetMessageString("test.count.black"), 40, white, Vec2(60, ps.height - 180), Vec2(0, 0.5f), "count.black", 420);
    add(pts(t.black), 44, white, Vec2(ps.width - 60, ps.height - 180), Vec2(1, 0.5f), "count.black.total", 200);
    add(area + " " + Points(t.blackArea) + "  ·  " + caps + " " + std::to_string(t.blackCaptures), 32, soft,
        Vec2(60, ps.height - 235), Vec2(0, 0.5f), "count.black.detail", ps.width - 120);
    add(GetMessageString("test.count.white"), 40, white, Vec2(60, ps.height - 320), Vec2(0, 0.5f), "count.white", 420);
    add(pts(t.white), 44, white, Vec2(ps.width - 60, ps.height - 320), Vec2(1, 0.5f), "count.white.total", 200);
    // White's line also names the komi: one half point, printed as 0.5.
    add(area + " " + Points(t.whiteArea) + "  ·  " + caps + " " + std::to_string(t.whiteCaptures) + "  ·  " +
            GetMessageString("test.count.komi") + " " + Points(1),
        32, soft, Vec2(60, ps.height - 375), Vec2(0, 0.5f), "count.white.detail", ps.width - 120);
    // Positive when the student leads and negative when the computer does. The sign picks the
    // sentence and the number is given without it: -7 reads as a lead of 3.5 for the computer.
    const int margin = t.Margin();
    const std::string lead = margin == 0 ? GetMessageString("test.count.even")
                             : FormatMessageString(margin > 0 ? "test.count.lead.student" : "test.count.lead.computer",
                                                   {pts(std::abs(margin))});
    add(lead, 42, gold, Vec2(ps.width / 2, ps.height - 440), Vec2(0.5f, 0.5f), "count.margin", ps.width - 80);
  } else {
    // A board without a count still gets its title, stamp and button, so the student can go on as
    // usual.
    add(GetMessageString("test.count.none"), 38, white, Vec2(ps.width / 2, ps.height - 300), Vec2(0.5f, 0.5f), "count.none",
        ps.width - 80);
  }
  Poco::AutoPtr<Sprite> stamp =
      PictureOrStandIn(ok ? GetImageNameByLang("bottom_stamp_01.png") : "bottom_stamp_02.png", Size(160, 160));
  stamp->setName(ok ? "count.stamp.ok" : "count.stamp.fail");
  stamp->setPosition(Vec2(ps.width / 2, 193));
  panel->addChild(stamp.get(), 2);
}

void RivovAdureFieldLayer::RefreshTurn() {
  if (!turn_) return;
  // One flag drives both labels, so that the notice and the rule text, which share a place, are
  // not seen together.
  const bool notice = session_.PlayedOnAfterPass() && session_.BoardInPlay();
  if (passNotice_) passNotice_->setVisible(notice);
  if (info_) info_->setVisible(!notice);
  // The student's turn while the board is open; the computer's from the student's move until
  // the board opens again. Nobody's while a board starts or is counted.
  const bool student = session_.StudentsTurn();
  const bool computer = !student && session_.BoardInPlay() && session_.Started() && !session_.Closing();
  turn_->setVisible(student || computer);
  if (!student && !computer) return;
  const std::string text = GetMessageString(student ? "test.turn.student" : "test.turn.computer");
  // This runs every frame, so the label is set and fitted again only when the words change.
  if (turnText_->getString() != text) {
    turnText_->setString(text);
    FitWidth(turnText_, 300);
  }
  // The student has black and the computer white.
  turnBlack_->setVisible(student);
  turnWhite_->setVisible(!student);
}

void RivovAdureFieldLayer::ThinkingChanged(bool on) {
  if (thinking_) thinking_->setVisible(on);
}

void RivovAdureFieldLayer::ProgressChanged(int done, int total, bool visible) {
  if (!progress_) return;
  if (visible) progress_->setString(GetMessageString("test.progress") + " " + std::to_string(done) + " / " + std::to_string(total));
  progress_->setVisible(visible);
}

void RivovAdureFieldLayer::ElapsedChanged(int seconds) {
  if (time_) time_->MakeContent(seconds);
}

void RivovAdureFieldLayer::StudentStonePlayed() {
  SoundPutDol();
  if (panView_) panView_->ClearStudyAlphaSpriteVec();
}

void RivovAdureFieldLayer::Closed() {
  // The close handler or removeFromParent may release the last reference held elsewhere; this one
  // keeps the layer alive until the method returns.
  Poco::AutoPtr<RivovAdureFieldLayer> keep(this, true);
  // The tick is stopped first, so that the session is not driven again once its board has been
  // taken away.
  unschedule("session");
  if (scroll_) scroll_->removeFromParent();
  scroll_ = nullptr;
  panView_ = nullptr;
  // An owner that set a handler decides what happens to the screen; without one the layer takes
  // itself out of the scene.
  if (closeHandler_) {
    closeHandler_();
  } else if (getParent()) {
    removeFromParent();
  }
}

// ---------------------------------------------------------------------------------------
// Touches, replies and the ready screen

void RivovAdureFieldLayer::onEnter() {
  JDAnimationLayer::onEnter();
  // An interval of 0 means every frame. The tick is scheduled each time the layer enters, because
  // onExit removes all timers.
  schedule([this](float dt) {
    // Closing may hand the screen back to its owner, who lets it go: it lives to the end of
    // this tick.
    Poco::AutoPtr<RivovAdureFieldLayer> keep(this, true);
    session_.Tick(dt);
    // The tick can close the test; then there is no turn left to show.
    if (!session_.Closed()) RefreshTurn();
  }, 0.f, "session");
  // The layer may leave the scene and enter it again; the tick starts anew each time, but the
  // session is opened once.
  if (!firstShow_) return;
  firstShow_ = false;
  session_.Open();
}

void RivovAdureFieldLayer::onExit() {
  // This also drops waits still running, such as those for the history layer or the count panel.
  // Of these timers onEnter brings back only the session's tick.
  unscheduleAllCallbacks();
  JDAnimationLayer::onExit();
}

bool RivovAdureFieldLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t messageNo) {
  // A null message is turned down here, before it is dereferenced for the session.
  return message && session_.OnReply(*message, command, messageNo);
}

bool RivovAdureFieldLayer::onComError(JDMsgClass*, int command, int code, int64_t) {
  return session_.OnError(command, code);
}

// Called for each stone the view places. The test on the view also drops a call from a board that
// MakeBoard has since replaced.
void RivovAdureFieldLayer::onPutDol(BKPanView* view, bool flag, int, int seq, uint8_t codeA, uint8_t codeB,
                                    const std::vector<int16_t>&) {
  // The computer's stones are placed by the session itself; a touch places the student's.
  if (view != panView_ || flag) return;
  session_.OnStudentStone(PlacedMove{seq, codeA, codeB});
}

void RivovAdureFieldLayer::OnPassPressed() { session_.Pass(); }

void RivovAdureFieldLayer::ShowTempReadyLayer() {
  if (GetReadyLayer()) return;
  Poco::AutoPtr<TempReadyLayer> ready = TempReadyLayer::create(student_.get());
  ready->SetDelegate(this);
  addChild(ready.get(), DialogZ::Dialog, kReadyTag);
}

// Closing the ready screen means that the student wants to start; its exit, handled below, leaves
// the test instead.
void RivovAdureFieldLayer::onTempReadyClose() { session_.ReadyToPlay(); }

void RivovAdureFieldLayer::onTempReadyExit() { StartClose(); }

// The ways out meet here: the ready screen's exit, the end screen and the message boxes. This only
// asks the session to close; the screen itself is taken down in Closed.
void RivovAdureFieldLayer::StartClose() { session_.Close(); }

// ---------------------------------------------------------------------------------------
// Animations, stamps and the end screen

void RivovAdureFieldLayer::StartSpriteAnimation() {
  // Counted from 0, so index 1 in a test of three boards is shown as 2 / 3.
  const int gameIndex_ = GetGameIndex();
  Poco::AutoPtr<Sprite> start = PictureOrStandIn(GetImageNameByLang("spbattle_start.png"), Size(600, 200));
  start->setPosition(Vec2(getContentSize().width / 2, 0.6f * getContentSize().height));
  start->setName("start.picture");
  addChild(start.get(), 20);
  Poco::AutoPtr<Node> counter = Node::create();
  // The left edge of the next picture. After the loop it is the width of the whole row, and half
  // of it is subtracted to centre the counter.
  float x = 0;
  for (const std::string& name : {Numbered("sp_bonus_number_%02d.png", gameIndex_ + 1), std::string("typo_measure_br_slash.png"),
                                  Numbered("sp_bonus_number_%02d.png", gameCount_)}) {
    Poco::AutoPtr<Sprite> s = PictureOrStandIn(name);
    s->setAnchorPoint(Vec2(0, 1));
    s->setPosition(Vec2(x, 0));
    if (name == "typo_measure_br_slash.png") s->setScale(0.9f);
    counter->addChild(s.get());
    x += s->getContentSize().width;
  }
  counter->setPosition(Vec2(getContentSize().width / 2 - x / 2,
                            0.6f * getContentSize().height - start->getContentSize().height / 2 - 10));
  addChild(counter.get(), 20);
  counter->runAction(Sequence::create({DelayTime::create(1.f).get(), FadeOut::create(1.f).get(), RemoveSelf::create().get()}).get());
  // The hop and the fade take 1 s each, so StartShown is called after about 2 s, when the picture
  // can no longer be seen. The call belongs to the picture's own action: if the picture were
  // removed early, the session would not hear of it. RemoveSelf comes last for the same reason.
  start->runAction(Sequence::create({JumpBy::create(1.f, Vec2(0, -10), 10, 1).get(), FadeOut::create(1.f).get(),
                                     CallFunc::create([this] { session_.StartShown(); }).get(),
                                     RemoveSelf::create().get()})
                       .get());
}

void RivovAdureFieldLayer::StartOKFailSpriteAnimation(int index, bool ok) {
  Poco::AutoPtr<Sprite> stamp =
      PictureOrStandIn(ok ? GetImageNameByLang("bottom_stamp_01.png") : "bottom_stamp_02.png", Size(160, 160));
  stamp->setName(ok ? "flying.stamp.ok" : "flying.stamp.fail");
  // Starts at double size and shrinks to its normal size during the flight.
  stamp->setScale(2);
  const Vec2 start(IsPortraitScreen() ? getContentSize().width / 2 : getContentSize().height / 2, 0.6f * getContentSize().height);
  stamp->setPosition(start);
  addChild(stamp.get(), 2000);
  // Without an indicator to aim at, the flight ends where it began.
  Vec2 end = start;
  // The target sits in the bottom bar, which in landscape is inside a scaled column, while the
  // stamp flies in this layer's own space. Going through world coordinates takes both the position
  // and the scale into account.
  if (Node* target = GetStamp(index, ok)) end = convertToNodeSpace(target->convertToWorldSpace(Vec2(target->getContentSize().width / 2, target->getContentSize().height / 2)));
  auto sign = [] { return GetRandomNum(2) ? 1.f : -1.f; };
  // Drawn once and used for both control points, so that the curve swings out to one side; the
  // heights draw their own signs.
  const float sx = sign();
  BezierConfig bezier;
  bezier.controlPoint1 = Vec2(start.x + GetRandomNum(200) + sx * 400, start.y + sign() * GetRandomNum(500) + 100);
  bezier.controlPoint2 = Vec2(start.x + GetRandomNum(150) + sx * 600, start.y + sign() * GetRandomNum(400) + 150);
  bezier.endPosition = end;
  // One second of hopping, then one second in which the stamp flies and shrinks together. The
  // callback then puts the fixed stamp in its place, before the flying one is removed, so there is
  // no gap between them.
  stamp->runAction(Sequence::create({JumpBy::create(1.f, Vec2(0, -10), 10, 1).get(),
                                     Spawn::create({BezierTo::create(1.f, bezier).get(), ScaleTo::create(1.f, 1.f).get()}).get(),
                                     CallFunc::create([this, index, ok] {
                                       // Done before the particles are added: they are children of
                                       // the fixed stamp and would not be drawn while it is
                                       // hidden.
                                       VisibleOKFailSprite(index, ok);
                                       VisibleCountSprite(index, false);
                                       if (Node* target = GetStamp(index, ok)) {
                                         // Side 0 is the stamp's left edge and side 1 its right
                                         // edge; each gets a flower and a sun.
                                         for (int side = 0; side < 2; ++side) {
                                           const float x = side ? target->getContentSize().width : 0;
                                           Poco::AutoPtr<ParticleSystem> flower = MakeParticleFlower(1.f);
                                           flower->setPosition(Vec2(x, target->getContentSize().height / 2));
                                           target->addChild(flower.get(), 5);
                                           Poco::AutoPtr<ParticleSystem> sun = MakeParticleSun(1.f);
                                           sun->setPosition(Vec2(x, target->getContentSize().height / 2));
                                           target->addChild(sun.get(), 5);
                                         }
                                       }
                                       // Called last, when the stamp and number are in their final
                                       // state, since the session may move straight on from here.
                                       session_.ResultShown();
                                     }).get(),
                                     RemoveSelf::create().get()})
                       .get());
}

void RivovAdureFieldLayer::MakeOKFailSprite(const TestPanInfo2& board, bool quiet) {
  if (!board.Ended()) return;
  // Worked out from the board's level and the level tried for, not from this run's animation, so a
  // board that ended in an earlier run gets its stamp too.
  const bool ok = strength::BoardPassed(student_->TryLevel, board.level);
  VisibleOKFailSprite(board.boardNo, ok);
  (void)quiet;
}

void RivovAdureFieldLayer::VisibleOKFailSprite(int index, bool ok) {
  if (index < 0 || index >= static_cast<int>(indicators_.size())) return;
  // Sets both stamps of the pair, so an earlier result cannot stay visible beside the new one.
  indicators_[static_cast<size_t>(index)].ok->setVisible(ok);
  indicators_[static_cast<size_t>(index)].fail->setVisible(!ok);
}

void RivovAdureFieldLayer::VisibleCountSprite(int index, bool first) {
  if (index < 0 || index >= static_cast<int>(indicators_.size())) return;
  indicators_[static_cast<size_t>(index)].first->setVisible(first);
  indicators_[static_cast<size_t>(index)].second->setVisible(!first);
}

void RivovAdureFieldLayer::BTestEndShowMessage() {
  if (GetEndLayer()) return;
  // A copy, and an empty one when there is no list. The end screen then still opens, with no board
  // rows and with the whole test's figures left unset.
  const std::vector<TestPanInfo2Ptr> boards = GetBoards() ? GetBoards()->Boards() : std::vector<TestPanInfo2Ptr>();
  const auto& measured = session_.Measured();
  const std::string writable = varnok::platform::Assets::Shared().WritablePath();
  const auto& table = AppIni::getInstance()->StepTable;
  // Converted once here, because levelOf is called for both ends of the band of each board and of
  // the whole test. The lambda refers to rows and must not outlive this method.
  const grading::StepTable rows = strength::GradingTable(table);
  const auto levelOf = [&rows](int64_t s) { return static_cast<int>(grading::LevelOfStrength(rows, s)); };
  const int tryLevel = student_ ? student_->TryLevel : 0;
  std::vector<BTestEndBoardExtra> extras;
  std::vector<std::vector<int>> worthsByBoard;
  std::vector<int> computerSums;
  std::vector<grading::BoardSums> sums;
  // The three totals pool the moves of all boards, so BoardStrength can treat the test as one long
  // board instead of averaging the boards' strengths.
  int studentTotal = 0, computerTotal = 0, movesTotal = 0;
  for (const auto& b : boards) {
    BTestEndBoardExtra extra;
    std::error_code ec;
    // With an error code the check does not throw; a failed check counts as no file, and the board
    // is listed without one.
    if (std::filesystem::exists(writable + GetGameFile(b->boardNo), ec)) extra.gameFile = GetGameFile(b->boardNo);
    const auto it = measured.find(b->boardNo);
    // A board not measured in this run adds an empty list instead of being skipped, so that the
    // lists keep one entry for each board in the same order.
    worthsByBoard.push_back(it != measured.end() ? strength::StudentWorths(it->second) : std::vector<int>());
    computerSums.push_back(b->computerWorthSum);
    sums.push_back({b->studentWorthSum, b->computerWorthSum, b->studentMoves});
    studentTotal += b->studentWorthSum;
    computerTotal += b->computerWorthSum;
    movesTotal += b->studentMoves;
    extra.estimate = strength::EstimateStrength(worthsByBoard.back(), b->computerWorthSum);
    // The grade's own strength, from the stored sums: a resumed board's early moves are in
    // them but no longer in this run's measurements, which only give the spread.
    extra.estimate.strength = strength::BoardStrength(b->studentWorthSum, b->computerWorthSum, b->studentMoves);
    // Comes after the strength has been replaced, because the band is laid around that value.
    extra.verdict = strength::JudgeAgainstTarget(tryLevel, strength::LevelsWithin(extra.estimate, levelOf));
    extras.push_back(extra);
  }
  std::optional<BTestEndTestExtra> whole;
  if (!boards.empty()) {
    BTestEndTestExtra w;
    // The level comes from the grading rule and the board sums, separately from the estimate,
    // which supplies the band and the verdict.
    w.level = strength::TestLevel(table, sums);
    w.estimate = strength::EstimateTestStrength(worthsByBoard, computerSums);
    // As for a board: the strength from the stored sums, the spread from the measurements.
    w.estimate.strength = strength::BoardStrength(studentTotal, computerTotal, movesTotal);
    w.range = strength::LevelsWithin(w.estimate, levelOf);
    w.verdict = strength::JudgeAgainstTarget(tryLevel, w.range);
    whole = w;
  }
  const std::string folder = writable + session_.GameFolder();
  Poco::AutoPtr<BTestEndLayer> end = BTestEndLayer::create(student_.get(), boards, extras, folder, whole);
  end->SetDelegate(this);
  if (!IsPortraitScreen()) end->setScale(0.6f);
  SetIPadScale(end.get());
  addChild(end.get(), DialogZ::Dialog, kEndTag);
}

void RivovAdureFieldLayer::onBTestEndClose() { StartClose(); }


// ---------------------------------------------------------------------------------------
// Closing

bool RivovAdureFieldLayer::onKeyBack() {
  // The back key asks first, as the close button does, and does not leave the test directly.
  ShowEndMessageBox();
  return true;
}

// Nothing opens while the test is closing or a message box is up, so the settings cannot cover a
// question that waits for its answer.
bool RivovAdureFieldLayer::onKeyMenu() {
  // The menu is the settings (sound, language, password), over the main layer as the front
  // gate opens them; the board waits under the popup.
  if (!Closing() && !MessageBoxLayer::MsgBoxExistFlag)
    if (JDMainLayer* main = AppIni::getInstance()->MainLayer) ShowConfigLayer(main);
  return true;
}

void RivovAdureFieldLayer::ShowEndMessageBox() {
  // Once closing has begun there is nothing left to confirm.
  if (Closing()) return;
  ShowMessageBoxOKCancel(GetMessageString("word.power.test.end2"), this, kBoxEndConfirm, 1);
}

void RivovAdureFieldLayer::onMsgBoxOkEnd(int id) {
  if (id == kBoxEndConfirm || id == kBoxComError || id == kBoxEngine || id == kBoxEndCheck) StartClose();
}

// Dismissing the confirmation means no, so its id is missing here and the test goes on. The other
// three boxes offer no way to continue, and dismissing them closes the test just as OK does.
void RivovAdureFieldLayer::onMsgBoxCloseEnd(int id) {
  if (id == kBoxComError || id == kBoxEngine || id == kBoxEndCheck) StartClose();
}

