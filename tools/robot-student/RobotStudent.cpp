/*
 * Plays the student's side, black, of a test without a person. A Mover picks a move from the
 * record, by asking a GTP engine or at random, and RobotStudent::Step carries it out, with taps
 * when there is a screen and otherwise with calls on the session. One Step plays at most one move
 * and returns false while it is not the student's turn, so the caller has to keep calling it. A
 * missing or refused move becomes a pass.
 */
#include "RobotStudent.h"

#include <random>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/gtp/CommandLine.h"
#include "platform/gtp/GtpClient.h"
#include "platform/gtp/GtpProtocol.h"
#include "platform/scene/SceneTestKit.h"
#include "strength/RivovAdureFieldLayer.h"
#include "strength/TestSession.h"

namespace robot {
namespace {

using varnok::platform::GtpClient;
using varnok::platform::GtpMove;

class GtpMover final : public Mover {
 public:
  GtpMover(std::vector<std::string> command, int seed, int64_t timeout)
      : command_(std::move(command)), seed_(seed), timeout_(timeout), client_(varnok::platform::RealClock::Shared()) {}
  ~GtpMover() override { client_.Stop(); }

  // Each call replays the whole record from an empty board, so the engine needs no memory of
  // earlier calls and may have been restarted in between.
  std::optional<Point> Choose(const BKPanData& record) override {
    error_.clear();
    const int size = record.Header()->panSize;
    if (!client_.Running() && !client_.Start(command_)) return Fail(client_.LastError());
    if (!Ask("boardsize " + std::to_string(size)) || !Ask("clear_board") || !Ask("komi 0.5")) return std::nullopt;
    for (const auto& d : record.Moves()) {
      const std::string colour = d->color ? "white " : "black ";
      // GTP rows count from the bottom, so row 0 on 19 lines is sent as 18; the answer is flipped
      // back below.
      const std::string where = d->isStone ? varnok::platform::FormatVertex({d->col, size - 1 - d->row}, size) : "pass";
      if (!Ask("play " + colour + where)) return std::nullopt;
    }
    // A seed of 0 or less leaves the engine's own seeding alone.
    if (seed_ > 0 && !Ask("set_random_seed " + std::to_string(seed_))) return std::nullopt;
    const auto reply = client_.Command("genmove black", timeout_);
    if (!reply || !reply->success) return Fail(reply ? reply->text : client_.LastError());
    const auto m = varnok::platform::ParseMove(reply->text, size);
    if (!m) return Fail("malformed move " + reply->text);
    // Not a failure: error_ stays empty, so Step passes without noting an error.
    if (m->kind != GtpMove::kStone) return std::nullopt;
    return Point{m->point.col, size - 1 - m->point.row};
  }
  std::string Error() const override { return error_; }

 private:
  // To Step the empty result looks like a pass, and only error_ marks it as a failure. With the
  // engine stopped, the next Choose can start it afresh from command_.
  std::optional<Point> Fail(const std::string& why) {
    error_ = why;
    VLOG("robot student: %s", why.c_str());
    client_.Stop();
    return std::nullopt;
  }
  bool Ask(const std::string& command) {
    const auto reply = client_.Command(command, timeout_);
    if (reply && reply->success) return true;
    Fail(command + ": " + (reply ? reply->text : client_.LastError()));
    return false;
  }

  std::vector<std::string> command_;
  int seed_;
  int64_t timeout_;
  GtpClient client_;
  std::string error_;
};

class RandomMover final : public Mover {
 public:
  explicit RandomMover(uint32_t seed) : rng_(seed) {}
  std::optional<Point> Choose(const BKPanData& record) override {
    BKPanData& r = const_cast<BKPanData&>(record);  // ChecktDol keeps the last error
    const int size = record.Header()->panSize;
    std::vector<Point> legal;
    for (int col = 0; col < size; ++col) {
      for (int row = 0; row < size; ++row) {
        if (r.GetDolAlive(col, row) || OwnEye(r, col, row, size) || r.ChecktDol(col, row, 0) != 1) continue;
        legal.push_back({col, row});
      }
    }
    if (legal.empty()) return std::nullopt;
    return legal[std::uniform_int_distribution<size_t>(0, legal.size() - 1)(rng_)];
  }

