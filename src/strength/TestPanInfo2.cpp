/*
 * Creates the reference-counted board records and keeps a live count per class: constructors add
 * one, destructors take one off.
 */
#include "strength/TestPanInfo2.h"

int BTestDataInfo::_count = 0;
int TestPanInfo2::_count = 0;

BTestDataInfo::BTestDataInfo() { ++_count; }
BTestDataInfo::~BTestDataInfo() { --_count; }
BTestDataInfo* BTestDataInfo::create() { return new BTestDataInfo(); }

BTestDataInfo* BTestDataInfo::clone() const {
  // The copy starts with the single reference from create(), which the caller must take over or
  // release.
  BTestDataInfo* d = create();
  d->valueA = valueA;
  d->dataNo = dataNo;
  d->blackCount = blackCount;
  d->whiteCount = whiteCount;
  d->valueB = valueB;
  d->valueC = valueC;
  d->valueD = valueD;
  d->boardSize = boardSize;
  d->givenStones = givenStones;
  return d;
}

// AutoPtr takes over the reference that create() returns, so the board's data goes when its last
// holder does.
TestPanInfo2::TestPanInfo2() : testData(BTestDataInfo::create()) { ++_count; }
TestPanInfo2::~TestPanInfo2() { --_count; }
TestPanInfo2* TestPanInfo2::create() { return new TestPanInfo2(); }
