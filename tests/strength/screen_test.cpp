// The test screen driven as a person uses it (taps through the event dispatcher, virtual
// time) with a scripted server (replies handed to the screen as the transport would deliver
// them, requests read off the wire) and a scripted engine: each mend of a fault with the case
// that showed it.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>

#include "device/DeviceServices.h"
#include "net/ComServerManager.h"
#include "net/codec/PacketLayer.h"
#include "platform/core/Assets.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "platform/gtp/AIEngineService.h"
#include "platform/scene/LayoutAudit.h"
#include "platform/scene/SceneTestKit.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "settings/AppUserInfo.h"
#include "RobotStudent.h"
#include "board/BKDolData.h"
#include "strength/HeadlessSession.h"
#include "strength/RivovAdureFieldLayer.h"
#include "strength/RivovAdureHisLayer.h"
#include "ui/MessageBoxLayer.h"
#include "ui/ModalLayer.h"

using namespace varnok::platform;
namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;
namespace fs = std::filesystem;

namespace {

// Every request that leaves, by command, read from the first packet of each message.
class RecordingLink : public varnok::net::DatagramLink {
 public:
  struct Sent {
    uint16_t command;
    int64_t msgNo;
    std::vector<uint8_t> body;  // single-packet messages only
  };
  std::vector<Sent> sent;
  bool SendTo(const uint8_t* data, size_t size, const ABSocketAddress&) override {
    varnok::net::PacketHeader h;
    if (varnok::net::ParsePacketHeader(data, size, h) != varnok::net::kPacketSound || h.kind != varnok::net::kPacketData ||
        h.index != 0 || size < 20 + 38) {
      return true;
    }
    const uint8_t* m = data + 20;
    Sent s{static_cast<uint16_t>(m[28] << 8 | m[29]), h.msgNo, std::vector<uint8_t>(m + 38, data + size)};
    for (const auto& x : sent) {
      if (x.msgNo == s.msgNo) return true;  // a resend
    }
    sent.push_back(s);
    return true;
  }
  size_t ReceiveFrom(uint8_t*, size_t, ABSocketAddress&, int64_t) override { return 0; }
  int Count(uint16_t command) const {
    int n = 0;
    for (const auto& s : sent) n += s.command == command;
    return n;
  }
  const Sent* Last(uint16_t command) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (it->command == command) return &*it;
    }
    return nullptr;
  }
};

// An engine that values at once (or after some polls) and plays a scripted list of moves.
class ScriptedEngine : public AIEngineService {
 public:
  std::deque<int16_t> moves;  // position codes; a pass when empty
  int pollsPerEvaluation = 0;
  int pollsPerChoice = 0;
  bool hang = false;  // busy for ever until aborted
  bool aborted = false;
  int choices = 0;
  std::optional<int16_t> ownWorth;  // the worth of its own stones, when known beforehand
  bool NewBoard(int size) override { return size_ = size, true; }
  std::optional<int16_t> OwnChoiceWorth() override { return ownWorth; }
  bool HandOver(const GoMove&) override { return true; }
  void StartValuation() override { busy_ = pollsPerEvaluation; }
  bool Busy() override {
    if (hang && !aborted) return true;
    return busy_ > 0 ? (busy_--, true) : false;
  }
  StoneValue LastValue() override { return {5, -10}; }
  bool Choose(int colour) override {
    ++choices;
    const int16_t code = moves.empty() ? kEnginePass : moves.front();
    if (!moves.empty()) moves.pop_front();
    chosen_ = code == kEnginePass ? GoMove::Pass(colour) : GoMove::Stone(code & 0xFF, size_ - 1 - (code >> 8), colour);
    return true;
  }
  void StartChoice(int colour) override {
    Choose(colour);
    busy_ = pollsPerChoice;
  }
  GoMove Chosen() override { return chosen_; }
  bool PlayOwn(const GoMove&) override { return true; }
  void Abort() override { aborted = true; }

 private:
  int size_ = 9;
  int busy_ = 0;
  GoMove chosen_;
};

class DataPath : public DeviceServices {
 public:
  explicit DataPath(std::string p) : p_(std::move(p)) {}
  std::string getMyPackageDataPath() override { return p_; }

