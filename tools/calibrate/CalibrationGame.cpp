/*
 * Plays one game of a student (black) against the computer engine (white) from a random start and
 * sums what the student's and the computer's moves were worth. The same position lives in the
 * record, in the computer engine and, for a GTP student, in the student's own engine, so each move
 * has to reach them all before the next turn. A stone enters the record first, is then valued by
 * the computer engine through Feed, and is measured last. Board rows count from the bottom, while
 * engine codes and GTP points count from the top, so rows are flipped at those borders. When play
 * ends, the sums become the strength and the territory is counted.
 */
#include "CalibrationGame.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <thread>

#include "Territory.h"
#include "board/BKPanData.h"
#include "platform/gtp/GtpClient.h"
#include "platform/gtp/GtpProtocol.h"
#include "strength/GameScoring.h"

namespace calibration {
namespace {

using varnok::platform::AIEngineService;
using varnok::platform::GtpClient;
using varnok::platform::GtpMove;
using varnok::platform::GtpPoint;
using varnok::platform::kEnginePass;

// A student's move in board coordinates (row 0 = bottom line).
struct Move {
  // True by default, so Move{} is a pass and col and row mean something only when this is false.
  bool pass = true;
  int col = 0;
  int row = 0;
};

// Column in the low byte, row from the top in the next one. On a 9 x 9 board col 2, row 6 gives 2
// | 2 << 8 = 514.
int16_t Code(int col, int row, int size) { return static_cast<int16_t>(col | (size - 1 - row) << 8); }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Hands one stone to the engine and waits (bounded) until its evaluation may be read.
bool Feed(AIEngineService& e, int16_t code, int colour, GameResult& timing) {
  // The clock covers the waiting too, so evaluationSeconds is elapsed time and not computing time.
  const auto start = std::chrono::steady_clock::now();
  e.PB_PutStone2(code, static_cast<int16_t>(colour));
  e.PB_GetLastWorthThread();
  // Polls until the flag drops to 0, at most 60000 times 2 ms, so about two minutes or somewhat
  // more.
  for (int i = 0; i < 60000 && e.PB_GetLastWorthFlag() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  timing.evaluationSeconds += Seconds(start);
  ++timing.evaluations;
  // Read again because the loop also ends when its tries run out; false then makes the caller give
  // up the game.
  return e.PB_GetLastWorthFlag() == 0;
}

// Start is called once with the preset stones, then Choose for each black turn and Told after each
// computer move, passes included. Choose returns nullopt for a failure, which ends the game, and a
// Move with pass set for a pass.
class Student {
 public:
  virtual ~Student() = default;
  virtual bool Start(int size, const BKPanData::DolList& presets, std::string* error) = 0;
  virtual std::optional<Move> Choose(BKPanData& record, std::string* error) = 0;
  virtual bool Told(const Move& computer, std::string* error) = 0;
};

// Student backed by a GTP engine that keeps its own board. genmove also plays the move it returns
// there, so only the presets and the computer's moves are sent to it.
class GtpStudent final : public Student {
 public:
  GtpStudent(std::vector<std::string> command, int64_t timeout)
      : command_(std::move(command)), timeout_(timeout), client_(varnok::platform::RealClock::Shared()) {}
  // Runs on every way out of the game, including the early returns on errors.
  ~GtpStudent() override { client_.Stop(); }

  bool Start(int size, const BKPanData::DolList& presets, std::string* error) override {
    size_ = size;
    if (!client_.Start(command_)) return Fail(client_.LastError(), error);
    // The order counts: GTP leaves the board contents undefined after boardsize, so clear_board
    // must follow it, and both must come before the preset stones.
    if (!Ask("boardsize " + std::to_string(size), error) || !Ask("clear_board", error) || !Ask("komi 0.5", error)) return false;
    for (const auto& d : presets) {
      if (!Ask(std::string("play ") + (d->color ? "white " : "black ") + Vertex(d->col, d->row), error)) return false;
    }
    return true;
  }

  std::optional<Move> Choose(BKPanData&, std::string* error) override {
    const auto reply = client_.Command("genmove black", timeout_);
    if (!reply || !reply->success) {
      Fail(reply ? reply->text : client_.LastError(), error);
      return std::nullopt;
    }
    const auto m = varnok::platform::ParseMove(reply->text, size_);
    if (!m) {
      Fail("malformed move " + reply->text, error);
      return std::nullopt;
    }
    // A pass or any other move that is not a stone ends up as a pass.
    if (m->kind != GtpMove::kStone) return Move{};
    // The flip to rows from the bottom; Vertex applies the same formula in the other direction, as
    // it is its own inverse. On 9 x 9, row 2 becomes 6 and 6 becomes 2.
    return Move{false, m->point.col, size_ - 1 - m->point.row};
  }

  bool Told(const Move& computer, std::string* error) override {
    return Ask(std::string("play white ") + (computer.pass ? std::string("pass") : Vertex(computer.col, computer.row)), error);
  }

 private:
  std::string Vertex(int col, int row) const { return varnok::platform::FormatVertex({col, size_ - 1 - row}, size_); }
  // Always returns false, so that a caller can store the reason and leave in one statement.
  bool Fail(const std::string& why, std::string* error) {
    if (error) *error = "student: " + why;
    return false;
  }
  bool Ask(const std::string& command, std::string* error) {
    const auto reply = client_.Command(command, timeout_);
    if (!reply || !reply->success) return Fail(command + ": " + (reply ? reply->text : client_.LastError()), error);
    return true;
  }

  std::vector<std::string> command_;
  int64_t timeout_;
  GtpClient client_;
  int size_ = 9;
};

// Any legal point that does not fill one of its own single-point eyes; a pass when none.
class RandomStudent final : public Student {
 public:
  explicit RandomStudent(uint32_t seed) : rng_(seed) {}
  bool Start(int size, const BKPanData::DolList&, std::string*) override {
    size_ = size;
    return true;
  }
  std::optional<Move> Choose(BKPanData& record, std::string*) override {
    std::vector<Move> legal;
    for (int col = 0; col < size_; ++col) {
      for (int row = 0; row < size_; ++row) {
        // Colour 0 is black, the side the student always plays. Occupied points and own eyes are
        // skipped before the record is asked whether the move is legal.
        if (record.GetDolAlive(col, row) || OwnEye(record, col, row) || record.ChecktDol(col, row, 0) != 1) continue;
        legal.push_back({false, col, row});
      }
    }
    if (legal.empty()) return Move{};
    return legal[std::uniform_int_distribution<size_t>(0, legal.size() - 1)(rng_)];
  }
  // Nothing to keep: Choose reads the record, which already holds the computer's stone by then.
  bool Told(const Move&, std::string*) override { return true; }

 private:
  // True when every neighbour on the board is a living black stone, so two are enough in a corner
  // and three on an edge. Diagonals are not looked at. Without this test the mover would fill its
  // own eyes and kill its groups.
  bool OwnEye(BKPanData& record, int col, int row) const {
    const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : d) {
      const int c = col + s[0], r = row + s[1];
      if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
      const BKDolData* stone = record.GetDolAlive(c, r);
      if (!stone || stone->color != 0) return false;
    }
    return true;
  }
  std::mt19937 rng_;
  int size_ = 9;
};

}  // namespace

// Each early return leaves result.ok unset and puts the reason in result.error; counts and times
// gathered so far stay in the result.
GameResult PlayCalibrationGame(AIEngineService& computer, const StudentChoice& studentKind, const GameSetup& setup) {
  GameResult result;
  const int size = setup.size;
  Poco::AutoPtr<BKPanData> record(BKPanData::create(size));
  if (!record) {
    result.error = "no record for that size";
    return result;
  }
  // The start depends on setup.seed alone among the seeds, so two students given the same setup
  // get the same stones. The callback below returns 0 to n inclusive.
  std::mt19937 rng(setup.seed);
  BKPanData::DolList presets;
  record->MakeRankdomDol2(size, setup.presetEach, setup.presetEach, {}, presets,
                          [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n + 1)); });
  for (const auto& d : presets) record->PrevDol(d->col, d->row, d->color);

  std::unique_ptr<Student> student;
  // A seed of its own, so the mover does not repeat the number stream that placed the start: setup
  // seed 1 gives 38.
  if (studentKind.kind == StudentChoice::kRandom) student = std::make_unique<RandomStudent>(setup.seed * 31u + 7u);
  else student = std::make_unique<GtpStudent>(studentKind.command, setup.studentTimeoutMicros);
  if (!student->Start(size, presets, &result.error)) return result;

  if (!computer.PB_InitGame(static_cast<int16_t>(size), 0)) {
    result.error = "computer engine cannot start a board";
    return result;
  }
  // Colours are 0 and 1 in the record but 1 and 2 in the engine, hence the + 1. These stones are
  // valued as well and count in the evaluation totals, though not in the worth sums.
  for (const auto& d : presets) {
    if (!Feed(computer, Code(d->col, d->row, size), d->color + 1, result)) {
      result.error = "computer engine evaluation did not finish";
      return result;
    }
  }

  int passesInRow = 0;
  int studentPasses = 0;
  bool blackToMove = true;
  // Two passes in a row end the game, whoever made them, since any stone resets the count;
  // maxMoves bounds games that never settle.
  while (passesInRow < 2 && result.moves < setup.maxMoves) {
    if (blackToMove) {
      const auto move = student->Choose(*record, &result.error);
      if (!move) return result;
      strength::MoveMeasure m;
      if (move->pass) {
        record->PassDol(0);
        m = strength::MeasureMove(static_cast<int>(record->Moves().size()), 1, false, 0, 0, studentPasses);
        ++passesInRow;
      } else {
        // The record decides first: a refused stone ends the game before the computer engine hears
        // of it.
        if (record->PutDolColor(move->col, move->row, 0) != 1) {
          result.error = "the record refused the student's stone";
          return result;
        }
        const int16_t code = Code(move->col, move->row, size);
        if (!Feed(computer, code, 1, result)) {
          result.error = "computer engine evaluation did not finish";
          return result;
        }
        m = strength::MeasureMove(static_cast<int>(record->Moves().size()), 1, true, computer.PB_GetLastWorth2(0),
                                  computer.PB_GetLastWorth2(1), studentPasses);
        passesInRow = 0;
      }
      // Passes count here too, and this is the move count that BoardStrength receives.
      ++result.studentMoves;
      result.studentWorthSum += m.worth;
    } else {
      const auto asked = std::chrono::steady_clock::now();
      if (!computer.PB_GetAIEnginePos(2)) {
        result.error = "computer engine failed to move";
        return result;
      }
      result.computerMoveSeconds += Seconds(asked);
      ++result.computerMoves;
      const int16_t code = computer.PB_GetAIEnginePos2();
      Move reply;
      // Tested before decoding, as the pass code is no board point.
      if (code == kEnginePass) {
        record->PassDol(1);
        ++passesInRow;
      } else {
        // Undoes Code: on 9 x 9, 514 gives col 2 and 8 - 2 = row 6.
        reply = {false, code & 0xFF, size - 1 - (code >> 8)};
        computer.PB_PutStone(code, 2);
        computer.PB_GetRet();
        if (record->PutDolColor(reply.col, reply.row, 1) != 1) {
          result.error = "the record refused the computer's stone";
          return result;
        }
        if (!Feed(computer, code, 2, result)) {
          result.error = "computer engine evaluation did not finish";
          return result;
        }
        const auto m = strength::MeasureMove(static_cast<int>(record->Moves().size()), 2, true,
                                             computer.PB_GetLastWorth2(0), computer.PB_GetLastWorth2(1), studentPasses);
        result.computerWorthSum += m.worth;
        passesInRow = 0;
      }
      // After a computer pass reply is still the default Move, so the student is told of the pass
      // and its board keeps the right side to move.
      if (!student->Told(reply, &result.error)) return result;
    }
    blackToMove = !blackToMove;
    ++result.moves;
  }
  result.strength = strength::BoardStrength(result.studentWorthSum, result.computerWorthSum, result.studentMoves);

  // The stride is 19 for every board size: on 9 x 9, col 2, row 6 lands at 2 * 19 + 2 = 40. Only
  // codes goes to PB_GetTerritory, so stones still holds the bare position for the count.
  unsigned char codes[19 * 19] = {};
  unsigned char stones[19 * 19] = {};
  for (const auto& d : record->Moves()) {
    // Captured stones and passes are skipped, leaving 0 for an empty point, 1 for black and 2 for
    // white.
    if (d->alive && d->isStone) codes[d->col * 19 + (size - 1 - d->row)] = stones[d->col * 19 + (size - 1 - d->row)] = static_cast<unsigned char>(d->color + 1);
  }
  // A failed count leaves counted unset but does not fail the game, because the strength does not
  // depend on it.
  if (PB_GetTerritory(size, 0, codes)) {
    const auto h = strength::CountHalfPoints(codes, stones, size, record->GetKillDolCount(0), record->GetKillDolCount(1));
    result.blackHalfPoints = h.black;
    result.whiteHalfPoints = h.white;
    result.counted = true;
  }
  result.ok = true;
  return result;
}

}  // namespace calibration
