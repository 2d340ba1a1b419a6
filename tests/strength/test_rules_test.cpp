// The strength test's rules without a screen: the feed and per-move measurement, counting,
// the level of a board, the board list and the replies that change it, each mend of a fault
// with the case that showed it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "board/BKPanData.h"
#include "device/DeviceServices.h"
#include "platform/core/Deployment.h"
#include "platform/gtp/AIEngineService.h"
#include "strength/BTestBoardList.h"
#include "strength/BTestExchange.h"
#include "strength/BoardCount.h"
#include "strength/PreparedPositions.h"
#include "strength/TestFeed.h"
#include "strength/TestGrading.h"

using namespace varnok::platform;
namespace fs = std::filesystem;

namespace {

// An engine whose evaluations take a number of polls and answer scripted worths.
class ScriptedEngine : public AIEngineService {
 public:
  int pollsPerEvaluation = 0;
  std::deque<int16_t> worths;  // one per evaluation
  std::vector<int16_t> handed;  // what was handed over, as position codes
  bool ready = true;
  bool NewBoard(int size) override { return size_ = size, true; }
  bool HandOver(const GoMove& m) override {
    return handed.push_back(static_cast<int16_t>(m.col | (size_ - 1 - m.row) << 8)), true;
  }
  void StartValuation() override {
    busyPolls_ = pollsPerEvaluation;
    worth_ = worths.empty() ? 0 : worths.front();
    if (!worths.empty()) worths.pop_front();
  }
  bool Busy() override { return busyPolls_ > 0 ? (busyPolls_--, true) : false; }
  StoneValue LastValue() override { return {7, worth_}; }
  bool Choose(int) override { return true; }
  GoMove Chosen() override { return GoMove::Pass(1); }
  bool PlayOwn(const GoMove&) override { return true; }
  bool IsReady() override { return ready; }

 private:
  int size_ = 9;
  int busyPolls_ = 0;
  int16_t worth_ = 0;
};

class Feed : public ::testing::Test {
 protected:
  void SetUp() override { InstallAIEngine(engine); }
  void TearDown() override { InstallAIEngine(nullptr); }
  // Ticks until the feed's busy flag falls (bounded).
  std::vector<MeasuredMove> Drain() {
    std::vector<MeasuredMove> out;
    for (int i = 0; i < 200 && feed.Busy(); ++i) {
      if (auto m = feed.Tick()) out.push_back(*m);
    }
    return out;
  }
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  TestFeed feed;
};

std::vector<uint8_t> Codes(std::initializer_list<std::array<int, 4>> moves) {  // col, row, colour, played
  std::vector<uint8_t> out;
  for (const auto& m : moves) {
    out.push_back(MakeDolCodeA(m[0], m[2], 1));
    out.push_back(MakeDolCodeB(m[1], m[3], 1));
  }
  return out;
}

std::vector<BPowerStepInfo2Ptr> Table(std::initializer_list<std::array<int, 2>> rows) {  // AStep, limit
  std::vector<BPowerStepInfo2Ptr> t;
  for (const auto& r : rows) {
    BPowerStepInfo2Ptr s(new BPowerStepInfo2());
    s->AStep = static_cast<int16_t>(r[0]);
    s->ScoreLimit = r[1];
    t.push_back(s);
  }
  return t;
}

}  // namespace

// ---- the cases of the rules, as a table ----

TEST_F(Feed, PassPenaltiesByMoveNumber) {
  struct Case {
    int seq;
    int colour;
    int passesBefore;
    int32_t worth;
  } cases[] = {
      {5, 1, 0, -20},  {15, 1, 0, -40},  {7, 1, 1, -40}, {12, 1, 1, -80},
      {21, 1, 0, 0},   {25, 1, 4, 0},    {8, 2, 3, -20}, {30, 2, 0, 0},
  };
  for (const auto& c : cases) {
    feed.Score().Reset();
    feed.Score().consecutivePasses = c.passesBefore;
    const MeasuredMove m = feed.MeasurePass(c.colour, c.seq);
    EXPECT_EQ(m.worth, c.worth) << "pass as move " << c.seq << " of colour " << c.colour;
    EXPECT_FALSE(m.stone);
    EXPECT_EQ(c.colour == 1 ? feed.Score().studentWorthSum : feed.Score().computerWorthSum, c.worth);
    EXPECT_EQ(feed.Score().studentMoves, c.colour == 1 ? 1 : 0);
  }
}

