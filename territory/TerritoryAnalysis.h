#pragma once
// The dead-stone and territory analysis behind the C entry points.
#include <cstdint>

namespace ubterritory {

constexpr int kStride = 19;  // cells per column of the caller's array

// Per-point figures of one analysis, for tests and tools (indexed col * kStride + row).
struct Ownership {
  float black[kStride * kStride] = {};  // share of playouts in which black owned the point
  float white[kStride * kStride] = {};  // share of playouts in which white owned the point
};

// Writes the territory code of every used cell of `in` into `out` (same layout; may alias).
// `in` must hold only 0, 1, 2 and size must be 2..19 (checked by the caller). When `own` is
// not null it receives the ownership figures the stone status was decided from.
void Analyse(int size, const uint8_t* in, uint8_t* out, Ownership* own = nullptr);

// Number of random playouts run for a board of the given size.
int PlayoutCount(int size);

}  // namespace ubterritory
