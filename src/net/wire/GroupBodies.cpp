/*
 * Writes and reads the bodies about groups, their students and the tests taken by them. Each Write
 * pushes its fields in a fixed order and each Read takes them back in that order into a fresh
 * object. List bodies push a count and then let the item type write or read itself, so an item's
 * layout is kept in one place. The templates give one layout to several commands and are
 * instantiated at the end for the commands in use. A field that moves, or changes its type, must
 * do so in both functions of its pair.
 */
#include "net/wire/GroupBodies.h"

namespace varnok::wire {

// GroupItem::kMinBytes is the sum of these field widths plus two bytes for each empty text, 51 in
// all. It must never exceed the smallest real item, or GroupPageReply::Read would refuse valid
// lists of short groups.
void GroupItem::Write(JDMsgClass& m) const {
  m.push(groupKey);
  m.push(value1);
  m.push(value2);
  m.push(value3);
  m.push(status);
  m.push(testCount);
  m.push(value4);
  m.push(value5);
  m.push(name);
  m.push(managerName);
  m.push(address1);
  m.push(address2);
  m.push(extraText);
}

GroupItem GroupItem::Read(WireReader& in) {
  GroupItem g;
  g.groupKey = in.I64();
  // The three values have the same width, so swapping two of them would raise no error and only
  // show up as wrong data.
  g.value1 = in.I64();
  g.value2 = in.I64();
  g.value3 = in.I64();
  g.status = in.I8();
  g.testCount = in.I16();
  g.value4 = in.U32();
  g.value5 = in.U16();
  // The limit is in bytes, not characters: 100 ASCII letters fit the 160 bytes although they are
  // more than 40 characters.
  g.name = in.Text(kGroupTextBytes);
  g.managerName = in.Text(kManagerNameBytes);
  g.address1 = in.Text(kGroupTextBytes);
  g.address2 = in.Text(kGroupTextBytes);
  g.extraText = in.Text(kServerTextBytes);
  return g;
}

void StudentItem::Write(JDMsgClass& m) const {
  m.push(studentNo);
  m.push(value1);
  m.push(birthDate);
  m.push(currentLevel);
  m.push(tryLevel);
  m.push(resultLevel);
  m.push(testStatus);
  m.push(value2);
  m.push(name);
}

// The name comes last and is the one field of variable length; the fields before it take 24 bytes,
// and an empty name adds two to reach kMinBytes, 26.
StudentItem StudentItem::Read(WireReader& in) {
  StudentItem s;
  s.studentNo = in.U32();
  s.value1 = in.I64();
  s.birthDate = in.I32();
  s.currentLevel = in.I16();
  s.tryLevel = in.I16();
  s.resultLevel = in.I16();
  s.testStatus = in.I8();
  s.value2 = in.I8();
  s.name = in.Text(kStudentNameBytes);
  return s;
}

// A shorter layout than StudentItem: the result level, test status and both values are left out,
// so the two item types cannot read each other's bytes.
void StudentSaveItem::Write(JDMsgClass& m) const {
  m.push(studentNo);
  m.push(birthDate);
  m.push(currentLevel);
  m.push(tryLevel);
  m.push(name);
}

StudentSaveItem StudentSaveItem::Read(WireReader& in) {
  StudentSaveItem s;
  s.studentNo = in.U32();
  s.birthDate = in.I32();
  s.currentLevel = in.I16();
  s.tryLevel = in.I16();
  s.name = in.Text(kStudentNameBytes);
  return s;
}

// C sets only kCommand and is not pushed, so a request for either list has the same body bytes.
template <uint16_t C>
void GroupPageRequest<C>::Write(JDMsgClass& m) const {
  m.push(userNo);
  m.push(cursor);
}

template <uint16_t C>
GroupPageRequest<C> GroupPageRequest<C>::Read(WireReader& in) {
  GroupPageRequest r;
  r.userNo = in.U32();
  r.cursor = in.I64();
  return r;
}

template <uint16_t C>
void GroupPageReply<C>::Write(JDMsgClass& m) const {
  m.push(userNo);
  // The count is four bytes wide here, to match Count32 in the reader, while the student save uses
  // two.
  m.push(static_cast<int32_t>(groups.size()));
  for (const GroupItem& g : groups) g.Write(m);
}

template <uint16_t C>
GroupPageReply<C> GroupPageReply<C>::Read(WireReader& in) {
  GroupPageReply r;
  r.userNo = in.U32();
  // A count the bytes that follow cannot hold is refused before anything is reserved.
  const int count = in.Count32(in.Remaining() / GroupItem::kMinBytes);
  // For example, 120 bytes left allow at most 120 / 51 = 2 groups, so a huge count cannot cause a
  // huge reservation.
  r.groups.reserve(count);
  for (int i = 0; i < count; ++i) r.groups.push_back(GroupItem::Read(in));
  return r;
}

void GroupSaveRequest::Write(JDMsgClass& m) const {
  m.push(loginKey);
  m.push(userNo);
  m.push(groupKey);
  m.push(testCount);
  m.push(name);
  m.push(managerName);
  m.push(address1);
  m.push(address2);
}

// The login key comes before the user number, as in the other requests that carry one.
GroupSaveRequest GroupSaveRequest::Read(WireReader& in) {
  GroupSaveRequest r;
  r.loginKey = in.I64();
  r.userNo = in.U32();
  r.groupKey = in.I64();
  r.testCount = in.I16();
  r.name = in.Text(kGroupTextBytes);
  r.managerName = in.Text(kManagerNameBytes);
  r.address1 = in.Text(kGroupTextBytes);
  r.address2 = in.Text(kGroupTextBytes);
  return r;
}

void GroupSaveReply::Write(JDMsgClass& m) const {
  m.push(userNo);
  m.push(groupKey);
}

GroupSaveReply GroupSaveReply::Read(WireReader& in) {
  GroupSaveReply r;
  r.userNo = in.U32();
  r.groupKey = in.I64();
  return r;
}

// The same three leading fields open GroupSaveRequest and StudentSaveRequest, but each type writes
// its own, so a change here does not reach them.
template <uint16_t C>
void GroupKeyRequest<C>::Write(JDMsgClass& m) const {
  m.push(loginKey);
  m.push(userNo);
  m.push(groupKey);
}

template <uint16_t C>
GroupKeyRequest<C> GroupKeyRequest<C>::Read(WireReader& in) {
  GroupKeyRequest r;
  r.loginKey = in.I64();
  r.userNo = in.U32();
  r.groupKey = in.I64();
  return r;
}

template <uint16_t C>
void UserNoReply<C>::Write(JDMsgClass& m) const {
  m.push(userNo);
}

template <uint16_t C>
UserNoReply<C> UserNoReply<C>::Read(WireReader& in) {
  UserNoReply r;
  r.userNo = in.U32();
  return r;
}

// The layout is shared but the meaning of value depends on C, so code that handles one reply must
// not treat it like the other.
template <uint16_t C>
void GroupStateReply<C>::Write(JDMsgClass& m) const {
  m.push(userNo);
  m.push(value);
  m.push(status);
}

template <uint16_t C>
GroupStateReply<C> GroupStateReply<C>::Read(WireReader& in) {
  GroupStateReply r;
  r.userNo = in.U32();
  r.value = in.I64();
  r.status = in.I8();
  return r;
}

void TestPriceRequest::Write(JDMsgClass& m) const {
  m.push(loginKey);
  m.push(userNo);
}

TestPriceRequest TestPriceRequest::Read(WireReader& in) {
  TestPriceRequest r;
  r.loginKey = in.I64();
  r.userNo = in.U32();
  return r;
}

void TestPriceReply::Write(JDMsgClass& m) const {
  m.push(userNo);
  m.push(price);
  // The field is written even without a name. A name that is set but empty reads back as absent,
  // so such a reply does not compare equal after a round trip.
  m.push(name.value_or(std::string()));
}

TestPriceReply TestPriceReply::Read(WireReader& in) {
  TestPriceReply r;
  r.userNo = in.U32();
  r.price = in.I32();
  // The name is read only when a field follows; an empty one counts as absent.
  if (in.Remaining() > 0) {
    std::string name = in.Text(kServerTextBytes);
    if (!name.empty()) r.name = std::move(name);
  }
  return r;
}

// Unlike the other group requests, this one opens with the sending time and carries no login key.
void GroupStatusRequest::Write(JDMsgClass& m) const {
  m.push(sentAt);
  m.push(owner);
  m.push(groupKey);
  m.push(status);
  m.push(digest);
}

GroupStatusRequest GroupStatusRequest::Read(WireReader& in) {
  GroupStatusRequest r;
  r.sentAt = in.I64();
  r.owner = in.U32();
  r.groupKey = in.I64();
  r.status = in.I8();
  // The reader bounds the digest's length but does not judge it or the status; that is left to the
  // code handling the request.
  r.digest = in.Text(kStatusDigestBytes);
  return r;
}

void StudentListReply::Write(JDMsgClass& m) const {
  m.push(owner);
  m.push(groupKey);
  m.push(static_cast<int32_t>(students.size()));
  for (const StudentItem& s : students) s.Write(m);
}

StudentListReply StudentListReply::Read(WireReader& in) {
  StudentListReply r;
  r.owner = in.U32();
  r.groupKey = in.I64();
  // Remaining() is taken before the count is read, so the count's own four bytes are included. The
  // bound can be one student too high at most, and the item reads still meet the end of the body.
  const int count = in.Count32(in.Remaining() / StudentItem::kMinBytes);
  r.students.reserve(count);
  for (int i = 0; i < count; ++i) r.students.push_back(StudentItem::Read(in));
  return r;
}

void StudentSaveRequest::Write(JDMsgClass& m) const {
  m.push(loginKey);
  m.push(userNo);
  m.push(groupKey);
  // Two bytes are enough, as the reader accepts no more than kMaxStudents, 200. The limit is not
  // checked here, so the caller must keep to it.
  m.push(static_cast<int16_t>(students.size()));
  for (const StudentSaveItem& s : students) s.Write(m);
}

StudentSaveRequest StudentSaveRequest::Read(WireReader& in) {
  StudentSaveRequest r;
  r.loginKey = in.I64();
  r.userNo = in.U32();
  r.groupKey = in.I64();
  // The cap is the fixed group size rather than the bytes left, so reserve is asked for at most
  // 200 items.
  const int count = in.Count16(kMaxStudents);
  r.students.reserve(count);
  for (int i = 0; i < count; ++i) r.students.push_back(StudentSaveItem::Read(in));
  return r;
}

// These are the same fields in the same order as BoardOwner, written separately, so a change to
// one layout does not carry over to the other.
void TestStartRequest::Write(JDMsgClass& m) const {
  m.push(owner);
  m.push(groupKey);
  m.push(studentNo);
}

TestStartRequest TestStartRequest::Read(WireReader& in) {
  TestStartRequest r;
  r.owner = in.U32();
  r.groupKey = in.I64();
  r.studentNo = in.U32();
  return r;
}

// The status byte sits between the two 64-bit numbers, so they cannot be read as one run.
void TestStartReply::Write(JDMsgClass& m) const {
  m.push(userNo);
  m.push(testId);
  m.push(testStatus);
  m.push(value1);
}

TestStartReply TestStartReply::Read(WireReader& in) {
  TestStartReply r;
  r.userNo = in.U32();
  r.testId = in.I64();
  r.testStatus = in.I8();
  r.value1 = in.I64();
  return r;
}

// The commands that share a layout.
template struct GroupPageRequest<net::Command::GroupList>;
// The template members are defined in this file, so a command used elsewhere must be listed here
// or its Write and Read will not link.
template struct GroupPageRequest<net::Command::GroupHistory>;
// A reply's command is its request's plus one.
template struct GroupPageReply<net::Command::GroupList + 1>;
template struct GroupPageReply<net::Command::GroupHistory + 1>;
template struct GroupKeyRequest<net::Command::GroupDelete>;
template struct GroupKeyRequest<net::Command::TestRequest>;
template struct GroupKeyRequest<net::Command::StudentList>;
template struct UserNoReply<net::Command::GroupDelete + 1>;
template struct UserNoReply<net::Command::StudentSave + 1>;
template struct GroupStateReply<net::Command::TestRequest + 1>;
template struct GroupStateReply<net::Command::GroupStatus + 1>;

}  // namespace varnok::wire
