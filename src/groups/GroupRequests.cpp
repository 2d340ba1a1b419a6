/*
 * Builds the request messages of the academy screens and decodes their replies. Each builder
 * pushes the body fields in order and makes the header last. Each decoder pops fields in the same
 * order as they were sent and treats a negative Status as a failed read, returning no value. The
 * two list decoders also check the record count against the remaining bytes before they create
 * records.
 */
#include "groups/GroupRequests.h"

#include "platform/core/Log.h"
#include "settings/Helpers.h"

namespace {

// Smallest bytes of one record in a list reply, so a count can be checked against the bytes
// that follow before anything is allocated.
constexpr int kGroupRecordMinBytes = 8 * 4 + 1 + 2 + 4 + 2 + 5 * 2;
// Adds up to 26 bytes, so a reply that announces 3 students must have at least 78 bytes left.
constexpr int kStudentRecordMinBytes = 4 + 8 + 4 + 2 * 3 + 1 + 1 + 2;

// The product is formed in 64 bits because a damaged count can be huge: 100,000,000 * 26 =
// 2,600,000,000 would overflow 32 bits. A count of 0 passes and gives an empty list.
bool CountFits(int32_t count, int minBytes, const JDMsgClass& m) {
  return count >= 0 && static_cast<int64_t>(count) * minBytes <= m.Remaining();
}

JDMsgPtr Begin() { return JDMsgPtr(JDMsgClass::create()); }

}  // namespace

// A cursor of 0, the list screen's starting value, asks for the first page.
JDMsgPtr MakeGroupListMsg(bool history, uint32_t userNo, int64_t cursor) {
  JDMsgPtr m = Begin();
  m->push(userNo);
  m->push(cursor);
  m->MakeHeader(history ? GroupCommand::GroupHistory : GroupCommand::GroupList);
  return m;
}

JDMsgPtr MakeGroupSaveMsg(int64_t loginKey, uint32_t userNo, const TestGroupInfo& g) {
  JDMsgPtr m = Begin();
  m->push(loginKey);
  m->push(userNo);
  m->push(g.GroupKey);
  m->push(g.TestCount);
  m->push(g.Name);
  m->push(g.ManagerName);
  m->push(g.Address1);
  m->push(g.Address2);
  m->MakeHeader(GroupCommand::GroupSave, true);
  return m;
}

JDMsgPtr MakeGroupDeleteMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey) {
  JDMsgPtr m = Begin();
  m->push(loginKey);
  m->push(userNo);
  m->push(groupKey);
  m->MakeHeader(GroupCommand::GroupDelete, true);
  return m;
}

JDMsgPtr MakeTestPriceMsg(int64_t loginKey, uint32_t userNo) {
  JDMsgPtr m = Begin();
  m->push(loginKey);
  m->push(userNo);
  m->MakeHeader(GroupCommand::TestPrice, true);
  return m;
}

JDMsgPtr MakeTestAskMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey) {
  JDMsgPtr m = Begin();
  m->push(loginKey);
  m->push(userNo);
  m->push(groupKey);
  m->MakeHeader(GroupCommand::TestAsk, true);
  return m;
}

JDMsgPtr MakeStudentListMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey) {
  JDMsgPtr m = Begin();
  m->push(loginKey);
  m->push(userNo);
  m->push(groupKey);
  m->MakeHeader(GroupCommand::StudentList, true);
  return m;
}

JDMsgPtr MakeStudentSaveMsg(int64_t loginKey, uint32_t userNo, const TestGroupInfo& g) {
  JDMsgPtr m = Begin();
  m->push(loginKey);
  m->push(userNo);
  m->push(g.GroupKey);
  m->push(static_cast<int16_t>(g.Students.size()));
  for (const auto& s : g.Students) {
    if (s->Name.empty() || s->BirthDate == 0) {
      VLOG("student %u of group %lld has no name or birth date", s->StudentNo,
           static_cast<long long>(g.GroupKey));
      // Drops the half-built message, so callers must check for null before they send or read its
      // number.
      return JDMsgPtr();
    }
    m->push(s->StudentNo);
    m->push(s->BirthDate);
    m->push(s->CurrentLevel);
    m->push(s->TryLevel);
    m->push(s->Name);
  }
  m->MakeHeader(GroupCommand::StudentSave, true);
  return m;
}

