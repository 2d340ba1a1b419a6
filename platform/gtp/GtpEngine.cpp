/*
 * Plays and values stones through a GTP engine process, with an optional second process that
 * chooses moves while the first one values. A game begins with NewBoard; HandOver notes a stone,
 * StartValuation measures it on a worker thread, and the result is read once Busy() is false.
 * PlayOwn only queues the engine's own stone, which HandOver later plays in its turn. mutex_
 * guards the first process and its position, chooserMutex_ the second. A failure sets broken_, and
 * nothing is answered until NewBoard starts the engine again.
 */
#include "platform/gtp/GtpEngine.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>

#include "platform/core/Deployment.h"
#include "platform/core/Log.h"
#include "platform/gtp/CommandLine.h"

namespace varnok::platform {
namespace {

constexpr const char* kDefaultCommand = "/usr/games/gnugo --mode gtp --level 10";

// Without the clamp a 16-bit result would wrap round: negating -32768 gives 32768, which is kept
// as 32767.
int16_t Saturate(long v) {
  return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767));
}

const char* ColourName(int colour) { return colour == 1 ? "black" : "white"; }

// Time limits are set for 9 x 9 and grow with the board's area (never below 9 x 9's).
double AreaOver9x9(int size) { return std::max(1.0, size * size / 81.0); }

}  // namespace

GtpEngineSettings GtpEngineSettings::Defaults() {
  GtpEngineSettings s;
  // The constant holds no quote and no backslash, so the split has a value to dereference.
  s.command = *SplitCommandLine(kDefaultCommand);
  s.commandTimeoutMicros = 10000 * 1000;
  s.komi = 0.5;
  return s;
}

// Starts from Defaults() and replaces what the settings name. A value that fails a check throws
// DeploymentError instead of quietly falling back on the default.
GtpEngineSettings GtpEngineSettings::FromDeployment() {
  GtpEngineSettings s = Defaults();
  const Deployment& d = Deployment::Shared();
  if (d.Has("gtp.command")) {
    const auto argv = SplitCommandLine(d.Text("gtp.command"));
    if (!argv || argv->empty()) throw DeploymentError("malformed setting gtp.command");
    s.command = *argv;
  }
  const long long ms = d.Int("gtp.timeout.ms", 10000);
  if (ms <= 0) throw DeploymentError("malformed setting gtp.timeout.ms");
  s.commandTimeoutMicros = ms * 1000;
  const long long seconds = d.Int("gtp.move.seconds", s.moveSeconds);
  if (seconds < 0 || seconds > 3600) throw DeploymentError("malformed setting gtp.move.seconds");
  s.moveSeconds = static_cast<int>(seconds);
  if (d.Has("gtp.komi")) {
    const auto komi = ParseNumber(d.Text("gtp.komi"));
    if (!komi || std::fabs(*komi) > 200) throw DeploymentError("malformed setting gtp.komi");
    s.komi = *komi;
  }
  // The two levels work as a pair: they are sent only when both are above 0, otherwise the engine
  // keeps its own level.
  s.evaluationLevel = static_cast<int>(d.Int("gtp.level.evaluation", 0));
  s.playLevel = static_cast<int>(d.Int("gtp.level.play", 0));
  if (d.Has("gtp.worth")) {
    const std::string worth = d.Text("gtp.worth");
    if (worth == "choice") s.worth = GtpWorth::kChoice;
    else if (worth == "change") s.worth = GtpWorth::kChange;
    else throw DeploymentError("malformed setting gtp.worth (choice or change)");
  }
  // 0 turns the bound off in SetWorth; 32767 is the largest worth 16 bits can hold.
  const long long bound = d.Int("gtp.worth.bound", s.worthBound);
  if (bound < 0 || bound > 32767) throw DeploymentError("malformed setting gtp.worth.bound");
  s.worthBound = static_cast<int>(bound);
  if (s.evaluationLevel < 0 || s.evaluationLevel > 100) throw DeploymentError("malformed setting gtp.level.evaluation");
  if (s.playLevel < 0 || s.playLevel > 100) throw DeploymentError("malformed setting gtp.level.play");
  const long long seed = d.Int("gtp.seed", 0);
  if (seed < 0 || seed > 2147483647) throw DeploymentError("malformed setting gtp.seed");
  s.randomSeed = static_cast<int>(seed);
  if (d.Has("gtp.choice.aside")) {
    const std::string aside = d.Text("gtp.choice.aside");
    if (aside == "on") s.chooseAside = true;
    else if (aside == "off") s.chooseAside = false;
    else throw DeploymentError("malformed setting gtp.choice.aside (on or off)");
  }
  return s;
}

