#include "LadderGame.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <thread>

#include "board/BKDolData.h"
#include "board/BKPanData.h"
#include "Territory.h"
#include "strength/GameScoring.h"
#include "strength/HeadlessSession.h"
#include "strength/PreparedPositions.h"
#include "strength/TestFeed.h"
#include "strength/TestPanInfo2.h"
#include "strength/TestSession.h"

namespace ladder {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Ticks the feed until it has run dry (bounded), collecting the stones it measured.
bool Drain(TestFeed& feed, varnok::platform::GtpEngine& engine, std::vector<std::pair<MeasuredMove, varnok::platform::GtpStoneMeasures>>& out) {
  for (int i = 0; i < 2000000 && feed.Busy(); ++i) {
    if (engine.Busy()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // The measures belong to the item the next tick reads.
    const auto measures = engine.LastMeasures();
    if (auto m = feed.Tick()) out.push_back({*m, measures});
  }
  return !feed.Busy() && engine.IsReady();
}

}  // namespace

// The loss cap comes before the bound: with lossOnly and bound 20, a measure of 35 gives 0 and -35
// gives -20. Without lossOnly they give 20 and -20.
int16_t Candidate::Worth(const varnok::platform::GtpStoneMeasures& m) const {
  int w = change ? m.change : m.choiceWorth;
  if (lossOnly) w = std::min(w, 0);
  if (bound > 0) w = std::clamp(w, -bound, bound);
  return static_cast<int16_t>(w);
}

namespace {

// Adds a measured move to the sums of the candidates that engine measures (the separate ones,
// or the opponent's).
void AddSums(BoardResult& r, const MeasuredMove& m, const varnok::platform::GtpStoneMeasures& e, bool separate) {
  const auto& cands = Candidates();
  int passes = 0;
  for (size_t c = 0; c < cands.size(); ++c) {
    if (cands[c].separate != separate) continue;
    const int32_t w = m.stone ? strength::MeasureMove(m.seq, m.colour, true, m.score, cands[c].Worth(e), passes).worth : m.worth;
    (m.colour == 1 ? r.studentSums : r.computerSums)[c] += w;
  }
}

// Replays the finished board through a fresh feed to the evaluator: the prepared stones as the
// test hands them over, then every played stone of both sides in order (none of them is the
// evaluator's own move, so each is valued against its choice), the student's passes measured
// as the feed measures them. Adds the separate candidates' sums.
bool MeasureSeparately(varnok::platform::GtpEngine& evaluator, int size, const std::vector<uint8_t>& prepared,
                       const std::vector<PlayedMove>& moves, BoardResult& r) {
  TestFeed feed;
  feed.Start(varnok::platform::InstalledAIEngine(), size, prepared);
  std::vector<std::pair<MeasuredMove, varnok::platform::GtpStoneMeasures>> measured;
  if (!Drain(feed, evaluator, measured)) return false;
  for (const auto& mv : moves) {
    measured.clear();
    if (mv.pass) {
      if (mv.colour == 1) continue;  // the computer's pass is never measured
      measured.push_back({feed.MeasurePass(1, mv.seq), {}});
    } else {
      feed.Queue(GoMove::Stone(mv.col, mv.row, mv.colour), mv.seq);
      if (!Drain(feed, evaluator, measured)) return false;
    }
    for (const auto& [m, e] : measured) AddSums(r, m, e, true);
  }
  return true;
}

// The prepared stones of a board drawn by the test's own code from a source seeded with seed,
// so that every student of the ladder starts that board from the same position.
void PrepareFromSeed(uint32_t seed, TestPanInfo2& board) {
  std::mt19937 rng(seed);
  strength::MakePrevRandomDol2(board, [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n + 1)); });
}

