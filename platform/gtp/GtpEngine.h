#pragma once
// The computer Go engine behind the bridge: a GTP engine process (GNU Go by default).
//
// Values, in tenths of a point, saturated to signed 16 bits:
//  - score of a stone: the engine's estimate of the game after the stone, from the side of
//    the colour that played it (positive = that colour leads).
//  - worth of a stone: how much it falls short of the engine's own choice in the same
//    position, so never above 0 and 0 for the engine's choice. In the position before the
//    stone the engine generates its move for the stone's colour and lists its move values
//    (reg_genmove, all_move_values); worth = value(stone) - value(choice). When the stone
//    has no value there (or the engine chose to pass), worth = estimate after the stone -
//    estimate after the engine's choice (its pass included), both from the stone's side and
//    both with the other colour to move, capped at 0.
//  - the engine's own move (PlayOwn, then handed over again) is played once; its worth is 0
//    (OwnChoiceWorth says so before it is valued) and its score is read in the position
//    after it.
// That is the "choice" worth. The "change" worth (gtp.worth = change) is instead the change
// of the engine's score estimate across the stone, from the side of the colour that played
// it: estimate after the stone - estimate after the stone before it (the estimate of the
// board before the first stone is -komi for black). It needs one estimate per stone and no
// move generation, and the engine's own stones measure non-zero as well. Either worth may be
// bounded (gtp.worth.bound, tenths) so that a single stone cannot decide a board.
//
// Failure: a missing engine, a command that times out, an engine that ends, a refused stone
// or malformed output logs the reason, stops the process and makes every call answer 0
// until the next NewBoard, which starts the process again.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/gtp/AIEngineService.h"
#include "platform/gtp/GtpClient.h"
#include "platform/gtp/GtpProtocol.h"

namespace varnok::platform {

// How the worth of a stone is measured (see above).
enum class GtpWorth { kChoice, kChange };

struct GtpEngineSettings {
  std::vector<std::string> command;    // the engine's program and arguments
  int64_t commandTimeoutMicros = 0;    // per GTP command on 9 x 9, scaled by board area
  double komi = 0.5;
  // Thinking time per move on 9 x 9 in whole seconds, scaled by board area; given to the
  // engine as a byo-yomi of one stone ("time_settings 0 S 1") at every new board, so that an
  // engine that keeps time answers within it. 0 leaves the engine to its own pace.
  int moveSeconds = 1;
  // When both are above 0, the engine is switched ("level N") to evaluationLevel before it
  // values a stone and to playLevel before it chooses its own move, so that the stones are
  // measured against a deeper reading than the one the computer plays with.
  int evaluationLevel = 0;
  int playLevel = 0;
  GtpWorth worth = GtpWorth::kChoice;
  // When above 0, every worth is held to -worthBound .. worthBound (tenths of a point).
  // 20 (two points): of the worths tried on the ladder of known students (varnok-ladder),
  // the choice worth bounded at 2 points ordered it best; one blunder no longer decides a
  // board. The server's step table is fitted to it.
  int worthBound = 20;
  // When above 0, the engine's random generator is set to this seed ("set_random_seed") before
  // every move it generates, so that its choices and values depend on the position alone and
  // a board replayed after an interruption goes on as it would have. An engine without the
  // command plays on unseeded.
  int randomSeed = 0;
  // The computer's move chosen on a second engine process with the same command and settings,
  // given the position, while the first values the student's stone: the student no longer
  // waits for the valuation and the choice one after the other. Off: the first process does
  // both in turn.
  bool chooseAside = true;

  // Defaults: GNU Go at level 10, 10 s per command at most, 1 s per move, komi 0.5, the
  // choice worth bounded at 20.
  static GtpEngineSettings Defaults();
  // "gtp.command", "gtp.timeout.ms", "gtp.move.seconds", "gtp.komi", "gtp.level.evaluation",
  // "gtp.level.play", "gtp.worth" (choice or change), "gtp.worth.bound", "gtp.seed", "gtp.choice.aside" (on or off)
  // from the deployment settings over the defaults; throws DeploymentError naming a
  // malformed key.
  static GtpEngineSettings FromDeployment();
};

// Everything the engine measured for the last stone, for calibration tools.
struct GtpStoneMeasures {
  int16_t score = 0;         // estimate after the stone, from its colour's side
  int16_t change = 0;        // estimate change across the stone, from its colour's side
  int16_t choiceWorth = 0;   // the choice worth (0 when not measured)
  bool choiceKnown = false;  // the choice worth was measured (always in choice mode)
};

class GtpEngine final : public AIEngineService {
 public:
  explicit GtpEngine(GtpEngineSettings settings,
                     std::shared_ptr<Clock> clock = RealClock::Shared());
  ~GtpEngine() override;
  GtpEngine(const GtpEngine&) = delete;
  GtpEngine& operator=(const GtpEngine&) = delete;

