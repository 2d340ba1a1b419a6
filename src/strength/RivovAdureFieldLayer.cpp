#include "strength/RivovAdureFieldLayer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "account/ConfigLayer.h"
#include "app/JDMainLayer.h"
#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/scene/Actions.h"
#include "platform/scene/Director.h"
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
#include "ui/SoundHelpers.h"
#include "ui/SpriteFactory.h"
#include "ui/TimeNumSprite.h"

using namespace varnok::scene;

int RivovAdureFieldLayer::MyBPowerLine = 9;

namespace {

constexpr int kResends = 5;
constexpr short kEnginePassCode = 0x2020;
constexpr float kDesignW = 1080;
constexpr float kDesignH = 1920;
constexpr float kBoardBottom = 540;
constexpr float kBoardBottomTablet = 440;
constexpr int kReadyTag = 7300;
constexpr int kEndTag = 7301;
constexpr int kHistoryTag = 7302;

// A picture by name, else an empty sprite of the given size, so the screen is never short
// of a node when its artwork is missing.
Poco::AutoPtr<Sprite> Pic(const std::string& name, const Size& fallback = Size()) {
  if (Poco::AutoPtr<Sprite> s = createSprite(name)) return s;
  Poco::AutoPtr<Sprite> s = Sprite::create();
  s->setContentSize(fallback);
  return s;
}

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
  Poco::AutoPtr<RivovAdureFieldLayer> layer(new RivovAdureFieldLayer(user, group, student));
  layer->Build();
  return layer;
}

RivovAdureFieldLayer::RivovAdureFieldLayer(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student)
    : user_(user, true), group_(group, true), student_(student, true) {
  gameCount_ = strength::GameCountFromCode(AppIni::getInstance()->SystemCodeByte1);
}

RivovAdureFieldLayer::~RivovAdureFieldLayer() = default;

TestPanInfo2* RivovAdureFieldLayer::Current() const {
  if (!boards_ || gameIndex_ < 0 || gameIndex_ >= static_cast<int>(boards_->Boards().size())) return nullptr;
  return boards_->Board(boards_->Boards()[static_cast<size_t>(gameIndex_)]->boardNo);
}

void RivovAdureFieldLayer::Build() {
  setContentSize(Size(kDesignW, kDesignH));
  Poco::AutoPtr<Sprite> bg = Pic(IsPortraitScreen() ? "main_bg.png" : "main_bg_h.png", Size(kDesignW, kDesignH));
  bg->setAnchorPoint(Vec2(0, 0));
  addChild(bg.get(), 0);
  SetBackgroundSprite(bg.get());

  Poco::AutoPtr<Sprite> top = Pic(GetImageNameByLang("main_top_bg.png"), Size(kDesignW, 140));
  top->setAnchorPoint(Vec2(0, 1));
  top->setPosition(Vec2(0, kDesignH));
  addChild(top.get(), 5);
  Poco::AutoPtr<ControlButton> menu = MakeDialogButton("btn_menu.png", [this] { onKeyMenu(); });
  menu->setName("menu");
  menu->setPosition(Vec2(80, top->getContentSize().height / 2));
  top->addChild(menu.get());
  Poco::AutoPtr<ControlButton> close = MakeDialogButton("btn_logout.png", [this] { ShowEndMessageBox(); });
  if (close->getContentSize().width <= 0) close->setPreferredSize(Size(120, 120));
  close->setPosition(Vec2(top->getContentSize().width - 80, top->getContentSize().height / 2));
  close->setName("close");
  top->addChild(close.get());
  closeButton_ = close.get();

  Poco::AutoPtr<Sprite> field = Pic("top_field_bg.png", Size(kDesignW, 200));
  field->setAnchorPoint(Vec2(0.5f, 1));
  field->setPosition(Vec2(kDesignW / 2, kDesignH - top->getContentSize().height));
  field->setName("top.field");
  addChild(field.get(), 5);
  MakeScoreSprite(field.get());
  Poco::AutoPtr<TimeNumSprite> time =
      TimeNumSprite::create(0, 1, "typo_measure_or_%02d.png", "typo_measure_or_%03d.png", "typo_measure_or_colon.png");
  time->setAnchorPoint(Vec2(0.5f, 0.5f));
  time->setPosition(Vec2(860, 80));
  time->setName("time");
  field->addChild(time.get());
  time_ = time.get();

  Poco::AutoPtr<Label> thinking = Text(GetMessageString("test.thinking"), 44, Color4B(255, 255, 255, 255));
  thinking->setAnchorPoint(Vec2(0.5f, 0.5f));
  // In the gap between the board and the board indicators.
  thinking->setPosition(Vec2(kDesignW / 2, 495));
  thinking->setVisible(false);
  thinking->setName("thinking");
  addChild(thinking.get(), 30);
  thinking_ = thinking.get();
  Poco::AutoPtr<Label> progress = Text("", 44, Color4B(255, 255, 255, 255));
  progress->setAnchorPoint(Vec2(0.5f, 0.5f));
  progress->setPosition(Vec2(kDesignW / 2, 495));
  progress->setVisible(false);
  progress->setName("progress");
  addChild(progress.get(), 30);
  progress_ = progress.get();

  BuildBottomBar();
  // Only the empty, locked board here: the boards of the test are not known yet, so a
  // prepared position drawn now would belong to no board (or overwrite a stored one).
  MakeNewPanView();
}