// The clients get the member clock_, as the parameter has been moved from by then. No process
// starts here: the first starts in NewBoard, the second at its first choice.
GtpEngine::GtpEngine(GtpEngineSettings settings, std::shared_ptr<Clock> clock)
    : settings_(std::move(settings)), clock_(std::move(clock)), client_(clock_), chooser_(clock_) {}

// Both threads use the members, so they are joined before anything is stopped; destroying a
// std::thread that is still joinable would end the program.
GtpEngine::~GtpEngine() {
  JoinWorker();
  if (chooserWorker_.joinable()) chooserWorker_.join();
  StopChooser();
  std::lock_guard<std::mutex> lock(mutex_);
  client_.Stop();
}

void GtpEngine::StopChooser() {
  std::lock_guard<std::mutex> lock(chooserMutex_);
  // Cleared before Stop reaps the process, so that an Abort coming later does not signal a number
  // that may belong to another process.
  chooserPid_ = -1;
  chooser_.Stop();
  chooserSize_ = 0;
  chooserStones_.clear();
}

// Must be called without holding mutex_: the worker needs that lock to finish, and joining it
// under the lock would never return. It also has to come before worker_ is assigned again, since
// assigning to a joinable thread ends the program.
void GtpEngine::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

// Gives up the board: stops the process, drops the pending stones and zeroes the results. The
// caller holds mutex_. The result is false each time, so that a failing step can end with "return
// Fail(...)".
bool GtpEngine::Fail(const std::string& why) {
  VLOG("engine failed, answering 0 until the next board: %s", why.c_str());
  pid_ = -1;
  client_.Stop();
  broken_ = true;
  fed_.reset();
  choice_.reset();
  score_ = 0;
  worth_ = 0;
  {
    std::lock_guard<std::mutex> c(choiceMutex_);
    chosen_ = GoMove::Pass(0);
  }
  {
    std::lock_guard<std::mutex> o(ownMutex_);
    ownQueued_.reset();
  }
  return false;
}

// nullopt means the engine gave no usable reply and Fail has already run. A refusal comes back as
// a reply with success false, because only the caller knows whether the command was optional. The
// wait grows with the board: 10 s on 9 x 9 becomes 10 * 361 / 81, about 44.6 s, on 19 x 19.
std::optional<GtpClient::Reply> GtpEngine::Ask(const std::string& command, bool fenced) {
  const auto timeout =
      static_cast<int64_t>(static_cast<double>(settings_.commandTimeoutMicros) * AreaOver9x9(size_));
  auto reply = fenced ? client_.FencedCommand(command, timeout) : client_.Command(command, timeout);
  if (!reply) Fail(client_.LastError() + " (command \"" + command + "\")");
  return reply;
}

bool GtpEngine::Play(const Stone& stone) {
  const std::string command = std::string("play ") + ColourName(stone.colour) + " " + FormatVertex(stone.point, size_);
  const auto reply = Ask(command);
  if (!reply) return false;
  // A refused stone fails the whole board, because the engine's position would no longer be that
  // of the game.
  if (!reply->success) return Fail("engine refused \"" + command + "\": " + reply->text);
  return true;
}

bool GtpEngine::PlayPass(int colour) {
  const auto reply = Ask(std::string("play ") + ColourName(colour) + " pass");
  if (!reply) return false;
  if (!reply->success) return Fail("engine refused a pass: " + reply->text);
  return true;
}

bool GtpEngine::Undo() {
  const auto reply = Ask("undo");
  if (!reply) return false;
  if (!reply->success) return Fail("engine cannot undo: " + reply->text);
  return true;
}

