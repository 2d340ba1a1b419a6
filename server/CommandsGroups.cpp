// Academy groups and their students: list, save, delete, test request and price, closing.
#include <algorithm>

#include "platform/core/Log.h"
#include "server/CommandTable.h"

namespace varnok::server {

namespace {

constexpr int kMaxTestCount = 200;
constexpr size_t kMaxGroupText = 40 * 4;
constexpr size_t kMaxManager = 10 * 4;
constexpr size_t kMaxStudentName = 10 * 4;

void WriteGroup(JDMsgClass& m, const GroupRecord& g) {
  m.push(static_cast<int64_t>(g.groupKey));
  m.push(static_cast<int64_t>(g.value1));
  m.push(static_cast<int64_t>(g.value2));
  m.push(static_cast<int64_t>(g.value3));
  m.push(g.status);
  m.push(g.testCount);
  m.push(g.value4);
  m.push(g.value5);
  m.push(g.name);
  m.push(g.managerName);
  m.push(g.address1);
  m.push(g.address2);
  m.push(g.extraText);
}

void WriteStudent(JDMsgClass& m, const StudentRecord& s) {
  m.push(s.studentNo);
  m.push(static_cast<int64_t>(s.value1));
  m.push(s.birthDate);
  m.push(s.currentLevel);
  m.push(s.tryLevel);
  m.push(s.resultLevel);
  m.push(s.testStatus);
  m.push(s.value2);
  m.push(s.name);
}

}  // namespace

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
    if (students[i].testStatus == 0) {
      storage_.DeleteStudent(group.owner, group.groupKey, students[i].studentNo);
    }
  }
}

