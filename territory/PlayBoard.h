#pragma once
// A small padded Go board for fast random playouts: captures, suicide, simple ko, and the
// playout policy (never fill an own true eye, avoid self-atari of larger strings).
#include <cstdint>
#include <vector>

namespace ubterritory {

enum Cell : uint8_t { kEmpty = 0, kBlack = 1, kWhite = 2, kEdge = 3 };

// The colour that is not c (c must be kBlack or kWhite).
inline uint8_t Opponent(uint8_t c) { return static_cast<uint8_t>(3 - c); }

// Deterministic 64-bit generator (xorshift*), good enough for playout move choice.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  // A value in 0 .. bound-1 (bound > 0).
  uint32_t Below(uint32_t bound);

 private:
  uint64_t state_;
};

class PlayBoard {
 public:
  // Self-atari that leaves a string of at least this many stones in atari is refused in
  // playouts: it keeps seki alive while single and double throw-ins (nakade) stay possible.
  static constexpr int kSelfAtariStones = 3;

  explicit PlayBoard(int size);

  int Size() const { return n_; }
  // Padded index of a board point.
  int Index(int col, int row) const { return (row + 1) * w_ + col + 1; }
  uint8_t At(int p) const { return cells_[p]; }
  // Puts a stone or empties a point without any rule processing (setting up a position).
  void Put(int p, uint8_t colour);

  // Counts liberties of the string at p, stopping once `limit` are found; when `stones` is
  // given it receives the string's size (exact only when fewer than `limit` were found).
  int Liberties(int p, int limit, int* stones = nullptr);
  // True when colour at the empty point p would be suicide or would leave its string in
  // atari without capturing anything; `stones` receives that string's size.
  bool IsSelfAtari(int p, uint8_t colour, int* stones);
  // Plays colour at the empty point p under the rules (and the playout policy when asked);
  // false (board unchanged) when refused.
  bool Play(int p, uint8_t colour, bool policy);
  // Random play from here until two passes or a move limit; `first` moves first.
  void Playout(Random& random, uint8_t first);
  // Owner of every point after a playout: the stone's colour, or the colour of all
  // neighbours of an empty point, else kEmpty. Adds 1 to black[i] or white[i] (board index).
  void AddOwnership(int* black, int* white) const;

 private:
  bool IsTrueEye(int p, uint8_t colour) const;
  // The replies a player never misses: take a string that the last move left in atari, or
  // rescue an own string next to it from atari. The point played, or -1.
  int PlayUrgent(int last, uint8_t colour);
  void RemoveString(int p);
  void TakeEmpty(int p);
  void GiveEmpty(int p);

  int n_;
  int w_;
  int dirs_[4];
  std::vector<uint8_t> cells_;
  std::vector<uint32_t> mark_;
  uint32_t generation_ = 0;
  std::vector<int> stack_;
  std::vector<int> empties_;
  std::vector<int> emptySlot_;
  int ko_ = -1;
  int lastLiberty_ = -1;  // a liberty found by the last Liberties call
};

}  // namespace ubterritory