void RivovAdureFieldLayer::BuildBottomBar() {
  Poco::AutoPtr<Sprite> shade = Pic("bottom_back_shade.png", Size(kDesignW, 520));
  shade->setAnchorPoint(Vec2(0, 0));
  addChild(shade.get(), 4);
  Poco::AutoPtr<Sprite> bar = Pic("bottom_field_bg.png", Size(kDesignW, 500));
  bar->setAnchorPoint(Vec2(0, 0));
  addChild(bar.get(), 5);
  bottomBar_ = bar.get();
  Poco::AutoPtr<Label> info = Label::createWithTTF(GetMessageString("test.info.msg"), AppIni::getInstance()->GetDefaultFontName(),
                                                   40, Size(600, 0), TextHAlignment::Left, TextVAlignment::Center);
  info->setTextColor(Color4B(230, 190, 120, 255));
  info->setAnchorPoint(Vec2(0, 0.5f));
  info->setPosition(Vec2(100, 90));
  bar->addChild(info.get());
  for (int k = 0; k < gameCount_; ++k) {
    Indicator ind;
    const float x = 120 + 200 * static_cast<float>(k);
    auto place = [&](const std::string& name, float y, const std::string& nodeName, bool visible) {
      Poco::AutoPtr<Sprite> s = Pic(name, Size(120, 120));
      s->setAnchorPoint(Vec2(0.5f, 0.5f));
      s->setPosition(Vec2(x, y));
      s->setName(nodeName);
      s->setVisible(visible);
      bar->addChild(s.get(), 3);
      return s.get();
    };
    ind.first = place(Numbered("bottom_typo_%02d.png", k + 1), 400, "indicator." + std::to_string(k), true);
    ind.second = place(Numbered("bottom_typo_%02d_s.png", k + 1), 400, "indicator.s." + std::to_string(k), false);
    ind.ok = place(GetImageNameByLang("bottom_stamp_01.png"), 280, "stamp.ok." + std::to_string(k), false);
    ind.fail = place("bottom_stamp_02.png", 280, "stamp.fail." + std::to_string(k), false);
    indicators_.push_back(ind);
  }
  Poco::AutoPtr<ControlButton> pass = MakeDialogButton("bottom_btn_pass.png", [this] { OnPassPressed(); });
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
  BPowerStepInfo2Ptr step = ini->GetStepBPowerListByAStep(student_ ? student_->TryLevel : 0);
  const int bStep = step ? step->BStep : 0;
  const bool korean = ini->Language == "ko";
  Poco::AutoPtr<ImageNumSprite> number =
      ImageNumSprite::create(bStep, "typo_measure_large_%02d.png", "typo_measure_yl_comma.png", "typo_measure_yl_minus.png");
  number->setAnchorPoint(Vec2(0.5f, 0.5f));
  number->setScale(bStep < 10 ? 0.4f : bStep < 20 ? 0.35f : 0.3f);
  number->setName("level.number");
  // The unit follows the level: kyu levels carry StepSub, dan levels do not.
  const bool kyu = step && step->StepSub != 0;
  Poco::AutoPtr<Sprite> unit = Pic(GetImageNameByLang(kyu ? "typo_measure_kyu.png" : "typo_measure_dan.png"));
  unit->setName(kyu ? "unit.kyu" : "unit.dan");
  unit->setAnchorPoint(Vec2(1, 0.5f));
  unit->setScale(0.5f);

  // The level is read as one word, "2 kyu": its own box, centred in the top field and only as
  // wide as the number and the unit need, holds both. In a box as wide as the field the unit
  // would stand at the field's far edge with the timer between it and its number.
  constexpr float kGap = 16;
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
  if (k < 0 || k >= static_cast<int>(indicators_.size())) return nullptr;
  return ok ? indicators_[static_cast<size_t>(k)].ok : indicators_[static_cast<size_t>(k)].fail;
}

BTestEndLayer* RivovAdureFieldLayer::GetEndLayer() const { return dynamic_cast<BTestEndLayer*>(getChildByTag(kEndTag)); }
TempReadyLayer* RivovAdureFieldLayer::GetReadyLayer() const {
  return dynamic_cast<TempReadyLayer*>(getChildByTag(kReadyTag));
}

// ---------------------------------------------------------------------------------------
// Boards

void RivovAdureFieldLayer::MakeNewPanView() {
  if (scroll_) {
    scroll_->removeFromParent();
    scroll_ = nullptr;
    panView_ = nullptr;
  }
  Poco::AutoPtr<BKPanView> view = BKPanView::createTrainBig(MyBPowerLine);
  if (!view) {
    VLOG("RivovAdureFieldLayer::MakeNewPanView no board of size %d", MyBPowerLine);
    return;
  }
  view->SetDelegate(this);
  PanInfo2* header = view->GetPanData()->Header();
  header->gameId = GetLocalTimeStamp();
  header->gameId2 = MyBPowerLine == 19 ? 1 : 0;
  header->gameId3 = 0;
  const Size vs = view->getContentSize();
  Poco::AutoPtr<ScrollView> scroll = ScrollView::create(vs, view.get());
  scroll->setTouchEnabled(false);
  scroll->setBounceable(false);
  scroll->setName("board.scroll");
  const float bottom = AppIni::getInstance()->TabletFlag ? kBoardBottomTablet : kBoardBottom;
  scroll->setPosition(IsPortraitScreen() ? Vec2((kDesignW - vs.width) / 2, bottom) : Vec2(0, 0));
  addChild(scroll.get(), 2);
  scroll_ = scroll.get();
  panView_ = view.get();
  view->SetDirectPutFlag(true);
  view->SetLockFlag(true);
}