// The prepared stones on a fresh record; null for a size the record does not take.
Poco::AutoPtr<BKPanData> PreparedStart(const BoardSetup& setup) {
  Poco::AutoPtr<TestPanInfo2> board = TestPanInfo2::create();
  board->boardSize = static_cast<uint8_t>(setup.size);
  board->testData = BTestDataInfo::create();
  PrepareFromSeed(setup.seed, *board);
  Poco::AutoPtr<BKPanData> record(BKPanData::create(setup.size));
  if (!record) return record;
  for (size_t i = 0; i + 1 < board->moves.size(); i += 2) {
    Poco::AutoPtr<BKDolData> d(BKDolData::createFromCode(board->moves[i], board->moves[i + 1], static_cast<int16_t>(i / 2)));
    record->PrevDol(d->col, d->row, d->color);
  }
  return record;
}

// The record's finished position counted as the test counts it: black - white in half points.
std::optional<int> Margin(BKPanData& record, int size) {
  unsigned char codes[19 * 19] = {};
  unsigned char stones[19 * 19] = {};
  for (const auto& d : record.Moves()) {
    if (d->alive && d->isStone) {
      codes[d->col * 19 + (size - 1 - d->row)] = stones[d->col * 19 + (size - 1 - d->row)] = static_cast<unsigned char>(d->color + 1);
    }
  }
  if (!PB_GetTerritory(size, 0, codes)) return std::nullopt;
  const auto h = strength::CountHalfPoints(codes, stones, size, record.GetKillDolCount(0), record.GetKillDolCount(1));
  return h.black - h.white;
}

}  // namespace

const std::vector<Candidate>& Candidates() {
  static const std::vector<Candidate> list{
      {"choice", false, 0, false},      {"choice-b20", false, 20, false}, {"choice-b30", false, 30, false},
      {"choice-b50", false, 50, false}, {"choice-b100", false, 100, false}, {"change", true, 0, false},
      {"change-b50", true, 50, false},  {"change-b100", true, 100, false}, {"choice-b10", false, 10, false},
      {"choice-b15", false, 15, false},
      // Measured by an engine that is not the opponent: the computer's own stones are valued too.
      {"eval", false, 0, false, true},       {"eval-b10", false, 10, false, true}, {"eval-b20", false, 20, false, true},
      {"eval-b30", false, 30, false, true},  {"eval-b50", false, 50, false, true},
      {"eval-change-b50", true, 50, false, true},
  };
  return list;
}

