#pragma once
// The bodies of the academy commands: a manager's groups, their students, the test request
// and price, closing a group's tests, and starting one student's test from the member list.
// Each body has one writer (fields in order, header left to the caller) and one strict
// reader (fields in order, counts bounded before anything is reserved, texts within the
// limits below and clean; the caller or TryRead finishes). What needs storage or the session
// (whose group, which state, a name that is empty or too many characters) is the server's.
//
// Commands that carry the same fields share one template: 3000/3012 (a page of groups),
// 3004/3006/3020 (a request about one group), 3005/3025 (the user number alone) and
// 3007/3015 (a group's new state).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "net/wire/WireReader.h"

namespace varnok::wire {

// What a group may hold: its name and addresses 40 characters, its manager's name 10, and
// 1 to kMaxStudents students (their names 10 characters). A text is taken as up to four
// bytes a character; the characters are counted by the server.
constexpr int kGroupTextChars = 40;
constexpr int kManagerNameChars = 10;
constexpr int kStudentNameChars = 10;
constexpr size_t kGroupTextBytes = kGroupTextChars * 4;
constexpr size_t kManagerNameBytes = kManagerNameChars * 4;
constexpr size_t kStudentNameBytes = kStudentNameChars * 4;
constexpr int kMaxStudents = 200;
// The password digest that confirms closing a group's tests.
constexpr size_t kStatusDigestBytes = 128;
// The group's extra text and the test's name come from the server's own data and settings:
// bounded only by what a text field can carry.
constexpr size_t kServerTextBytes = JDMsgClass::MaxTextLength;

// One group as the group lists carry it: key, values 1-3 (created, the cost charged, closed),
// status (0 new, 1 editable, 2 tests running, 3 closed), test count, values 4-5, name,
// manager name, address 1, address 2, extra text (an absent text is empty).
struct GroupItem {
  int64_t groupKey = 0;
  int64_t value1 = 0, value2 = 0, value3 = 0;
  int8_t status = 0;
  int16_t testCount = 0;
  uint32_t value4 = 0;
  uint16_t value5 = 0;
  std::string name, managerName, address1, address2, extraText;
  // The fewest bytes one item takes (every text empty), to bound a list's count.
  static constexpr int kMinBytes = 8 * 4 + 1 + 2 + 4 + 2 + 5 * 2;

  void Write(JDMsgClass& msg) const;
  static GroupItem Read(WireReader& in);
  bool operator==(const GroupItem&) const = default;
};

// One student as the student list carries it: number, value 1 (the test's number), birth
// date, current, try and result level, test status (0 not started, 1 in progress,
// 2 finished), value 2 (1 passed, 0 failed), name.
struct StudentItem {
  uint32_t studentNo = 0;
  int64_t value1 = 0;
  int32_t birthDate = 0;
  int16_t currentLevel = 0, tryLevel = 0, resultLevel = 0;
  int8_t testStatus = 0;
  int8_t value2 = 0;
  std::string name;
  static constexpr int kMinBytes = 4 + 8 + 4 + 2 * 3 + 1 + 1 + 2;

  void Write(JDMsgClass& msg) const;
  static StudentItem Read(WireReader& in);
  bool operator==(const StudentItem&) const = default;
};

// One student as the manager saves it: number (0 for a new one), birth date, current level,
// try level, name.
struct StudentSaveItem {
  uint32_t studentNo = 0;
  int32_t birthDate = 0;
  int16_t currentLevel = 0, tryLevel = 0;
  std::string name;

  void Write(JDMsgClass& msg) const;
  static StudentSaveItem Read(WireReader& in);
  bool operator==(const StudentSaveItem&) const = default;
};

// 3000 / 3012: a page of the manager's current or closed groups after the cursor (the key of
// the last group received, 0 for the first page): user number, cursor.
template <uint16_t C>
struct GroupPageRequest {
  static constexpr uint16_t kCommand = C;
  uint32_t userNo = 0;
  int64_t cursor = 0;

  void Write(JDMsgClass& msg) const;
  static GroupPageRequest Read(WireReader& in);
  bool operator==(const GroupPageRequest&) const = default;
};
using GroupListRequest = GroupPageRequest<net::Command::GroupList>;
using GroupHistoryRequest = GroupPageRequest<net::Command::GroupHistory>;

// 3001 / 3013: user number, count, the groups (none: the list has ended).
template <uint16_t C>
struct GroupPageReply {
  static constexpr uint16_t kCommand = C;
  uint32_t userNo = 0;
  std::vector<GroupItem> groups;

  void Write(JDMsgClass& msg) const;
  static GroupPageReply Read(WireReader& in);
  bool operator==(const GroupPageReply&) const = default;
};
using GroupListReply = GroupPageReply<net::Command::GroupList + 1>;
using GroupHistoryReply = GroupPageReply<net::Command::GroupHistory + 1>;

// 3002: create or change a group: login key, user number, group key, test count, name,
// manager name, address 1, address 2.
struct GroupSaveRequest {
  static constexpr uint16_t kCommand = net::Command::GroupSave;
  int64_t loginKey = 0;
  uint32_t userNo = 0;
  int64_t groupKey = 0;
  int16_t testCount = 0;
  std::string name, managerName, address1, address2;

  void Write(JDMsgClass& msg) const;
  static GroupSaveRequest Read(WireReader& in);
  bool operator==(const GroupSaveRequest&) const = default;
};

// 3003: user number, group key.
struct GroupSaveReply {
  static constexpr uint16_t kCommand = net::Command::GroupSave + 1;
  uint32_t userNo = 0;
  int64_t groupKey = 0;

