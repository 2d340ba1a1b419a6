#include "groups/TestGroupInfo.h"

#include "net/wire/GroupBodies.h"

Poco::AutoPtr<TestUserInfo> TestUserInfo::From(const varnok::wire::StudentItem& item, uint32_t owner,
                                               int64_t groupKey) {
  Poco::AutoPtr<TestUserInfo> s = create();
  s->Owner = owner;
  s->GroupKey = groupKey;
  s->StudentNo = item.studentNo;
  s->Value1 = item.value1;
  s->BirthDate = item.birthDate;
  s->CurrentLevel = item.currentLevel;
  s->TryLevel = item.tryLevel;
  s->ResultLevel = item.resultLevel;
  s->TestStatus = item.testStatus;
  s->Value2 = item.value2;
  s->Name = item.name;
  return s;
}

Poco::AutoPtr<TestGroupInfo> TestGroupInfo::From(const varnok::wire::GroupItem& item, uint32_t owner) {
  Poco::AutoPtr<TestGroupInfo> g = create();
  g->Owner = owner;
  g->GroupKey = item.groupKey;
  g->Value1 = item.value1;
  g->Value2 = item.value2;
  g->Value3 = item.value3;
  g->Status = item.status;
  g->TestCount = item.testCount;
  g->Value4 = item.value4;
  g->Value5 = item.value5;
  g->Name = item.name;
  g->ManagerName = item.managerName;
  g->Address1 = item.address1;
  g->Address2 = item.address2;
  g->ExtraText = item.extraText;
  return g;
}

void TestGroupInfo::CopyFrom(const TestGroupInfo& f) {
  Owner = f.Owner;
  GroupKey = f.GroupKey;
  Value1 = f.Value1;
  Value2 = f.Value2;
  Value3 = f.Value3;
  Status = f.Status;
  TestCount = f.TestCount;
  Value4 = f.Value4;
  Value5 = f.Value5;
  Name = f.Name;
  ManagerName = f.ManagerName;
  Address1 = f.Address1;
  Address2 = f.Address2;
  ExtraText = f.ExtraText;
  // Copies handles, not students: afterwards both groups point to the same student records, and a
  // change made through one shows in the other.
  Students = f.Students;
}

void TestGroupInfo::CopyEditable(const TestGroupInfo& from) {
  Name = from.Name;
  ManagerName = from.ManagerName;
  Address1 = from.Address1;
  Address2 = from.Address2;
  TestCount = from.TestCount;
}

// Compares exactly the fields that CopyEditable copies; a field added to one must be added to the
// other.
bool TestGroupInfo::SameEditable(const TestGroupInfo& o) const {
  return Name == o.Name && ManagerName == o.ManagerName && Address1 == o.Address1 &&
         Address2 == o.Address2 && TestCount == o.TestCount;
}