// The parsed score is from black's side, in tenths; for white (2) the sign is turned, so 35
// becomes -35. A reply that cannot be read fails the board.
std::optional<int16_t> GtpEngine::EstimateFor(int colour) {
  const auto reply = Ask("estimate_score");
  if (!reply) return std::nullopt;
  const auto black = reply->success ? ParseScoreTenths(reply->text) : std::nullopt;
  if (!black) {
    Fail("malformed score \"" + reply->text + "\"");
    return std::nullopt;
  }
  return colour == 1 ? *black : Saturate(-static_cast<long>(*black));
}

bool GtpEngine::SetLevel(int level) {
  // level_ is what the running process was last told; NewBoard sets it to 0 for a new process, so
  // the level is sent again.
  if (level <= 0 || level == level_) return true;
  const auto reply = Ask("level " + std::to_string(level));
  if (!reply) return false;
  if (!reply->success) return Fail("engine refused \"level " + std::to_string(level) + "\": " + reply->text);
  level_ = level;
  return true;
}

// Asks for a move without playing it: reg_genmove leaves the engine's board as it was, and the
// stone enters the position only through Play. The evaluation flag picks which of the two levels
// applies.
std::optional<GtpEngine::Choice> GtpEngine::Generate(int colour, bool evaluation) {
  if (settings_.evaluationLevel > 0 && settings_.playLevel > 0 &&
      !SetLevel(evaluation ? settings_.evaluationLevel : settings_.playLevel)) {
    return std::nullopt;
  }
  // The seed is sent before each choice, so that an answer does not depend on how many choices
  // went before. After one refusal it is not tried again on this process.
  if (settings_.randomSeed > 0 && !seedRefused_) {
    const auto seeded = Ask("set_random_seed " + std::to_string(settings_.randomSeed));
    if (!seeded) return std::nullopt;
    if (!seeded->success) {
      VLOG("engine keeps no random seed (%s); playing unseeded", seeded->text.c_str());
      seedRefused_ = true;
    }
  }
  // reg_genmove, not genmove: after time_settings, genmove reads as deeply as the clock allows,
  // so the same position and seed can give another move on a busier machine; reg_genmove
  // ignores the clock, so a seeded engine answers a position the same way every time. The
  // tests and the ladder's figures rely on that.
  const auto reply = Ask(std::string("reg_genmove ") + ColourName(colour));
  if (!reply) return std::nullopt;
  const auto move = reply->success ? ParseMove(reply->text, size_) : std::nullopt;
  if (!move) {
    Fail("malformed move \"" + reply->text + "\"");
    return std::nullopt;
  }
  return Choice{colour, *move, {}};
}

// Turns a board move into the engine's terms, where rows count from the top and colours from 1: on
// 9 x 9, row 0 becomes 8 and white goes from 1 to 2. Passes and points off the board give nullopt.
std::optional<GtpEngine::Stone> GtpEngine::ToEngine(const GoMove& move) const {
  if (!move.IsStone() || (move.colour != 0 && move.colour != 1)) return std::nullopt;
  if (move.col < 0 || move.col >= size_ || move.row < 0 || move.row >= size_) return std::nullopt;
  return Stone{{move.col, size_ - 1 - move.row}, move.colour + 1};
}

// Brings the engine's position up to date with a stone that was handed over but never valued. One
// that HandOver already played is only forgotten, as playing it again would be refused.
bool GtpEngine::FlushFed() {
  if (!fed_) return true;
  const FedStone fed = *fed_;
  fed_.reset();
  return fed.played || Play(fed.stone);
}