 private:
  std::string p_;
};

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pictures drawn at build time, found as the app finds them.
    Assets::Shared().SetRoot(std::string(VARNOK_SOURCE_DIR) + "/assets");
    oldPaths = Assets::Shared().SearchPaths();
    Assets::Shared().SetSearchPaths({"imagefont", "images", "images/large", "flag"});
    strength::HeadlessSetup setup;
    setup.boards = 2;
    setup.steps = {MakeStepRow(3, -100, 3, 1), MakeStepRow(2, 0, 2, 1), MakeStepRow(1, 100, 1, 0)};
    setup.tryLevel = 2;
    setup.name = "Min";
    app = std::make_unique<strength::HeadlessApp>(setup);
    group = app->Group();
    student = app->Student();
    packageDir = fs::temp_directory_path() / ("varnok-screen-" + std::to_string(getpid()));
    fs::create_directories(packageDir / "lib");
    InstallDeviceServices(std::make_shared<DataPath>(packageDir.string()));
    // The game files of ended boards go to the test's own folder, not the user's.
    Assets::Shared().SetWritablePath((packageDir / "data").string() + "/");
    link = std::make_shared<RecordingLink>();
    ComServerManager::Timing timing;
    timing.passSleepMs = timing.idleSleepMs = timing.receiveTimeoutMs = 0;
    com = std::make_unique<ComServerManager>(link, std::make_shared<ManualClock>(), timing);
    ComServerManager::replaceInstance(com.get());
    InstallAIEngine(engine);
    harness = std::make_unique<tk::Harness>();
    AppIni::getInstance()->TabletFlag = tk::CurrentTestScreen().tablet;
    scene = harness->runEmptyScene();
  }
  void TearDown() override {
    screen.reset();
    harness.reset();
    InstallAIEngine(nullptr);
    ComServerManager::replaceInstance(nullptr);
    com.reset();
    InstallDeviceServices(nullptr);
    fs::remove_all(packageDir);
    app.reset();
    Assets::Shared().SetSearchPaths(oldPaths);
    Assets::Shared().SetWritablePath("");
  }
  void UseTerritoryLibrary() { fs::create_symlink(UBTERRITORY_PATH, packageDir / "lib" / "libubterritory.so"); }

  void Open(int tryLevel = 2) {
    student->TryLevel = static_cast<int16_t>(tryLevel);
    screen = RivovAdureFieldLayer::create(AppUserInfo::getInstance(), group, student);
    screen->SetCloseHandler([this] {
      closed = true;
      screen->removeFromParent();
    });
    scene->addChild(screen.get());
  }
  // Lets virtual time pass and the requests leave.
  void Advance(float seconds) {
    const int frames = static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < frames; ++i) {
      harness->frames(1);
      com->pushSendPacketReal();
      for (int k = 0; k < 4; ++k) com->runReceivePass();
    }
  }
  // Lets time pass until the condition holds (at most maxSeconds); whether it did.
  template <class Pred>
  bool AdvanceUntil(Pred pred, float maxSeconds) {
    for (float t = 0; t < maxSeconds; t += 0.1f) {
      if (pred()) return true;
      Advance(0.1f);
    }
    return pred();
  }
  // The ended board's count, read and tapped on as a person does; whether it showed.
  bool ReadCount(float maxSeconds = 5.f) {
    if (!AdvanceUntil([&] { return screen->GetCountPanel() && screen->GetCountPanel()->isVisible(); }, maxSeconds)) return false;
    sc::Node* next = tk::FindByName(screen->GetCountPanel(), "count.next");
    if (!next) return false;
    tk::Tap(next);
    return true;
  }
  // A reply as the transport delivers it.
  template <class Fill>
  void Deliver(uint16_t command, int64_t msgNo, Fill fill) {
    JDMsgPtr m(JDMsgClass::create());
    fill(*m);
    m->MakeHeader(command, msgNo, false);
    m->Position = JDMsgClass::HeaderSize;
    screen->onComSuccess(m.get(), command, ABSocketAddress("127.0.0.1", 1), msgNo);
  }
  void Deliver(JDMsgPtr m) {
    m->Position = JDMsgClass::HeaderSize;
    screen->onComSuccess(m.get(), m->Command, ABSocketAddress("127.0.0.1", 1), m->MsgNo);
  }
  // 3613 with no records and A = B: the screen draws every board and sends 3610.
  void DeliverEmptyTest(uint32_t studentNo = 42) {
    Deliver(strength::EmptyTestReply(link->Last(3612)->msgNo, {7, 7001, studentNo}));
  }
  void DeliverMultiAdd() { Deliver(strength::BoardsStoredReply(link->Last(3610)->msgNo, 7, 2)); }
  // The 3603 a server gives for the last 3602.
  void AckLastSave(int8_t testState = 1) {
    const auto* s = link->Last(3602);
    ASSERT_TRUE(s);
    const uint8_t boardNo = s->body[16];
    Deliver(strength::BoardSavedReply(s->msgNo, {7, 7001, 42}, boardNo, 2, testState, 1, 2, 9));
  }
  // Up to the first board in play: the list, the ready screen, Yes, the start animation.
  void StartFirstBoard() {
    Open();
    Advance(0.2f);
    DeliverEmptyTest();
    Advance(0.1f);
    DeliverMultiAdd();
    Advance(0.3f);
    ASSERT_TRUE(screen->GetReadyLayer());
    tk::Tap(screen->GetReadyLayer()->GetYesButton());
    // The start animation, and the prepared stones valued one by one under a progress mark.
    Advance(0.5f);
    if (engine) progressSeen = screen->GetProgressMark()->isVisible();
    AdvanceUntil([&] { return !screen->GetPanView()->GetLockFlag() || tk::FindByTag(scene, DialogTag::MessageBox); }, 10.f);
  }
  void TapPoint(int col, int row) {
    BKPanView* v = screen->GetPanView();
    tk::TapAt(v->convertToWorldSpace(v->GetBKPointByColRow(col, row)->centre));
  }
  // The engine's code of a point on the board in play (its rows count from the top line).
  int16_t Code(int col, int row) const {
    const int n = screen->GetPanView()->GetPanData()->Header()->panSize;
    return static_cast<int16_t>(col | (n - 1 - row) << 8);
  }
  // A free point for the student: the first point with no stone, scanning from (1, 1).
  std::pair<int, int> FreePoint(int colour = 0) const {
    BKPanData* r = screen->GetPanView()->GetPanData();
    for (int c = 1; c < 8; ++c)
      for (int w = 1; w < 8; ++w)
        if (!r->GetDolAlive(c, w) && r->ChecktDol(c, w, colour) == 1) return {c, w};
    return {0, 0};
  }
  sc::Node* MessageBox() const { return tk::FindByTag(scene, DialogTag::MessageBox); }

  std::unique_ptr<strength::HeadlessApp> app;
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  std::shared_ptr<RecordingLink> link;
  std::unique_ptr<ComServerManager> com;
  std::unique_ptr<tk::Harness> harness;
  sc::Scene* scene = nullptr;
  TestGroupInfo* group = nullptr;  // both held by app
  TestUserInfo* student = nullptr;
  Poco::AutoPtr<RivovAdureFieldLayer> screen;
  fs::path packageDir;
  bool closed = false;
  bool progressSeen = false;
  std::vector<std::string> oldPaths;
};

}  // namespace

