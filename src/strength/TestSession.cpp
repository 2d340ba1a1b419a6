#include "strength/TestSession.h"

#include <algorithm>
#include <cmath>

#include "net/ComServerManager.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Helpers.h"
#include "strength/BoardCount.h"
#include "strength/GameScoring.h"
#include "strength/PendingEndSaves.h"
#include "strength/PreparedPositions.h"
#include "strength/TestGameFiles.h"
#include "strength/TestElapsed.h"
#include "strength/TestGrading.h"

int TestSession::MyBPowerLine = 9;

namespace {
constexpr int kResends = 5;
}  // namespace

std::unique_ptr<TestBoardSurface> TestSessionView::MakeBoard(int size) {
  auto board = std::make_unique<RecordSurface>(size);
  if (!board->Valid()) return nullptr;
  return board;
}

TestSession::TestSession(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student, TestSessionView* view)
    : view_(view ? view : &none_), user_(user, true), group_(group, true), student_(student, true) {
  gameCount_ = strength::GameCountFromCode(AppIni::getInstance()->SystemCodeByte1);
}

TestSession::~TestSession() { *alive_ = false; }

TestPanInfo2* TestSession::Current() const {
  if (!boards_ || gameIndex_ < 0 || gameIndex_ >= static_cast<int>(boards_->Boards().size())) return nullptr;
  return boards_->Board(boards_->Boards()[static_cast<size_t>(gameIndex_)]->boardNo);
}

bool TestSession::StudentsTurn() const {
  return surface_ && inPlay_ && !closing_ && inputFlag_ && !surface_->Locked();
}

std::string TestSession::GameFile(int k) const {
  return strength::TestGameFile(group_ ? group_->GroupKey : 0, student_ ? student_->StudentNo : 0, k);
}

std::string TestSession::GameFolder() const {
  return strength::TestGameFolder(group_ ? group_->GroupKey : 0, student_ ? student_->StudentNo : 0);
}

// ---------------------------------------------------------------------------------------
// Timers, in the session's own time

namespace {
int64_t Micros(float seconds) { return seconds > 0 ? std::llround(static_cast<double>(seconds) * 1e6) : 0; }
}  // namespace

void TestSession::Every(const std::string& name, float interval, std::function<void()> fn) {
  Stop(name);
  timers_.push_back(Timer{++nextTimer_, name, Micros(interval), 0, true, std::move(fn)});
}

void TestSession::Once(const std::string& name, float delay, std::function<void()> fn) {
  Stop(name);
  timers_.push_back(Timer{++nextTimer_, name, Micros(delay), 0, false, std::move(fn)});
}

void TestSession::Stop(const std::string& name) {
  std::erase_if(timers_, [&](const Timer& t) { return t.name == name; });
}

bool TestSession::Running(const std::string& name) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.name == name; });
}

void TestSession::Tick(float dt) { TickMicros(Micros(dt)); }

