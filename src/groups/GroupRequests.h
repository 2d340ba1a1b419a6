#pragma once
// The requests of the academy screens and the reading of their list replies, over the bodies
// both ends share (net/wire/GroupBodies.h). Builders only build (body in its fixed order,
// header made, kept after its OK until the reply); the screens send. The screens read the
// other replies with ReadReply (net/Requests.h). A reply is read whole before anything of it is
// used: one that is cut short, miscounted, longer than its fields or with a text out of bounds
// is logged and refused.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "groups/TestGroupInfo.h"
#include "net/Requests.h"
#include "net/codec/JDMsgClass.h"
#include "net/wire/GroupBodies.h"

// Resend limits.
constexpr int kGroupResends = 5;
constexpr int kGroupSaveResends = 10;

// 3000 (or 3012 for the history): user number, cursor (the key of the last group received).
JDMsgPtr MakeGroupListMsg(bool history, uint32_t userNo, int64_t cursor);
// 3002: login key, user number, group key, test count, name, manager name, address 1, 2.
JDMsgPtr MakeGroupSaveMsg(int64_t loginKey, uint32_t userNo, const TestGroupInfo& group);
// 3004: login key, user number, group key.
JDMsgPtr MakeGroupDeleteMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey);
// 3008: login key, user number.
JDMsgPtr MakeTestPriceMsg(int64_t loginKey, uint32_t userNo);
// 3006: login key, user number, group key.
JDMsgPtr MakeTestAskMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey);
// 3020: login key, user number, group key.
JDMsgPtr MakeStudentListMsg(int64_t loginKey, uint32_t userNo, int64_t groupKey);
// 3024: login key, user number, group key, count, then per student number, birth date,
// current level, try level, name. None when a student has an empty name or a birth date of
// 0 (the server would refuse the list as incomplete).
JDMsgPtr MakeStudentSaveMsg(int64_t loginKey, uint32_t userNo, const TestGroupInfo& group);
// 3606: owner, group key, student number.
JDMsgPtr MakeTestStartMsg(uint32_t owner, int64_t groupKey, uint32_t studentNo);
// 3014: the local time stamp now, owner, group key, new status, text (the password digest).
JDMsgPtr MakeGroupStatusMsg(uint32_t owner, int64_t groupKey, int8_t status, const std::string& text);

// 3001 / 3013 as the screens keep them: the user number and the group records (owner := the
// user number). None when the reply is refused.
struct GroupListRecords {
  uint32_t userNo = 0;
  std::vector<TestGroupInfoPtr> groups;
};
std::optional<GroupListRecords> ParseGroupListReply(JDMsgClass& reply);

// 3021 as the screens keep it: owner, group key and the student records (owner and group key
// from the head). None when the reply is refused.
struct StudentListRecords {
  uint32_t owner = 0;
  int64_t groupKey = 0;
  std::vector<TestUserInfoPtr> students;
};
std::optional<StudentListRecords> ParseStudentListReply(JDMsgClass& reply);

// The cost of testing the students at the price each, in 64 bits; none when the price or the
// count is negative or the product does not fit.
std::optional<int64_t> TestCost(int64_t students, int64_t pricePerStudent);