void RivovAdureFieldLayer::MakeNewPanViewAll(int size) {
  MyBPowerLine = size;
  MakeNewPanView();
  TestPanInfo2* board = Current();
  if (!panView_ || !board) return;
  if (board->moves.empty()) {
    MakePrevRandomDol();
    SendBTestInfoAddReq(*board);
  } else {
    MakeBTestPrevDol();
  }
  PBInitGame();
}

void RivovAdureFieldLayer::RemakePanView() {
  elapsed_ = 0;
  if (time_) time_->MakeContent(0);
  feed_.Score().Reset();
  if (TestPanInfo2* b = Current()) MakeNewPanViewAll(b->boardSize);
}

void RivovAdureFieldLayer::MakePrevRandomDol() {
  TestPanInfo2* board = Current();
  BKPanData* record = panView_->GetPanData();
  board->boardSize = record->Header()->panSize;
  BKPanData::DolList none, list;
  record->MakeRankdomDol2(board->boardSize, 5, 5, none, list);
  for (const auto& d : list) {
    if (panView_->PrevPutDolColor(d->col, d->row, d->color) < 1) continue;  // a refused stone is not stored
    strength::PushPreparedStone(board->moves, d->col, d->row, d->color);
  }
  panView_->SetCurrentColor(0);
}

void RivovAdureFieldLayer::MakeBTestPrevDol() {
  TestPanInfo2* board = Current();
  std::vector<uint8_t> kept;
  for (size_t i = 0; i + 1 < board->moves.size(); i += 2) {
    Poco::AutoPtr<BKDolData> d(BKDolData::createFromCode(board->moves[i], board->moves[i + 1], static_cast<int16_t>(i / 2)));
    if (d->isStone) {
      VLOG("MakeBTestPrevDol (%d %d %d)", d->col, d->row, d->color);
      if (panView_->PrevPutDolColor(d->col, d->row, d->color) < 1) continue;
    } else {
      // A pass is replayed as a pass, so a ko retake it made legal stays legal and every
      // later move keeps its number (and its stage weight).
      panView_->SetCurrentColor(d->color);
      panView_->PassDol(true, false);
      panView_->RemovePassDolSprite(false);
    }
    kept.push_back(board->moves[i]);
    kept.push_back(board->moves[i + 1]);
  }
  board->moves = kept;
  panView_->SetCurrentColor(0);
}

void RivovAdureFieldLayer::PBInitGame() {
  unschedule("feed");
  feed_.Start(panView_->GetPanData()->Header()->panSize, panView_->GetPanData()->MoveBytes());
  schedule([this](float dt) { ScheduleAutoCheckPutDolAn(dt); }, 0.1f, "feed");
  if (!feed_.EngineReady()) EngineFailed();
}

void RivovAdureFieldLayer::StartEndBTest() {
  const int next = boards_ ? boards_->NextBoardIndex() : -1;
  if (next < 0) {
    BTestEndShowMessage();
    return;
  }
  gameIndex_ = next;
  MyBPowerLine = Current()->boardSize;
  RemakePanView();
  StartSpriteAnimation();
  VisibleCountSprite(gameIndex_, false);
}

void RivovAdureFieldLayer::StartSpriteAnimation() {
  started_ = false;
  inPlay_ = true;
  Poco::AutoPtr<Sprite> start = Pic(GetImageNameByLang("spbattle_start.png"), Size(600, 200));
  start->setPosition(Vec2(getContentSize().width / 2, 0.6f * getContentSize().height));
  start->setName("start.picture");
  addChild(start.get(), 20);
  Poco::AutoPtr<Node> counter = Node::create();
  float x = 0;
  for (const std::string& name : {Numbered("sp_bonus_number_%02d.png", gameIndex_ + 1), std::string("typo_measure_br_slash.png"),
                                  Numbered("sp_bonus_number_%02d.png", gameCount_)}) {
    Poco::AutoPtr<Sprite> s = Pic(name);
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
  start->runAction(Sequence::create({JumpBy::create(1.f, Vec2(0, -10), 10, 1).get(), FadeOut::create(1.f).get(),
                                     CallFunc::create([this] {
                                       started_ = true;
                                       passFlag_ = false;
                                       inputFlag_ = true;
                                       feed_.Score().consecutivePasses = 0;
                                       schedule([this](float) {
                                         ++elapsed_;
                                         if (time_) time_->MakeContent(elapsed_);
                                       }, 1.f, "second");
                                       UnlockWhenReady();
                                     }).get(),
                                     RemoveSelf::create().get()})
                       .get());
}

void RivovAdureFieldLayer::UnlockWhenReady() {
  // The board opens once the start animation has run and the stones it starts from have all
  // been valued (the engine must stand on the whole position before the student moves).
  if (!panView_ || !started_ || !inPlay_ || computer_ != Computer::kIdle || feed_.Busy()) return;
  if (progress_) progress_->setVisible(false);
  panView_->SetLockFlag(false);
}

// ---------------------------------------------------------------------------------------
// Exchange

void RivovAdureFieldLayer::onEnter() {
  JDAnimationLayer::onEnter();
  if (!firstShow_) return;
  firstShow_ = false;
  scheduleOnce([this](float) { SendBTestInfoAllReq(); }, 0.1f, "allReq");
}

void RivovAdureFieldLayer::onExit() {
  unscheduleAllCallbacks();
  JDAnimationLayer::onExit();
}

void RivovAdureFieldLayer::SendBTestInfoAllReq() {
  if (!user_ || !group_ || !student_) return;
  RunActionWaitAnimation(this);
  JDMsgPtr m = MakeBTestInfoAllReq(user_->UserNo, group_->GroupKey, student_->StudentNo, student_->TryLevel);
  allReqMsgNo_ = m->MsgNo;
  SendMsgToServer(m.get(), kResends);
}

void RivovAdureFieldLayer::SendBTestInfoMultiAddReq() {
  JDMsgPtr m = MakeBTestInfoMultiAddReq(user_->UserNo, boards_->Boards());
  SendMsgToServer(m.get(), kResends);
}

int64_t RivovAdureFieldLayer::SendBTestInfoAddReq(const TestPanInfo2& board) {
  JDMsgPtr m = MakeBTestInfoAddReq(board);
  SendMsgToServer(m.get(), kResends);
  return m->MsgNo;
}

const std::vector<std::pair<int, RivovAdureFieldLayer::ReplyHandler>>& RivovAdureFieldLayer::Handlers() {
  static const std::vector<std::pair<int, ReplyHandler>> table = {
      {BTestCommand::HistoryReply, &RivovAdureFieldLayer::ProcessPowerTestHis},
      {BTestCommand::AddBoardReply, &RivovAdureFieldLayer::ProcessBTestAdd},
      {BTestCommand::AddBoardsReply, &RivovAdureFieldLayer::ProcessBTestMultiAdd},
      {BTestCommand::AllBoardsReply, &RivovAdureFieldLayer::ProcessBTestAllReq},
      {BTestCommand::BoardDataReply, &RivovAdureFieldLayer::ProcessBTestDataMultiReq},
  };
  return table;
}

bool RivovAdureFieldLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t messageNo) {
  if (!message) return false;
  for (const auto& [c, handler] : Handlers()) {
    if (c == command) {
      (this->*handler)(*message, messageNo);
      return true;
    }
  }
  return false;
}

