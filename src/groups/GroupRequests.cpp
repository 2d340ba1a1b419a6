#include "groups/GroupRequests.h"

#include "platform/core/Log.h"
#include "settings/Helpers.h"

namespace wire = varnok::wire;

namespace {

// A request message: the body written, the header made and kept after its OK.
template <class T>
JDMsgPtr Build(const T& body) {
  JDMsgPtr m(JDMsgClass::create());
  body.Write(*m);
  m->MakeHeader(T::kCommand, true);
  return m;
}

const char* Flaw(int32_t code) {
  return code == varnok::net::kErrInvalidField ? "a text over its limit or not clean"
                                               : "cut short, miscounted or longer than its fields";
}

}  // namespace

JDMsgPtr MakeGroupListMsg(bool history, uint32_t userNo, int64_t cursor) {
  if (history) return Build(wire::GroupHistoryRequest{userNo, cursor});
  return Build(wire::GroupListRequest{userNo, cursor});
}

JDMsgPtr MakeGroupSaveMsg(int64_t loginKey, uint32_t userNo, const TestGroupInfo& g) {
  return Build(wire::GroupSaveRequest{loginKey, userNo, g.GroupKey, g.TestCount, g.Name, g.ManagerName,
                                      g.Address1, g.Address2});
}

JDMsgPtr MakeGroupDeleteMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey) {
  return Build(wire::GroupDeleteRequest{loginKey, userNo, groupKey});
}

JDMsgPtr MakeTestPriceMsg(int64_t loginKey, uint32_t userNo) {
  return Build(wire::TestPriceRequest{loginKey, userNo});
}

JDMsgPtr MakeTestAskMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey) {
  return Build(wire::TestAskRequest{loginKey, userNo, groupKey});
}

JDMsgPtr MakeStudentListMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey) {
  return Build(wire::StudentListRequest{loginKey, userNo, groupKey});
}

JDMsgPtr MakeStudentSaveMsg(int64_t loginKey, uint32_t userNo, const TestGroupInfo& g) {
  wire::StudentSaveRequest body{loginKey, userNo, g.GroupKey, {}};
  for (const auto& s : g.Students) {
    if (s->Name.empty() || s->BirthDate == 0) {
      VLOG("student %u of group %lld has no name or birth date", s->StudentNo,
           static_cast<long long>(g.GroupKey));
      return JDMsgPtr();
    }
    body.students.push_back({s->StudentNo, s->BirthDate, s->CurrentLevel, s->TryLevel, s->Name});
  }
  return Build(body);
}

JDMsgPtr MakeTestStartMsg(uint32_t owner, int64_t groupKey, uint32_t studentNo) {
  return Build(wire::TestStartRequest{owner, groupKey, studentNo});
}

JDMsgPtr MakeGroupStatusMsg(uint32_t owner, int64_t groupKey, int8_t status, const std::string& text) {
  return Build(wire::GroupStatusRequest{GetLocalTimeStamp(), owner, groupKey, status, text});
}

bool ReadWholeReply(JDMsgClass& reply, const std::function<void(wire::WireReader&)>& read) {
  try {
    wire::WireReader in(reply);
    read(in);
    in.Finish();
    return true;
  } catch (const wire::WireError& e) {
    VLOG("reply %u refused: %s", reply.Command, Flaw(e.code));
    return false;
  }
}

std::optional<GroupListRecords> ParseGroupListReply(JDMsgClass& m) {
  // The current list and the history carry the same body.
  std::optional<wire::GroupListReply> body = ReadGroupReply<wire::GroupListReply>(m);
  if (!body) return std::nullopt;
  GroupListRecords r{body->userNo, {}};
  for (const wire::GroupItem& item : body->groups) r.groups.push_back(TestGroupInfo::From(item, body->userNo));
  return r;
}

std::optional<StudentListRecords> ParseStudentListReply(JDMsgClass& m) {
  std::optional<wire::StudentListReply> body = ReadGroupReply<wire::StudentListReply>(m);
  if (!body) return std::nullopt;
  StudentListRecords r{body->owner, body->groupKey, {}};
  for (const wire::StudentItem& item : body->students) {
    r.students.push_back(TestUserInfo::From(item, body->owner, body->groupKey));
  }
  return r;
}

std::optional<int64_t> TestCost(int64_t students, int64_t price) {
  int64_t cost = 0;
  if (students < 0 || price < 0 || __builtin_mul_overflow(students, price, &cost)) return std::nullopt;
  return cost;
}