// Construction drew a prepared position for "the current board" and sent it (3602) before the
// board list existed: a null board, or a save that overwrote a stored board 0.
TEST_F(Screen, ConstructionShowsOnlyAnEmptyLockedBoardAndSendsNothing) {
  Open();
  ASSERT_TRUE(screen->GetPanView());
  EXPECT_TRUE(screen->GetPanView()->GetLockFlag());
  EXPECT_TRUE(screen->GetPanView()->GetPanData()->Moves().empty());
  Advance(0.05f);
  EXPECT_TRUE(link->sent.empty());
  Advance(0.2f);
  EXPECT_EQ(link->Count(3612), 1);
  EXPECT_EQ(link->Count(3602), 0);
}

// A failed 3612 left a locked empty screen; it is handled as 3610 and 4148 are.
TEST_F(Screen, AFailedStartShowsItsErrorAndClosesTheTest) {
  Open();
  Advance(0.2f);
  screen->onComError(nullptr, 3612, ComServerManager::ErrTimedOut, link->Last(3612)->msgNo);
  Advance(0.2f);
  auto* box = dynamic_cast<MessageBoxLayer*>(MessageBox());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetId(), RivovAdureFieldLayer::kBoxComError);
  tk::Tap(box->GetOkButton());
  Advance(0.5f);
  EXPECT_TRUE(closed);
}

// Back on the ready screen removed it without telling the test screen: a locked board left.
TEST_F(Screen, BackOnTheReadyScreenClosesTheTest) {
  Open();
  Advance(0.2f);
  DeliverEmptyTest();
  Advance(0.1f);
  DeliverMultiAdd();
  Advance(0.3f);
  ASSERT_TRUE(screen->GetReadyLayer());
  tk::PressKey(sc::KeyCode::Back);
  Advance(0.5f);
  EXPECT_TRUE(closed);
}

// A reply for another student on the same device was taken as this test's boards.
TEST_F(Screen, AnotherStudentsBoardsAreDropped) {
  Open();
  Advance(0.2f);
  DeliverEmptyTest(43);
  Advance(0.5f);
  EXPECT_EQ(link->Count(3610), 0);
  EXPECT_FALSE(screen->GetReadyLayer());
}

// The board stays locked until the computer's stone has been valued, so a save never holds a
// stone without its value; passes and the computer's stones are stored with the moves.
TEST_F(Screen, ABoardIsPlayedStoredWithItsPassesAndStamped) {
  UseTerritoryLibrary();
  engine->pollsPerEvaluation = 1;
  StartFirstBoard();
  EXPECT_TRUE(progressSeen);
  engine->pollsPerEvaluation = 3;
  engine->pollsPerChoice = 60;  // the computer thinks for a while
  BKPanView* view = screen->GetPanView();
  ASSERT_FALSE(view->GetLockFlag());
  const size_t prepared = view->GetPanData()->Moves().size();
  EXPECT_EQ(prepared, 10u);

  auto [c, r] = FreePoint();
  TapPoint(c, r);
  EXPECT_TRUE(view->GetLockFlag());
  auto [cc, cr] = FreePoint();
  engine->moves = {Code(cc, cr)};
  // The pass button does nothing while the computer is to move.
  tk::Tap(screen->GetPassButton());
  EXPECT_EQ(view->GetPanData()->Moves().size(), prepared + 1);
  // The computer is asked within a frame of the stone's value; it thinks...
  Advance(0.1f);
  EXPECT_TRUE(screen->GetThinkingMark()->isVisible());
  EXPECT_TRUE(view->GetLockFlag());
  for (int frame = 0; frame < 120 && screen->GetThinkingMark()->isVisible(); ++frame) Advance(1 / 60.f);
  // ...its stone stands, the mark is gone, and (its worth being this engine's to measure)
  // the board opens only after its value is read.
  EXPECT_FALSE(screen->GetThinkingMark()->isVisible());
  ASSERT_EQ(view->GetPanData()->Moves().size(), prepared + 2);
  const TestPanInfo2* board = screen->GetBoards()->Board(0);
  EXPECT_TRUE(view->GetLockFlag());
  EXPECT_EQ(board->computerWorthSum, 0);  // not valued yet
  ASSERT_TRUE(AdvanceUntil([&] { return !view->GetLockFlag(); }, 3.f));
  EXPECT_EQ(board->computerWorthSum, -20);  // valued before the board opened
  const auto* save = link->Last(3602);
  ASSERT_TRUE(save);
  // The save after the computer's stone holds both stones and the computer's value.
  EXPECT_EQ(board->moves.size(), 2 * (prepared + 2));
  EXPECT_EQ(board->computerWorthSum, -20);  // -10 x 2 at move 11
  EXPECT_EQ(board->studentWorthSum, -20);
  EXPECT_EQ(board->studentMoves, 1);

  // The student passes, the computer passes: the board is counted, graded and stored.
  const int saves = link->Count(3602);
  tk::Tap(screen->GetPassButton());
  ASSERT_TRUE(AdvanceUntil([&] { return link->Count(3602) > saves; }, 10.f));
  const auto* ended = link->Last(3602);
  EXPECT_EQ(static_cast<int8_t>(ended->body[29]), 2);  // status
  ASSERT_EQ(board->moves.size(), 2 * (prepared + 4));
  EXPECT_EQ(board->moves[board->moves.size() - 1] & 0x80, 0);  // the passes are in the list
  EXPECT_EQ(board->moves[board->moves.size() - 3] & 0x80, 0);
  EXPECT_EQ(board->studentMoves, 2);
  AckLastSave();
  // The count and the stamp wait for the student: nothing moves on until a tap.
  ASSERT_TRUE(AdvanceUntil([&] { return screen->GetCountPanel() != nullptr; }, 5.f));
  Advance(10.f);
  EXPECT_TRUE(screen->GetCountPanel());
  EXPECT_FALSE(screen->GetStamp(0, true)->isVisible() || screen->GetStamp(0, false)->isVisible());
  EXPECT_EQ(screen->GetGameIndex(), 0);
  ASSERT_TRUE(ReadCount());
  EXPECT_TRUE(AdvanceUntil([&] { return screen->GetStamp(0, true)->isVisible() || screen->GetStamp(0, false)->isVisible(); }, 5.f));
  EXPECT_FALSE(screen->GetCountPanel());
  // Board 2 starts; board 1 keeps its stamp.
  EXPECT_TRUE(AdvanceUntil([&] { return screen->GetGameIndex() == 1 && screen->BoardInPlay(); }, 5.f));
}

