#include "TerritoryAnalysis.h"

#include <algorithm>
#include <vector>

#include "PlayBoard.h"
#include "Territory.h"

namespace ubterritory {
namespace {

// Share of playouts a side must own an unsettled empty point in before it counts as its point.
constexpr float kSettledShare = 0.55f;

uint64_t PositionSeed(int size, const uint8_t* in) {
  uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(size);
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) {
      h ^= in[col * kStride + row];
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Connected sets of points on the caller's grid (col * kStride + row).
class Grid {
 public:
  explicit Grid(int size) : n_(size) {}
  // Every orthogonal neighbour of cell i that lies on the board.
  template <typename F>
  void ForNeighbours(int i, F&& f) const {
    const int col = i / kStride;
    const int row = i % kStride;
    if (col + 1 < n_) f(i + kStride);
    if (col > 0) f(i - kStride);
    if (row + 1 < n_) f(i + 1);
    if (row > 0) f(i - 1);
  }
  // Cells connected to `start` through cells for which `member` holds.
  template <typename M>
  std::vector<int> Flood(int start, M&& member, std::vector<char>& seen) const {
    std::vector<int> out{start};
    seen[start] = 1;
    for (size_t k = 0; k < out.size(); ++k) {
      ForNeighbours(out[k], [&](int j) {
        if (!seen[j] && member(j)) {
          seen[j] = 1;
          out.push_back(j);
        }
      });
    }
    return out;
  }

 private:
  int n_;
};

}  // namespace

int PlayoutCount(int size) {
#ifdef UBTERRITORY_PLAYOUTS
  // Fuzzing builds run the same code paths with a handful of playouts, so inputs go fast.
  if (UBTERRITORY_PLAYOUTS > 0) return UBTERRITORY_PLAYOUTS;
#endif
  if (size <= 9) return 1200;
  if (size <= 13) return 600;
  return 300;
}

void Analyse(int size, const uint8_t* in, uint8_t* out, Ownership* own) {
  const int cells = kStride * kStride;
  std::vector<uint8_t> stone(in, in + cells);
  const Grid grid(size);

  PlayBoard base(size);
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) {
      if (stone[col * kStride + row] != kEmpty) base.Put(base.Index(col, row), stone[col * kStride + row]);
    }
  }

  // Ownership by random playouts, alternating who moves first.
  const int pad = (size + 2) * (size + 2);
  std::vector<int> blackCount(static_cast<size_t>(pad), 0);
  std::vector<int> whiteCount(static_cast<size_t>(pad), 0);
  Random random(PositionSeed(size, in));
  const int playouts = PlayoutCount(size);
  for (int k = 0; k < playouts; ++k) {
    PlayBoard board = base;
    board.Playout(random, (k % 2) ? kWhite : kBlack);
    board.AddOwnership(blackCount.data(), whiteCount.data());
  }
  std::vector<float> blackShare(cells, 0.0f);
  std::vector<float> whiteShare(cells, 0.0f);
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) {
      const int p = base.Index(col, row);
      blackShare[col * kStride + row] = static_cast<float>(blackCount[p]) / playouts;
      whiteShare[col * kStride + row] = static_cast<float>(whiteCount[p]) / playouts;
    }
  }
  if (own) {
    for (int i = 0; i < cells; ++i) {
      own->black[i] = blackShare[i];
      own->white[i] = whiteShare[i];
    }
  }

  // A string is dead when, over its stones, it kept its points in fewer than half the playouts.
  std::vector<char> alive(cells, 0);
  std::vector<char> seen(cells, 0);
  std::vector<std::vector<int>> strings;
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) {
      const int i = col * kStride + row;
      if (stone[i] == kEmpty || seen[i]) continue;
      const uint8_t c = stone[i];
      std::vector<int> members = grid.Flood(i, [&](int j) { return stone[j] == c; }, seen);
      float keep = 0;
      for (int j : members) keep += (c == kBlack) ? blackShare[j] : whiteShare[j];
      const bool lives = keep >= 0.5f * static_cast<float>(members.size());
      for (int j : members) alive[j] = lives ? 1 : 0;
      if (lives) strings.push_back(std::move(members));
    }
  }

  // Seki: a living string with a liberty that neither side can fill without self-atari,
  // shared with a living string of the other colour.
  std::vector<char> seki(cells, 0);
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) {
      const int i = col * kStride + row;
      if (stone[i] != kEmpty) continue;
      bool black = false;
      bool white = false;
      grid.ForNeighbours(i, [&](int j) {
        if (alive[j] && stone[j] == kBlack) black = true;
        if (alive[j] && stone[j] == kWhite) white = true;
      });
      if (!black || !white) continue;
      int stones = 0;
      const int p = base.Index(col, row);
      const bool blackStuck = base.IsSelfAtari(p, kBlack, &stones) && stones >= 2;
      const bool whiteStuck = base.IsSelfAtari(p, kWhite, &stones) && stones >= 2;
      if (blackStuck && whiteStuck) seki[i] = 1;
    }
  }
  std::vector<char> inSeki(cells, 0);
  for (const auto& members : strings) {
    bool touches = false;
    for (int j : members) grid.ForNeighbours(j, [&](int k) { if (seki[k]) touches = true; });
    if (touches) for (int j : members) inSeki[j] = 1;
  }

  // Area fill over empty points and dead stones, bounded by living stones.
  std::vector<uint8_t> code(cells, 0);
  std::fill(seen.begin(), seen.end(), 0);
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) {
      const int i = col * kStride + row;
      if (alive[i]) {
        code[i] = inSeki[i] ? UB_SEKI_STONE : (stone[i] == kBlack ? UB_BLACK_ALIVE : UB_WHITE_ALIVE);
        continue;
      }
      if (seen[i]) continue;
      std::vector<int> region = grid.Flood(i, [&](int j) { return !alive[j]; }, seen);
      bool black = false;
      bool white = false;
      bool sekiBorder = false;
      for (int j : region) {
        grid.ForNeighbours(j, [&](int k) {
          if (!alive[k]) return;
          if (stone[k] == kBlack) black = true; else white = true;
          if (inSeki[k]) sekiBorder = true;
        });
      }
      for (int j : region) {
        if (black != white && !sekiBorder) {
          code[j] = black ? UB_BLACK_POINT : UB_WHITE_POINT;
        } else if (black != white) {
          // Eyes of a group in seki are nobody's; its dead stones there still go to the other side.
          code[j] = stone[j] == kEmpty ? UB_NEUTRAL : (stone[j] == kBlack ? UB_WHITE_POINT : UB_BLACK_POINT);
        } else if (stone[j] != kEmpty) {
          code[j] = stone[j] == kBlack ? UB_WHITE_POINT : UB_BLACK_POINT;
        } else if (blackShare[j] >= kSettledShare) {
          code[j] = UB_BLACK_POINT;
        } else if (whiteShare[j] >= kSettledShare) {
          code[j] = UB_WHITE_POINT;
        } else {
          code[j] = UB_NEUTRAL;
        }
      }
    }
  }
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) out[col * kStride + row] = code[col * kStride + row];
  }
}

}  // namespace ubterritory