JDMsgPtr MakeTestStartMsg(uint32_t owner, int64_t groupKey, uint32_t studentNo) {
  JDMsgPtr m = Begin();
  m->push(owner);
  m->push(groupKey);
  m->push(studentNo);
  m->MakeHeader(GroupCommand::TestStart, true);
  return m;
}

JDMsgPtr MakeGroupStatusMsg(uint32_t owner, int64_t groupKey, int8_t status, const std::string& text) {
  JDMsgPtr m = Begin();
  m->push(GetLocalTimeStamp());
  m->push(owner);
  m->push(groupKey);
  m->push(status);
  m->push(text);
  m->MakeHeader(GroupCommand::GroupStatus, true);
  return m;
}

std::optional<GroupListReply> ParseGroupListReply(JDMsgClass& m) {
  GroupListReply r;
  r.userNo = m.popu32();
  const int32_t count = m.pop32();
  // Status is tested after both head fields are read, so one test covers a failure in either of
  // them.
  if (m.Status < 0 || !CountFits(count, kGroupRecordMinBytes, m)) {
    VLOG("damaged group list: count %d for %d bytes", count, m.Remaining());
    return std::nullopt;
  }
  for (int32_t i = 0; i < count; ++i) {
    TestGroupInfoPtr g = TestGroupInfo::create();
    if (!g->Read(m)) {
      VLOG("damaged group list: record %d of %d cut short", i, count);
      // Groups already decoded are dropped too, so the caller never sees part of a page.
      return std::nullopt;
    }
    g->Owner = r.userNo;
    r.groups.push_back(g);
  }
  return r;
}

std::optional<StudentListReply> ParseStudentListReply(JDMsgClass& m) {
  StudentListReply r;
  r.owner = m.popu32();
  r.groupKey = m.pop64();
  const int32_t count = m.pop32();
  if (m.Status < 0 || !CountFits(count, kStudentRecordMinBytes, m)) {
    VLOG("damaged student list: count %d for %d bytes", count, m.Remaining());
    return std::nullopt;
  }
  for (int32_t i = 0; i < count; ++i) {
    TestUserInfoPtr s = TestUserInfo::create();
    if (!s->Read(m)) {
      VLOG("damaged student list: record %d of %d cut short", i, count);
      return std::nullopt;
    }
    // Owner and group key are set from the reply's head, so they are the same for all its
    // students.
    s->Owner = r.owner;
    s->GroupKey = r.groupKey;
    r.students.push_back(s);
  }
  return r;
}

std::optional<GroupSaveReply> ParseGroupSaveReply(JDMsgClass& m) {
  GroupSaveReply r;
  r.userNo = m.popu32();
  r.groupKey = m.pop64();
  if (m.Status < 0) return std::nullopt;
  return r;
}

std::optional<uint32_t> ParseUserNoReply(JDMsgClass& m) {
  const uint32_t userNo = m.popu32();
  if (m.Status < 0) return std::nullopt;
  return userNo;
}

std::optional<GroupStatusReply> ParseGroupStatusReply(JDMsgClass& m) {
  GroupStatusReply r;
  r.userNo = m.popu32();
  // The value is unused, but it must be popped to bring the read position to the status byte.
  m.pop64();
  r.status = m.pop8();
  if (m.Status < 0) return std::nullopt;
  return r;
}

std::optional<TestPriceReply> ParseTestPriceReply(JDMsgClass& m) {
  TestPriceReply r;
  r.userNo = m.popu32();
  r.price = m.pop32();
  if (m.Status < 0) return std::nullopt;
  // Read after the Status test, so a missing name does not refuse the reply; the user number and
  // price still count.
  StrBufferPtr name = m.popjdptr();
  if (!name.isNull()) r.name = name->str();
  return r;
}

std::optional<TestStartReply> ParseTestStartReply(JDMsgClass& m) {
  TestStartReply r;
  r.userNo = m.popu32();
  // Popped only to reach the test status that follows it.
  m.pop64();
  r.testStatus = m.pop8();
  r.value1 = m.pop64();
  if (m.Status < 0) return std::nullopt;
  return r;
}

// For 30 students at 5000 each the cost is 150000, and 0 students cost 0. The builtin returns true
// on overflow, so 3,000,000,000 * 4,000,000,000 gives none rather than a wrapped amount.
std::optional<int64_t> TestCost(int64_t students, int64_t price) {
  int64_t cost = 0;
  if (students < 0 || price < 0 || __builtin_mul_overflow(students, price, &cost)) return std::nullopt;
  return cost;
}