// The student played blind: nothing said whose turn it was, and after a pass the computer
// answered with a stone there was no word on why the board went on.
TEST_F(Screen, TheStudentSeesWhoseTurnItIsAndWhyABoardGoesOn) {
  AppMsg::release();
  StartFirstBoard();
  auto turn = [&] {
    sc::Node* mark = screen->GetTurnMark();
    if (!mark || !mark->isVisible()) return std::string("none");
    auto* text = dynamic_cast<sc::Label*>(tk::FindByName(mark, "turn.text"));
    const bool black = tk::FindByName(mark, "turn.stone.black")->isVisible();
    return (text ? text->getString() : std::string("?")) + (black ? " / black" : " / white");
  };
  Advance(0.1f);
  EXPECT_EQ(turn(), "Your move / black");
  engine->pollsPerChoice = 60;
  auto [c, r] = FreePoint();
  TapPoint(c, r);
  auto [cc, cr] = FreePoint();
  engine->moves = {Code(cc, cr)};
  Advance(0.1f);
  EXPECT_EQ(turn(), "Computer's move / white");
  ASSERT_TRUE(AdvanceUntil([&] { return !screen->GetPanView()->GetLockFlag(); }, 5.f));
  Advance(0.05f);
  EXPECT_EQ(turn(), "Your move / black");
  EXPECT_FALSE(screen->GetPassNotice()->isVisible());
  // A pass answered by a stone: the line replaces the rule until the student's next move.
  engine->pollsPerChoice = 0;
  auto [pc, pr] = FreePoint(1);
  engine->moves = {Code(pc, pr)};
  tk::Tap(screen->GetPassButton());
  ASSERT_TRUE(AdvanceUntil([&] { return !screen->GetPanView()->GetLockFlag(); }, 5.f));
  Advance(0.05f);
  ASSERT_TRUE(screen->GetPassNotice()->isVisible());
  EXPECT_EQ(screen->GetPassNotice()->getString(),
            "The computer answered your pass with a stone, so the board goes on. It ends when a pass follows a pass.");
  auto [sc2, sr2] = FreePoint();
  TapPoint(sc2, sr2);
  Advance(0.05f);
  EXPECT_FALSE(screen->GetPassNotice()->isVisible());
}

// The engine's own stone is worth 0 by the choice worth: the board opens the moment the
// stone stands, not after the engine has read the position after it; the student may play on
// at once, and the save sent when that stone's value is read still holds only the moves up to
// it (a save never holds a stone without its value).
TEST_F(Screen, TheBoardOpensWithTheComputersStoneWhenItsWorthIsKnown) {
  engine->ownWorth = 0;
  StartFirstBoard();
  engine->pollsPerEvaluation = 30;  // each valuation takes a while
  BKPanView* view = screen->GetPanView();
  const size_t prepared = view->GetPanData()->Moves().size();
  auto [c, r] = FreePoint();
  TapPoint(c, r);
  auto [cc, cr] = FreePoint();
  engine->moves = {Code(cc, cr)};
  ASSERT_TRUE(AdvanceUntil([&] { return view->GetPanData()->Moves().size() == prepared + 2; }, 3.f));
  EXPECT_FALSE(view->GetLockFlag());
  const int saves = link->Count(3602);
  auto [c2, r2] = FreePoint();
  TapPoint(c2, r2);  // before the computer's stone has been valued
  ASSERT_EQ(view->GetPanData()->Moves().size(), prepared + 3);
  ASSERT_TRUE(AdvanceUntil([&] { return link->Count(3602) > saves; }, 5.f));
  const auto* save = link->Last(3602);
  const int16_t count = static_cast<int16_t>(save->body[33] << 8 | save->body[34]);  // the move bytes
  EXPECT_EQ(count, static_cast<int16_t>(2 * (prepared + 2)));
  EXPECT_EQ(screen->GetBoards()->Board(0)->moves.size(), 2 * (prepared + 3));
}