JDMsgPtr CommandTable::OnGroupList(Call& call) {
  uint32_t userNo = call.body.U32();
  int64_t cursor = call.body.I64();
  call.body.Finish();
  ReadAhead ahead;
  ahead.kind = ReadAhead::Kind::Groups;
  ahead.owner = userNo;
  ahead.list = call.request.Command == net::Command::GroupHistory ? GroupListKind::History : GroupListKind::Current;
  ahead.cursor = cursor;
  ahead.limit = config_.groupPageSize;
  ReadAheadRows read;
  AddressSessionReading(call, userNo, ahead, read);
  const auto& groups = read.groups;
  JDMsgPtr r = Reply(call);
  r->push(userNo);
  r->push(static_cast<int32_t>(groups.size()));
  for (const auto& g : groups) WriteGroup(*r, g);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnGroupSave(Call& call) {
  int64_t key = call.body.I64();
  uint32_t userNo = call.body.U32();
  int64_t groupKey = call.body.I64();
  int16_t testCount = call.body.I16();
  std::string name = call.body.Text(kMaxGroupText);
  std::string manager = call.body.Text(kMaxManager);
  std::string address1 = call.body.Text(kMaxGroupText);
  std::string address2 = call.body.Text(kMaxGroupText);
  call.body.Finish();
  KeySession(call, key, userNo);
  if (groupKey <= 0 || testCount < 1 || testCount > kMaxTestCount || name.empty() ||
      Utf8Length(name) > 40 || manager.empty() || Utf8Length(manager) > 10 ||
      Utf8Length(address1) > 40 || Utf8Length(address2) > 40) {
    throw RequestError(kErrInvalidField);
  }
  auto existing = storage_.FindGroup(userNo, groupKey);
  GroupRecord g;
  if (existing) {
    g = *existing;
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
  storage_.InTransaction([&] {
    storage_.PutGroup(g);
    SyncStudentSlots(g);
  });
  VLOG("user %u saved group %lld", userNo, static_cast<long long>(groupKey));
  JDMsgPtr r = Reply(call);
  r->push(userNo);
  r->push(static_cast<int64_t>(groupKey));
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnGroupDelete(Call& call) {
  int64_t key = call.body.I64();
  uint32_t userNo = call.body.U32();
  int64_t groupKey = call.body.I64();
  call.body.Finish();
  KeySession(call, key, userNo);
  GroupRecord g = OwnGroup(userNo, groupKey);
  if (g.status >= 2) throw RequestError(kErrWrongState);
  storage_.DeleteGroup(userNo, groupKey);
  VLOG("user %u deleted group %lld", userNo, static_cast<long long>(groupKey));
  JDMsgPtr r = Reply(call);
  r->push(userNo);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnTestRequest(Call& call) {
  int64_t key = call.body.I64();
  uint32_t userNo = call.body.U32();
  int64_t groupKey = call.body.I64();
  call.body.Finish();
  KeySession(call, key, userNo);
  GroupRecord g = OwnGroup(userNo, groupKey);
  auto students = storage_.ListStudents(userNo, groupKey);
  if (g.status == 0) {
    // This server grants the tests at once: the group goes straight to "tests running".
    g.status = 2;
    g.value2 = static_cast<int64_t>(students.size()) * config_.testPrice;
    storage_.PutGroup(g);
    VLOG("user %u requested the tests of group %lld", userNo, static_cast<long long>(groupKey));
  } else if (g.status != 2) {
    throw RequestError(kErrWrongState);
  }
  JDMsgPtr r = Reply(call);
  r->push(userNo);
  r->push(static_cast<int64_t>(g.value2));
  r->push(g.status);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnTestPrice(Call& call) {
  int64_t key = call.body.I64();
  uint32_t userNo = call.body.U32();
  call.body.Finish();
  KeySession(call, key, userNo);
  // The name in the manager's language where the settings have it.
  std::string name = config_.testName;
  if (auto account = storage_.FindAccount(userNo)) {
    auto it = config_.testNames.find(account->language);
    if (it != config_.testNames.end()) name = it->second;
  }
  JDMsgPtr r = Reply(call);
  r->push(userNo);
  r->push(config_.testPrice);
  r->push(name);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnGroupStatus(Call& call) {
  call.body.I64();  // the device's time of the request
  uint32_t owner = call.body.U32();
  int64_t groupKey = call.body.I64();
  int8_t status = call.body.I8();
  std::string digest = call.body.Text(128);
  call.body.Finish();
  AddressSession(call, owner);
  GroupRecord g = OwnGroup(owner, groupKey);
  AccountRecord a = LoadAccount(owner);
  // Closing the tests is confirmed with the manager's password.
  if (!PasswordMatches(call, a, digest)) throw RequestError(kErrWrongNameOrPassword);
  if (!(g.status == 2 && status == 3) && g.status != status) throw RequestError(kErrWrongState);
  if (g.status != status) {
    for (const auto& s : storage_.ListStudents(owner, groupKey)) {
      if (s.testStatus == 1) {
        throw RequestError(kErrWithText, "A test of this group is still in progress.");
      }
    }
    g.status = status;
    g.value3 = call.now;
    storage_.PutGroup(g);
    History(owner, "tests of group " + std::to_string(groupKey) + " closed", call.now);
    VLOG("user %u closed the tests of group %lld", owner, static_cast<long long>(groupKey));
  }
  JDMsgPtr r = Reply(call);
  r->push(owner);
  r->push(static_cast<int64_t>(g.value3));
  r->push(g.status);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnStudentList(Call& call) {
  int64_t key = call.body.I64();
  uint32_t userNo = call.body.U32();
  int64_t groupKey = call.body.I64();
  call.body.Finish();
  ReadAhead ahead;
  ahead.kind = ReadAhead::Kind::GroupStudents;
  ahead.owner = userNo;
  ahead.groupKey = groupKey;
  ReadAheadRows read;
  KeySessionReading(call, key, userNo, ahead, read);
  if (!read.group) throw RequestError(kErrNotYours);
  const auto& students = read.students;
  JDMsgPtr r = Reply(call);
  r->push(userNo);
  r->push(static_cast<int64_t>(groupKey));
  r->push(static_cast<int32_t>(students.size()));
  for (const auto& s : students) WriteStudent(*r, s);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnStudentSave(Call& call) {
  int64_t key = call.body.I64();
  uint32_t userNo = call.body.U32();
  int64_t groupKey = call.body.I64();
  int count = call.body.Count16(kMaxTestCount);
  std::vector<StudentRecord> sent;
  for (int i = 0; i < count; ++i) {
    StudentRecord s;
    s.studentNo = call.body.U32();
    s.birthDate = call.body.I32();
    s.currentLevel = call.body.I16();
    s.tryLevel = call.body.I16();
    s.name = call.body.Text(kMaxStudentName);
    sent.push_back(std::move(s));
  }
  call.body.Finish();
  KeySession(call, key, userNo);
  GroupRecord g = OwnGroup(userNo, groupKey);
  if (g.status > 1) throw RequestError(kErrWrongState);
  for (const auto& s : sent) {
    if (s.name.empty() || Utf8Length(s.name) > 10 || s.birthDate == 0) {
      throw RequestError(kErrInvalidField);
    }
  }
  auto stored = storage_.ListStudents(userNo, groupKey);
  storage_.InTransaction([&] {
    std::vector<uint32_t> kept;
    for (auto s : sent) {
      if (s.studentNo != 0) {
        auto old = std::find_if(stored.begin(), stored.end(),
                                [&](const StudentRecord& o) { return o.studentNo == s.studentNo; });
        if (old == stored.end()) throw RequestError(kErrNotYours);
        s.value1 = old->value1;
        s.resultLevel = old->resultLevel;
        s.testStatus = old->testStatus;
        s.value2 = old->value2;
      }
      s.owner = userNo;
      s.groupKey = groupKey;
      kept.push_back(storage_.PutStudent(s));
    }
    for (const auto& o : stored) {
      if (std::find(kept.begin(), kept.end(), o.studentNo) == kept.end() && o.testStatus == 0) {
        storage_.DeleteStudent(userNo, groupKey, o.studentNo);
      }
    }
  });
  VLOG("user %u saved %d students of group %lld", userNo, count, static_cast<long long>(groupKey));
  JDMsgPtr r = Reply(call);
  r->push(userNo);
  Finish(call, *r);
  return r;
}

}  // namespace varnok::server
