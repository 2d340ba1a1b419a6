/*
 * Plays one pseudo-random game from a seed on the engine, a RefBoard and, when a peer is given,
 * GNU Go, and stops at the first difference. RunCrossCheckGame alternates Game::Action, which
 * makes one stone, pass or take-back, with ComparePosition. Results travel as text, where an empty
 * string means agreement. The reference's legality answer steers the game, so the boards stay
 * level only while each stone and its take-back reach all of them. Passes go to GNU Go and the
 * history alone.
 */
#include "RandomGames.h"

#include <random>
#include <sstream>
#include <vector>

#include "Consistency.h"
#include "GtpPeer.h"
#include "RefBoard.h"
#include "SubAreaReference.h"
#include "engine/JSBud.h"
#include "engine/JSMain.h"

namespace enginetest {

// A new counter has to be added here and in Text() too, or it is missing from sums and reports.
void CrossCheckStats::Add(const CrossCheckStats& o) {
  stones += o.stones;
  passes += o.passes;
  takeBacks += o.takeBacks;
  captures += o.captures;
  koRefusals += o.koRefusals;
  suicideRefusals += o.suicideRefusals;
  occupiedRefusals += o.occupiedRefusals;
  offBoardRefusals += o.offBoardRefusals;
  koRetakes += o.koRetakes;
  gtpCommands += o.gtpCommands;
}

std::string CrossCheckStats::Text() const {
  std::ostringstream t;
  t << "stones " << stones << ", passes " << passes << ", take-backs " << takeBacks << ", captured " << captures
    << ", refused: ko " << koRefusals << " suicide " << suicideRefusals << " occupied " << occupiedRefusals
    << " off-board " << offBoardRefusals << ", ko retaken later " << koRetakes << ", GTP commands " << gtpCommands;
  return t.str();
}

namespace {

// opt and stats are references, so both must outlive the game. The colour flips after each stone,
// pass and take-back, and history gains one entry per stone or pass, so popping an entry and
// flipping the colour gives the turn back to whoever made that action.
struct Game {
  const CrossCheckOptions& opt;
  CrossCheckStats& stats;
  std::mt19937_64 rng;
  JSEngine::JSMain engine;
  RefBoard ref;
  std::vector<int> history;  // per action: -1 pass, else col * 32 + row of a stone
  int toMove = 0;
  int consecutivePasses = 0;
  int pendingKo[2] = {-1, -1};  // a point refused as ko, to be retaken later: ko fights

  Game(uint64_t seed, const CrossCheckOptions& o, CrossCheckStats& s) : opt(o), stats(s), rng(seed), ref(o.size) {
    engine.Init(o.size);
    engine.SetExtraFlag(o.analysis);
    engine.NewGame(0);
  }

  // Gives 0 to n - 1; n must be positive. The order of draws is part of what a seed means: one
  // more or one fewer call changes the rest of the game.
  int Rand(int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }
  const char* Colour(int c) const { return c == 0 ? "black" : "white"; }

  // Needs opt.gtp to be set, so callers test it first.
  bool Gtp(const std::string& cmd, std::string* reply = nullptr) {
    ++stats.gtpCommands;
    return opt.gtp->Command(cmd, reply);
  }

  // Compares one legality question; returns a text on disagreement.
  std::string CompareLegality(int col, int row, int color, int* answer) {
    int want = ref.Check(col, row, color);
    int got = engine.EnabledPutStone(col, row, color);
    // Folds the engine's yes or no and its error code into the reference's scale, so a refusal for
    // the wrong reason is a disagreement too: suicide reported as ko gives -1003 against -1004.
    int gotCode = got == 1 ? 1 : engine.GetErrorCode();
    std::ostringstream e;
    if (gotCode != want)
      e << "legality of " << Colour(color) << " (" << col << "," << row << "): engine " << gotCode << " reference "
        << want << "; ";
    // Off-board points are left out, as they have no vertex to send.
    if (opt.gtp && col >= 0 && row >= 0 && col < opt.size && row < opt.size) {
      std::string reply;
      if (!Gtp(std::string("is_legal ") + Colour(color) + " " + GtpPeer::Vertex(col, row), &reply))
        e << "GTP is_legal failed; ";
      else if ((reply.rfind("1", 0) == 0) != (want == 1))
        e << "GNU Go is_legal " << reply << " for " << Colour(color) << " (" << col << "," << row << ") reference "
          << want << "; ";
    }
    *answer = want;
    return e.str();
  }