 private:
  static bool OwnEye(BKPanData& r, int col, int row, int size) {
    const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : d) {
      const int c = col + s[0], w = row + s[1];
      if (c < 0 || w < 0 || c >= size || w >= size) continue;
      const BKDolData* stone = r.GetDolAlive(c, w);
      if (!stone || stone->color != 0) return false;
    }
    return true;
  }
  std::mt19937 rng_;
};

}  // namespace

std::unique_ptr<Mover> MakeGtpMover(std::vector<std::string> command, int seed, int64_t timeoutMicros) {
  return std::make_unique<GtpMover>(std::move(command), seed, timeoutMicros);
}

std::unique_ptr<Mover> MakeGnuGoMover(int level, int seed) {
  return MakeGtpMover({"/usr/games/gnugo", "--mode", "gtp", "--level", std::to_string(level)}, seed);
}

std::unique_ptr<Mover> MakeRandomMover(uint32_t seed) { return std::make_unique<RandomMover>(seed); }

// session_ is taken from the screen, so the screen must not be null and has to outlive this
// object.
RobotStudent::RobotStudent(RivovAdureFieldLayer* screen, std::unique_ptr<Mover> mover)
    : screen_(screen), session_(&screen->Session()), mover_(std::move(mover)) {}

RobotStudent::RobotStudent(TestSession* session, std::unique_ptr<Mover> mover)
    : session_(session), mover_(std::move(mover)) {}

bool RobotStudent::TapPass() {
  ++passes_;
  if (!screen_) return session_->Pass();
  varnok::scene::Node* pass = screen_->GetPassButton();
  if (!pass) return false;
  varnok::scene::testkit::Tap(pass);
  return true;
}

bool RobotStudent::PlaceStone(int col, int row) {
  if (!screen_) return session_->PlayStone(col, row);
  BKPanView* view = screen_->GetPanView();
  BKPanData* record = view->GetPanData();
  // The tap reports nothing back, so a changed record length is the sign that the stone was taken;
  // it has to reach the record before the tap returns. A point the view does not know is never
  // tapped and counts as refused.
  const size_t before = record->Moves().size();
  const BKPoint* p = view->GetBKPointByColRow(col, row);
  if (p) varnok::scene::testkit::TapAt(view->convertToWorldSpace(p->centre));
  return record->Moves().size() != before;
}

bool RobotStudent::Step() {
  // An ended board's count waits for a tap: a person reads it and taps on.
  if (screen_ && screen_->GetCountPanel() && !session_->Closing()) {
    // Handled ahead of the checks below, which return false when no board is in play and would
    // leave the panel waiting.
    varnok::scene::testkit::Tap(screen_->GetCountPanel());
    return true;
  }
  if (!session_->BoardInPlay() || session_->Closing()) return false;
  // A person waits while the board is locked (the computer's turn, a board starting).
  if (!session_->StudentsTurn()) return false;
  // PlaceStone uses the view without a check, so its presence is settled here.
  if (screen_ && (!screen_->GetPanView() || screen_->GetPanView()->GetCurrentColor() != 0)) return false;
  BKPanData* record = session_->Record();
  if (!record) return false;
  if (record->Header()->gameId != boardKey_) {
    boardKey_ = record->Header()->gameId;
    // Moves with a seq below start_ are not counted as the student's. A board first seen with 4
    // moves on record gets start_ 4, unless prepared_ is set; a prepared_ of 0 counts as set.
    start_ = prepared_ >= 0 ? prepared_ : static_cast<int>(record->Moves().size());
  }
  stones_ = 0;
  // Rebuilt from the record on each turn. With a limit of 30, every turn after the 30th counted
  // stone is a pass; a limit of 0 turns this off.
  for (const auto& d : record->Moves()) stones_ += d->seq >= start_ && d->isStone && d->color == 0;
  if (stoneLimit_ > 0 && stones_ >= stoneLimit_) return TapPass();
  const auto move = mover_->Choose(*record);
  if (!move) {
    // Only a real error overwrites error_, so an earlier failure can still be read after later
    // good moves. The turn is passed either way and the game goes on.
    if (!mover_->Error().empty()) error_ = mover_->Error();
    return TapPass();
  }
  if (!PlaceStone(move->col, move->row)) {
    // Our rules refused the point (a ko the mover saw differently): a person would pass.
    VLOG("robot student: (%d %d) refused, passing", move->col, move->row);
    return TapPass();
  }
  ++stones_;
  return true;
}

}  // namespace robot