// A stored stone the record refuses (here a second stone on an occupied point) was kept in the
// board's moves although nothing stood for it; a resumed board also takes its size from its
// own record, not from the last test.
TEST_F(Screen, AResumedBoardShowsItsStoredStonesAndDropsARefusedOne) {
  Open();
  Advance(0.2f);
  const std::vector<uint8_t> moves = {MakeDolCodeA(2, 0, 1), MakeDolCodeB(2, 0, 1),   // black prepared
                                      MakeDolCodeA(6, 1, 1), MakeDolCodeB(6, 0, 1),   // white prepared
                                      MakeDolCodeA(2, 1, 1), MakeDolCodeB(2, 1, 1),   // white on black: refused
                                      MakeDolCodeA(4, 0, 1), MakeDolCodeB(4, 1, 1),   // black played
                                      MakeDolCodeA(0, 1, 0), MakeDolCodeB(0, 1, 0)};  // white pass
  Deliver(3613, link->Last(3612)->msgNo, [&](JDMsgClass& m) {
    m.push(uint32_t{7});
    m.push(int64_t{7001});
    m.push(uint32_t{42});
    m.push(int16_t{0});
    m.push(int32_t{0});
    m.push(int32_t{0});
    m.push(int32_t{1});
    m.push(uint8_t{0});
    m.push(int32_t{-30});
    m.push(int32_t{-10});
    m.push(int32_t{1});
    m.push(int8_t{1});
    m.push(int16_t{0});
    m.push(uint8_t{13});
    m.push(static_cast<int16_t>(moves.size()));
    for (uint8_t b : moves) m.push(b);
  });
  Advance(0.1f);
  DeliverMultiAdd();
  Advance(0.4f);
  ASSERT_TRUE(screen->GetReadyLayer());
  tk::Tap(screen->GetReadyLayer()->GetYesButton());
  Advance(0.2f);
  BKPanData* record = screen->GetPanView()->GetPanData();
  EXPECT_EQ(record->Header()->panSize, 13);
  ASSERT_EQ(record->Moves().size(), 4u);  // three stones and the pass
  EXPECT_FALSE(record->Moves()[3]->isStone);
  const TestPanInfo2* board = screen->GetBoards()->Board(0);
  EXPECT_EQ(board->moves.size(), 8u);
  EXPECT_EQ(board->studentWorthSum, -30);
  // Every stored stone is handed to the engine, none is measured again.
  ASSERT_TRUE(AdvanceUntil([&] { return !screen->GetPanView()->GetLockFlag(); }, 10.f));
  EXPECT_EQ(board->studentMoves, 1);
  EXPECT_EQ(screen->GetScore().studentMoves, 0);
}

// A resumed test's timer started again at 00:00: it counts on from the time it had when its
// last progress was saved; a new test of the same student (nothing played) starts at 0.
TEST_F(Screen, AResumedTestsTimerCountsOnFromWhereItStopped) {
  StartFirstBoard();
  EXPECT_EQ(screen->GetElapsedSeconds(), 0);
  Advance(7.f);
  auto [c, r] = FreePoint();
  TapPoint(c, r);
  auto [cc, cr] = FreePoint(1);
  engine->moves = {Code(cc, cr)};
  const int saves = link->Count(3602);
  ASSERT_TRUE(AdvanceUntil([&] { return link->Count(3602) > saves; }, 5.f));
  const int kept = screen->GetElapsedSeconds();
  ASSERT_GE(kept, 7);
  const std::vector<uint8_t> stored = screen->GetBoards()->Board(0)->moves;
  Advance(3.f);  // played on, not saved: lost with the client
  screen->removeFromParent();
  screen.reset();

  // The client starts again; the server holds the board as saved.
  const auto resume = [&](const std::vector<uint8_t>& moves) {
    Open();
    Advance(0.2f);
    Deliver(3613, link->Last(3612)->msgNo, [&](JDMsgClass& m) {
      m.push(uint32_t{7});
      m.push(int64_t{7001});
      m.push(uint32_t{42});
      m.push(int16_t{0});
      m.push(int32_t{0});
      m.push(int32_t{0});
      m.push(int32_t{1});
      m.push(uint8_t{0});
      m.push(int32_t{-10});
      m.push(int32_t{-10});
      m.push(int32_t{1});
      m.push(int8_t{1});
      m.push(int16_t{0});
      m.push(uint8_t{9});
      m.push(static_cast<int16_t>(moves.size()));
      for (uint8_t v : moves) m.push(v);
    });
    Advance(0.1f);
    DeliverMultiAdd();
    Advance(0.4f);
    if (!screen->GetReadyLayer()) return -1;
    tk::Tap(screen->GetReadyLayer()->GetYesButton());
    Advance(0.2f);
    return screen->GetElapsedSeconds();
  };
  EXPECT_EQ(resume(stored), kept);
  ASSERT_TRUE(AdvanceUntil([&] { return !screen->GetPanView()->GetLockFlag(); }, 10.f));
  Advance(2.f);
  EXPECT_GE(screen->GetElapsedSeconds(), kept + 2);
  screen->removeFromParent();
  screen.reset();
  // Only the prepared stones: a test not begun, whatever this device kept.
  const std::vector<uint8_t> prepared(stored.begin(), stored.begin() + 20);
  EXPECT_EQ(resume(prepared), 0);
}

// A failed count left the board unfinished for ever (and the student at test status 1); the
// count plays no part in the grade.
TEST_F(Screen, AFailedCountStillFinishesAndGradesTheBoard) {
  StartFirstBoard();  // no territory library in the package folder
  tk::Tap(screen->GetPassButton());  // the computer passes too
  ASSERT_TRUE(AdvanceUntil([&] { return link->Count(3602) > 0; }, 10.f));
  const auto* ended = link->Last(3602);
  ASSERT_TRUE(ended);
  EXPECT_EQ(static_cast<int8_t>(ended->body[29]), 2);
  EXPECT_TRUE(screen->GetBoards()->Board(0)->Ended());
}

