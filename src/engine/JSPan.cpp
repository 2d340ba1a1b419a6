/*
 * Manages the lifetime of one square board array, filled with -1 whenever it is allocated, and
 * counts the live instances.
 */
#include "engine/JSPan.h"

#include "engine/JSArray.h"
#include "engine/JSLiveCount.h"

namespace JSEngine {

JSPan::JSPan() { live::pans.Up(); }

JSPan::~JSPan() {
  Delete2Array(array, size);
  live::pans.Down();
}

JSPan* JSPan::NewInstance() { return new JSPan(); }
void JSPan::DeleteInstance(JSPan* p) { delete p; }

void JSPan::SetSize(int newSize) {
  // Freeing needs the old size, so this comes before size changes.
  Delete2Array(array, size);
  array = nullptr;
  size = static_cast<int8_t>(newSize > 0 ? newSize : 0);
  if (size > 0) {
    array = Create2ArrayShort(size, -1);
    Clear();
  }
}

void JSPan::Clear() { Reset2Array(array, size, -1, static_cast<int16_t>(-1)); }

}  // namespace JSEngine
