#include "groups/TestGroupInfo.h"

#include "net/codec/JDMsgClass.h"

namespace {

std::string TextOrEmpty(JDMsgClass& m) {
  StrBufferPtr text = m.popjdptr();
  return text.isNull() ? std::string() : text->str();
}

}  // namespace

bool TestUserInfo::Read(JDMsgClass& m) {
  TestUserInfo r;
  r.StudentNo = m.popu32();
  r.Value1 = m.pop64();
  r.BirthDate = m.pop32();
  r.CurrentLevel = m.pop16();
  r.TryLevel = m.pop16();
  r.ResultLevel = m.pop16();
  r.TestStatus = m.pop8();
  r.Value2 = m.pop8();
  r.Name = TextOrEmpty(m);
  if (m.Status < 0) return false;
  StudentNo = r.StudentNo;
  Value1 = r.Value1;
  BirthDate = r.BirthDate;
  CurrentLevel = r.CurrentLevel;
  TryLevel = r.TryLevel;
  ResultLevel = r.ResultLevel;
  TestStatus = r.TestStatus;
  Value2 = r.Value2;
  Name = std::move(r.Name);
  return true;
}

bool TestGroupInfo::Read(JDMsgClass& m) {
  const int64_t key = m.pop64();
  const int64_t v1 = m.pop64(), v2 = m.pop64(), v3 = m.pop64();
  const int8_t status = m.pop8();
  const int16_t count = m.pop16();
  const uint32_t v4 = m.popu32();
  const uint16_t v5 = m.popu16();
  std::string texts[5];
  for (auto& t : texts) t = TextOrEmpty(m);
  if (m.Status < 0) return false;
  GroupKey = key;
  Value1 = v1;
  Value2 = v2;
  Value3 = v3;
  Status = status;
  TestCount = count;
  Value4 = v4;
  Value5 = v5;
  Name = std::move(texts[0]);
  ManagerName = std::move(texts[1]);
  Address1 = std::move(texts[2]);
  Address2 = std::move(texts[3]);
  ExtraText = std::move(texts[4]);
  return true;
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
  Students = f.Students;
}

void TestGroupInfo::CopyEditable(const TestGroupInfo& from) {
  Name = from.Name;
  ManagerName = from.ManagerName;
  Address1 = from.Address1;
  Address2 = from.Address2;
  TestCount = from.TestCount;
}

bool TestGroupInfo::SameEditable(const TestGroupInfo& o) const {
  return Name == o.Name && ManagerName == o.ManagerName && Address1 == o.Address1 &&
         Address2 == o.Address2 && TestCount == o.TestCount;
}