  std::string ComparePosition() {
    std::ostringstream e;
    const JSEngine::JSBud& bud = engine.Bud();
    // Indexed by the colour of the dead stone, while the reference counts by the capturing colour,
    // hence the crossed comparison: three dead white stones make dead[1] 3 and must match
    // Captured(0).
    int dead[2] = {0, 0};
    for (int s = 0; s < bud.stone.Count(); ++s)
      if (engine.GetDied(static_cast<int16_t>(s))) ++dead[bud.stone.Get(s).color];
    if (dead[1] != ref.Captured(0) || dead[0] != ref.Captured(1))
      e << "captures engine " << dead[1] << "/" << dead[0] << " reference " << ref.Captured(0) << "/" << ref.Captured(1)
        << "; ";
    for (int c = 0; c < opt.size; ++c)
      for (int r = 0; r < opt.size; ++r)
        if (bud.ColorAt(c, r) != ref.Color(c, r)) e << "point (" << c << "," << r << ") differs; ";
    if (opt.gtp) {
      for (int color = 0; color < 2; ++color) {
        std::string reply;
        if (!Gtp(std::string("list_stones ") + Colour(color), &reply)) {
          e << "GTP list_stones failed; ";
          continue;
        }
        std::istringstream in(reply);
        std::string v;
        int count = 0;
        while (in >> v) {
          int c, r;
          // ParseVertex has to succeed before c and r are read. This catches stones GNU Go has in
          // excess or in the wrong colour; the count below catches those it lacks.
          if (!GtpPeer::ParseVertex(v, &c, &r) || ref.Color(c, r) != color) e << "GNU Go has " << v << "; ";
          ++count;
        }
        int want = 0;
        for (int c = 0; c < opt.size; ++c)
          for (int r = 0; r < opt.size; ++r) want += ref.Color(c, r) == color;
        if (count != want) e << "GNU Go " << Colour(color) << " stones " << count << " want " << want << "; ";
      }
    }
    if (opt.consistency) {
      std::string c = CheckConsistency(engine);
      if (!c.empty()) e << "consistency: " << c;
    }
    if (opt.subAreaReference && opt.analysis) {
      std::string c = CompareSubAreaWithReference(engine);
      if (!c.empty()) e << c;
    }
    return e.str();
  }

  void Count(int code) {
    if (code == -1003) ++stats.koRefusals;
    if (code == -1004) ++stats.suicideRefusals;
    if (code == -1001) ++stats.occupiedRefusals;
    if (code == -1000) ++stats.offBoardRefusals;
  }

  // Expects a point that CompareLegality has just answered with 1 for toMove. The history and the
  // colour change only after every board has accepted the stone.
  std::string PlayStone(int col, int row) {
    int before = ref.Captured(toMove);
    int want = ref.Play(col, row, toMove);
    int got = engine.PutStoneColor(col, row, toMove);
    if (got != 1 || want != 1) return "placement refused after a legal answer";
    if (opt.gtp && !Gtp(std::string("play ") + Colour(toMove) + " " + GtpPeer::Vertex(col, row)))
      return "GNU Go refused a legal stone";
    stats.captures += ref.Captured(toMove) - before;
    int killed = 0;
    // KillFirst already stands on a stone when it succeeds, so the count comes before the first
    // KillNext: two captured stones give 1, then 2, then KillNext ends the loop.
    if (engine.KillFirst())
      do ++killed;
      while (engine.KillNext());
    if (killed != ref.LastCaptureCount()) return "capture iteration count differs";
    ++stats.stones;
    // Packs the point into one number, (3,5) as 101, which 101 / 32 and 101 % 32 turn back into 3
    // and 5. It needs rows below 32 and is never negative, so -1 stays free for a pass.
    history.push_back(col * 32 + row);
    toMove = 1 - toMove;
    consecutivePasses = 0;
    return "";
  }

  std::string Pass() {
    if (opt.gtp && !Gtp(std::string("play ") + Colour(toMove) + " pass")) return "GNU Go refused a pass";
    ++stats.passes;
    history.push_back(-1);
    toMove = 1 - toMove;
    ++consecutivePasses;
    return "";
  }

  std::string TakeBack() {
    int last = history.back();
    history.pop_back();
    if (opt.gtp && !Gtp("undo")) return "GNU Go refused undo";
    // The engine and the reference were not told of passes, so only a stone is undone on them,
    // while GNU Go undoes both kinds.
    if (last >= 0) {
      int16_t before = engine.GetMoveCount();
      engine.TakeBack();
      if (engine.GetErrorCode() != 0 || engine.GetMoveCount() != before - 1) return "engine take-back failed";
      if (!ref.Undo()) return "reference take-back failed";
    }
    toMove = 1 - toMove;
    consecutivePasses = 0;
    ++stats.takeBacks;
    if (opt.replayAfterTakeBack) {
      std::string r = CompareWithReplay(engine);
      if (!r.empty()) return "after take-back, replay differs: " + r;
    }
    return "";
  }