bool RivovAdureFieldLayer::onComError(JDMsgClass*, int command, int code, int64_t) {
  VLOG("RivovAdureFieldLayer::onComError cmd %d code %d", command, code);
  if (command == BTestCommand::AllBoards || command == BTestCommand::AddBoards || command == BTestCommand::BoardData) {
    StopActionWaitAnimation(this);
    ShowMessageBox(GetErrMsg(code), this, kBoxComError);
    return true;
  }
  // A lost board save is sent again by the next save or the end check.
  return command == BTestCommand::AddBoard;
}

void RivovAdureFieldLayer::ProcessBTestAllReq(JDMsgClass& m, int64_t) {
  const auto reply = ReadBTestAllReply(m);
  if (!reply) return;
  const BTestOwner who{student_->Owner ? student_->Owner : user_->UserNo, group_->GroupKey, student_->StudentNo};
  if (!boards_) boards_ = std::make_unique<BTestBoardList>(who, gameCount_, static_cast<uint8_t>(MyBPowerLine));
  const auto next = boards_->ApplyAllReply(*reply, [](TestPanInfo2& b) { strength::MakePrevRandomDol2(b); });
  if (next.kind == BTestBoardList::Next::kDrop) return;
  // Boards that ended here before but never reached the server go out again as they ended.
  for (const auto& listed : boards_->Boards()) {
    TestPanInfo2* b = boards_->Board(listed->boardNo);
    if (b->Ended()) continue;
    const TestPanInfo2Ptr kept = strength::FindPendingEnd(who, b->boardNo);
    if (!kept || kept->moves.size() < b->moves.size()) continue;
    VLOG("RivovAdureFieldLayer::ProcessBTestAllReq board %d ended before; sent again", b->boardNo);
    b->studentWorthSum = kept->studentWorthSum;
    b->computerWorthSum = kept->computerWorthSum;
    b->studentMoves = kept->studentMoves;
    b->level = kept->level;
    b->boardSize = kept->boardSize;
    b->moves = kept->moves;
    b->status = TestPanInfo2::kEnded;
    boards_->NoteEndSave(*b, SendBTestInfoAddReq(*b));
  }
  gameIndex_ = 0;
  for (const auto& b : boards_->Boards()) MakeOKFailSprite(*b, true);
  FollowBoardList(next);
}

void RivovAdureFieldLayer::ProcessBTestDataMultiReq(JDMsgClass& m, int64_t) {
  if (!boards_) return;
  const auto reply = ReadBTestDataReply(m);
  if (!reply) return;
  FollowBoardList(boards_->ApplyDataReply(*reply, [](TestPanInfo2& b) { strength::MakePrevRandomDol2(b); }));
}

void RivovAdureFieldLayer::FollowBoardList(const BTestBoardList::Next& next) {
  switch (next.kind) {
    case BTestBoardList::Next::kDrop:
      return;
    case BTestBoardList::Next::kReady:
      StopActionWaitAnimation(this);
      ShowTempReadyLayer();
      return;
    case BTestBoardList::Next::kSendMultiAdd:
      SendBTestInfoMultiAddReq();
      return;
    case BTestBoardList::Next::kRequestData: {
      JDMsgPtr m = MakeBTestDataMultiReq(student_->TryLevel, next.boards, next.dataNumbers);
      SendMsgToServer(m.get(), kResends);
      return;
    }
  }
}

void RivovAdureFieldLayer::ProcessBTestMultiAdd(JDMsgClass& m, int64_t) {
  const auto reply = ReadBTestMultiAddReply(m);
  if (!reply) return;
  StopActionWaitAnimation(this);
  if (reply->userNo == user_->UserNo && !GetReadyLayer() && !inPlay_) ShowTempReadyLayer();
}

