/*
 * Makes heap objects that start with one reference, and counts the live ones.
 */
#include "strength/TestPanInfo2.h"

int BTestDataInfo::_count = 0;
int TestPanInfo2::_count = 0;

BTestDataInfo::BTestDataInfo() {
  valueC = 2;
  ++_count;
}
BTestDataInfo::~BTestDataInfo() { --_count; }
BTestDataInfo* BTestDataInfo::create() { return new BTestDataInfo(); }

BTestDataInfo* BTestDataInfo::create(const varnok::wire::BoardData& data) {
  BTestDataInfo* d = create();
  // Assigns only the wire part, so the new object keeps its own reference count.
  static_cast<varnok::wire::BoardData&>(*d) = data;
  return d;
}

BTestDataInfo* BTestDataInfo::clone() const { return create(*this); }

// The AutoPtr adopts the reference create() returns.
TestPanInfo2::TestPanInfo2() : testData(BTestDataInfo::create()) { ++_count; }
TestPanInfo2::~TestPanInfo2() { --_count; }
TestPanInfo2* TestPanInfo2::create() { return new TestPanInfo2(); }
