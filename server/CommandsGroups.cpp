// Academy groups and their students: list, save, delete, test request and price, closing.
#include <algorithm>

#include "net/wire/GroupBodies.h"
#include "platform/core/Log.h"
#include "server/CommandTable.h"

namespace varnok::server {

namespace {

using wire::kGroupTextChars;
using wire::kManagerNameChars;
using wire::kMaxStudents;
using wire::kStudentNameChars;

// The braces fill the wire item by position, so this order has to follow the fields of
// wire::GroupItem; two swapped fields of the same type would still compile and send wrong data.
// Note that value4 and value5 come after testCount.
wire::GroupItem ToWire(const GroupRecord& g) {
  return {g.groupKey, g.value1, g.value2,      g.value3,   g.status,   g.testCount, g.value4,
          g.value5,   g.name,   g.managerName, g.address1, g.address2, g.extraText};
}

wire::StudentItem ToWire(const StudentRecord& s) {
  return {s.studentNo,   s.value1,     s.birthDate, s.currentLevel, s.tryLevel,
          s.resultLevel, s.testStatus, s.value2,    s.name};
}

}  // namespace

// Brings the number of student rows in line with testCount; OnGroupSave calls it right after
// storing the group, in the same transaction. With 3 rows and a testCount of 5 it adds two blank
// rows; with 5 rows and a testCount of 2 it looks at indexes 4, 3 and 2.
void CommandTable::SyncStudentSlots(const GroupRecord& group) {
  // A group holds one student record per student to test; the manager fills them in.
  auto students = storage_.ListStudents(group.owner, group.groupKey);
  int have = static_cast<int>(students.size());
  for (int i = have; i < group.testCount; ++i) {
    StudentRecord s;
    s.owner = group.owner;
    s.groupKey = group.groupKey;
    storage_.PutStudent(s);
  }
  // Surplus records go from the end, and only those whose test never started.
  for (int i = have - 1; i >= group.testCount; --i) {
    // A surplus row with another testStatus stays, so the group can end up with more rows than
    // testCount.
    if (students[i].testStatus == 0) {
      storage_.DeleteStudent(group.owner, group.groupKey, students[i].studentNo);
    }
  }
}

JDMsgPtr CommandTable::OnGroupList(Call& call) {
  // The current list and the history have the same bodies.
  const auto [userNo, cursor] = wire::GroupListRequest::Read(call.body);
  call.body.Finish();
  ReadAhead ahead;
  ahead.kind = ReadAhead::Kind::Groups;
  ahead.owner = userNo;
  // Any command other than GroupHistory gets the current list.
  ahead.list = call.request.Command == net::Command::GroupHistory ? GroupListKind::History : GroupListKind::Current;
  ahead.cursor = cursor;
  ahead.limit = config_.groupPageSize;
  ReadAheadRows read;
  // The rows in the reply come from what this call leaves in read, so ahead must be filled in
  // completely before it.
  AddressSessionReading(call, userNo, ahead, read);
  wire::GroupListReply body{userNo, {}};
  for (const auto& g : read.groups) body.groups.push_back(ToWire(g));
  return Answer(call, body);
}

JDMsgPtr CommandTable::OnGroupSave(Call& call) {
  const auto [key, userNo, groupKey, testCount, name, manager, address1, address2] =
      wire::GroupSaveRequest::Read(call.body);
  call.body.Finish();
  KeySession(call, key, userNo);
  // Name and manager are required, while both addresses may be empty. testCount may run from 1 to
  // kMaxStudents inclusive.
  if (groupKey <= 0 || testCount < 1 || testCount > kMaxStudents || name.empty() ||
      Utf8Length(name) > kGroupTextChars || manager.empty() || Utf8Length(manager) > kManagerNameChars ||
      Utf8Length(address1) > kGroupTextChars || Utf8Length(address2) > kGroupTextChars) {
    throw RequestError(kErrInvalidField);
  }
  auto existing = storage_.FindGroup(userNo, groupKey);
  GroupRecord g;
  if (existing) {
    // Starting from the stored record keeps the status and the value fields, which the request
    // does not carry; only the five fields assigned below change.
    g = *existing;
    // From status 2 on every save is refused, even one that changes nothing. A different testCount
    // is answered with the plain state error, any other save with the text below.
    if (g.status >= 2 && g.testCount != testCount) throw RequestError(kErrWrongState);
    if (g.status >= 2) {
      throw RequestError(kErrWithText, "The tests of this group have started; it can no longer be changed.");
    }
  } else {
    g.owner = userNo;
    g.groupKey = groupKey;
    g.value1 = call.now;
  }
  g.testCount = testCount;
  g.name = name;
  g.managerName = manager;
  g.address1 = address1;
  g.address2 = address2;
  // The group and its student rows are written together, so that a new testCount is not stored
  // without its matching slots.
  storage_.InTransaction([&] {
    storage_.PutGroup(g);
    SyncStudentSlots(g);
  });
  VLOG("user %u saved group %lld", userNo, static_cast<long long>(groupKey));
  return Answer(call, wire::GroupSaveReply{userNo, groupKey});
}

JDMsgPtr CommandTable::OnGroupDelete(Call& call) {
  const auto [key, userNo, groupKey] = wire::GroupDeleteRequest::Read(call.body);
  call.body.Finish();
  KeySession(call, key, userNo);
  GroupRecord g = OwnGroup(userNo, groupKey);
  // Deleting is possible only below status 2, the same limit as for saving.
  if (g.status >= 2) throw RequestError(kErrWrongState);
  storage_.DeleteGroup(userNo, groupKey);
  VLOG("user %u deleted group %lld", userNo, static_cast<long long>(groupKey));
  return Answer(call, wire::GroupDeleteReply{userNo});
}

JDMsgPtr CommandTable::OnTestRequest(Call& call) {
  const auto [key, userNo, groupKey] = wire::TestAskRequest::Read(call.body);
  call.body.Finish();
  KeySession(call, key, userNo);
  GroupRecord g = OwnGroup(userNo, groupKey);
  auto students = storage_.ListStudents(userNo, groupKey);
  // Only status 0 is checked, priced and moved on. A repeated request finds status 2, skips this
  // block and gets the stored price back, so it neither recalculates nor writes anything.
  if (g.status == 0) {
    // Granted rows are locked: a row never saved (no name, no birth date) would stay a
    // student who can neither be filled in nor tested, and be paid for.
    const bool unsaved = std::any_of(students.begin(), students.end(),
                                     [](const StudentRecord& s) { return s.name.empty() || s.birthDate == 0; });
    if (students.empty() || unsaved) throw RequestError(kErrInvalidField);
    // This server grants the tests at once: the group goes straight to "tests running".
    g.status = 2;
    // The total counts the stored rows, not testCount: 12 rows at a testPrice of 500 give 6000. It
    // is kept in the group, so a later change of the configured price does not alter it. The cast
    // comes before the multiplication to make the product 64 bits wide.
    g.value2 = static_cast<int64_t>(students.size()) * config_.testPrice;
    storage_.PutGroup(g);
    VLOG("user %u requested the tests of group %lld", userNo, static_cast<long long>(groupKey));
  } else if (g.status != 2) {
    throw RequestError(kErrWrongState);
  }
  return Answer(call, wire::TestAskReply{userNo, g.value2, g.status});
}

JDMsgPtr CommandTable::OnTestPrice(Call& call) {
  const auto [key, userNo] = wire::TestPriceRequest::Read(call.body);
  call.body.Finish();
  KeySession(call, key, userNo);
  // The name in the manager's language where the settings have it.
  std::string name = config_.testName;
  // With no account, or no entry for its language, the configured default name stays.
  if (auto account = storage_.FindAccount(userNo)) {
    auto it = config_.testNames.find(account->language);
    if (it != config_.testNames.end()) name = it->second;
  }
  return Answer(call, wire::TestPriceReply{userNo, config_.testPrice, name});
}

JDMsgPtr CommandTable::OnGroupStatus(Call& call) {
  // The device's time of the request is not used.
  const auto [sentAt, owner, groupKey, status, digest] = wire::GroupStatusRequest::Read(call.body);
  call.body.Finish();
  AddressSession(call, owner);
  GroupRecord g = OwnGroup(owner, groupKey);
  AccountRecord a = LoadAccount(owner);
  // Closing the tests is confirmed with the manager's password.
  if (!PasswordMatches(call, a, digest)) throw RequestError(kErrWrongNameOrPassword);
  // The one real change allowed is from 2 to 3. Sending the status the group already has also
  // passes, but skips the block below: stored 3 and sent 3 is simply answered again, while stored
  // 2 and sent 1 is refused.
  if (!(g.status == 2 && status == 3) && g.status != status) throw RequestError(kErrWrongState);
  if (g.status != status) {
    for (const auto& s : storage_.ListStudents(owner, groupKey)) {
      // Only testStatus 1 holds up the closing; students still at 0 do not.
      if (s.testStatus == 1) {
        throw RequestError(kErrWithText, "A test of this group is still in progress.");
      }
    }
    g.status = status;
    // Set only on the actual change, so a repeated request is answered with the first closing
    // time.
    g.value3 = call.now;
    storage_.PutGroup(g);
    History(owner, "tests of group " + std::to_string(groupKey) + " closed", call.now);
    VLOG("user %u closed the tests of group %lld", owner, static_cast<long long>(groupKey));
  }
  return Answer(call, wire::GroupStatusReply{owner, g.value3, g.status});
}

JDMsgPtr CommandTable::OnStudentList(Call& call) {
  const auto [key, userNo, groupKey] = wire::StudentListRequest::Read(call.body);
  call.body.Finish();
  ReadAhead ahead;
  ahead.kind = ReadAhead::Kind::GroupStudents;
  ahead.owner = userNo;
  ahead.groupKey = groupKey;
  ReadAheadRows read;
  KeySessionReading(call, key, userNo, ahead, read);
  // An unset group is the sign that the key does not belong to this user; a group without students
  // still gets an empty list.
  if (!read.group) throw RequestError(kErrNotYours);
  wire::StudentListReply body{userNo, groupKey, {}};
  for (const auto& s : read.students) body.students.push_back(ToWire(s));
  return Answer(call, body);
}

// The sent list replaces the group's rows: known numbers are updated, number 0 adds a row, and
// stored rows left out are removed if their test never started.
JDMsgPtr CommandTable::OnStudentSave(Call& call) {
  const wire::StudentSaveRequest body = wire::StudentSaveRequest::Read(call.body);
  call.body.Finish();
  const int64_t key = body.loginKey;
  const uint32_t userNo = body.userNo;
  const int64_t groupKey = body.groupKey;
  const int count = static_cast<int>(body.students.size());
  std::vector<StudentRecord> sent;
  for (const wire::StudentSaveItem& item : body.students) {
    StudentRecord s;
    s.studentNo = item.studentNo;
    s.birthDate = item.birthDate;
    s.currentLevel = item.currentLevel;
    s.tryLevel = item.tryLevel;
    s.name = item.name;
    sent.push_back(std::move(s));
  }
  KeySession(call, key, userNo);
  GroupRecord g = OwnGroup(userNo, groupKey);
  if (g.status > 1) throw RequestError(kErrWrongState);
  // All rows are checked before the first write, so one bad row refuses the whole list.
  for (const auto& s : sent) {
    if (s.name.empty() || Utf8Length(s.name) > kStudentNameChars || s.birthDate == 0) {
      throw RequestError(kErrInvalidField);
    }
  }
  auto stored = storage_.ListStudents(userNo, groupKey);
  storage_.InTransaction([&] {
    std::vector<uint32_t> kept;
    for (auto s : sent) {
      // A number other than 0 must be among this group's stored rows, which keeps a request from
      // naming a student of another group.
      if (s.studentNo != 0) {
        auto old = std::find_if(stored.begin(), stored.end(),
                                [&](const StudentRecord& o) { return o.studentNo == s.studentNo; });
        if (old == stored.end()) throw RequestError(kErrNotYours);
        // The request has no such fields; without copying them, saving a name would reset the
        // student's test state and result.
        s.value1 = old->value1;
        s.resultLevel = old->resultLevel;
        s.testStatus = old->testStatus;
        s.value2 = old->value2;
      }
      s.owner = userNo;
      s.groupKey = groupKey;
      // The number returned by PutStudent is noted, since a new row arrives here with 0.
      kept.push_back(storage_.PutStudent(s));
    }
    for (const auto& o : stored) {
      // With rows 1, 2 and 3 stored and 1 and 3 sent, row 2 is deleted only if its testStatus is
      // 0; otherwise it stays although the manager left it out.
      if (std::find(kept.begin(), kept.end(), o.studentNo) == kept.end() && o.testStatus == 0) {
        storage_.DeleteStudent(userNo, groupKey, o.studentNo);
      }
    }
  });
  VLOG("user %u saved %d students of group %lld", userNo, count, static_cast<long long>(groupKey));
  return Answer(call, wire::StudentSaveReply{userNo});
}

}  // namespace varnok::server