void RivovAdureFieldLayer::ProcessBTestAdd(JDMsgClass& m, int64_t msgNo) {
  const auto reply = ReadBTestAddReply(m);
  if (!reply || !boards_) return;
  if (!boards_->ApplyAddReply(*reply, msgNo)) return;
  if (const TestPanInfo2* b = boards_->Board(reply->boardNo); b && b->sendState == TestPanInfo2::kAcknowledged) {
    strength::ForgetPendingEnd(*b);
  }
  if (reply->testState == 2) {
    student_->TestStatus = 2;
    student_->Value2 = reply->result;
    student_->ResultLevel = reply->resultLevel;
    student_->Value1 = reply->value1;
  }
}

void RivovAdureFieldLayer::ProcessPowerTestHis(JDMsgClass& m, int64_t) {
  const auto reply = ReadBTestHisReply(m);
  if (!reply) return;
  // Only a list someone asked for, of the user logged in, and never over a board in play.
  if (!historyAsked_ || reply->userNo != user_->UserNo || inPlay_) {
    VLOG("RivovAdureFieldLayer::ProcessPowerTestHis list of user %u not shown", reply->userNo);
    return;
  }
  historyAsked_ = false;
  StopActionWaitAnimation(this);
  history_.clear();
  for (const auto& e : reply->entries) history_.push_back(StudentPowerHis{e.userNo, e.time, e.level});
  scheduleOnce([this](float) {
    Poco::AutoPtr<RivovAdureHisLayer> his = RivovAdureHisLayer::create(history_);
    addChild(his.get(), DialogZ::Dialog, kHistoryTag);
  }, 0.1f, "history");
}

void RivovAdureFieldLayer::ShowTempReadyLayer() {
  if (GetReadyLayer()) return;
  Poco::AutoPtr<TempReadyLayer> ready = TempReadyLayer::create(student_.get());
  ready->SetDelegate(this);
  addChild(ready.get(), DialogZ::Dialog, kReadyTag);
}

void RivovAdureFieldLayer::onTempReadyClose() { StartEndBTest(); }

void RivovAdureFieldLayer::onTempReadyExit() { StartClose(); }

// ---------------------------------------------------------------------------------------
// Play

void RivovAdureFieldLayer::ScheduleAutoCheckPutDolAn(float) {
  if (engineFailed_) return;
  if (const auto m = feed_.Tick()) Apply(*m);
  if (!feed_.EngineReady()) {
    EngineFailed();
    return;
  }
  if (progress_ && !started_) {
    const int done = feed_.Started() - feed_.Waiting();
    progress_->setString(GetMessageString("test.progress") + " " + std::to_string(done) + " / " +
                         std::to_string(feed_.Started()));
    progress_->setVisible(feed_.Busy());
  } else if (progress_) {
    progress_->setVisible(false);
  }
  if (computer_ == Computer::kMeasuring && !feed_.Holds(awaitSeq_)) {
    computer_ = Computer::kIdle;
    awaitSeq_ = -1;
    inputFlag_ = true;
  }
  if (!feed_.Busy()) UnlockWhenReady();
}

void RivovAdureFieldLayer::Apply(const MeasuredMove& m) {
  TestPanInfo2* board = Current();
  if (!board) return;
  measured_[board->boardNo].push_back(m);
  if (m.colour == 1) {
    board->studentWorthSum += m.worth;
    board->studentMoves += 1;
  } else {
    board->computerWorthSum += m.worth;
    // Progress is saved after every valued computer move.
    SendBTestInfoAddReq(*board);
  }
}

void RivovAdureFieldLayer::onPutDol(BKPanView* view, bool flag, int, int seq, uint8_t codeA, uint8_t codeB,
                                    const std::vector<int16_t>&) {
  TestPanInfo2* board = Current();
  if (view != panView_ || !board) return;
  Poco::AutoPtr<BKDolData> d(BKDolData::createFromCode(codeA, codeB, static_cast<int16_t>(seq)));
  board->moves.push_back(codeA);
  board->moves.push_back(codeB);
  feed_.Queue(d->col, d->row, d->color, seq);
  if (!flag) {
    SoundPutDol();
    inputFlag_ = true;
    view->ClearStudyAlphaSpriteVec();
    view->SetLockFlag(true);
    AI2NextSu();
  } else {
    computer_ = Computer::kMeasuring;
    awaitSeq_ = seq;
  }
}

void RivovAdureFieldLayer::onPutDolRefused(BKPanView* view, int col, int row, int color, int errorCode, bool flag) {
  if (view != panView_ || !flag) return;
  // The computer chose a point our rules refuse: it passes instead, so the board goes on.
  VLOG("RivovAdureFieldLayer: computer stone (%d %d %d) refused (%d), passing", col, row, color, errorCode);
  const int before = static_cast<int>(panView_->GetPanData()->Moves().size());
  panView_->SetCurrentColor(1);
  panView_->PassDol(true, false);
  AppendLastMove(before);
}

void RivovAdureFieldLayer::AI2NextSu() {
  computer_ = Computer::kWaiting;
  schedule([this](float dt) { ScheduleNextPutDolAI2(dt); }, 1.f, "ai2");
}

void RivovAdureFieldLayer::ScheduleNextPutDolAI2(float) {
  if (engineFailed_ || !feed_.ReadyForComputer()) return;
  unschedule("ai2");
  PBComThink2();
}