// With no engine every read was 0, a corner stone refused once the corner was taken, and the
// board never ended: the test shows a clear error and closes instead of grading.
TEST_F(Screen, WithoutAnEngineTheTestSaysSoAndCloses) {
  InstallAIEngine(nullptr);
  StartFirstBoard();
  auto* box = dynamic_cast<MessageBoxLayer*>(MessageBox());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetId(), RivovAdureFieldLayer::kBoxEngine);
  EXPECT_TRUE(screen->GetPanView()->GetLockFlag());
  tk::Tap(box->GetOkButton());
  Advance(0.5f);
  EXPECT_TRUE(closed);
  for (const auto& s : link->sent) {
    if (s.command == 3602) {
      EXPECT_NE(static_cast<int8_t>(s.body[29]), 2);
    }
  }
}

// The end check resent every 5 s without limit: bounded rounds, then a message.
TEST_F(Screen, TheEndCheckGivesUpAfterItsRounds) {
  UseTerritoryLibrary();
  AppIni::getInstance()->SystemCodeByte1 = 1;
  StartFirstBoard();
  tk::Tap(screen->GetPassButton());
  ASSERT_TRUE(AdvanceUntil([&] { return link->Count(3602) > 0; }, 10.f));
  ASSERT_TRUE(ReadCount());
  Advance(5.f);  // stamped; the end check starts 3 s after
  const int before = link->Count(3602);
  Advance(5.f * (RivovAdureFieldLayer::kEndCheckRounds + 2));
  EXPECT_LE(link->Count(3602) - before, RivovAdureFieldLayer::kEndCheckRounds);
  EXPECT_GE(link->Count(3602) - before, RivovAdureFieldLayer::kEndCheckRounds - 1);
  auto* box = dynamic_cast<MessageBoxLayer*>(MessageBox());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetId(), RivovAdureFieldLayer::kBoxEndCheck);
  EXPECT_FALSE(screen->GetEndLayer());
  const std::vector<uint8_t> ended = screen->GetBoards()->Board(0)->moves;

  // The next start of the test: the server still holds the board as it was when it started;
  // the ended board goes out again at once, and its acknowledgement forgets it.
  screen->removeFromParent();
  Open();
  Advance(0.2f);
  Deliver(3613, link->Last(3612)->msgNo, [&](JDMsgClass& m) {
    m.push(uint32_t{7});
    m.push(int64_t{7001});
    m.push(uint32_t{42});
    m.push(int16_t{0});
    m.push(int32_t{0});
    m.push(int32_t{0});
    m.push(int32_t{1});
    m.push(uint8_t{0});
    for (int i = 0; i < 3; ++i) m.push(int32_t{0});
    m.push(int8_t{0});
    m.push(int16_t{0});
    m.push(uint8_t{9});
    m.push(int16_t{20});
    for (int i = 0; i < 20; ++i) m.push(ended[static_cast<size_t>(i)]);
  });
  Advance(0.3f);
  const auto* again = link->Last(3602);
  ASSERT_TRUE(again);
  EXPECT_EQ(static_cast<int8_t>(again->body[29]), 2);
  EXPECT_EQ(again->body.size(), 35 + ended.size());
  EXPECT_TRUE(screen->GetBoards()->Board(0)->Ended());
  AckLastSave(2);
  EXPECT_EQ(screen->GetBoards()->Board(0)->sendState, TestPanInfo2::kAcknowledged);
  EXPECT_TRUE(KeyValueStore::Shared().GetText("BTestPendingEnd.7.7001.42.0").empty());
}

// Closing waited for the engine without limit.
TEST_F(Screen, ClosingStopsAnEngineThatDoesNotComeBack) {
  StartFirstBoard();
  auto [c, r] = FreePoint();
  engine->hang = true;
  TapPoint(c, r);
  tk::Tap(screen->GetCloseButton());
  Advance(0.3f);
  auto* box = dynamic_cast<MessageBoxLayer*>(MessageBox());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetId(), RivovAdureFieldLayer::kBoxEndConfirm);
  // The box's answer as it reports it (its buttons have no artwork in this fixture).
  screen->onMsgBoxOk(RivovAdureFieldLayer::kBoxEndConfirm);
  box->removeFromParent();
  Advance(1.f);
  EXPECT_FALSE(closed);
  Advance(3.f);
  EXPECT_TRUE(engine->aborted);
  EXPECT_TRUE(closed);
}

// Dan levels were shown with the kyu picture.
TEST_F(Screen, TheUnitPictureFollowsTheLevel) {
  struct Case {
    int tryLevel;
    const char* unit;
  } cases[] = {{1, "unit.dan"}, {2, "unit.kyu"}};
  for (const auto& c : cases) {
    Open(c.tryLevel);
    EXPECT_TRUE(tk::FindByName(screen.get(), c.unit)) << c.tryLevel;
    screen->removeFromParent();
  }
}

