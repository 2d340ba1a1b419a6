/*
 * Turns the academy screens' values into request messages and list replies into records. Each
 * builder fills a wire body by position and hands the message back unsent. The two parsers read
 * the complete body first, then pass identifiers from its head into each record they create.
 * Nothing here keeps state between calls.
 */
#include "groups/GroupRequests.h"

#include "platform/core/Log.h"
#include "settings/Helpers.h"

namespace wire = varnok::wire;

JDMsgPtr MakeGroupListMsg(bool history, uint32_t userNo, int64_t cursor) {
  if (history) return MakeRequest(wire::GroupHistoryRequest{userNo, cursor});
  return MakeRequest(wire::GroupListRequest{userNo, cursor});
}

JDMsgPtr MakeGroupSaveMsg(int64_t loginKey, uint32_t userNo, const TestGroupInfo& g) {
  return MakeRequest(wire::GroupSaveRequest{loginKey, userNo, g.GroupKey, g.TestCount, g.Name, g.ManagerName,
                                            g.Address1, g.Address2});
}

// The braces fill the body by position: the login key and the group key are both int64_t, so
// swapping them would still compile.
JDMsgPtr MakeGroupDeleteMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey) {
  return MakeRequest(wire::GroupDeleteRequest{loginKey, userNo, groupKey});
}

JDMsgPtr MakeTestPriceMsg(int64_t loginKey, uint32_t userNo) {
  return MakeRequest(wire::TestPriceRequest{loginKey, userNo});
}

JDMsgPtr MakeTestAskMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey) {
  return MakeRequest(wire::TestAskRequest{loginKey, userNo, groupKey});
}

JDMsgPtr MakeStudentListMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey) {
  return MakeRequest(wire::StudentListRequest{loginKey, userNo, groupKey});
}

JDMsgPtr MakeStudentSaveMsg(int64_t loginKey, uint32_t userNo, const TestGroupInfo& g) {
  wire::StudentSaveRequest body{loginKey, userNo, g.GroupKey, {}};
  for (const auto& s : g.Students) {
    // One incomplete student stops the whole list, so callers must check for a null message before
    // sending. A group without students passes and gives an empty list.
    if (s->Name.empty() || s->BirthDate == 0) {
      VLOG("student %u of group %lld has no name or birth date", s->StudentNo,
           static_cast<long long>(g.GroupKey));
      return JDMsgPtr();
    }
    body.students.push_back({s->StudentNo, s->BirthDate, s->CurrentLevel, s->TryLevel, s->Name});
  }
  return MakeRequest(body);
}

JDMsgPtr MakeTestStartMsg(uint32_t owner, int64_t groupKey, uint32_t studentNo) {
  return MakeRequest(wire::TestStartRequest{owner, groupKey, studentNo});
}

JDMsgPtr MakeGroupStatusMsg(uint32_t owner, int64_t groupKey, int8_t status, const std::string& text) {
  // The stamp is taken while building, so a message sent later still carries the time of this
  // call.
  return MakeRequest(wire::GroupStatusRequest{GetLocalTimeStamp(), owner, groupKey, status, text});
}

std::optional<GroupListRecords> ParseGroupListReply(JDMsgClass& m) {
  // The current list and the history carry the same body.
  const auto body = ReadReply<wire::GroupListReply>(&m, "group list");
  if (!body) return std::nullopt;
  GroupListRecords r{body->userNo, {}};
  for (const wire::GroupItem& item : body->groups) r.groups.push_back(TestGroupInfo::From(item, body->userNo));
  return r;
}

std::optional<StudentListRecords> ParseStudentListReply(JDMsgClass& m) {
  const auto body = ReadReply<wire::StudentListReply>(&m, "student list");
  if (!body) return std::nullopt;
  StudentListRecords r{body->owner, body->groupKey, {}};
  for (const wire::StudentItem& item : body->students) {
    r.students.push_back(TestUserInfo::From(item, body->owner, body->groupKey));
  }
  return r;
}

std::optional<int64_t> TestCost(int64_t students, int64_t price) {
  int64_t cost = 0;
  // The sign checks are needed because two negatives would multiply to a plausible cost. 30
  // students at 500 give 15000; no students give 0, which is a cost and not none.
  if (students < 0 || price < 0 || __builtin_mul_overflow(students, price, &cost)) return std::nullopt;
  return cost;
}
