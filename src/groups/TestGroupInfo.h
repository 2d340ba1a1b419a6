#pragma once
// One academy group of a manager, and one student of a group. Both are reference-counted
// records held through Poco::AutoPtr, with class-wide live counters for leak checks.
#include <Poco/AutoPtr.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/PowerTables.h"

namespace varnok::wire {
struct GroupItem;
struct StudentItem;
}  // namespace varnok::wire

// One student of a group. Levels are AStep numbers of the step table (0: not set).
class TestUserInfo : public LiveCounted<TestUserInfo> {
 public:
  static Poco::AutoPtr<TestUserInfo> create() { return Poco::AutoPtr<TestUserInfo>(new TestUserInfo()); }

  // The record of one student of a student-list reply, of that owner's group.
  static Poco::AutoPtr<TestUserInfo> From(const varnok::wire::StudentItem& item, uint32_t owner, int64_t groupKey);

  uint32_t Owner = 0;
  int64_t GroupKey = 0;
  uint32_t StudentNo = 0;
  int64_t Value1 = 0;
  int32_t BirthDate = 0;
  int16_t CurrentLevel = 0;
  int16_t TryLevel = 0;
  int16_t ResultLevel = 0;
  int8_t TestStatus = 0;  // 0 not started, 1 in progress, 2 finished
  int8_t Value2 = 0;
  std::string Name;
};
using TestUserInfoPtr = Poco::AutoPtr<TestUserInfo>;

// One group of students. Status: 0 new, 1 editable, 2 tests running, 3 closed, above 3
// viewing only.
class TestGroupInfo : public LiveCounted<TestGroupInfo> {
 public:
  static Poco::AutoPtr<TestGroupInfo> create() { return Poco::AutoPtr<TestGroupInfo>(new TestGroupInfo()); }

  // The record of one group of a list reply, of that owner.
  static Poco::AutoPtr<TestGroupInfo> From(const varnok::wire::GroupItem& item, uint32_t owner);
  // Copies every field of the other record (the students' handles too).
  void CopyFrom(const TestGroupInfo& from);
  // Copies the fields the form edits: name, manager name, both addresses and the test count.
  void CopyEditable(const TestGroupInfo& from);
  // True when those fields equal the other record's.
  bool SameEditable(const TestGroupInfo& other) const;

  // Whether the group may be edited or deleted (status below 2).
  bool IsEditable() const { return Status < 2; }

  uint32_t Owner = 0;
  int64_t GroupKey = 0;
  int64_t Value1 = 0, Value2 = 0, Value3 = 0;
  int8_t Status = 0;
  int16_t TestCount = 0;
  uint32_t Value4 = 0;
  uint16_t Value5 = 0;
  std::string Name;
  std::string ManagerName;
  std::string Address1;
  std::string Address2;
  std::string ExtraText;
  std::vector<TestUserInfoPtr> Students;
};
using TestGroupInfoPtr = Poco::AutoPtr<TestGroupInfo>;
