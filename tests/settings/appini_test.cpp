/*
 * Checks the step and group lookups, language switch, stored defaults and notice list of the
 * AppIni singleton, then how Init resets an AppUserInfo. The lookup tests put hand-made rows
 * straight into the instance's tables and query those. AppIni is shared by the whole process, so
 * its tests reset it at the start and again at the end; otherwise rows or a language from one test
 * would reach the next.
 */
#include <gtest/gtest.h>

#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"

namespace {

// The casts narrow silently, so keep no within -128..127 and min and max within 0..255.
BPowerGroupPtr Group(int no, int min, int max) {
  BPowerGroupPtr g(new BPowerGroup());
  g->GroupNo = static_cast<int8_t>(no);
  g->MinAStep = static_cast<uint8_t>(min);
  g->MaxAStep = static_cast<uint8_t>(max);
  return g;
}

}  // namespace

TEST(AppIni, StepLookups) {
  AppIni::resetInstance();
  AppIni* ini = AppIni::getInstance();
  // The first three arguments are AStep, ScoreLimit and BStep. Two rows share AStep 30 so that the
  // tie checks below have something to decide.
  ini->StepTable = {MakeStepRow(1, 100, 18, 1), MakeStepRow(2, 200, 17, 1), MakeStepRow(30, 300, 1, 0),
                    MakeStepRow(30, 400, 2, 0)};
  EXPECT_EQ(ini->GetStepBPowerList2(99)->AStep, 1);
  EXPECT_EQ(ini->GetStepBPowerList2(100)->AStep, 2) << "the limit must be greater than the score";
  // The last limit is 400 and a limit equal to the score does not count, so no row is left and the
  // result is null.
  EXPECT_TRUE(ini->GetStepBPowerList2(400).isNull());
  EXPECT_TRUE(ini->GetStepBPowerList2(1000).isNull());
  EXPECT_EQ(ini->GetStepBPowerListByAStep(2)->ScoreLimit, 200);
  EXPECT_EQ(ini->GetStepBPowerListByAStep(77)->AStep, 1) << "falls back to the first record";
  EXPECT_EQ(ini->GetStepBPowerListByBStep(17)->AStep, 2);
  EXPECT_EQ(ini->GetStepBPowerListByBStep(99)->AStep, 1);
  // Despite the Min in the name, the expected value is the largest AStep: 1, 2, 30, 30 gives 30.
  EXPECT_EQ(ini->GetStepBPowerAStepMinList(), 30);
  EXPECT_EQ(ini->GetStepBPowerBStepMinList(), 1) << "ties go to the earlier record";
  AppIni::resetInstance();
}

TEST(AppIni, LookupsOnAnEmptyTableGiveNothingAndDoNotCrash) {
  AppIni::resetInstance();
  AppIni* ini = AppIni::getInstance();
  EXPECT_TRUE(ini->GetStepBPowerList2(0).isNull());
  EXPECT_TRUE(ini->GetStepBPowerListByAStep(1).isNull());
  EXPECT_TRUE(ini->GetStepBPowerListByBStep(1).isNull());
  EXPECT_EQ(ini->GetStepBPowerAStepMinList(), 0);
  EXPECT_EQ(ini->GetStepBPowerBStepMinList(), 0);
  // Zero and negative steps do not count, so a filled table can give the same 0 as an empty one.
  ini->StepTable = {MakeStepRow(0, 10, 5, 1), MakeStepRow(-3, 20, 6, 1)};
  EXPECT_EQ(ini->GetStepBPowerAStepMinList(), 0) << "no AStep above 0";
  EXPECT_TRUE(ini->GetBPowerGroupListByAStep(3).isNull());
  AppIni::resetInstance();
}

TEST(AppIni, GroupLookupsPreferTheEarlierOverlappingGroup) {
  AppIni::resetInstance();
  AppIni* ini = AppIni::getInstance();
  // The ranges overlap from 5 to 10: step 7 fits both and takes group 1, 15 fits only group 2, and
  // 21 is past both.
  ini->GroupTable = {Group(1, 1, 10), Group(2, 5, 20)};
  EXPECT_EQ(ini->GetBPowerGroupListByAStep(7)->GroupNo, 1);
  EXPECT_EQ(ini->GetBPowerGroupListByAStep(15)->GroupNo, 2);
  EXPECT_TRUE(ini->GetBPowerGroupListByAStep(21).isNull());
  EXPECT_EQ(ini->GetBPowerGroupListByGroupNo(2)->MinAStep, 5);
  EXPECT_TRUE(ini->GetBPowerGroupListByGroupNo(3).isNull());
  AppIni::resetInstance();
}

TEST(AppIni, LanguageNoticesAndStoredDefaults) {
  AppIni::resetInstance();
  auto& store = varnok::platform::KeyValueStore::Shared();
  // Must come before getInstance, since the date checked below is expected to be in the store once
  // the instance exists.
  store.Reset();
  AppIni* ini = AppIni::getInstance();
  EXPECT_EQ(ini->Language, "ko");
  EXPECT_GT(ini->ServerTime, 0);
  EXPECT_EQ(store.GetInt("SystemSettingDate"), 20160318);
  EXPECT_FALSE(ini->GetMusicOff());

  std::string log;
  varnok::platform::SetLogSink([&](const std::string& line) { log += line; });
  ini->SetLanguage("ja");
  // The sink holds a reference to the local log, so it has to be detached before this test
  // returns.
  varnok::platform::SetLogSink({});
  EXPECT_EQ(ini->Language, "ja");
  EXPECT_NE(log.find("AppIni::SetLanguage ko ja"), std::string::npos) << log;

  for (int i = 0; i < 3; ++i) {
    NoticeInfo2Ptr n(new NoticeInfo2());
    n->NoticeNo = i;
    n->Text = "notice " + std::to_string(i);
    ini->Notices.push_back(n);
  }
  // The existing entry shows that notices are appended and the vector is not cleared first.
  std::vector<std::string> texts{"kept"};
  ini->MakeNoticeStringVector(texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"kept", "notice 0", "notice 1", "notice 2"}));
  // The loop's own pointers are gone by now, so clearing the vector must free exactly three
  // objects. Counting from the current value keeps objects alive elsewhere out of the result.
  int live = NoticeInfo2::LiveCount();
  ini->ClearNoticeVector();
  EXPECT_EQ(NoticeInfo2::LiveCount(), live - 3);
  AppIni::resetInstance();
}

TEST(AppUserInfo, InitClearsStateButKeepsTexts) {
  int live = AppUserInfo::LiveCount();
  {
    // The AutoPtr takes over the initial reference, and the inner scope makes it release the
    // object before the final count.
    Poco::AutoPtr<AppUserInfo> u(new AppUserInfo());
    EXPECT_EQ(AppUserInfo::LiveCount(), live + 1);
    u->NickName = "kim";
    u->Gold = 5;
    u->ConfigByte = 3;
    u->UseStopFlag = true;
    u->BPowerAStep = 4;
    u->Init();
    EXPECT_EQ(u->NickName, "kim");
    EXPECT_EQ(u->Gold, 0);
    EXPECT_EQ(u->ConfigByte, 0);
    EXPECT_FALSE(u->UseStopFlag);
    EXPECT_EQ(u->BPowerAStep, 0);
    EXPECT_TRUE(u->PlayPanVertical);
  }
  EXPECT_EQ(AppUserInfo::LiveCount(), live);
}
