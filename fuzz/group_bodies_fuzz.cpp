// Fuzzes the strict readers of the academy bodies: input = [body kind][body]. A reader never
// reads past the body and never takes what a body cannot hold (a count over its bound, a text
// over its limit or not clean); a body it takes is written back to bytes that the same reader
// takes again and that write back unchanged, so the writer and the reader of each body agree.
// Seeds: the bodies of tests/wire/groups_test.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "WireFuzzSupport.h"
#include "net/wire/CleanText.h"
#include "net/wire/GroupBodies.h"

namespace {

using namespace varnok::wire;

void RequireText(const std::string& text, size_t maxBytes) {
  netfuzz::Require(text.size() <= maxBytes && IsCleanText(text));
}

// What each taken body may hold.
template <class T>
void RequireBounds(const T&) {}
template <>
void RequireBounds(const GroupListReply& r) {
  for (const GroupItem& g : r.groups) {
    RequireText(g.name, kGroupTextBytes);
    RequireText(g.managerName, kManagerNameBytes);
    RequireText(g.address1, kGroupTextBytes);
    RequireText(g.address2, kGroupTextBytes);
  }
}
template <>
void RequireBounds(const GroupSaveRequest& r) {
  RequireText(r.name, kGroupTextBytes);
  RequireText(r.managerName, kManagerNameBytes);
}
template <>
void RequireBounds(const StudentSaveRequest& r) {
  netfuzz::Require(r.students.size() <= static_cast<size_t>(kMaxStudents));
  for (const StudentSaveItem& s : r.students) RequireText(s.name, kStudentNameBytes);
}
template <>
void RequireBounds(const StudentListReply& r) {
  for (const StudentItem& s : r.students) RequireText(s.name, kStudentNameBytes);
}

template <class T>
void Check(const uint8_t* body, size_t n) {
  if (const auto taken = wirefuzz::CheckRoundTrip<T>(body, n)) {
    RequireBounds(*taken);
    const std::vector<uint8_t> once = wirefuzz::Written(*taken);
    netfuzz::Require(TryRead<T>(*wirefuzz::Received(once.data(), once.size())) == taken);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  const size_t n = size - 1;
  // One kind per layout: the commands that share a template share its reader.
  switch (data[0] % 14) {
    case 0: Check<GroupListRequest>(body, n); break;
    case 1: Check<GroupListReply>(body, n); break;
    case 2: Check<GroupSaveRequest>(body, n); break;
    case 3: Check<GroupSaveReply>(body, n); break;
    case 4: Check<GroupDeleteRequest>(body, n); break;
    case 5: Check<GroupDeleteReply>(body, n); break;
    case 6: Check<TestAskReply>(body, n); break;
    case 7: Check<TestPriceRequest>(body, n); break;
    case 8: Check<TestPriceReply>(body, n); break;
    case 9: Check<GroupStatusRequest>(body, n); break;
    case 10: Check<StudentListReply>(body, n); break;
    case 11: Check<StudentSaveRequest>(body, n); break;
    case 12: Check<TestStartRequest>(body, n); break;
    default: Check<TestStartReply>(body, n); break;
  }
  return 0;
}
