/*
 * Plays random games on a one-dimensional board with a border of edge cells. Play does the rule
 * work, using Liberties to find captures and suicide; Playout chooses moves, trying urgent replies
 * before random ones, and AddOwnership tallies the final position. The cells and the list of empty
 * points must agree between moves. Liberties and RemoveString share one work stack, so neither may
 * run inside the other's loop.
 */
#include "PlayBoard.h"

#include <algorithm>

namespace ubterritory {

uint32_t Random::Below(uint32_t bound) {
  // The state must not be zero, or these steps would keep it at zero forever; the constructor
  // replaces a zero seed.
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  const uint64_t x = state_ * 0x2545F4914F6CDD1Dull;
  return static_cast<uint32_t>((x >> 32) % bound);
}

// For size 9 the row width is 11, there are 121 cells and the first point is 12. The border lets
// neighbour reads from a board point go without range checks.
PlayBoard::PlayBoard(int size)
    : n_(size), w_(size + 2), dirs_{1, -1, size + 2, -(size + 2)},
      cells_(static_cast<size_t>(w_ * w_), kEdge), mark_(cells_.size(), 0),
      emptySlot_(cells_.size(), -1) {
  for (int col = 0; col < n_; ++col) {
    for (int row = 0; row < n_; ++row) {
      const int p = Index(col, row);
      cells_[p] = kEmpty;
      GiveEmpty(p);
    }
  }
}

void PlayBoard::TakeEmpty(int p) {
  const int slot = emptySlot_[p];
  if (slot < 0) return;
  // The last entry moves into the freed slot, so removal takes constant time but changes the
  // order: taking 12 from 12, 13, 14 leaves 14, 13. Clearing the slot of p must come last, because
  // p may itself be the last entry.
  const int last = empties_.back();
  empties_[slot] = last;
  emptySlot_[last] = slot;
  empties_.pop_back();
  emptySlot_[p] = -1;
}

void PlayBoard::GiveEmpty(int p) {
  if (emptySlot_[p] >= 0) return;
  emptySlot_[p] = static_cast<int>(empties_.size());
  empties_.push_back(p);
}

void PlayBoard::Put(int p, uint8_t colour) {
  cells_[p] = colour;
  if (colour == kEmpty) GiveEmpty(p); else TakeEmpty(p);
}

int PlayBoard::Liberties(int p, int limit, int* stones) {
  const uint8_t c = cells_[p];
  // Raising the generation invalidates all old marks without clearing the array. A marked liberty
  // is counted once even if several stones of the string touch it.
  if (++generation_ == 0) {  // wrapped: old marks could collide with the new generation
    std::fill(mark_.begin(), mark_.end(), 0);
    generation_ = 1;
  }
  stack_.clear();
  stack_.push_back(p);
  mark_[p] = generation_;
  int libs = 0;
  int size = 0;
  while (!stack_.empty()) {
    const int q = stack_.back();
    stack_.pop_back();
    ++size;
    for (int d : dirs_) {
      const int r = q + d;
      if (mark_[r] == generation_) continue;
      if (cells_[r] == kEmpty) {
        mark_[r] = generation_;
        lastLiberty_ = r;
        // When the result is 1 under a limit of 2, the search was complete and lastLiberty_ is the
        // string's only liberty.
        if (++libs >= limit) {
          if (stones) *stones = size;
          return libs;
        }
      } else if (cells_[r] == c) {
        mark_[r] = generation_;
        stack_.push_back(r);
      }
    }
  }
  if (stones) *stones = size;
  return libs;
}

bool PlayBoard::IsSelfAtari(int p, uint8_t colour, int* stones) {
  const uint8_t o = Opponent(colour);
  // The stone is written straight into the cells, bypassing the list of empty points, and taken
  // off again before returning.
  cells_[p] = colour;
  bool captures = false;
  for (int d : dirs_) {
    if (cells_[p + d] == o && Liberties(p + d, 1) == 0) captures = true;
  }
  const int libs = Liberties(p, 2, stones);
  cells_[p] = kEmpty;
  return !captures && libs <= 1;
}

bool PlayBoard::IsTrueEye(int p, uint8_t colour) const {
  for (int d : dirs_) {
    const uint8_t c = cells_[p + d];
    if (c != colour && c != kEdge) return false;
  }
  const uint8_t o = Opponent(colour);
  int bad = 0;
  int edge = 0;
  const int diagonals[4] = {w_ + 1, w_ - 1, -w_ + 1, -w_ - 1};
  for (int d : diagonals) {
    const uint8_t c = cells_[p + d];
    if (c == o) ++bad;
    if (c == kEdge) ++edge;
  }
  // In the middle one opposing diagonal is tolerated; on a side or in a corner a single one makes
  // the eye false.
  return edge > 0 ? bad == 0 : bad < 2;
}

void PlayBoard::RemoveString(int p) {
  const uint8_t c = cells_[p];
  stack_.clear();
  stack_.push_back(p);
  Put(p, kEmpty);
  while (!stack_.empty()) {
    const int q = stack_.back();
    stack_.pop_back();
    for (int d : dirs_) {
      if (cells_[q + d] == c) {
        // Emptying a stone before it is pushed keeps it from matching again, so it is stacked
        // once.
        Put(q + d, kEmpty);
        stack_.push_back(q + d);
      }
    }
  }
}

bool PlayBoard::Play(int p, uint8_t colour, bool policy) {
  if (cells_[p] != kEmpty || p == ko_) return false;
  if (policy && IsTrueEye(p, colour)) return false;
  const uint8_t o = Opponent(colour);
  cells_[p] = colour;
  int capturedStones = 0;
  int capturedAt = -1;
  bool captures = false;
  for (int d : dirs_) {
    if (cells_[p + d] == o && Liberties(p + d, 1) == 0) captures = true;
  }
  int stones = 0;
  const int libs = Liberties(p, 2, &stones);
  // Liberties were counted with the captured stones still on the board, so a count of 0 is suicide
  // only if nothing is captured. Refusal needs just the cell restored, as the empty list is not
  // yet touched.
  if (!captures && (libs == 0 || (policy && libs == 1 && stones >= kSelfAtariStones))) {
    cells_[p] = kEmpty;
    return false;
  }
  TakeEmpty(p);
  if (captures) {
    for (int d : dirs_) {
      const int r = p + d;
      if (cells_[r] != o) continue;
      int size = 0;
      // Tested again for each neighbour: if two of them belong to one string, the first removal
      // empties the second, and the stones are not counted twice.
      if (Liberties(r, 1, &size) == 0) {
        capturedStones += size;
        capturedAt = r;
        RemoveString(r);
      }
    }
  }
  // A single stone that took a single stone and is left with one liberty makes a ko.
  ko_ = -1;
  if (capturedStones == 1 && stones == 1) {
    int ownStones = 0;
    // Counted anew because the capture has opened a liberty since the first count.
    if (Liberties(p, 2, &ownStones) == 1 && ownStones == 1) ko_ = capturedAt;
  }
  return true;
}

int PlayBoard::PlayUrgent(int last, uint8_t colour) {
  if (last < 0 || cells_[last] != Opponent(colour)) return -1;
  if (Liberties(last, 2) == 1) {
    // Saved at once, since Play runs Liberties again and overwrites the field.
    const int take = lastLiberty_;
    if (Play(take, colour, true)) return take;
  }
  for (int d : dirs_) {
    const int r = last + d;
    if (cells_[r] != colour || Liberties(r, 2) != 1) continue;
    const int escape = lastLiberty_;
    int stones = 0;
    if (!IsSelfAtari(escape, colour, &stones) && Play(escape, colour, true)) return escape;
  }
  return -1;
}

void PlayBoard::Playout(Random& random, uint8_t first) {
  uint8_t colour = first;
  int passes = 0;
  int last = -1;
  // For size 9 this is 243 moves, which bounds games that captures would otherwise prolong.
  const int limit = 3 * n_ * n_;
  for (int move = 0; move < limit && passes < 2; ++move) {
    const int urgent = PlayUrgent(last, colour);
    bool played = urgent >= 0;
    if (played) last = urgent;
    const int count = played ? 0 : static_cast<int>(empties_.size());
    if (count > 0) {
      const int start = static_cast<int>(random.Below(static_cast<uint32_t>(count)));
      for (int i = 0; i < count; ++i) {
        // Scans from a random start and wraps round. Refused moves leave the list unchanged, so
        // each empty point is tried at most once before passing.
        const int p = empties_[(start + i) % count];
        if (Play(p, colour, true)) {
          played = true;
          last = p;
          break;
        }
      }
    }
    if (!played) {
      // A pass lifts the ko ban and leaves no last move to answer.
      ko_ = -1;
      last = -1;
    }
    passes = played ? 0 : passes + 1;
    colour = Opponent(colour);
  }
}

// The tallies are added to, not reset, so many playouts can be summed. The arrays are indexed like
// the padded board and must be that large.
void PlayBoard::AddOwnership(int* black, int* white) const {
  for (int col = 0; col < n_; ++col) {
    for (int row = 0; row < n_; ++row) {
      const int p = Index(col, row);
      uint8_t owner = cells_[p];
      if (owner == kEmpty) {
        uint8_t seen = kEmpty;
        bool mixed = false;
        for (int d : dirs_) {
          const uint8_t c = cells_[p + d];
          if (c != kBlack && c != kWhite) continue;
          if (seen == kEmpty) seen = c; else if (seen != c) mixed = true;
        }
        owner = mixed ? static_cast<uint8_t>(kEmpty) : seen;
      }
      if (owner == kBlack) ++black[p];
      if (owner == kWhite) ++white[p];
    }
  }
}

}  // namespace ubterritory