// Waits for both threads before it locks, then clears the state of the last game. A healthy
// process is kept and only gets a new board; a broken or ended one is replaced. False leaves the
// engine not ready.
bool GtpEngine::NewBoard(int size) {
  JoinWorker();
  if (chooserWorker_.joinable()) chooserWorker_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  fed_.reset();
  choice_.reset();
  score_ = worth_ = 0;
  {
    std::lock_guard<std::mutex> c(choiceMutex_);
    chosen_ = GoMove::Pass(0);
  }
  {
    std::lock_guard<std::mutex> o(ownMutex_);
    ownQueued_.reset();
  }
  {
    // The second process starts its board at its next choice.
    std::lock_guard<std::mutex> c(chooserMutex_);
    chooserSize_ = 0;
    chooserStones_.clear();
    // A failed second process is put away here, so its next choice starts a fresh one. One that
    // works keeps running and only loses its noted position.
    if (chooserFailed_) {
      chooserPid_ = -1;
      chooser_.Stop();
      chooserFailed_ = false;
    }
  }
  measures_ = GtpStoneMeasures();
  // The empty board is worth minus the komi to black: komi 0.5 gives -5 tenths. The first stone's
  // change is measured from there.
  blackEstimate_ = Saturate(std::lround(-settings_.komi * 10.0));
  if (size < 2 || size > 19) {
    VLOG("unsupported board size %d", size);
    broken_ = true;
    return false;
  }
  size_ = size;
  if (broken_ || !client_.Running()) {
    pid_ = -1;
    client_.Stop();
    // A new process knows neither the level nor the seed refusal of the old one.
    level_ = 0;
    seedRefused_ = false;
    if (!client_.Start(settings_.command)) {
      VLOG("cannot start the engine: %s", client_.LastError().c_str());
      broken_ = true;
      return false;
    }
    pid_ = client_.Pid();
  }
  // Cleared before the set-up commands, so that a failure among them can set it again.
  broken_ = false;
  char komi[32];
  std::snprintf(komi, sizeof komi, "komi %.1f", settings_.komi);
  // clear_board follows boardsize because GTP leaves the board's contents undefined after a change
  // of size.
  for (const std::string& command : {"boardsize " + std::to_string(size), std::string("clear_board"), std::string(komi)}) {
    const auto reply = Ask(command);
    if (!reply) return false;
    if (!reply->success) return Fail("engine refused \"" + command + "\": " + reply->text);
  }
  if (settings_.moveSeconds > 0) {
    // No main time and one stone per period: 5 seconds a move becomes 5 * 361 / 81, rounded to 22,
    // on 19 x 19.
    const auto seconds = static_cast<long>(std::lround(settings_.moveSeconds * AreaOver9x9(size_)));
    const auto reply = Ask("time_settings 0 " + std::to_string(seconds) + " 1");
    if (!reply) return false;
    // Keeping time is optional in GTP: an engine without it still plays, at its own pace,
    // and the command time-out still bounds every answer.
    if (!reply->success) VLOG("engine keeps no time (%s); playing at its own pace", reply->text.c_str());
  }
  return true;
}

// Notes a stone for the next valuation and first plays an earlier one that was never valued.
// Someone else's stone is not sent to the engine yet, so true does not mean that the engine has
// accepted it. Waits for a running valuation.
bool GtpEngine::HandOver(const GoMove& move) {
  JoinWorker();
  std::lock_guard<std::mutex> lock(mutex_);
  if (broken_) return false;
  const auto stone = ToEngine(move);
  if (!stone) {
    VLOG("ignoring stone (%d %d) colour %d", move.col, move.row, move.colour);
    return false;
  }
  if (!FlushFed()) return false;
  // The engine's own move: played now, in its place in the game, and valued as its choice.
  bool own = false, chosen = false;
  {
    std::lock_guard<std::mutex> o(ownMutex_);
    // Only the very stone PlayOwn queued counts as the engine's own; after another stone the
    // queued one stays waiting for its turn.
    if (ownQueued_ && *ownQueued_ == *stone) {
      own = true;
      chosen = ownChosen_;
      ownQueued_.reset();
    }
  }
  if (own) {
    if (!Play(*stone)) return false;
    // A stone chosen on the second process is the engine's choice as much as one chosen here.
    if (chosen && !(choice_ && choice_->move.kind == GtpMove::kStone && choice_->move.point == stone->point)) {
      choice_ = Choice{stone->colour, GtpMove{GtpMove::kStone, stone->point}, {}};
    }
  }
  // The second value tells Evaluate and FlushFed whether the stone is already on the engine's
  // board.
  fed_ = FedStone{*stone, own};
  return true;
}

