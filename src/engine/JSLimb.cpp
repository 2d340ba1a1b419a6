/*
 * Allocates, refills and frees two equally sized signed 8-bit boards, one per colour, through the
 * array helpers.
 */
#include "engine/JSLimb.h"

#include "engine/JSArray.h"

namespace JSEngine {

JSLimb::~JSLimb() {
  Delete2Array(limb_[0], limbSize_);
  Delete2Array(limb_[1], limbSize_);
}

void JSLimb::SetLimbSize(int size) {
  // The old boards must go before limbSize_ changes, because freeing them needs their old size.
  Delete2Array(limb_[0], limbSize_);
  Delete2Array(limb_[1], limbSize_);
  limb_[0] = limb_[1] = nullptr;
  limbSize_ = size > 0 ? size : 0;
  if (limbSize_ > 0) {
    limb_[0] = Create2ArrayChar(limbSize_, -1);
    limb_[1] = Create2ArrayChar(limbSize_, -1);
    ResetLimb(0);
  }
}

void JSLimb::ResetLimb(int8_t value) {
  Reset2Array(limb_[0], limbSize_, -1, value);
  Reset2Array(limb_[1], limbSize_, -1, value);
}

}  // namespace JSEngine
