#pragma once
// The requests of the academy screens and the decoders of their replies. Builders only build
// (body in its fixed order, header made, kept after its OK until the reply); the screens send.
// Decoders read the whole reply before they hand anything out: a reply that is cut short or
// miscounted is logged and refused, and nothing of it is used.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "groups/TestGroupInfo.h"
#include "net/codec/JDMsgClass.h"

// Command numbers of the academy screens; a reply is the request's command + 1.
namespace GroupCommand {
constexpr uint16_t GroupList = 3000;
constexpr uint16_t GroupSave = 3002;
constexpr uint16_t GroupDelete = 3004;
constexpr uint16_t TestAsk = 3006;
constexpr uint16_t TestPrice = 3008;
constexpr uint16_t GroupHistory = 3012;
constexpr uint16_t GroupStatus = 3014;
constexpr uint16_t StudentList = 3020;
constexpr uint16_t StudentSave = 3024;
constexpr uint16_t TestStart = 3606;
}  // namespace GroupCommand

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

// 3001 / 3013: user number, count, then the group records (owner := the user number).
struct GroupListReply {
  uint32_t userNo = 0;
  std::vector<TestGroupInfoPtr> groups;
};
std::optional<GroupListReply> ParseGroupListReply(JDMsgClass& reply);

// 3021: owner, group key, count, then the student records (owner and group key from the head).
struct StudentListReply {
  uint32_t owner = 0;
  int64_t groupKey = 0;
  std::vector<TestUserInfoPtr> students;
};
std::optional<StudentListReply> ParseStudentListReply(JDMsgClass& reply);

// 3003: user number, group key.
struct GroupSaveReply {
  uint32_t userNo = 0;
  int64_t groupKey = 0;
};
std::optional<GroupSaveReply> ParseGroupSaveReply(JDMsgClass& reply);

// 3005 and 3025: the user number alone.
std::optional<uint32_t> ParseUserNoReply(JDMsgClass& reply);

// 3007 and 3015: user number, a 64-bit value (not used), the new group status.
struct GroupStatusReply {
  uint32_t userNo = 0;
  int8_t status = 0;
};
std::optional<GroupStatusReply> ParseGroupStatusReply(JDMsgClass& reply);

// 3009: user number, price per student, name (absent: the previous name is kept).
struct TestPriceReply {
  uint32_t userNo = 0;
  int32_t price = 0;
  std::optional<std::string> name;
};
std::optional<TestPriceReply> ParseTestPriceReply(JDMsgClass& reply);

// 3607: user number, a 64-bit value (not used), test status, value 1.
struct TestStartReply {
  uint32_t userNo = 0;
  int8_t testStatus = 0;
  int64_t value1 = 0;
};
std::optional<TestStartReply> ParseTestStartReply(JDMsgClass& reply);

// The cost of testing the students at the price each, in 64 bits; none when the price or the
// count is negative or the product does not fit.
std::optional<int64_t> TestCost(int64_t students, int64_t pricePerStudent);