void GtpEngine::StartValuation() {
  JoinWorker();
  std::optional<FedStone> fed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taking the stone out means that each one is valued once: a second call without a new stone
    // leaves both values 0.
    fed.swap(fed_);
    score_ = worth_ = 0;
    if (broken_ || !fed) return;
    // Set before the thread exists, so a caller polling Busy() cannot see false before the work
    // has begun. The worker clears it last, after the results are stored.
    busy_ = 1;
  }
  worker_ = std::thread([this, stone = *fed] {
    Evaluate(stone);
    busy_ = 0;
  });
}

// Stores the score and its change for the colour that played, then keeps the estimate from black's
// side. From -5, a black stone scored 12 changes 12 + 5 = 17; if white's next stone then scores
// -4, white stood at -12 and the change is 8, leaving black at 4.
void GtpEngine::NoteEstimate(const Stone& stone, int16_t score) {
  const long before = stone.colour == 1 ? blackEstimate_ : -static_cast<long>(blackEstimate_);
  score_ = score;
  measures_.score = score;
  measures_.change = Saturate(static_cast<long>(score) - before);
  blackEstimate_ = stone.colour == 1 ? score : Saturate(-static_cast<long>(score));
}

// Under the change rule the argument is ignored and the measured change is taken. With a bound of
// 50 a worth of -72 is stored as -50, while measures_ keeps the full figure.
void GtpEngine::SetWorth(long worth) {
  if (settings_.worth == GtpWorth::kChange) worth = measures_.change;
  if (settings_.worthBound > 0) worth = std::clamp<long>(worth, -settings_.worthBound, settings_.worthBound);
  worth_ = Saturate(worth);
}

void GtpEngine::Evaluate(FedStone fed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (broken_) return;
  measures_ = GtpStoneMeasures();
  if (settings_.worth == GtpWorth::kChoice) {
    EvaluateChoice(fed);
    return;
  }
  // The change of the estimate needs the stone in the position and nothing else; a stone
  // committed as the engine's own is already there.
  choice_.reset();
  // The estimate has to include the stone, so it is played first unless HandOver did so.
  if (!fed.played && !Play(fed.stone)) return;
  const auto score = EstimateFor(fed.stone.colour);
  if (!score) return;
  NoteEstimate(fed.stone, *score);
  SetWorth(measures_.change);
}

// Measures how far the stone falls short of the engine's own choice, as 0 or less. The choice and
// the move values are asked for in the position before the stone, the score in the one after it.
// Each path that succeeds leaves the stone on the engine's board, ready for the next one.
void GtpEngine::EvaluateChoice(const FedStone& fed) {
  const Stone& stone = fed.stone;
  const auto known = [this](long worth) {
    measures_.choiceWorth = Saturate(worth);
    measures_.choiceKnown = true;
    SetWorth(worth);
  };
  if (fed.played) {
    // Colour and point must both match, since choice_ may have been made for another turn.
    const bool chosen = choice_ && choice_->colour == stone.colour && choice_->move.kind == GtpMove::kStone &&
                        choice_->move.point == stone.point;
    choice_.reset();
    // The choice is already known, so one estimate is enough and nothing is generated again.
    if (chosen) {
      const auto score = EstimateFor(stone.colour);
      if (!score) return;
      NoteEstimate(stone, *score);
      known(0);
      return;
    }
    // Someone else's stone was committed as the engine's: value it like any other stone.
    if (!Undo()) return;
  }
  choice_.reset();
  // Both questions come before Play(stone): afterwards the engine would answer for a position in
  // which this point is taken.
  auto choice = Generate(stone.colour, true);
  if (!choice) return;
  const auto values = Ask("all_move_values", true);
  if (!values) return;
  const auto list = values->success ? ParseMoveValues(values->text, size_) : std::nullopt;
  if (!list) {
    Fail("malformed move values");
    return;
  }
  if (!Play(stone)) return;
  const auto score = EstimateFor(stone.colour);
  if (!score) return;
  NoteEstimate(stone, *score);
  // False when the engine would pass or resign: then there is no top value, and the fallback below
  // compares with a pass.
  const bool best = choice->move.kind == GtpMove::kStone;
  if (best && choice->move.point == stone.point) {
    known(0);
    return;
  }
  std::optional<double> mine, top;
  for (const auto& v : *list) {
    if (v.point == stone.point) mine = v.value;
    if (best && v.point == choice->move.point) top = v.value;
  }
  if (mine && top) {
    // Values are in points, worths in tenths: 3.2 against 5.0 gives -18. The 0 caps a stone that
    // the list rates above the engine's choice.
    known(std::min(0L, std::lround((*mine - *top) * 10.0)));
    return;
  }
  // No value for the stone: compare the estimates after the stone and after the engine's
  // choice, both with the other colour to move.
  if (!Undo()) return;
  if (best ? !Play({choice->move.point, stone.colour}) : !PlayPass(stone.colour)) return;
  const auto other = EstimateFor(stone.colour);
  // After the comparison the choice is taken back and the real stone played again, or the next
  // stone would meet the wrong position. A score of 12 against 20 gives -8.
  if (!other || !Undo() || !Play(stone)) return;
  known(std::min(0L, static_cast<long>(*score) - *other));
}