// The match is exact and the first hit wins: "change" gives 5.
int CandidateIndex(const std::string& name) {
  const auto& c = Candidates();
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

BoardResult PlayBoard(varnok::platform::GtpEngine& engine, robot::Mover& student, const BoardSetup& setup,
                      std::shared_ptr<varnok::platform::GtpEngine> evaluator) {
  const auto started = Clock::now();
  BoardResult r;
  r.studentSums.assign(Candidates().size(), 0);
  r.computerSums.assign(Candidates().size(), 0);
  const int size = setup.size;

  // One test of one board, played on the test's own session as a student plays it.
  strength::HeadlessSetup headless;
  headless.size = size;
  strength::HeadlessSession test(headless);
  TestSession& session = test.Session();
  session.SetPrepare([&setup](TestPanInfo2& b) { PrepareFromSeed(setup.seed, b); });
  // Every candidate is summed from what the engine measured for each stone the session reads;
  // the engine has started nothing since, so its measures are still that stone's.
  session.SetMeasuredHook([&](const MeasuredMove& m) {
    const varnok::platform::GtpStoneMeasures e = m.stone ? engine.LastMeasures() : varnok::platform::GtpStoneMeasures{};
    if (m.colour == 1) r.studentDetail.push_back({m.seq, !m.stone, m.stone ? e.choiceWorth : m.worth});
    AddSums(r, m, e, false);
  });
  if (!test.OpenEmptyTest()) {
    r.error = "the test did not start";
    return r;
  }
  session.ReadyToPlay();
  if (!session.Record()) {
    r.error = "no record for that size";
    return r;
  }
  const size_t prepared = session.Record()->Moves().size();
  const auto played = [&] { return static_cast<int>(session.Record()->Moves().size() - prepared); };
  // The session's timers only count the seconds and wait for the count of an ended board:
  // time runs by a frame a tick while the board is in play, and stands still after, so that
  // the ended board is never graded, saved or written out.
  const auto tick = [&] {
    session.Tick(session.BoardInPlay() ? 1.f / 60 : 0.f);
    if (engine.Busy() || engine.ChoosingAside()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !session.EngineFailed();
  };
  bool valuing = false;  // a student stone waits for its value since tapped
  Clock::time_point tapped;
  int measuredBefore = 0;
  bool stopped = false;  // --max-moves reached
  for (long i = 0; i < 20000000; ++i) {
    if (!tick()) {
      r.error = session.Started() ? "the engine failed during the board" : "the engine failed on the prepared stones";
      return r;
    }
    if (valuing && session.Score().studentMoves > measuredBefore) {
      r.evaluationSeconds += Since(tapped);
      valuing = false;
    }
    if (!session.BoardInPlay() || stopped) {
      if (session.Settled() && !valuing) break;
      continue;
    }
    if (!session.StudentsTurn()) continue;
    if (played() >= setup.maxMoves) {
      stopped = true;
      continue;
    }
    const auto move = student.Choose(*session.Record());
    if (!student.Error().empty()) {
      r.error = "student: " + student.Error();
      return r;
    }
    measuredBefore = session.Score().studentMoves;
    if (move && session.PlayStone(move->col, move->row)) {
      valuing = true;
      tapped = Clock::now();
      ++r.studentStones;
    } else {
      // A refused point is passed, as the robot student does on the screen.
      session.Pass();
      ++r.studentPasses;
    }
  }
  if (!session.Settled() || (session.BoardInPlay() && !stopped)) {
    r.error = "the board did not end";
    return r;
  }
  BKPanData& record = *session.Record();
  for (size_t i = prepared; i < record.Moves().size(); ++i) {
    const auto& d = record.Moves()[i];
    r.played.push_back({d->col, d->row, d->color, static_cast<int>(i), !d->isStone});
  }
  // Counted as the ladder always counted them: the pass that ends a board is not a move.
  r.moves = played() - (stopped ? 0 : 1);
  r.studentMoves = session.Score().studentMoves;
  r.feedStudentSum = session.Score().studentWorthSum;
  r.feedComputerSum = session.Score().computerWorthSum;
  if (const auto margin = Margin(record, size)) {
    r.marginHalfPoints = *margin;
    r.counted = true;
  }
  if (evaluator) {
    const auto t = Clock::now();
    std::vector<uint8_t> start = record.MoveBytes();
    start.resize(2 * prepared);
    const auto installed = varnok::platform::InstalledAIEngine();
    varnok::platform::InstallAIEngine(evaluator);
    const bool measured = MeasureSeparately(*evaluator, size, start, r.played, r);
    varnok::platform::InstallAIEngine(installed);
    if (!measured) {
      r.error = "the separate evaluator failed";
      return r;
    }
    r.evaluated = true;
    r.separateSeconds = Since(t);
  }
  r.seconds = Since(started);
  r.ok = true;
  return r;
}

}  // namespace ladder

namespace ladder {

MatchResult PlayMatch(Student& black, Student& white, const BoardSetup& setup) {
  const auto started = Clock::now();
  MatchResult r;
  Poco::AutoPtr<BKPanData> record = PreparedStart(setup);
  if (!record) {
    r.error = "no record for that size";
    return r;
  }
  bool passed[2] = {false, false};
  for (int colour = 0; r.moves < setup.maxMoves; colour = 1 - colour, ++r.moves) {
    Student& s = colour == 0 ? black : white;
    const auto move = s.ChooseFor(*record, colour);
    if (!s.Error().empty()) {
      r.error = std::string(colour ? "white: " : "black: ") + s.Error();
      return r;
    }
    // A refused point is passed, as on the test screen.
    const bool placed = move && record->PutDolColor(move->col, move->row, colour) == 1;
    if (!placed) record->PassDol(colour);
    passed[colour] = !placed;
    if (passed[0] && passed[1]) break;
  }
  const auto margin = Margin(*record, setup.size);
  if (!margin) {
    r.error = "the territory count failed";
    return r;
  }
  r.marginHalfPoints = *margin;
  r.seconds = Since(started);
  r.ok = true;
  return r;
}

}  // namespace ladder
