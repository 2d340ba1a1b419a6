/*
 * Chooses a ladder student's moves, mixing GNU Go's with random legal ones. ChooseFor draws a
 * number that settles who moves: RandomLegal picks straight from the record, or the engine has the
 * whole record replayed to it over GTP and is asked for one move. The engine starts at the first
 * move that needs it. An empty result is a pass or a failure; error_, cleared at the start of each
 * choice and set by Fail, tells them apart.
 */
#include "LadderStudent.h"

#include <cstdio>
#include <cstdlib>

#include "board/BKDolData.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/gtp/GtpProtocol.h"

namespace ladder {

// %g drops trailing zeros, so level 10 with p 0.35 gives "gnugo-10-p0.35" and p 0 gives plain
// "gnugo-10". ParseStudent reads both back, so the two must change together.
std::string StudentKind::Name() const {
  if (Random()) return "random";
  std::string name = "gnugo-" + std::to_string(level);
  if (p > 0) {
    char b[32];
    std::snprintf(b, sizeof b, "-p%g", p);
    name += b;
  }
  return name;
}

std::optional<StudentKind> ParseStudent(const std::string& word) {
  if (word == "random") return StudentKind{10, 1};
  std::string w = word;
  std::string::size_type cut = std::string::npos;
  if (w.rfind("gnugo-", 0) == 0) {
    w = w.substr(6);
    cut = w.find("-p");
    // Turns the name into the option form so that one parser serves both: "10-p0.35" becomes
    // "10:0.35".
    if (cut != std::string::npos) w = w.substr(0, cut) + ":" + w.substr(cut + 2);
  }
  cut = w.find(':');
  const std::string level = w.substr(0, cut);
  char* end = nullptr;
  const long l = std::strtol(level.c_str(), &end, 10);
  // Text left after the digits makes *end non-zero, so "5x" is refused. The empty check is needed
  // because strtol reads "" as 0 with nothing left over.
  if (level.empty() || *end || l < 0 || l > 10) return std::nullopt;
  StudentKind s{static_cast<int>(l), 0};
  if (cut != std::string::npos) {
    const std::string p = w.substr(cut + 1);
    const double v = std::strtod(p.c_str(), &end);
    // Written as !(v >= 0) so that a NaN, which strtod can return, is refused along with the
    // negative values.
    if (p.empty() || *end || !(v >= 0) || v > 1) return std::nullopt;
    s.p = v;
  }
  return s;
}

namespace {

bool OwnEye(BKPanData& r, int col, int row, int size, int colour) {
  const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& s : d) {
    const int c = col + s[0], w = row + s[1];
    // Neighbours off the board are skipped, so a corner point needs two own stones and an edge
    // point three. Diagonals are not looked at.
    if (c < 0 || w < 0 || c >= size || w >= size) continue;
    const BKDolData* stone = r.GetDolAlive(c, w);
    if (!stone || stone->color != colour) return false;
  }
  return true;
}

}  // namespace

std::optional<robot::Point> RandomLegal(const BKPanData& record, int colour, std::mt19937& rng) {
  BKPanData& r = const_cast<BKPanData&>(record);  // ChecktDol keeps the last error
  const int size = record.Header()->panSize;
  std::vector<robot::Point> legal;
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) {
      if (r.GetDolAlive(col, row) || OwnEye(r, col, row, size, colour) || r.ChecktDol(col, row, colour) != 1) continue;
      legal.push_back({col, row});
    }
  }
  if (legal.empty()) return std::nullopt;
  return legal[std::uniform_int_distribution<size_t>(0, legal.size() - 1)(rng)];
}

Student::Student(StudentKind kind, std::string engine, uint32_t seed, int64_t timeoutMicros)
    : kind_(kind),
      command_({std::move(engine), "--mode", "gtp", "--level", std::to_string(kind.level), "--never-resign"}),
      seed_(seed),
      timeout_(timeoutMicros),
      rng_(seed * 31u + 7u) {}

Student::~Student() {
  if (client_) client_->Stop();
}

// Stopping the engine drops whatever position it held; ChooseFor starts it again when it finds it
// not running.
std::optional<robot::Point> Student::Fail(const std::string& why) {
  error_ = why;
  VLOG("ladder student: %s", why.c_str());
  if (client_) client_->Stop();
  return std::nullopt;
}

bool Student::Ask(const std::string& command) {
  const auto reply = client_->Command(command, timeout_);
  if (reply && reply->success) return true;
  Fail(command + ": " + (reply ? reply->text : client_->LastError()));
  return false;
}

std::optional<robot::Point> Student::ChooseFor(const BKPanData& record, int colour) {
  error_.clear();
  // One draw per move whatever p is, so that students of one seed see the same draws.
  const double u = std::uniform_real_distribution<double>(0, 1)(rng_);
  if (kind_.Random() || u < kind_.p) {
    ++randomMoves_;
    return RandomLegal(record, colour, rng_);
  }
  const int size = record.Header()->panSize;
  if (!client_) client_ = std::make_unique<varnok::platform::GtpClient>(varnok::platform::RealClock::Shared());
  if (!client_->Running() && !client_->Start(command_)) return Fail(client_->LastError());
  if (!Ask("boardsize " + std::to_string(size)) || !Ask("clear_board") || !Ask("komi 0.5")) return std::nullopt;
  for (const auto& d : record.Moves()) {
    const std::string who = d->color ? "white " : "black ";
    // GTP rows count from the bottom and the record's the other way, hence the flip: on 19 lines
    // row 0 becomes 18. The engine's answer is flipped back the same way.
    const std::string where = d->isStone ? varnok::platform::FormatVertex({d->col, size - 1 - d->row}, size) : "pass";
    if (!Ask("play " + who + where)) return std::nullopt;
  }
  if (!Ask("set_random_seed " + std::to_string(seed_))) return std::nullopt;
  // Plain genmove is reproducible here: this engine is never given time_settings, so its
  // reading does not depend on the clock.
  const auto reply = client_->Command(std::string("genmove ") + (colour ? "white" : "black"), timeout_);
  if (!reply || !reply->success) return Fail(reply ? reply->text : client_->LastError());
  const auto m = varnok::platform::ParseMove(reply->text, size);
  if (!m) return Fail("malformed move " + reply->text);
  // Not a failure: error_ stays empty, so the caller can take this for a pass.
  if (m->kind != varnok::platform::GtpMove::kStone) return std::nullopt;
  return robot::Point{m->point.col, size - 1 - m->point.row};
}

}  // namespace ladder