bool GtpEngine::Busy() { return busy_.load() != 0; }

// Reads without mutex_, which the worker holds for the whole valuation, so the caller does not
// wait.
StoneValue GtpEngine::LastValue() {
  if (busy_.load()) return {};
  return {score_.load(), worth_.load()};
}

bool GtpEngine::Choose(int colour) {
  JoinWorker();
  std::lock_guard<std::mutex> lock(mutex_);
  return ChooseLocked(colour);
}

// The same choice as Choose, made on the worker thread; a broken engine leaves a pass and starts
// no thread.
void GtpEngine::StartChoice(int colour) {
  JoinWorker();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    chosen_ = GoMove::Pass(colour);
    if (broken_) return;
    busy_ = 1;
  }
  worker_ = std::thread([this, colour] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ChooseLocked(colour);
    }
    busy_ = 0;
  });
}

std::optional<int16_t> GtpEngine::OwnChoiceWorth() {
  // The choice worth compares a stone with the engine's own choice: its choice is worth 0
  // (bounded or not); the change worth has to be measured.
  if (settings_.worth == GtpWorth::kChoice) return int16_t{0};
  return std::nullopt;
}

bool GtpEngine::IsReady() { return !broken_.load(); }

void GtpEngine::Abort() {
  // The worker holds the lock while it waits for the engine; ending the process ends that
  // wait at once (the pipe closes), the worker fails the board and lets the busy flag fall.
  const int pid = pid_.load();
  if (busy_.load() && pid > 0) {
    VLOG("engine does not come back; stopping process %d", pid);
    kill(pid, SIGKILL);
  }
  // Killing the second process ends the wait in ChooseAside; its thread then marks the engine
  // broken and lets choosing_ fall.
  const int chooser = chooserPid_.load();
  if (choosing_.load() && chooser > 0) {
    VLOG("engine's second process does not come back; stopping process %d", chooser);
    kill(chooser, SIGKILL);
  }
}

// Needs mutex_ held by the caller. The pass is stored first, so that a failure on the way leaves
// no move of an earlier turn. A resignation is answered as a pass, and both count as a choice
// made.
bool GtpEngine::ChooseLocked(int colour) {
  {
    std::lock_guard<std::mutex> c(choiceMutex_);
    chosen_ = GoMove::Pass(colour);
  }
  choice_.reset();
  if (broken_ || (colour != 0 && colour != 1)) return false;
  const int engineColour = colour + 1;
  // The last stone may still be waiting for its valuation; without it the engine would choose in
  // an older position.
  if (!FlushFed()) return false;
  auto choice = Generate(engineColour, false);
  if (!choice) return false;
  if (choice->move.kind == GtpMove::kResign) {
    VLOG("engine resigns as %s; answering a pass", ColourName(engineColour));
    choice->move.kind = GtpMove::kPass;
  }
  if (choice->move.kind == GtpMove::kStone) {
    std::lock_guard<std::mutex> c(choiceMutex_);
    chosen_ = GoMove::Stone(choice->move.point.col, size_ - 1 - choice->move.point.row, colour);
  }
  // Kept in the engine's own terms, so that EvaluateChoice can recognise this stone once it has
  // been played.
  choice_ = std::move(choice);
  return true;
}

