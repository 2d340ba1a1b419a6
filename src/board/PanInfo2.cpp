/*
 * Keeps an atomic count of live headers, raised by construction and lowered by destruction.
 */
#include "board/PanInfo2.h"

std::atomic<int> PanInfo2::live_{0};

PanInfo2::PanInfo2() { live_.fetch_add(1); }

PanInfo2::~PanInfo2() { live_.fetch_sub(1); }

PanInfo2* PanInfo2::create(int size) {
  PanInfo2* p = new PanInfo2();
  p->panSize = static_cast<uint8_t>(size);
  return p;
}