void RivovAdureFieldLayer::PBComThink2() {
  computer_ = Computer::kThinking;
  if (thinking_) thinking_->setVisible(true);
  engine_.PB_GetAIEnginePosThread(2);
  schedule([this](float dt) { PollComThink(dt); }, 0.1f, "think");
}

void RivovAdureFieldLayer::PollComThink(float) {
  if (engine_.PB_GetLastWorthFlag() != 0) return;
  unschedule("think");
  if (thinking_) thinking_->setVisible(false);
  computer_ = Computer::kIdle;
  if (!engine_.PB_IsReady()) {
    EngineFailed();
    return;
  }
  const short code = engine_.PB_GetAIEnginePos2();
  const int size = panView_->GetPanData()->Header()->panSize;
  if (code == kEnginePassCode) {
    const int before = static_cast<int>(panView_->GetPanData()->Moves().size());
    panView_->SetCurrentColor(1);
    panView_->PassDol(true, false);
    AppendLastMove(before);
    if (passFlag_) {
      ScheduleJudgeAIBattle();
      return;
    }
    passFlag_ = true;
    inputFlag_ = true;
    panView_->SetLockFlag(false);
    return;
  }
  engine_.PB_PutStone(code, 2);
  engine_.PB_GetRet();
  const int col = code & 0xFF;
  const int row = size - (code >> 8) - 1;
  passFlag_ = false;
  // The view reports the stone through onPutDol, which queues it for valuing; the board
  // stays locked until that value has been read.
  panView_->PutDol(col, row, 1, true);
  if (computer_ == Computer::kIdle) {  // refused and answered by a pass
    inputFlag_ = true;
    panView_->SetLockFlag(false);
  }
}

void RivovAdureFieldLayer::AppendLastMove(int movesBefore) {
  TestPanInfo2* board = Current();
  BKPanData* record = panView_ ? panView_->GetPanData() : nullptr;
  if (!board || !record || static_cast<int>(record->Moves().size()) <= movesBefore) return;
  const auto& bytes = record->MoveBytes();
  board->moves.push_back(bytes[bytes.size() - 2]);
  board->moves.push_back(bytes[bytes.size() - 1]);
}

void RivovAdureFieldLayer::OnPassPressed() {
  if (!panView_ || panView_->GetLockFlag() || !inputFlag_ || !inPlay_) return;
  inputFlag_ = false;
  BKPanData* record = panView_->GetPanData();
  const int before = static_cast<int>(record->Moves().size());
  panView_->SetCurrentColor(0);
  panView_->PassDolCheck(false);
  AppendLastMove(before);
  const int seq = static_cast<int>(record->Moves().size()) - 1;
  if (passFlag_) {
    // The computer passed and no stone of its came since: the board ends.
    Apply(feed_.MeasurePass(1, seq));
    panView_->SetLockFlag(true);
    ScheduleJudgeAIBattle();
    return;
  }
  Apply(feed_.MeasurePass(1, seq));
  panView_->SetLockFlag(true);
  passFlag_ = true;
  AI2NextSu();
}

void RivovAdureFieldLayer::ScheduleJudgeAIBattle() {
  scheduleOnce([this](float) { CheckerGameAIBattle(); }, 1.f, "judge");
}

void RivovAdureFieldLayer::CheckerGameAIBattle() {
  VLOG("CheckerGameAIBattle start");
  unschedule("second");
  panView_->ViewSingleCheckerVector(false, false);
  const auto count = strength::CountFinishedBoard(*panView_->GetPanData());
  panView_->RemoveTakeBackSprite(false);
  // The count plays no part in the grade: a failed count is logged and the board is still
  // finished, so the student's test can end and the group's tests be closed.
  if (count) {
    blackResult_ = static_cast<int16_t>(count->black);
    whiteResult_ = static_cast<int16_t>(count->white);
  } else {
    VLOG("CheckerGameAIBattle count failed; the board is graded without it");
    blackResult_ = whiteResult_ = 0;
  }
  inPlay_ = false;
  scheduleOnce([this](float) { ScheduleSendBPowerTestResult(); }, 2.f, "result");
}

void RivovAdureFieldLayer::ScheduleSendBPowerTestResult() {
  VLOG("ScheduleSendBPowerTestResult board %d", gameIndex_);
  TestPanInfo2* board = Current();
  if (!board) return;
  board->level = strength::BoardLevel(AppIni::getInstance()->StepTable, board->studentWorthSum, board->computerWorthSum,
                                      board->studentMoves);
  board->status = TestPanInfo2::kEnded;
  SaveGameFile(*board);
  const int64_t msgNo = SendBTestInfoAddReq(*board);
  boards_->NoteEndSave(*board, msgNo);
  scheduleOnce([this](float) {
    if (panView_) panView_->RemovePassDolSprite(false);
    scheduleOnce([this](float) { StartOKFailSpriteAnimation(); }, 0.5f, "stamp");
  }, 0.2f, "passMarks");
}