void TestSession::TickMicros(int64_t dt) {
  // A timer that fires may stop or start others: each is looked up by its id before it runs,
  // and one started during this tick waits for the next.
  const std::shared_ptr<bool> alive = alive_;
  std::vector<int> ids;
  for (const auto& t : timers_) ids.push_back(t.id);
  const auto find = [this](int id) {
    return std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
  };
  for (int id : ids) {
    auto it = find(id);
    if (it == timers_.end()) continue;
    it->elapsed += dt;
    // A repeating timer catches up on every interval that has passed, as the scheduler does.
    while (it != timers_.end() && it->elapsed >= it->interval) {
      std::function<void()> fn = it->fn;
      if (!it->repeat) {
        timers_.erase(it);
        fn();
        if (!*alive) return;
        break;
      }
      if (it->interval <= 0) {
        it->elapsed = 0;
        fn();
        if (!*alive) return;
        break;
      }
      it->elapsed -= it->interval;
      fn();
      if (!*alive) return;
      it = find(id);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Boards

void TestSession::ShowEmptyBoard() { MakeNewPanView(); }

void TestSession::MakeNewPanView() {
  surface_ = view_->MakeBoard(MyBPowerLine);
  if (!surface_) {
    VLOG("TestSession::MakeNewPanView no board of size %d", MyBPowerLine);
    return;
  }
  PanInfo2* header = surface_->Record()->Header();
  header->gameId = GetLocalTimeStamp();
  header->gameId2 = MyBPowerLine == 19 ? 1 : 0;
  header->gameId3 = 0;
  surface_->SetLocked(true);
}

void TestSession::MakeNewPanViewAll(int size) {
  MyBPowerLine = size;
  MakeNewPanView();
  TestPanInfo2* board = Current();
  if (!surface_ || !board) return;
  if (board->moves.empty() && prepare_) {
    // A set start is drawn into the board's moves and placed as a stored one is.
    board->boardSize = static_cast<uint8_t>(size);
    prepare_(*board);
    MakeBTestPrevDol();
    SendBTestInfoAddReq(*board);
  } else if (board->moves.empty()) {
    MakePrevRandomDol();
    SendBTestInfoAddReq(*board);
  } else {
    MakeBTestPrevDol();
  }
  PBInitGame();
}

void TestSession::RemakePanView() {
  elapsed_ = 0;
  view_->ElapsedChanged(0);
  feed_.Score().Reset();
  if (TestPanInfo2* b = Current()) MakeNewPanViewAll(b->boardSize);
}

BTestBoardList::Prepare TestSession::Preparer() const {
  if (prepare_) return prepare_;
  return [](TestPanInfo2& b) { strength::MakePrevRandomDol2(b); };
}

void TestSession::MakePrevRandomDol() {
  TestPanInfo2* board = Current();
  BKPanData* record = surface_->Record();
  board->boardSize = record->Header()->panSize;
  BKPanData::DolList none, list;
  record->MakeRankdomDol2(board->boardSize, 5, 5, none, list);
  for (const auto& d : list) {
    if (surface_->PlacePrepared(d->col, d->row, d->color) < 1) continue;  // a refused stone is not stored
    strength::PushPreparedStone(board->moves, d->col, d->row, d->color);
  }
  surface_->SetNextColour(0);
}

void TestSession::MakeBTestPrevDol() {
  TestPanInfo2* board = Current();
  std::vector<uint8_t> kept;
  for (size_t i = 0; i + 1 < board->moves.size(); i += 2) {
    Poco::AutoPtr<BKDolData> d(BKDolData::createFromCode(board->moves[i], board->moves[i + 1], static_cast<int16_t>(i / 2)));
    if (d->isStone) {
      VLOG("MakeBTestPrevDol (%d %d %d)", d->col, d->row, d->color);
      if (surface_->PlacePrepared(d->col, d->row, d->color) < 1) continue;
    } else {
      // A pass is replayed as a pass, so a ko retake it made legal stays legal and every
      // later move keeps its number (and its stage weight).
      surface_->ReplayPass(d->color);
    }
    kept.push_back(board->moves[i]);
    kept.push_back(board->moves[i + 1]);
  }
  board->moves = kept;
  surface_->SetNextColour(0);
}

void TestSession::PBInitGame() {
  Stop("feed");
  // The engine is looked up once per board.
  feed_.Start(varnok::platform::InstalledAIEngine(), surface_->Record()->Header()->panSize, surface_->Record()->MoveBytes());
  // The engine's work is looked at on every tick: a finished valuation is read, and the
  // computer asked, within a frame.
  Every("feed", 0.f, [this] { FeedTick(); });
  if (!feed_.EngineReady()) FailEngine();
}

void TestSession::ReadyToPlay() { StartEndBTest(); }

void TestSession::StartEndBTest() {
  const int next = boards_ ? boards_->NextBoardIndex() : -1;
  if (next < 0) {
    if (boards_) strength::ForgetElapsed(boards_->Who());
    view_->ShowEnd();
    return;
  }
  gameIndex_ = next;
  MyBPowerLine = Current()->boardSize;
  RemakePanView();
  RestoreElapsed();
  StartBoard(true);
}

void TestSession::RestoreElapsed() {
  // A test played on before (a board ended, or a stone of the game stored) counts on from
  // the time kept on this device.
  if (elapsedRestored_ || !boards_) return;
  elapsedRestored_ = true;
  bool begun = false;
  for (const auto& b : boards_->Boards()) {
    begun = begun || b->Ended();
    for (size_t i = 1; i < b->moves.size() && !begun; i += 2) begun = (b->moves[i] & 0x40) != 0;
  }
  const int kept = begun ? strength::KeptElapsed(boards_->Who()) : 0;
  if (kept <= 0) return;
  elapsed_ = kept;
  view_->ElapsedChanged(elapsed_);
}

void TestSession::StartBoard(bool first) {
  started_ = false;
  inPlay_ = true;
  boardOpened_ = false;
  studentPassed_ = playedOn_ = false;
  view_->BoardStarting(gameIndex_, first);
  if (!view_->Animates()) StartShown();
}

void TestSession::StartShown() {
  if (started_ || !inPlay_) return;
  started_ = true;
  passFlag_ = false;
  inputFlag_ = true;
  feed_.Score().consecutivePasses = 0;
  Every("second", 1.f, [this] {
    ++elapsed_;
    view_->ElapsedChanged(elapsed_);
  });
  UnlockWhenReady();
}

void TestSession::UnlockWhenReady() {
  // The board opens once the start display has run and the stones it starts from have all
  // been valued (the engine must stand on the whole position before the student moves). An
  // ended board waiting for its count never opens again.
  if (!surface_ || !started_ || !inPlay_ || computer_ != Computer::kIdle || feed_.Busy() || Running("judge")) return;
  view_->ProgressChanged(feed_.Started(), feed_.Started(), false);
  boardOpened_ = true;
  surface_->SetLocked(false);
}

void TestSession::SetLocked(bool locked) {
  if (surface_) surface_->SetLocked(locked);
}

void TestSession::StartNextBoard() {
  // The next board is the next that has not ended, never index + 1 whatever its state.
  const int next = boards_->NextBoardIndex();
  if (next >= 0) {
    gameIndex_ = next;
    MyBPowerLine = Current()->boardSize;
    feed_.Score().Reset();
    MakeNewPanViewAll(MyBPowerLine);
    StartBoard(false);
    return;
  }
  view_->ShowWaiting(true);
  endChecks_ = 0;
  Once("endCheck", 3.f, [this] { ScheduleBTestEnd(); });
}

void TestSession::ScheduleBTestEnd() {
  const auto open = boards_->Unacknowledged();
  if (open.empty()) {
    Once("endOpen", 0.1f, [this] {
      strength::ForgetElapsed(boards_->Who());
      view_->ShowWaiting(false);
      view_->ShowEnd();
    });
    return;
  }
  if (++endChecks_ > kEndCheckRounds) {
    // The boards keep their state; the next start of the test sends them again.
    VLOG("TestSession::ScheduleBTestEnd %zu boards unacknowledged after %d rounds", open.size(), kEndCheckRounds);
    for (const auto& b : open) strength::KeepPendingEnd(*b);
    view_->ShowWaiting(false);
    view_->ShowBox(TestBox::kEndCheck, GetMessageString("test.end.check.fail"));
    return;
  }
  for (const auto& b : open) boards_->NoteEndSave(*boards_->Board(b->boardNo), SendBTestInfoAddReq(*b));
  Once("endCheck", 5.f, [this] { ScheduleBTestEnd(); });
}

// ---------------------------------------------------------------------------------------
// Exchange

void TestSession::Open() {
  if (opened_) return;
  opened_ = true;
  Once("allReq", 0.1f, [this] { SendBTestInfoAllReq(); });
}

int64_t TestSession::Send(JDMsgClass& m) {
  if (send_) return send_(m);
  SendMsgToServer(&m, kResends);
  return m.MsgNo;
}

void TestSession::SendBTestInfoAllReq() {
  if (!user_ || !group_ || !student_) return;
  view_->ShowWaiting(true);
  JDMsgPtr m = MakeBTestInfoAllReq(user_->UserNo, group_->GroupKey, student_->StudentNo, student_->TryLevel);
  Send(*m);
}

void TestSession::SendBTestInfoMultiAddReq() {
  JDMsgPtr m = MakeBTestInfoMultiAddReq(user_->UserNo, boards_->Boards());
  Send(*m);
}

int64_t TestSession::SendBTestInfoAddReq(const TestPanInfo2& board) {
  // The time goes with the progress it belongs to.
  if (boards_ && started_) strength::KeepElapsed(boards_->Who(), elapsed_);
  JDMsgPtr m = MakeBTestInfoAddReq(board);
  return Send(*m);
}

const std::vector<std::pair<int, TestSession::ReplyHandler>>& TestSession::Handlers() {
  static const std::vector<std::pair<int, ReplyHandler>> table = {
      {BTestHisReply::kCommand, &TestSession::ProcessPowerTestHis},
      {BTestAddReply::kCommand, &TestSession::ProcessBTestAdd},
      {BTestMultiAddReply::kCommand, &TestSession::ProcessBTestMultiAdd},
      {BTestAllReply::kCommand, &TestSession::ProcessBTestAllReq},
      {BTestDataReply::kCommand, &TestSession::ProcessBTestDataMultiReq},
  };
  return table;
}

bool TestSession::OnReply(JDMsgClass& message, int command, int64_t messageNo) {
  for (const auto& [c, handler] : Handlers()) {
    if (c == command) {
      (this->*handler)(message, messageNo);
      return true;
    }
  }
  return false;
}

bool TestSession::OnError(int command, int code) {
  VLOG("TestSession::OnError cmd %d code %d", command, code);
  if (command == varnok::net::Command::AllBoards || command == varnok::net::Command::AddBoards ||
      command == varnok::net::Command::BoardData) {
    view_->ShowWaiting(false);
    view_->ShowBox(TestBox::kComError, GetErrMsg(code));
    return true;
  }
  // A lost board save is sent again by the next save or the end check.
  return command == varnok::net::Command::AddBoard;
}

void TestSession::ProcessBTestAllReq(JDMsgClass& m, int64_t) {
  const auto reply = ReadBTestAllReply(m);
  if (!reply) return;
  const BTestOwner who{student_->Owner ? student_->Owner : user_->UserNo, group_->GroupKey, student_->StudentNo};
  if (!boards_) boards_ = std::make_unique<BTestBoardList>(who, gameCount_, static_cast<uint8_t>(MyBPowerLine));
  const auto next = boards_->ApplyAllReply(*reply, Preparer());
  if (next.kind == BTestBoardList::Next::kDrop) return;
  // Boards that ended here before but never reached the server go out again as they ended.
  for (const auto& listed : boards_->Boards()) {
    TestPanInfo2* b = boards_->Board(listed->boardNo);
    if (b->Ended()) continue;
    const TestPanInfo2Ptr kept = strength::FindPendingEnd(who, b->boardNo);
    if (!kept || kept->moves.size() < b->moves.size()) continue;
    VLOG("TestSession::ProcessBTestAllReq board %d ended before; sent again", b->boardNo);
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
  view_->StampsChanged();
  FollowBoardList(next);
}

void TestSession::ProcessBTestDataMultiReq(JDMsgClass& m, int64_t) {
  if (!boards_) return;
  const auto reply = ReadBTestDataReply(m);
  if (!reply) return;
  FollowBoardList(boards_->ApplyDataReply(*reply, Preparer()));
}

void TestSession::FollowBoardList(const BTestBoardList::Next& next) {
  switch (next.kind) {
    case BTestBoardList::Next::kDrop:
      return;
    case BTestBoardList::Next::kReady:
      view_->ShowWaiting(false);
      view_->ShowReady();
      return;
    case BTestBoardList::Next::kSendMultiAdd:
      SendBTestInfoMultiAddReq();
      return;
    case BTestBoardList::Next::kRequestData: {
      JDMsgPtr m = MakeBTestDataMultiReq(student_->TryLevel, next.boards, next.dataNumbers);
      Send(*m);
      return;
    }
  }
}

void TestSession::ProcessBTestMultiAdd(JDMsgClass& m, int64_t) {
  const auto reply = ReadBTestMultiAddReply(m);
  if (!reply) return;
  view_->ShowWaiting(false);
  if (reply->userNo == user_->UserNo && !inPlay_) view_->ShowReady();
}

void TestSession::ProcessBTestAdd(JDMsgClass& m, int64_t msgNo) {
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

void TestSession::ProcessPowerTestHis(JDMsgClass& m, int64_t) {
  const auto reply = ReadBTestHisReply(m);
  if (!reply) return;
  // Only a list someone asked for, of the user logged in, and never over a board in play.
  if (!historyAsked_ || reply->userNo != user_->UserNo || inPlay_) {
    VLOG("TestSession::ProcessPowerTestHis list of user %u not shown", reply->userNo);
    return;
  }
  historyAsked_ = false;
  view_->ShowWaiting(false);
  view_->ShowHistory(*reply);
}

// ---------------------------------------------------------------------------------------
// Play

void TestSession::FeedTick() {
  if (engineFailed_) return;
  if (const auto m = feed_.Tick()) Apply(*m);
  if (!feed_.EngineReady()) {
    FailEngine();
    return;
  }
  if (!started_) {
    view_->ProgressChanged(feed_.Started() - feed_.Waiting(), feed_.Started(), feed_.Busy());
  } else {
    view_->ProgressChanged(feed_.Started(), feed_.Started(), false);
  }
  if (computer_ == Computer::kMeasuring && !feed_.Holds(awaitSeq_)) {
    computer_ = Computer::kIdle;
    awaitSeq_ = -1;
    inputFlag_ = true;
  }
  OpenAfterComputer();
  // The student's passes are measured after every stone before them, in the order of the game.
  while (!feed_.Busy() && !pendingPasses_.empty()) {
    const int seq = pendingPasses_.front();
    pendingPasses_.pop_front();
    Apply(feed_.MeasurePass(1, seq));
  }
  if (!feed_.Busy()) UnlockWhenReady();
}

void TestSession::OpenAfterComputer() {
  if (computer_ != Computer::kOpening || feed_.HoldsStone(0)) return;
  computer_ = Computer::kIdle;
  inputFlag_ = true;
  if (started_ && inPlay_) SetLocked(false);
}

bool TestSession::Settled() const { return !feed_.Busy() && pendingPasses_.empty(); }

void TestSession::Apply(const MeasuredMove& m) {
  TestPanInfo2* board = Current();
  if (!board) return;
  measured_[board->boardNo].push_back(m);
  if (measuredHook_) measuredHook_(m);
  if (m.colour == 1) {
    board->studentWorthSum += m.worth;
    board->studentMoves += 1;
  } else {
    board->computerWorthSum += m.worth;
    // Progress is saved after every valued computer move, up to that move: the student may
    // have played on while it was valued, and a save never holds a stone without its value.
    const size_t upTo = 2 * static_cast<size_t>(m.seq + 1);
    if (board->moves.size() <= upTo) {
      SendBTestInfoAddReq(*board);
    } else {
      const std::vector<uint8_t> later(board->moves.begin() + static_cast<std::ptrdiff_t>(upTo), board->moves.end());
      board->moves.resize(upTo);
      SendBTestInfoAddReq(*board);
      board->moves.insert(board->moves.end(), later.begin(), later.end());
    }
  }
}

bool TestSession::PlayStone(int col, int row) {
  if (!StudentsTurn()) return false;
  surface_->SetNextColour(0);
  placing_ = true;
  const auto placed = surface_->Place(GoMove::Stone(col, row, 0), false);
  placing_ = false;
  if (!placed) return false;
  StudentStone(*placed);
  return true;
}

void TestSession::OnStudentStone(const PlacedMove& placed) {
  if (placing_) return;  // the session's own placement: handled where it was made
  StudentStone(placed);
}

void TestSession::StudentStone(const PlacedMove& placed) {
  TestPanInfo2* board = Current();
  if (!board || !surface_) return;
  Poco::AutoPtr<BKDolData> d(BKDolData::createFromCode(placed.codeA, placed.codeB, static_cast<int16_t>(placed.seq)));
  board->moves.push_back(placed.codeA);
  board->moves.push_back(placed.codeB);
  feed_.Queue(GoMove::Stone(d->col, d->row, d->color), placed.seq);
  studentPassed_ = playedOn_ = false;
  view_->StudentStonePlayed();
  inputFlag_ = true;
  SetLocked(true);
  AI2NextSu();
}

void TestSession::AI2NextSu() {
  computer_ = Computer::kWaiting;
  auto* e = feed_.Engine();
  if (e && e->CanChooseAside()) {
    // The move is chosen on the engine's second process in the position on the board, while
    // the first values the student's stone: nobody waits for the other.
    PBComThink2();
    return;
  }
  // One process: the computer is asked the moment the stones before its move are valued.
  Every("ai2", 0.f, [this] { ComputerTick(); });
  ComputerTick();
}

void TestSession::ComputerTick() {
  if (engineFailed_ || !feed_.ReadyForComputer()) return;
  Stop("ai2");
  PBComThink2();
}

void TestSession::PBComThink2() {
  computer_ = Computer::kThinking;
  view_->ThinkingChanged(true);
  auto* e = feed_.Engine();
  aside_ = e && e->CanChooseAside();
  if (aside_) {
    std::vector<GoMove> stones;
    for (const auto& d : surface_->Record()->Moves()) {
      if (d->isStone) stones.push_back(GoMove::Stone(d->col, d->row, d->color));
    }
    e->StartChoiceAside(1, stones);
  } else if (e) {
    e->StartChoice(1);
  }
  Every("think", 0.f, [this] { PollComThink(); });
}

void TestSession::PollComThink() {
  if (aside_ ? feed_.Engine() && feed_.Engine()->ChoosingAside() : feed_.EngineBusy()) return;
  Stop("think");
  view_->ThinkingChanged(false);
  computer_ = Computer::kIdle;
  auto* engine = feed_.Engine();
  if (!engine || !engine->IsReady()) {
    FailEngine();
    return;
  }
  const GoMove chosen = engine->Chosen();
  if (chosen.IsPass()) {
    ComputerPass();
    return;
  }
  const GoMove stone = GoMove::Stone(chosen.col, chosen.row, 1);
  engine->PlayOwn(stone);
  passFlag_ = false;
  placing_ = true;
  const auto placed = surface_->Place(stone, true);
  placing_ = false;
  if (!placed) {
    // The computer chose a point our rules refuse: it passes instead, so the board goes on.
    VLOG("TestSession: computer stone (%d %d) refused, passing", stone.col, stone.row);
    AppendLastMove(surface_->Pass(1, true));
    inputFlag_ = true;
    SetLocked(false);
    return;
  }
  TestPanInfo2* board = Current();
  if (board) {
    board->moves.push_back(placed->codeA);
    board->moves.push_back(placed->codeB);
  }
  // The student passed and the computer played on: the pass flag is down again.
  playedOn_ = studentPassed_;
  feed_.Queue(stone, placed->seq);
  if (engine->OwnChoiceWorth()) {
    // Its worth is known without asking (the engine's own choice): the board does not wait
    // for it, only for the student's stones before it (so that no more than the last move
    // of each side is ever unsaved), often already valued by now.
    computer_ = Computer::kOpening;
    OpenAfterComputer();
    return;
  }
  // The stone is queued for valuing; the board stays locked until that value has been read.
  computer_ = Computer::kMeasuring;
  awaitSeq_ = placed->seq;
}

void TestSession::ComputerPass() {
  AppendLastMove(surface_->Pass(1, true));
  if (passFlag_) {
    ScheduleJudgeAIBattle();
    return;
  }
  passFlag_ = true;
  inputFlag_ = true;
  SetLocked(false);
}

void TestSession::AppendLastMove(const std::optional<PlacedMove>& placed) {
  TestPanInfo2* board = Current();
  if (!board || !placed) return;
  board->moves.push_back(placed->codeA);
  board->moves.push_back(placed->codeB);
}

bool TestSession::Pass() {
  if (!surface_ || surface_->Locked() || !inputFlag_ || !inPlay_) return false;
  inputFlag_ = false;
  const auto placed = surface_->Pass(0, false);
  AppendLastMove(placed);
  studentPassed_ = true;
  playedOn_ = false;
  const int seq = static_cast<int>(surface_->Record()->Moves().size()) - 1;
  // Measured at once, or after the stones still being valued.
  if (feed_.Busy() || !pendingPasses_.empty()) {
    pendingPasses_.push_back(seq);
  } else {
    Apply(feed_.MeasurePass(1, seq));
  }
  if (passFlag_) {
    // The computer passed and no stone of its came since: the board ends.
    SetLocked(true);
    ScheduleJudgeAIBattle();
    return true;
  }
  SetLocked(true);
  passFlag_ = true;
  AI2NextSu();
  return true;
}

void TestSession::ScheduleJudgeAIBattle() {
  Once("judge", 1.f, [this] { CheckerGameAIBattle(); });
}

void TestSession::CheckerGameAIBattle() {
  VLOG("CheckerGameAIBattle start");
  Stop("second");
  surface_->ClearMarks();
  const auto count = strength::CountFinishedBoard(*surface_->Record());
  // The count plays no part in the grade: a failed count is logged and the board is still
  // finished, so the student's test can end and the group's tests be closed.
  tally_ = BoardTally();
  if (count) {
    blackResult_ = static_cast<int16_t>(count->black);
    whiteResult_ = static_cast<int16_t>(count->white);
    BKPanData* record = surface_->Record();
    tally_.counted = true;
    tally_.blackCaptures = record->GetKillDolCount(0);
    tally_.whiteCaptures = record->GetKillDolCount(1);
    tally_.black = count->black;
    tally_.white = count->white;
    tally_.blackArea = count->black - 2 * tally_.blackCaptures;
    tally_.whiteArea = count->white - 2 * tally_.whiteCaptures - 1;
  } else {
    VLOG("CheckerGameAIBattle count failed; the board is graded without it");
    blackResult_ = whiteResult_ = 0;
  }
  inPlay_ = false;
  Once("result", 2.f, [this] { ScheduleSendBPowerTestResult(); });
}

void TestSession::ScheduleSendBPowerTestResult() {
  TestPanInfo2* board = Current();
  if (!board) return;
  if (!Settled() && !engineFailed_) {
    // The grade needs every move's value: look again at the next tick.
    Once("result", 0.f, [this] { ScheduleSendBPowerTestResult(); });
    return;
  }
  VLOG("ScheduleSendBPowerTestResult board %d", gameIndex_);
  board->level = strength::BoardLevel(AppIni::getInstance()->StepTable, board->studentWorthSum, board->computerWorthSum,
                                      board->studentMoves);
  board->status = TestPanInfo2::kEnded;
  SaveGameFile(*board);
  const int64_t msgNo = SendBTestInfoAddReq(*board);
  boards_->NoteEndSave(*board, msgNo);
  view_->BoardResult(gameIndex_, strength::BoardPassed(student_->TryLevel, board->level));
  if (!view_->Animates()) ResultShown();
}

void TestSession::ResultShown() {
  if (inPlay_ || closing_) return;
  StartNextBoard();
}

void TestSession::SaveGameFile(const TestPanInfo2& board) {
  const auto it = measured_.find(board.boardNo);
  static const std::vector<MeasuredMove> none;
  const SgfGame game = strength::GameFromTestBoard(board, it != measured_.end() ? it->second : none,
                                                   student_ ? student_->Name : std::string(), 0,
                                                   GetFormatYMD(GetLocalTimeStamp()),
                                                   strength::ResultFromHalfPoints(blackResult_, whiteResult_));
  strength::SaveTestGame(game, GameFile(board.boardNo));
}

void TestSession::FailEngine() {
  if (engineFailed_) return;
  engineFailed_ = true;
  VLOG("TestSession: the engine cannot be reached; the test closes");
  Stop("feed");
  Stop("ai2");
  Stop("think");
  view_->ThinkingChanged(false);
  computer_ = Computer::kIdle;
  SetLocked(true);
  inPlay_ = false;
  view_->ShowBox(TestBox::kEngine, GetMessageString("test.engine.missing"));
}

// ---------------------------------------------------------------------------------------
// Closing

void TestSession::Close() {
  if (closing_) return;
  closing_ = true;
  inPlay_ = false;
  closeChecks_ = 0;
  Every("close", 0.1f, [this] { CloseStep(); });
}

void TestSession::CloseStep() {
  Stop("feed");
  Stop("ai2");
  Stop("think");
  feed_.Stop();
  if (feed_.EngineBusy() || (feed_.Engine() && feed_.Engine()->ChoosingAside())) {
    // An engine that does not come back is stopped; the next board starts it again.
    if (++closeChecks_ == kCloseWaitChecks && feed_.Engine()) feed_.Engine()->Abort();
    if (closeChecks_ < 2 * kCloseWaitChecks) return;
    VLOG("TestSession::CloseStep the engine stays busy; closing without it");
  }
  timers_.clear();
  closed_ = true;
  view_->Closed();
}