// The level read "2 ... 00:00 ... kyu": the number sat in the middle of the top field, the
// timer after it and the unit at the field's far right against its frame. The number and its
// unit belong together, before the timer, clear of the frame, in every language.
TEST_F(Screen, TheLevelReadsAsNumberAndUnitBeforeTheTimer) {
  AppIni::getInstance()->StepTable.push_back(MakeStepRow(4, -200, 15, 1));  // a two-digit level
  // A node's box in world points.
  auto box = [](const sc::Node* n) {
    const sc::Vec2 lo = n->convertToWorldSpace(sc::Vec2(0, 0));
    const sc::Vec2 hi = n->convertToWorldSpace(sc::Vec2(n->getContentSize().width, n->getContentSize().height));
    return sc::Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
  };
  for (const char* lang : {"en", "ko", "ja", "zhrcn", "zhrtw"}) {
    for (int tryLevel : {2, 1, 4}) {
      SCOPED_TRACE(std::string(lang) + " level " + std::to_string(tryLevel));
      AppIni::getInstance()->Language = lang;
      Open(tryLevel);
      sc::Node* field = tk::FindByName(screen.get(), "top.field");
      sc::Node* number = tk::FindByName(screen.get(), "level.number");
      sc::Node* unit = tk::FindByName(screen.get(), tryLevel == 1 ? "unit.dan" : "unit.kyu");
      sc::Node* time = tk::FindByName(screen.get(), "time");
      ASSERT_TRUE(field && number && unit && time);
      const sc::Rect f = box(field), n = box(number), u = box(unit), t = box(time);
      ASSERT_GT(u.size.width, 0);
      // Clear of the frame and its rounded corners.
      for (const sc::Rect& r : {n, u}) {
        EXPECT_GE(r.getMinX(), f.getMinX() + 20);
        EXPECT_LE(r.getMaxX(), f.getMaxX() - 20);
        EXPECT_GE(r.getMinY(), f.getMinY());
        EXPECT_LE(r.getMaxY(), f.getMaxY());
      }
      // The unit right after the number, on its line; the timer after both.
      EXPECT_GE(u.getMinX(), n.getMaxX());
      EXPECT_LE(u.getMinX() - n.getMaxX(), 40);
      EXPECT_GT(u.getMidY(), n.getMinY());
      EXPECT_LT(u.getMidY(), n.getMaxY());
      EXPECT_GE(t.getMinX(), u.getMaxX() + 40);
      // The English layout is in the other screenshots.
      if (tryLevel == 2 && std::string(lang) == "ko") {
        EXPECT_TRUE(tk::SaveFrame("strength_top_ko.png"));
      }
      screen->removeFromParent();
    }
  }
}

// The ready box was drawn at the dim background's opacity, so the board's grid showed through
// its panel: over a grid line the panel must look as it does over plain board.
TEST_F(Screen, TheReadyBoxHidesTheBoardBeneathIt) {
  Open();
  Advance(0.2f);
  DeliverEmptyTest();
  Advance(0.1f);
  DeliverMultiAdd();
  Advance(0.4f);  // past the pop-in
  ASSERT_TRUE(screen->GetReadyLayer());
  sc::Node* box = tk::FindByName(screen->GetReadyLayer(), "ready.box");
  ASSERT_TRUE(box);
  // A row of the box between its buttons and its picture, with nothing drawn on the panel.
  const sc::Vec2 lo = box->convertToWorldSpace(sc::Vec2(60, 280));
  const sc::Vec2 hi = box->convertToWorldSpace(sc::Vec2(box->getContentSize().width - 60, 280));
  BKPanView* v = screen->GetPanView();
  const tk::Frame frame;
  int compared = 0;
  for (int col = 0; col + 1 < RivovAdureFieldLayer::MyBPowerLine; ++col) {
    const float line = v->convertToWorldSpace(v->GetBKPointByColRow(col, 0)->centre).x;
    const float next = v->convertToWorldSpace(v->GetBKPointByColRow(col + 1, 0)->centre).x;
    if (line < lo.x || next > hi.x) continue;
    const sc::Color4B onLine = frame.at(line, lo.y), onBoard = frame.at((line + next) / 2, lo.y);
    SCOPED_TRACE("column " + std::to_string(col));
    EXPECT_NEAR(onLine.r, onBoard.r, 2);
    EXPECT_NEAR(onLine.g, onBoard.g, 2);
    EXPECT_NEAR(onLine.b, onBoard.b, 2);
    ++compared;
  }
  EXPECT_GE(compared, 3);
}

// The history popup opened whenever a 3507 arrived, for any user, even over a board in play.
TEST_F(Screen, TheHistoryOpensOnlyWhenAskedForTheUserLoggedInAndNeverDuringABoard) {
  auto history = [&](uint32_t user) {
    Deliver(3507, 1, [&](JDMsgClass& m) {
      m.push(user);
      m.push(int16_t{1});
      m.push(int64_t{1766500000000000});
      m.push(int16_t{2});
    });
    Advance(0.3f);
    return tk::FindAll<RivovAdureHisLayer>(scene).size();
  };
  Open();
  Advance(0.2f);  // no board in play yet
  EXPECT_EQ(history(7), 0u);  // not asked for
  screen->AskHistory();
  EXPECT_EQ(history(8), 0u);  // another user's list
  ASSERT_EQ(history(7), 1u);  // asked, the user logged in
  EXPECT_EQ(tk::FindAll<RivovAdureHisLayer>(scene).front()->GetRows().size(), 1u);
  screen->removeFromParent();
  StartFirstBoard();
  screen->AskHistory();
  EXPECT_EQ(history(7), 0u);  // a board is in play
}

// The robot student with its random mover plays a board to its end through taps alone.
TEST_F(Screen, TheRobotStudentPlaysABoardThroughTheScreen) {
  UseTerritoryLibrary();
  StartFirstBoard();
  for (int i = 0; i < 30; ++i) engine->moves.push_back(kEnginePass);  // the computer passes
  // One stone, the computer passes, the robot passes: two passes in a row end the board.
  robot::RobotStudent student(screen.get(), robot::MakeRandomMover(3));
  student.SetStoneLimit(1);
  ASSERT_TRUE(AdvanceUntil([&] {
    student.Step();
    return screen->GetBoards()->Board(0)->Ended();
  }, 60.f));
  const TestPanInfo2* board = screen->GetBoards()->Board(0);
  EXPECT_EQ(student.Stones(), 1);
  EXPECT_EQ(student.Passes(), 1);
  EXPECT_EQ(board->studentMoves, student.Stones() + student.Passes());
}