GoMove GtpEngine::Chosen() {
  // A choice on the first process holds a pass until it is made; one on the second is read
  // while the first may still be valuing.
  if (choosing_.load()) return GoMove::Pass(0);
  std::lock_guard<std::mutex> c(choiceMutex_);
  return chosen_;
}

bool GtpEngine::PlayOwn(const GoMove& move) {
  if (broken_) return false;
  // size_ changes only in NewBoard, on the caller's thread.
  const auto stone = ToEngine(move);
  if (!stone) {
    VLOG("ignoring engine stone (%d %d) colour %d", move.col, move.row, move.colour);
    return false;
  }
  // The stone enters the first process's position when it is handed over, after every stone
  // before it: with the move chosen on the second process, the student's stone may not have
  // reached the first yet. The caller never waits here.
  std::lock_guard<std::mutex> c(choiceMutex_);
  std::lock_guard<std::mutex> o(ownMutex_);
  ownQueued_ = *stone;
  // Notes whether this is the move last chosen: HandOver then treats it as the engine's choice,
  // even if the second process made it.
  ownChosen_ = chosen_ == move;
  return true;
}

// Starts a choice for the given position on the second process, or an ordinary one when that is
// switched off. It waits for an earlier choice aside, but not for a running valuation. The stones
// are converted here, on the caller's thread, where size_ cannot change meanwhile.
void GtpEngine::StartChoiceAside(int colour, const std::vector<GoMove>& stones) {
  if (!settings_.chooseAside) {
    StartChoice(colour);
    return;
  }
  if (chooserWorker_.joinable()) chooserWorker_.join();
  {
    std::lock_guard<std::mutex> c(choiceMutex_);
    chosen_ = GoMove::Pass(colour);
  }
  if (broken_ || (colour != 0 && colour != 1)) return;
  std::vector<Stone> position;
  for (const auto& m : stones) {
    const auto s = ToEngine(m);
    if (!s) {
      VLOG("ignoring stone (%d %d) colour %d of the position to choose in", m.col, m.row, m.colour);
      continue;
    }
    position.push_back(*s);
  }
  // Set before the thread starts; until it falls, Chosen() answers a pass.
  choosing_ = true;
  chooserWorker_ = std::thread([this, colour, position = std::move(position)] {
    std::lock_guard<std::mutex> lock(chooserMutex_);
    if (!ChooseAside(colour, position)) {
      // The second process failed: the test's engine fails with it, as the first would.
      chooserFailed_ = true;
      chooserPid_ = -1;
      chooser_.Stop();
      broken_ = true;
    }
    choosing_ = false;
  });
}

// Sends a command that must succeed: a refusal counts as a failure just like a missing reply.
// Unlike Ask it does not call Fail, which belongs to the first process and its lock.
bool GtpEngine::ChooserAsk(const std::string& command) {
  const auto timeout =
      static_cast<int64_t>(static_cast<double>(settings_.commandTimeoutMicros) * AreaOver9x9(size_));
  const auto reply = chooser_.Command(command, timeout);
  if (!reply) {
    VLOG("engine (second process) failed: %s (command \"%s\")", chooser_.LastError().c_str(), command.c_str());
    return false;
  }
  if (!reply->success) {
    VLOG("engine (second process) refused \"%s\": %s", command.c_str(), reply->text.c_str());
    return false;
  }
  return true;
}