void RivovAdureFieldLayer::StartOKFailSpriteAnimation() {
  TestPanInfo2* board = Current();
  if (!board) return;
  const bool ok = strength::BoardPassed(student_->TryLevel, board->level);
  Poco::AutoPtr<Sprite> stamp = Pic(ok ? GetImageNameByLang("bottom_stamp_01.png") : "bottom_stamp_02.png", Size(160, 160));
  stamp->setName(ok ? "flying.stamp.ok" : "flying.stamp.fail");
  stamp->setScale(2);
  const Vec2 start(IsPortraitScreen() ? getContentSize().width / 2 : getContentSize().height / 2, 0.6f * getContentSize().height);
  stamp->setPosition(start);
  addChild(stamp.get(), 2000);
  const int index = gameIndex_;
  Vec2 end = start;
  if (Node* target = GetStamp(index, ok)) end = convertToNodeSpace(target->convertToWorldSpace(Vec2(target->getContentSize().width / 2, target->getContentSize().height / 2)));
  auto sign = [] { return GetRandomNum(2) ? 1.f : -1.f; };
  const float sx = sign();
  BezierConfig bezier;
  bezier.controlPoint1 = Vec2(start.x + GetRandomNum(200) + sx * 400, start.y + sign() * GetRandomNum(500) + 100);
  bezier.controlPoint2 = Vec2(start.x + GetRandomNum(150) + sx * 600, start.y + sign() * GetRandomNum(400) + 150);
  bezier.endPosition = end;
  stamp->runAction(Sequence::create({JumpBy::create(1.f, Vec2(0, -10), 10, 1).get(),
                                     Spawn::create({BezierTo::create(1.f, bezier).get(), ScaleTo::create(1.f, 1.f).get()}).get(),
                                     CallFunc::create([this, index, ok] {
                                       VisibleOKFailSprite(index, ok);
                                       VisibleCountSprite(index, false);
                                       if (Node* target = GetStamp(index, ok)) {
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
                                       StartNextBoard();
                                     }).get(),
                                     RemoveSelf::create().get()})
                       .get());
}

void RivovAdureFieldLayer::StartNextBoard() {
  // The next board is the next that has not ended, never index + 1 whatever its state.
  const int next = boards_->NextBoardIndex();
  if (next >= 0) {
    gameIndex_ = next;
    MyBPowerLine = Current()->boardSize;
    feed_.Score().Reset();
    MakeNewPanViewAll(MyBPowerLine);
    StartSpriteAnimation();
    VisibleCountSprite(gameIndex_, true);
    return;
  }
  RunActionWaitAnimation(this);
  endChecks_ = 0;
  scheduleOnce([this](float) { ScheduleBTestEnd(); }, 3.f, "endCheck");
}

void RivovAdureFieldLayer::ScheduleBTestEnd() {
  const auto open = boards_->Unacknowledged();
  if (open.empty()) {
    scheduleOnce([this](float) {
      StopActionWaitAnimation(this);
      BTestEndShowMessage();
    }, 0.1f, "endOpen");
    return;
  }
  if (++endChecks_ > kEndCheckRounds) {
    // The boards keep their state; the next start of the test sends them again.
    VLOG("RivovAdureFieldLayer::ScheduleBTestEnd %zu boards unacknowledged after %d rounds", open.size(), kEndCheckRounds);
    for (const auto& b : open) strength::KeepPendingEnd(*b);
    StopActionWaitAnimation(this);
    ShowMessageBox(GetMessageString("test.end.check.fail"), this, kBoxEndCheck);
    return;
  }
  for (const auto& b : open) boards_->NoteEndSave(*boards_->Board(b->boardNo), SendBTestInfoAddReq(*b));
  scheduleOnce([this](float) { ScheduleBTestEnd(); }, 5.f, "endCheck");
}

void RivovAdureFieldLayer::MakeOKFailSprite(const TestPanInfo2& board, bool quiet) {
  if (!board.Ended()) return;
  const bool ok = strength::BoardPassed(student_->TryLevel, board.level);
  VisibleOKFailSprite(board.boardNo, ok);
  (void)quiet;
}

void RivovAdureFieldLayer::VisibleOKFailSprite(int index, bool ok) {
  if (index < 0 || index >= static_cast<int>(indicators_.size())) return;
  indicators_[static_cast<size_t>(index)].ok->setVisible(ok);
  indicators_[static_cast<size_t>(index)].fail->setVisible(!ok);
}

void RivovAdureFieldLayer::VisibleCountSprite(int index, bool first) {
  if (index < 0 || index >= static_cast<int>(indicators_.size())) return;
  indicators_[static_cast<size_t>(index)].first->setVisible(first);
  indicators_[static_cast<size_t>(index)].second->setVisible(!first);
}

std::string RivovAdureFieldLayer::GetGameFile(int k) const {
  return strength::TestGameFile(group_ ? group_->GroupKey : 0, student_ ? student_->StudentNo : 0, k);
}

void RivovAdureFieldLayer::SaveGameFile(const TestPanInfo2& board) {
  const auto it = measured_.find(board.boardNo);
  static const std::vector<MeasuredMove> none;
  const SgfGame game = strength::GameFromTestBoard(board, it != measured_.end() ? it->second : none,
                                                   student_ ? student_->Name : std::string(), 0,
                                                   GetFormatYMD(GetLocalTimeStamp()),
                                                   strength::ResultFromHalfPoints(blackResult_, whiteResult_));
  strength::SaveTestGame(game, GetGameFile(board.boardNo));
}

void RivovAdureFieldLayer::BTestEndShowMessage() {
  if (GetEndLayer()) return;
  const std::vector<TestPanInfo2Ptr> boards = boards_ ? boards_->Boards() : std::vector<TestPanInfo2Ptr>();
  const std::string writable = varnok::platform::Assets::Shared().WritablePath();
  const auto& table = AppIni::getInstance()->StepTable;
  const auto levelOf = [&table](int s) { return static_cast<int>(strength::BoardLevel(table, s, 0, 1)); };
  const int tryLevel = student_ ? student_->TryLevel : 0;
  std::vector<BTestEndBoardExtra> extras;
  std::vector<std::vector<int>> worthsByBoard;
  std::vector<int> computerSums, levels;
  int studentTotal = 0, computerTotal = 0, movesTotal = 0;
  for (const auto& b : boards) {
    BTestEndBoardExtra extra;
    std::error_code ec;
    if (std::filesystem::exists(writable + GetGameFile(b->boardNo), ec)) extra.gameFile = GetGameFile(b->boardNo);
    const auto it = measured_.find(b->boardNo);
    worthsByBoard.push_back(it != measured_.end() ? strength::StudentWorths(it->second) : std::vector<int>());
    computerSums.push_back(b->computerWorthSum);
    levels.push_back(b->level);
    studentTotal += b->studentWorthSum;
    computerTotal += b->computerWorthSum;
    movesTotal += b->studentMoves;
    extra.estimate = strength::EstimateStrength(worthsByBoard.back(), b->computerWorthSum);
    // The grade's own strength, from the stored sums: a resumed board's early moves are in
    // them but no longer in this run's measurements, which only give the spread.
    extra.estimate.strength = strength::BoardStrength(b->studentWorthSum, b->computerWorthSum, b->studentMoves);
    extra.verdict = strength::JudgeAgainstTarget(tryLevel, strength::LevelsWithin(extra.estimate, levelOf));
    extras.push_back(extra);
  }
  std::optional<BTestEndTestExtra> whole;
  if (!boards.empty()) {
    BTestEndTestExtra w;
    w.level = strength::TestLevel(levels);
    w.estimate = strength::EstimateTestStrength(worthsByBoard, computerSums);
    // As for a board: the strength from the stored sums, the spread from the measurements.
    w.estimate.strength = strength::BoardStrength(studentTotal, computerTotal, movesTotal);
    w.range = strength::LevelsWithin(w.estimate, levelOf);
    w.verdict = strength::JudgeAgainstTarget(tryLevel, w.range);
    whole = w;
  }
  const std::string folder = writable + strength::TestGameFolder(group_ ? group_->GroupKey : 0, student_ ? student_->StudentNo : 0);
  Poco::AutoPtr<BTestEndLayer> end = BTestEndLayer::create(student_.get(), boards, extras, folder, whole);
  end->SetDelegate(this);
  if (!IsPortraitScreen()) end->setScale(0.6f);
  SetIPadScale(end.get());
  addChild(end.get(), DialogZ::Dialog, kEndTag);
}

void RivovAdureFieldLayer::onBTestEndClose() { StartClose(); }

void RivovAdureFieldLayer::EngineFailed() {
  if (engineFailed_) return;
  engineFailed_ = true;
  VLOG("RivovAdureFieldLayer: the engine cannot be reached; the test closes");
  unschedule("feed");
  unschedule("ai2");
  unschedule("think");
  if (thinking_) thinking_->setVisible(false);
  if (panView_) panView_->SetLockFlag(true);
  inPlay_ = false;
  ShowMessageBox(GetMessageString("test.engine.missing"), this, kBoxEngine);
}

// ---------------------------------------------------------------------------------------
// Closing

bool RivovAdureFieldLayer::onKeyBack() {
  ShowEndMessageBox();
  return true;
}

bool RivovAdureFieldLayer::onKeyMenu() {
  // The menu is the settings (sound, language, password), over the main layer as the front
  // gate opens them; the board waits under the popup.
  if (!closing_ && !MessageBoxLayer::MsgBoxExistFlag)
    if (JDMainLayer* main = AppIni::getInstance()->MainLayer) ShowConfigLayer(main);
  return true;
}

void RivovAdureFieldLayer::ShowEndMessageBox() {
  if (closing_) return;
  ShowMessageBoxOKCancel(GetMessageString("word.power.test.end2"), this, kBoxEndConfirm, 1);
}

void RivovAdureFieldLayer::onMsgBoxOkEnd(int id) {
  if (id == kBoxEndConfirm || id == kBoxComError || id == kBoxEngine || id == kBoxEndCheck) StartClose();
}

void RivovAdureFieldLayer::onMsgBoxCloseEnd(int id) {
  if (id == kBoxComError || id == kBoxEngine || id == kBoxEndCheck) StartClose();
}

void RivovAdureFieldLayer::StartClose() {
  if (closing_) return;
  closing_ = true;
  inPlay_ = false;
  closeChecks_ = 0;
  schedule([this](float dt) { CloseStep(dt); }, 0.1f, "close");
}

void RivovAdureFieldLayer::CloseStep(float) {
  unschedule("feed");
  unschedule("ai2");
  unschedule("think");
  feed_.Stop();
  if (engine_.PB_GetLastWorthFlag() != 0) {
    // An engine that does not come back is stopped; the next board starts it again.
    if (++closeChecks_ == kCloseWaitChecks) engine_.PB_Abort();
    if (closeChecks_ < 2 * kCloseWaitChecks) return;
    VLOG("RivovAdureFieldLayer::CloseStep the engine stays busy; closing without it");
  }
  unschedule("close");
  Poco::AutoPtr<RivovAdureFieldLayer> keep(this, true);
  if (scroll_) scroll_->removeFromParent();
  scroll_ = nullptr;
  panView_ = nullptr;
  if (closeHandler_) {
    closeHandler_();
  } else if (getParent()) {
    removeFromParent();
  }
}