namespace {
// The screen in one of the five languages, with its catalogue and font.
class ScreenInLanguage : public Screen, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    Screen::SetUp();
    AppIni::getInstance()->SetLanguage(GetParam());
    SetDefaultFontNameByLanguage(GetParam());
    AppMsg::sharedAppMsg()->Reinit();
  }
  void TearDown() override {
    Screen::TearDown();
    AppMsg::release();
  }
};
}  // namespace

// What a person sees at each stage, drawn by the pixel renderer into
// build/screenshots/strength/test_<stage>_<language>.png; every text reads cleanly.
TEST_P(ScreenInLanguage, Screenshots) {
  UseTerritoryLibrary();
  const std::string lang = GetParam();
  auto shot = [&](const std::string& name) {
    const std::string file = "strength/test_" + name + "_" + lang + ".png";
    EXPECT_TRUE(tk::SaveFrame(file)) << file;
    tk::Frame frame;
    const sc::Color4B c = frame.at(540, 960);
    EXPECT_FALSE(c.r == 0 && c.g == 0 && c.b == 0) << file;
    const auto faults = tk::AuditTextLayout(*scene);
    EXPECT_TRUE(faults.empty()) << file << tk::DescribeFaults(faults);
    const auto small = tk::AuditTouchTargets(*scene);
    EXPECT_TRUE(small.empty()) << file << tk::DescribeFaults(small);
  };
  Open();
  Advance(0.2f);
  // The level history, asked for before the test begins: three tests of the user.
  screen->AskHistory();
  Deliver(3507, 1, [](JDMsgClass& m) {
    m.push(uint32_t{7});
    m.push(int16_t{3});
    for (int16_t level : {3, 2, 1}) {
      m.push(int64_t{1766500000000000} + level * int64_t{86'400'000'000});
      m.push(level);
    }
  });
  Advance(0.5f);
  ASSERT_EQ(tk::FindAll<RivovAdureHisLayer>(scene).size(), 1u);
  shot("history");
  tk::Tap(tk::FindByName(scene, "his.close"));
  Advance(0.3f);
  ASSERT_TRUE(tk::FindAll<RivovAdureHisLayer>(scene).empty());
  DeliverEmptyTest();
  Advance(0.1f);
  DeliverMultiAdd();
  Advance(0.4f);
  ASSERT_TRUE(screen->GetReadyLayer());
  shot("ready");
  tk::Tap(screen->GetReadyLayer()->GetYesButton());
  // The start banner speaks the screen's language.
  auto* banner = dynamic_cast<sc::Sprite*>(tk::FindByName(scene, "start.picture"));
  ASSERT_NE(banner, nullptr);
  EXPECT_NE(banner->getTextureName().find("/" + lang + "/"), std::string::npos) << banner->getTextureName();
  AdvanceUntil([&] { return !screen->GetPanView()->GetLockFlag(); }, 10.f);
  // A few moves each.
  for (int i = 0; i < 3; ++i) {
    auto [c, r] = FreePoint();
    TapPoint(c, r);
    auto [cc, cr] = FreePoint();
    engine->moves = {Code(cc, cr)};
    ASSERT_TRUE(AdvanceUntil([&] { return !screen->GetPanView()->GetLockFlag(); }, 5.f));
  }
  shot("board");
  // The student passes and the computer plays on: one line says why the board goes on.
  {
    auto [pc, pr] = FreePoint(1);
    engine->moves = {Code(pc, pr)};
    tk::Tap(screen->GetPassButton());
    ASSERT_TRUE(AdvanceUntil([&] { return !screen->GetPanView()->GetLockFlag(); }, 5.f));
    Advance(0.05f);
    EXPECT_TRUE(screen->GetPassNotice()->isVisible());
    shot("passnotice");
  }
  engine->pollsPerChoice = 40;
  auto [c, r] = FreePoint();
  TapPoint(c, r);
  AdvanceUntil([&] { return screen->GetThinkingMark()->isVisible(); }, 3.f);
  shot("thinking");
  AdvanceUntil([&] { return !screen->GetPanView()->GetLockFlag(); }, 8.f);
  engine->pollsPerChoice = 0;
  const int saves = link->Count(3602);
  tk::Tap(screen->GetPassButton());
  ASSERT_TRUE(AdvanceUntil([&] { return link->Count(3602) > saves && screen->GetBoards()->Board(0)->Ended(); }, 10.f));
  AckLastSave();
  // The board's count with its stamp, until a tap.
  ASSERT_TRUE(AdvanceUntil([&] { return screen->GetCountPanel() != nullptr; }, 5.f));
  Advance(0.3f);
  shot("count");
  ASSERT_TRUE(ReadCount());
  // The stamp jumps for 1 s, then flies: caught mid-jump.
  Advance(0.5f);
  EXPECT_TRUE(tk::FindByName(screen.get(), "flying.stamp.ok") || tk::FindByName(screen.get(), "flying.stamp.fail"));
  shot("stamp");
  // Board 2 to its end, then the end screen.
  ASSERT_TRUE(AdvanceUntil([&] { return screen->GetGameIndex() == 1 && !screen->GetPanView()->GetLockFlag(); }, 10.f));
  tk::Tap(screen->GetPassButton());
  ASSERT_TRUE(AdvanceUntil([&] { return screen->GetBoards()->Board(1)->Ended(); }, 10.f));
  AckLastSave(2);
  ASSERT_TRUE(ReadCount());
  ASSERT_TRUE(AdvanceUntil([&] { return screen->GetEndLayer() != nullptr; }, 15.f));
  Advance(0.4f);
  for (int k = 0; k < 2; ++k) EXPECT_TRUE(screen->GetEndLayer()->GetStamp(k)->isVisible());
  shot("end");
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenInLanguage, ::testing::Values("en", "ko", "ja", "zhrcn", "zhrtw"));