  bool NewBoard(int size) override;
  bool HandOver(const GoMove& stone) override;
  void StartValuation() override;
  bool Busy() override;
  StoneValue LastValue() override;
  bool Choose(int colour) override;
  void StartChoice(int colour) override;
  GoMove Chosen() override;
  bool PlayOwn(const GoMove& stone) override;
  std::optional<int16_t> OwnChoiceWorth() override;
  bool CanChooseAside() override { return settings_.chooseAside; }
  void StartChoiceAside(int colour, const std::vector<GoMove>& stones) override;
  bool ChoosingAside() override { return choosing_.load(); }
  bool IsReady() override;
  void Abort() override;

  // True while the engine process is up and in step with the board.
  bool Healthy();
  // The engine process id, or -1 (tests).
  int EnginePid();
  // What the engine measured for the last evaluated stone (zeros while busy).
  GtpStoneMeasures LastMeasures();

 private:
  struct Stone {
    GtpPoint point;
    int colour = 0;  // 1 black, 2 white
    bool operator==(const Stone&) const = default;
  };
  struct Choice {
    int colour = 0;
    GtpMove move;
    std::vector<GtpMoveValue> values;
  };
  struct FedStone {
    Stone stone;
    bool played = false;  // already in the engine's position (its own move)
  };

  // All of these run with mutex_ held.
  bool Fail(const std::string& why);
  std::optional<GtpClient::Reply> Ask(const std::string& command, bool fenced = false);
  bool Play(const Stone& stone);
  bool PlayPass(int colour);
  bool Undo();
  std::optional<int16_t> EstimateFor(int colour);
  std::optional<Choice> Generate(int colour, bool evaluation);
  bool SetLevel(int level);
  // The one conversion of a move into the engine's notation (rows from the top, colours 1/2).
  std::optional<Stone> ToEngine(const GoMove& move) const;
  bool FlushFed();
  void Evaluate(FedStone fed);
  void EvaluateChoice(const FedStone& fed);
  // Records the estimate after stone (its colour's side) and sets score_, change and worth_.
  void NoteEstimate(const Stone& stone, int16_t score);
  void SetWorth(long worth);
  bool ChooseLocked(int colour);
  void JoinWorker();
  // The second process (chooserMutex_ held).
  bool ChooseAside(int colour, const std::vector<Stone>& stones);
  bool ChooserAsk(const std::string& command);
  void StopChooser();

  GtpEngineSettings settings_;
  std::shared_ptr<Clock> clock_;
  GtpClient client_;
  std::mutex mutex_;
  std::thread worker_;
  std::atomic<int32_t> busy_{0};
  std::atomic<int16_t> score_{0};
  std::atomic<int16_t> worth_{0};
  std::atomic<bool> broken_{true};  // no board yet
  int size_ = 0;
  std::optional<FedStone> fed_;
  std::optional<Choice> choice_;
  std::mutex choiceMutex_;
  GoMove chosen_;  // the last choice, of either process (choiceMutex_)
  std::mutex ownMutex_;
  std::optional<Stone> ownQueued_;  // PlayOwn's stone, played in the first process when handed over
  bool ownChosen_ = false;          // it was the last choice
  // The second process: its own client, thread and lock; the stones it has played.
  GtpClient chooser_;
  std::mutex chooserMutex_;
  std::thread chooserWorker_;
  std::atomic<bool> choosing_{false};
  std::atomic<int> chooserPid_{-1};
  int chooserSize_ = 0;
  std::vector<Stone> chooserStones_;
  bool chooserFailed_ = false;
  int level_ = 0;  // the level last set in the engine, 0 = its own
  bool seedRefused_ = false;
  std::atomic<int> pid_{-1};  // the engine process, readable without the lock (Abort)
  int16_t blackEstimate_ = 0;  // after the last evaluated stone, from black's side
  GtpStoneMeasures measures_;
};

// Installs a GtpEngine built from the deployment settings as the bridge's engine; returns it.
std::shared_ptr<GtpEngine> InstallGtpEngineFromDeployment();

}  // namespace varnok::platform