  void Write(JDMsgClass& msg) const;
  static GroupSaveReply Read(WireReader& in);
  bool operator==(const GroupSaveReply&) const = default;
};

// 3004 delete a group, 3006 ask for its tests, 3020 list its students: login key, user
// number, group key.
template <uint16_t C>
struct GroupKeyRequest {
  static constexpr uint16_t kCommand = C;
  int64_t loginKey = 0;
  uint32_t userNo = 0;
  int64_t groupKey = 0;

  void Write(JDMsgClass& msg) const;
  static GroupKeyRequest Read(WireReader& in);
  bool operator==(const GroupKeyRequest&) const = default;
};
using GroupDeleteRequest = GroupKeyRequest<net::Command::GroupDelete>;
using TestAskRequest = GroupKeyRequest<net::Command::TestRequest>;
using StudentListRequest = GroupKeyRequest<net::Command::StudentList>;

// 3005 (group deleted) and 3025 (students saved): the user number alone.
template <uint16_t C>
struct UserNoReply {
  static constexpr uint16_t kCommand = C;
  uint32_t userNo = 0;

  void Write(JDMsgClass& msg) const;
  static UserNoReply Read(WireReader& in);
  bool operator==(const UserNoReply&) const = default;
};
using GroupDeleteReply = UserNoReply<net::Command::GroupDelete + 1>;
using StudentSaveReply = UserNoReply<net::Command::StudentSave + 1>;

// 3007 (tests asked for) and 3015 (status changed): user number, a 64-bit value (3007: the
// cost charged, 3015: when the tests were closed), the group's status now.
template <uint16_t C>
struct GroupStateReply {
  static constexpr uint16_t kCommand = C;
  uint32_t userNo = 0;
  int64_t value = 0;
  int8_t status = 0;

  void Write(JDMsgClass& msg) const;
  static GroupStateReply Read(WireReader& in);
  bool operator==(const GroupStateReply&) const = default;
};
using TestAskReply = GroupStateReply<net::Command::TestRequest + 1>;
using GroupStatusReply = GroupStateReply<net::Command::GroupStatus + 1>;

// 3008: login key, user number.
struct TestPriceRequest {
  static constexpr uint16_t kCommand = net::Command::TestPrice;
  int64_t loginKey = 0;
  uint32_t userNo = 0;

  void Write(JDMsgClass& msg) const;
  static TestPriceRequest Read(WireReader& in);
  bool operator==(const TestPriceRequest&) const = default;
};

// 3009: user number, price per student, the test's name. The name may be absent or left
// out altogether (a server that sends none): the previous name is then kept.
struct TestPriceReply {
  static constexpr uint16_t kCommand = net::Command::TestPrice + 1;
  uint32_t userNo = 0;
  int32_t price = 0;
  std::optional<std::string> name;

  // Writes an absent name as an empty text.
  void Write(JDMsgClass& msg) const;
  static TestPriceReply Read(WireReader& in);
  bool operator==(const TestPriceReply&) const = default;
};

// 3014: close a group's tests: the device's time of the request, owner, group key, the new
// status, the manager's password digest.
struct GroupStatusRequest {
  static constexpr uint16_t kCommand = net::Command::GroupStatus;
  int64_t sentAt = 0;
  uint32_t owner = 0;
  int64_t groupKey = 0;
  int8_t status = 0;
  std::string digest;

  void Write(JDMsgClass& msg) const;
  static GroupStatusRequest Read(WireReader& in);
  bool operator==(const GroupStatusRequest&) const = default;
};

// 3021: owner, group key, count, the group's students.
struct StudentListReply {
  static constexpr uint16_t kCommand = net::Command::StudentList + 1;
  uint32_t owner = 0;
  int64_t groupKey = 0;
  std::vector<StudentItem> students;

  void Write(JDMsgClass& msg) const;
  static StudentListReply Read(WireReader& in);
  bool operator==(const StudentListReply&) const = default;
};

// 3024: the group's students as the manager left them: login key, user number, group key,
// count (at most kMaxStudents), the students.
struct StudentSaveRequest {
  static constexpr uint16_t kCommand = net::Command::StudentSave;
  int64_t loginKey = 0;
  uint32_t userNo = 0;
  int64_t groupKey = 0;
  std::vector<StudentSaveItem> students;

  void Write(JDMsgClass& msg) const;
  static StudentSaveRequest Read(WireReader& in);
  bool operator==(const StudentSaveRequest&) const = default;
};

// 3606: start (or resume) one student's test: owner, group key, student number.
struct TestStartRequest {
  static constexpr uint16_t kCommand = net::Command::TestStart;
  uint32_t owner = 0;
  int64_t groupKey = 0;
  uint32_t studentNo = 0;

  void Write(JDMsgClass& msg) const;
  static TestStartRequest Read(WireReader& in);
  bool operator==(const TestStartRequest&) const = default;
};

// 3607: user number, the test's number, the student's test status, value 1 of the student
// (the test's number again).
struct TestStartReply {
  static constexpr uint16_t kCommand = net::Command::TestStart + 1;
  uint32_t userNo = 0;
  int64_t testId = 0;
  int8_t testStatus = 0;
  int64_t value1 = 0;

  void Write(JDMsgClass& msg) const;
  static TestStartReply Read(WireReader& in);
  bool operator==(const TestStartReply&) const = default;
};

}  // namespace varnok::wire