// Runs on the chooser's thread with chooserMutex_ held. False makes that thread stop the process
// and mark the engine broken.
bool GtpEngine::ChooseAside(int colour, const std::vector<Stone>& stones) {
  if (!chooser_.Running()) {
    // A new process has no board yet; size 0 matches no real board and forces the set-up below.
    chooserSize_ = 0;
    if (!chooser_.Start(settings_.command)) {
      VLOG("cannot start the engine's second process: %s", chooser_.LastError().c_str());
      return false;
    }
    chooserPid_ = chooser_.Pid();
    if (settings_.evaluationLevel > 0 && settings_.playLevel > 0 &&
        !ChooserAsk("level " + std::to_string(settings_.playLevel))) {
      return false;
    }
  }
  // The position as a continuation of what it holds, or from a cleared board.
  const bool continues = chooserSize_ == size_ && chooserStones_.size() <= stones.size() &&
                         std::equal(chooserStones_.begin(), chooserStones_.end(), stones.begin());
  if (!continues) {
    char komi[32];
    std::snprintf(komi, sizeof komi, "komi %.1f", settings_.komi);
    if (!ChooserAsk("boardsize " + std::to_string(size_)) || !ChooserAsk("clear_board") || !ChooserAsk(komi)) return false;
    if (settings_.moveSeconds > 0) {
      const auto seconds = static_cast<long>(std::lround(settings_.moveSeconds * AreaOver9x9(size_)));
      const auto reply = chooser_.Command("time_settings 0 " + std::to_string(seconds) + " 1",
                                          settings_.commandTimeoutMicros);
      // Only a missing reply is a failure here; an engine that refuses to keep time goes on
      // without it.
      if (!reply) return false;
    }
    chooserSize_ = size_;
    chooserStones_.clear();
  }
  for (size_t i = chooserStones_.size(); i < stones.size(); ++i) {
    if (!ChooserAsk(std::string("play ") + ColourName(stones[i].colour) + " " + FormatVertex(stones[i].point, size_))) {
      return false;
    }
    // Noted only once the engine has taken it, so the list matches what the process holds. The
    // move chosen below is not added: it comes back in a later list if it is played.
    chooserStones_.push_back(stones[i]);
  }
  if (settings_.randomSeed > 0) {
    const auto seeded = chooser_.Command("set_random_seed " + std::to_string(settings_.randomSeed), settings_.commandTimeoutMicros);
    if (!seeded) return false;
  }
  const int engineColour = colour + 1;
  const auto timeout =
      static_cast<int64_t>(static_cast<double>(settings_.commandTimeoutMicros) * AreaOver9x9(size_));
  const auto reply = chooser_.Command(std::string("reg_genmove ") + ColourName(engineColour), timeout);
  if (!reply || !reply->success) {
    VLOG("engine (second process) gave no move: %s", reply ? reply->text.c_str() : chooser_.LastError().c_str());
    return false;
  }
  const auto move = ParseMove(reply->text, size_);
  if (!move) {
    VLOG("engine (second process): malformed move \"%s\"", reply->text.c_str());
    return false;
  }
  // Locked only to store the result, so Chosen() and PlayOwn are not held up while the engine
  // thinks.
  std::lock_guard<std::mutex> c(choiceMutex_);
  chosen_ = move->kind == GtpMove::kStone ? GoMove::Stone(move->point.col, size_ - 1 - move->point.row, colour)
                                          : GoMove::Pass(colour);
  if (move->kind == GtpMove::kResign) VLOG("engine resigns as %s; answering a pass", ColourName(engineColour));
  return true;
}

// Takes mutex_, so during a valuation it waits for the end; IsReady answers at once.
bool GtpEngine::Healthy() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !broken_ && client_.Running();
}

int GtpEngine::EnginePid() {
  std::lock_guard<std::mutex> lock(mutex_);
  return client_.Pid();
}

GtpStoneMeasures GtpEngine::LastMeasures() {
  // Returning early while busy keeps the caller from waiting on the worker's lock.
  if (busy_.load()) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  return measures_;
}

std::shared_ptr<GtpEngine> InstallGtpEngineFromDeployment() {
  // If a setting is malformed this throws before the installation, and the engine installed
  // earlier stays in place.
  auto engine = std::make_shared<GtpEngine>(GtpEngineSettings::FromDeployment());
  InstallAIEngine(engine);
  return engine;
}

}  // namespace varnok::platform
