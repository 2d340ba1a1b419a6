#include "LadderGame.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <optional>
#include <thread>

#include "board/BKDolData.h"
#include "board/BKPanData.h"
#include "Territory.h"
#include "strength/GameScoring.h"
#include "strength/PreparedPositions.h"
#include "strength/TestFeed.h"
#include "strength/TestPanInfo2.h"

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

int16_t Candidate::Worth(const varnok::platform::GtpStoneMeasures& m) const {
  int w = change ? m.change : m.choiceWorth;
  if (lossOnly) w = std::min(w, 0);
  if (bound > 0) w = std::clamp(w, -bound, bound);
  return static_cast<int16_t>(w);
}

namespace {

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
  const auto& cands = Candidates();
  for (const auto& mv : moves) {
    measured.clear();
    if (mv.pass) {
      if (mv.colour == 1) continue;  // the computer's pass is never measured
      measured.push_back({feed.MeasurePass(1, mv.seq), {}});
    } else {
      feed.Queue(GoMove::Stone(mv.col, mv.row, mv.colour), mv.seq);
      if (!Drain(feed, evaluator, measured)) return false;
    }
    for (const auto& [m, e] : measured) {
      int passes = 0;
      for (size_t c = 0; c < cands.size(); ++c) {
        if (!cands[c].separate) continue;
        const int32_t w = m.stone ? strength::MeasureMove(m.seq, m.colour, true, m.score, cands[c].Worth(e), passes).worth : m.worth;
        (m.colour == 1 ? r.studentSums : r.computerSums)[c] += w;
      }
    }
  }
  return true;
}

// The prepared stones, drawn by the test's own code from a seeded source, on a fresh record;
// null for a size the record does not take.
Poco::AutoPtr<BKPanData> PreparedStart(const BoardSetup& setup, Poco::AutoPtr<TestPanInfo2>& board) {
  board = TestPanInfo2::create();
  board->boardSize = static_cast<uint8_t>(setup.size);
  board->testData = BTestDataInfo::create();
  std::mt19937 rng(setup.seed);
  strength::MakePrevRandomDol2(*board, [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n + 1)); });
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
  const size_t nc = Candidates().size();
  r.studentSums.assign(nc, 0);
  r.computerSums.assign(nc, 0);
  const int size = setup.size;

  Poco::AutoPtr<TestPanInfo2> board;
  Poco::AutoPtr<BKPanData> record = PreparedStart(setup, board);
  if (!record) {
    r.error = "no record for that size";
    return r;
  }

  TestFeed feed;
  feed.Start(varnok::platform::InstalledAIEngine(), size, board->moves);
  std::vector<std::pair<MeasuredMove, varnok::platform::GtpStoneMeasures>> measured;
  if (!Drain(feed, engine, measured)) {
    r.error = "the engine failed on the prepared stones";
    return r;
  }
  const auto add = [&](const MeasuredMove& m, const varnok::platform::GtpStoneMeasures& e) {
    if (m.colour == 1) r.studentDetail.push_back({m.seq, !m.stone, m.stone ? e.choiceWorth : m.worth});
    int passes = 0;
    for (size_t c = 0; c < nc; ++c) {
      if (Candidates()[c].separate) continue;
      const int32_t w = m.stone ? strength::MeasureMove(m.seq, m.colour, true, m.score, Candidates()[c].Worth(e), passes).worth : m.worth;
      (m.colour == 1 ? r.studentSums : r.computerSums)[c] += w;
    }
  };

  bool studentPassed = false, computerPassed = false;
  for (bool black = true; r.moves < setup.maxMoves; black = !black, ++r.moves) {
    measured.clear();
    if (black) {
      const auto move = student.Choose(*record);
      if (!student.Error().empty()) {
        r.error = "student: " + student.Error();
        return r;
      }
      bool placed = false;
      if (move && record->PutDolColor(move->col, move->row, 0) == 1) {
        placed = true;
        const int seq = static_cast<int>(record->Moves().size()) - 1;
        feed.Queue(GoMove::Stone(move->col, move->row, 0), seq);
        r.played.push_back({move->col, move->row, 0, seq, false});
        const auto t = Clock::now();
        if (!Drain(feed, engine, measured)) {
          r.error = "the engine failed on a student stone";
          return r;
        }
        r.evaluationSeconds += Since(t);
        ++r.studentStones;
      }
      if (!placed) {
        // A refused point is passed, as the robot student does on the screen.
        record->PassDol(0);
        const int seq = static_cast<int>(record->Moves().size()) - 1;
        r.played.push_back({0, 0, 0, seq, true});
        measured.push_back({feed.MeasurePass(1, seq), {}});
        ++r.studentPasses;
      }
      studentPassed = !placed;
      for (const auto& [m, e] : measured) add(m, e);
      if (studentPassed && computerPassed) break;
      continue;
    }
    if (!feed.ReadyForComputer() || !engine.Choose(1) || !engine.IsReady()) {
      r.error = "the engine failed to move";
      return r;
    }
    const GoMove chosen = engine.Chosen();
    bool placed = false;
    if (chosen.IsStone()) {
      engine.PlayOwn(chosen);
      const int col = chosen.col, row = chosen.row;
      if (record->PutDolColor(col, row, 1) == 1) {
        placed = true;
        feed.Queue(GoMove::Stone(col, row, 1), static_cast<int>(record->Moves().size()) - 1);
        r.played.push_back({col, row, 1, static_cast<int>(record->Moves().size()) - 1, false});
        if (!Drain(feed, engine, measured)) {
          r.error = "the engine failed on its own stone";
          return r;
        }
      }
    }
    if (!placed) {
      record->PassDol(1);  // the computer's pass is recorded, never measured
      r.played.push_back({0, 0, 1, static_cast<int>(record->Moves().size()) - 1, true});
    }
    computerPassed = !placed;
    for (const auto& [m, e] : measured) add(m, e);
    if (studentPassed && computerPassed) break;
  }
  r.studentMoves = feed.Score().studentMoves;
  r.feedStudentSum = feed.Score().studentWorthSum;
  r.feedComputerSum = feed.Score().computerWorthSum;
  if (const auto margin = Margin(*record, size)) {
    r.marginHalfPoints = *margin;
    r.counted = true;
  }
  if (evaluator) {
    const auto t = Clock::now();
    varnok::platform::InstallAIEngine(evaluator);
    const bool measured = MeasureSeparately(*evaluator, size, board->moves, r.played, r);
    varnok::platform::InstallAIEngine(nullptr);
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
  Poco::AutoPtr<TestPanInfo2> board;
  Poco::AutoPtr<BKPanData> record = PreparedStart(setup, board);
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