TEST_F(Feed, PreparedStonesAreHandedOverButNeverMeasured) {
  engine->pollsPerEvaluation = 2;
  engine->worths = {-50, -60, -70, -5};
  // Three prepared stones, then a played one (a resumed board keeps its played flag).
  feed.Start(engine, 9, Codes({{2, 2, 0, 0}, {6, 6, 1, 0}, {2, 6, 0, 0}, {6, 2, 1, 1}}));
  const auto measured = Drain();
  EXPECT_EQ(engine->handed.size(), 4u);
  EXPECT_EQ(engine->handed[0], 2 | (9 - 1 - 2) << 8);
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_EQ(measured[0].seq, 3);
  EXPECT_EQ(measured[0].worth, -5);
  EXPECT_EQ(feed.Score().computerWorthSum, -5);
}

TEST(Rules, NoStudentMoveGivesStrengthZeroAndTheWeakestLevel) {
  const auto table = Table({{3, -100}, {2, 0}, {1, 100}});
  EXPECT_EQ(strength::BoardStrength(0, -300, 0), 0);
  EXPECT_EQ(strength::BoardLevel(table, 0, -300, 0), 4);  // greatest AStep + 1
  struct Case {
    int32_t sw, cw, moves;
    int16_t level;
  } cases[] = {
      {-2000, 0, 10, 4},  // below the first limit: the first row, which is the weakest
      {-500, 0, 10, 2},   // -50: first limit above is 0
      {500, 0, 10, 1},    // 50: limit 100
      // Above every limit: the strongest row. Without the mend no row matched and the
      // strongest students ended weaker than the table (4) and failed.
      {5000, 0, 10, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(strength::BoardLevel(table, c.sw, c.cw, c.moves), c.level) << c.sw;
  EXPECT_TRUE(strength::BoardPassed(2, 2));
  EXPECT_FALSE(strength::BoardPassed(2, 3));
}

namespace {
class DataPath : public DeviceServices {
 public:
  explicit DataPath(std::string path) : path_(std::move(path)) {}
  std::string getMyPackageDataPath() override { return path_; }

 private:
  std::string path_;
};
}  // namespace

TEST(Rules, ADeadWhiteStoneInsideBlacksAreaCountsFourHalfPoints) {
  const fs::path dir = fs::temp_directory_path() / ("varnok-count-" + std::to_string(getpid()));
  fs::create_directories(dir / "lib");
  fs::remove(dir / "lib" / "libubterritory.so");
  fs::create_symlink(UBTERRITORY_PATH, dir / "lib" / "libubterritory.so");
  InstallDeviceServices(std::make_shared<DataPath>(dir.string()));
  // Black walls off the left side (columns 0-2) with column 3; a lone white stone sits inside.
  // Rows are board rows (0 = bottom line).
  auto countWith = [](bool deadWhite) {
    Poco::AutoPtr<BKPanData> r(BKPanData::create(9));
    for (int row = 0; row < 9; ++row) r->PutDolColor(3, row, 0);
    for (int row = 0; row < 9; ++row) r->PutDolColor(5, row, 1);
    if (deadWhite) r->PutDolColor(1, 4, 1);
    return strength::CountFinishedBoard(*r);
  };
  const auto without = countWith(false);
  const auto with = countWith(true);
  InstallDeviceServices(nullptr);
  fs::remove_all(dir);
  ASSERT_TRUE(without && with);
  // The point under the dead stone was 2 half points of black's area; the dead stone makes it 4.
  EXPECT_EQ(with->black - without->black, 2);
  EXPECT_EQ(with->white, without->white);
}

// ---- mends ----

// A pass made while the computer's stone was being evaluated was measured in that stone's
// place: the measurement read the record's last move, not the item.
TEST_F(Feed, AStoneIsMeasuredAsItselfWhenAPassFollowsDuringItsEvaluation) {
  engine->pollsPerEvaluation = 3;
  engine->worths = {-15};
  feed.Start(engine, 9, {});
  Drain();
  feed.Queue(GoMove::Stone(4, 4, 1), 12);    // the computer's stone, move 12
  feed.Tick();                // handed over; the engine is now busy
  feed.MeasurePass(1, 13);    // the student passes meanwhile
  const auto measured = Drain();
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_TRUE(measured[0].stone);
  EXPECT_EQ(measured[0].colour, 2);
  EXPECT_EQ(measured[0].seq, 12);
  EXPECT_EQ(measured[0].worth, -30);  // -15 x 2 at move 12, not a pass's -20 x 2
  EXPECT_EQ(feed.Score().computerWorthSum, -30);
  EXPECT_EQ(feed.Score().studentWorthSum, -40);
}

// The computer was asked for its move when the engine was idle and the queue empty but the
// last stone's worth had not yet been read.
TEST_F(Feed, TheComputerWaitsUntilTheLastStoneHasBeenRead) {
  engine->pollsPerEvaluation = 0;  // the engine reports idle at once
  engine->worths = {-9};
  feed.Start(engine, 9, {});
  Drain();
  EXPECT_TRUE(feed.ReadyForComputer());
  feed.Queue(GoMove::Stone(4, 4, 0), 10);
  EXPECT_FALSE(feed.ReadyForComputer());
  feed.Tick();  // handed over: queue empty, engine idle, worth not read
  EXPECT_FALSE(feed.ReadyForComputer());
  EXPECT_TRUE(feed.Holds(10));
  ASSERT_TRUE(feed.Tick());  // read
  EXPECT_FALSE(feed.Holds(10));
  EXPECT_FALSE(feed.ReadyForComputer());  // the busy flag falls at the next tick
  feed.Tick();
  EXPECT_TRUE(feed.ReadyForComputer());
}

// With no engine every read was 0, a corner stone, and the board never ended.
TEST(Rules, AMissingEngineIsToldApartFromAMove) {
  TestFeed feed;
  feed.Start(nullptr, 9, {});
  EXPECT_FALSE(feed.EngineReady());
  auto engine = std::make_shared<ScriptedEngine>();
  feed.Start(engine, 9, {});
  EXPECT_TRUE(feed.EngineReady());
  engine->ready = false;  // failed since the last board
  EXPECT_FALSE(feed.EngineReady());
}

TEST(Rules, TheBoardCountIsHeldToOneToFive) {
  struct Case {
    int code, count;
  } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {3, 3}, {5, 5}, {6, 5}, {127, 5}};
  for (const auto& c : cases) EXPECT_EQ(strength::GameCountFromCode(c.code), c.count) << c.code;
}

namespace {
const BTestOwner kWho{7, 7001, 42};

BTestBoardRecord Record(uint8_t no, int8_t status, uint8_t size, int moveBytes) {
  BTestBoardRecord r;
  r.boardNo = no;
  r.status = status;
  r.boardSize = size;
  r.studentMoves = 3;
  r.moves.assign(moveBytes, 0x81);
  return r;
}
}  // namespace

// Board records took their slot by reply order and any board number was taken; the size of
// every board came from the previous test.
TEST(Rules, BoardsTakeTheSlotOfTheirNumberAndTheirOwnSize) {
  BTestBoardList list(kWho, 3, 9);
  BTestAllReply reply;
  reply.who = kWho;
  reply.valueA = 1;
  reply.valueB = 0;
  reply.records = {Record(1, 2, 13, 20), Record(0, 0, 19, 12), Record(4, 2, 9, 8)};
  int prepared = 0;
  const auto next = list.ApplyAllReply(reply, [&](TestPanInfo2&) { ++prepared; });
  ASSERT_EQ(list.Boards().size(), 3u);
  EXPECT_EQ(list.Boards()[0]->boardNo, 0);
  EXPECT_EQ(list.Boards()[0]->boardSize, 19);
  EXPECT_EQ(list.Boards()[1]->boardNo, 1);
  EXPECT_EQ(list.Boards()[1]->boardSize, 13);
  EXPECT_EQ(list.Boards()[1]->sendState, TestPanInfo2::kAcknowledged);
  EXPECT_EQ(list.Boards()[2]->boardNo, 2);  // board 4 is past the count: refused
  EXPECT_TRUE(list.Boards()[2]->moves.empty());
  EXPECT_EQ(next.kind, BTestBoardList::Next::kRequestData);
  EXPECT_EQ(next.boards, std::vector<int32_t>({2}));
  EXPECT_EQ(next.dataNumbers, std::vector<int32_t>({1, 2, 3}));
  EXPECT_EQ(prepared, 0);
  // Board 0 is still to play, board 1 has ended: the next board is 0, then 2 (never 1 again).
  EXPECT_EQ(list.NextBoardIndex(), 0);
  list.NoteEndSave(*list.Board(0), 100);
  EXPECT_EQ(list.NextBoardIndex(), 2);
  list.NoteEndSave(*list.Board(2), 101);
  EXPECT_EQ(list.NextBoardIndex(), -1);
}

TEST(Rules, AnEmptyTestIsPreparedLocallyWhenValueAEqualsValueB) {
  BTestBoardList list(kWho, 3, 9);
  BTestAllReply reply;
  reply.who = kWho;
  int prepared = 0;
  const auto next = list.ApplyAllReply(reply, [&](TestPanInfo2& b) {
    ++prepared;
    strength::MakePrevRandomDol2(b);
  });
  EXPECT_EQ(next.kind, BTestBoardList::Next::kSendMultiAdd);
  EXPECT_EQ(prepared, 3);
  for (const auto& b : list.Boards()) EXPECT_EQ(b->moves.size(), 20u);
}

// Replies were not checked against the student on screen, and any 3603 acknowledged a board.
TEST(Rules, OnlyTheReplyToTheEndingSaveOfThisStudentAcknowledges) {
  BTestBoardList list(kWho, 2, 9);
  BTestAllReply reply;
  reply.who = kWho;
  list.ApplyAllReply(reply, [](TestPanInfo2&) {});
  BTestAllReply other = reply;
  other.who.studentNo = 43;
  EXPECT_EQ(list.ApplyAllReply(other, [](TestPanInfo2&) {}).kind, BTestBoardList::Next::kDrop);

  TestPanInfo2& b = *list.Board(0);
  list.NoteEndSave(b, 500);
  BTestAddReply add;
  add.who = kWho;
  add.boardNo = 0;
  add.level = 12;
  EXPECT_TRUE(list.ApplyAddReply(add, 499));  // the reply to an earlier save of the board
  EXPECT_EQ(b.sendState, TestPanInfo2::kSentEnded);
  EXPECT_NE(b.level, 12);
  BTestAddReply stranger = add;
  stranger.who.owner = 8;
  EXPECT_FALSE(list.ApplyAddReply(stranger, 500));
  EXPECT_EQ(b.sendState, TestPanInfo2::kSentEnded);
  EXPECT_EQ(list.Unacknowledged().size(), 1u);
  EXPECT_TRUE(list.ApplyAddReply(add, 500));
  EXPECT_EQ(b.sendState, TestPanInfo2::kAcknowledged);
  EXPECT_EQ(b.level, 12);
  // A late reply to a save from before the end (level 0 then) changes nothing any more.
  BTestAddReply late = add;
  late.level = 0;
  EXPECT_TRUE(list.ApplyAddReply(late, 450));
  EXPECT_EQ(b.level, 12);
  EXPECT_TRUE(list.Unacknowledged().empty());
  add.boardNo = 9;
  EXPECT_FALSE(list.ApplyAddReply(add, 501));
}

TEST(Rules, GivenStonesComeFirstThenRandomOnesAlternating) {
  Poco::AutoPtr<TestPanInfo2> b(TestPanInfo2::create());
  b->boardSize = 9;
  b->testData->blackCount = 2;
  b->testData->whiteCount = 2;
  b->testData->givenStones = Codes({{4, 4, 0, 0}, {2, 4, 1, 0}, {6, 4, 0, 0}});
  strength::MakePrevRandomDol2(*b);
  ASSERT_EQ(b->moves.size(), 14u);
  EXPECT_EQ(std::vector<uint8_t>(b->moves.begin(), b->moves.begin() + 6), b->testData->givenStones);
  for (int i = 3; i < 7; ++i) {
    Poco::AutoPtr<BKDolData> d(BKDolData::createFromCode(b->moves[2 * i], b->moves[2 * i + 1], 0));
    EXPECT_EQ(d->color, (i - 3) % 2) << i;
    EXPECT_TRUE(d->col >= 1 && d->col <= 7 && d->row >= 1 && d->row <= 7);
    EXPECT_FALSE(d->played);
  }
}

TEST(Rules, DamagedRepliesAreRefusedWhole) {
  varnok::platform::Deployment::Shared().Set("secret.digest", "t3st-s3cret-key");
  // A 3613 with one record that announces four move bytes and carries `sent` of them.
  auto reply = [](int sent) {
    JDMsgPtr m(JDMsgClass::create());
    m->push(kWho.owner);
    m->push(kWho.groupKey);
    m->push(kWho.studentNo);
    m->push(static_cast<int16_t>(0));
    m->push(static_cast<int32_t>(0));
    m->push(static_cast<int32_t>(0));
    m->push(static_cast<int32_t>(1));
    m->push(static_cast<uint8_t>(0));
    for (int i = 0; i < 3; ++i) m->push(static_cast<int32_t>(0));
    m->push(static_cast<int8_t>(0));
    m->push(static_cast<int16_t>(0));
    m->push(static_cast<uint8_t>(9));
    m->push(static_cast<int16_t>(4));
    for (int i = 0; i < sent; ++i) m->push(static_cast<uint8_t>(0x81 + i));
    m->MakeHeader(BTestAllReply::kCommand, true);
    m->Position = JDMsgClass::HeaderSize;
    return ReadBTestAllReply(*m);
  };
  EXPECT_FALSE(reply(2));
  EXPECT_FALSE(reply(5));  // a byte left over
  const auto ok = reply(4);
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->records.size(), 1u);
  EXPECT_EQ(ok->records[0].moves, std::vector<uint8_t>({0x81, 0x82, 0x83, 0x84}));
}