  // Returns after exactly one stone, pass or take-back, or with an error text. Refused placements
  // do not use up the action; control falls through until something is played.
  std::string Action() {
    const int n = opt.size;
    if (pendingKo[toMove] >= 0) {
      const int p = pendingKo[toMove];
      // Cleared before asking, so the point is dropped once it is occupied or suicide, and put
      // back below only while it is still ko.
      pendingKo[toMove] = -1;
      int answer;
      std::string e = CompareLegality(p / 32, p % 32, toMove, &answer);
      if (!e.empty()) return e;
      Count(answer);
      if (answer == 1) {
        if (engine.PutStoneColor(p / 32, p % 32, toMove) != 1) return "engine refused a legal retake";
        ++stats.koRetakes;
        return PlayStoneAfterEngine(p / 32, p % 32);
      }
      if (answer == -1003) pendingKo[toMove] = p;
    }
    // Now and then ask about an illegal kind of point on purpose: off the board, occupied,
    // suicide and ko points are all searched for and answered.
    if (Rand(4) == 0) {
      std::vector<int> special, kos;
      // Only a point without an empty neighbour can be suicide or ko.
      for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
          if (ref.Color(c, r) >= 0) continue;
          bool open = (c > 0 && ref.Color(c - 1, r) < 0) || (c + 1 < n && ref.Color(c + 1, r) < 0) ||
                      (r > 0 && ref.Color(c, r - 1) < 0) || (r + 1 < n && ref.Color(c, r + 1) < 0);
          if (open) continue;
          int code = ref.Check(c, r, toMove);
          // Ko points go into both lists, so special is never empty when kos is not.
          if (code == -1003 || code == -1004) special.push_back(c * 32 + r);
          if (code == -1003) kos.push_back(c * 32 + r);
        }
      int col, row;
      // With a ko on the board it is chosen three times in four; otherwise a special point, if
      // there is one, is taken two times in three.
      if (!kos.empty() && Rand(4) != 0) {
        int p = kos[static_cast<size_t>(Rand(static_cast<int>(kos.size())))];
        col = p / 32;
        row = p % 32;
      } else if (!special.empty() && Rand(3) != 0) {
        int p = special[static_cast<size_t>(Rand(static_cast<int>(special.size())))];
        col = p / 32;
        row = p % 32;
      } else {
        // Reaches two lines beyond each edge: on size 9, Rand(13) - 2 runs from -2 to 10, and 0 to
        // 8 are on the board.
        col = Rand(n + 4) - 2;
        row = Rand(n + 4) - 2;
      }
      int answer;
      std::string e = CompareLegality(col, row, toMove, &answer);
      if (!e.empty()) return e;
      Count(answer);
      if (answer == -1003) pendingKo[toMove] = col * 32 + row;
      // Tried even when the answer was a refusal, to see that the engine refuses by itself with
      // the same code. A legal point is now on the engine's board, so PlayStone would place it
      // twice.
      int code = engine.PutStoneColor(col, row, toMove);
      if (answer != 1) {
        if (code != 0 || engine.GetErrorCode() != answer) return "illegal placement not refused with its code";
        if (engine.GetCurrentColor() != toMove) return "refused placement changed the colour";
      } else {
        return PlayStoneAfterEngine(col, row);
      }
    }
    // The emptiness test protects history.back() in TakeBack, and no number is drawn when it
    // fails.
    if (!history.empty() && Rand(12) == 0) return TakeBack();
    if (Rand(40) == 0) return Pass();
    // The benchmark's protocol: random empty points without replacement, first legal one.
    std::vector<int> empty;
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < n; ++r)
        if (ref.Color(c, r) < 0) empty.push_back(c * 32 + r);
    while (!empty.empty()) {
      size_t i = static_cast<size_t>(Rand(static_cast<int>(empty.size())));
      int p = empty[i];
      // Overwrites the drawn point with the last one and shortens the list, so no point is asked
      // twice and the loop ends.
      empty[i] = empty.back();
      empty.pop_back();
      int answer;
      std::string e = CompareLegality(p / 32, p % 32, toMove, &answer);
      if (!e.empty()) return e;
      if (answer == 1) return PlayStone(p / 32, p % 32);
      Count(answer);
    }
    // No empty point was legal for this colour.
    return Pass();
  }

  // The engine already placed the stone (a legal special point); bring the others level.
  std::string PlayStoneAfterEngine(int col, int row) {
    int before = ref.Captured(toMove);
    if (ref.Play(col, row, toMove) != 1) return "reference refused a legal stone";
    if (opt.gtp && !Gtp(std::string("play ") + Colour(toMove) + " " + GtpPeer::Vertex(col, row)))
      return "GNU Go refused a legal stone";
    stats.captures += ref.Captured(toMove) - before;
    ++stats.stones;
    history.push_back(col * 32 + row);
    toMove = 1 - toMove;
    consecutivePasses = 0;
    return "";
  }
};

}  // namespace

std::string RunCrossCheckGame(uint64_t seed, const CrossCheckOptions& options, CrossCheckStats& stats) {
  Game g(seed, options, stats);
  if (options.gtp) {
    // The peer belongs to the caller, so it is brought to an empty board of this size before the
    // first action.
    if (!g.Gtp("boardsize " + std::to_string(options.size)) || !g.Gtp("clear_board")) return "GNU Go setup failed";
  }
  // Ends at the action limit or after two passes in a row; a stone or a take-back resets the pass
  // count.
  for (int a = 0; a < options.maxActions && g.consecutivePasses < 2; ++a) {
    std::string e = g.Action();
    if (e.empty()) e = g.ComparePosition();
    if (!e.empty()) {
      std::ostringstream t;
      t << "seed " << seed << " size " << options.size << " action " << a << ": " << e;
      return t.str();
    }
  }
  return "";
}

}  // namespace enginetest
