// The two user-data decoders: the login reply field by field, absent trailing texts and their
// fall-backs, the language rule, every truncated prefix; the user-details reply.
#include <gtest/gtest.h>

#include "directory_device_fixture.h"
#include "directory_fixture.h"
#include "net/UserData.h"
#include "platform/core/KeyValueStore.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"

using namespace dirtest;

namespace {

// The user object is a singleton shared by the whole process, so values left by one test, or by
// one step of a loop, could make the next check pass wrongly.
void ClearUser() {
  AppUserInfo* u = AppUserInfo::getInstance();
  u->Init();
  u->NickName.clear();
  u->UserName.clear();
  u->Password.clear();
  u->Country.clear();
  u->FlagNation.clear();
  u->PushRegId.clear();
  u->LoginKey = 0;
  u->UserNo = 0;
  u->AdminFlag = false;
  u->PlayPanVertical = true;
}

class UserDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestSecret();
    // A language choice left in the store would win over the language of a reply and upset the
    // tests that follow.
    varnok::platform::KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    ClearUser();
  }
  void TearDown() override {
    ClearUser();
    AppIni::resetInstance();
    // A login can load the message catalogue in another language; releasing it keeps that language
    // out of the next test.
    AppMsg::release();
    varnok::platform::KeyValueStore::Shared().Reset();
  }
  DeviceScope scope;  // country "jpn", language "ja"
};

// The fixed part of a login reply (fields 1 to 11).
Body LoginFixed() {
  Body b;
  // The values are picked to expose a wrong width or sign: 4000000001 is above the signed 32-bit
  // maximum, the key is negative, and the gold amount below needs more than 32 bits.
  b.i64(-0x0102030405060708LL).u32(4000000001u).u32(99).u8(1).i8(1).i8(5).i64(77);
  b.i64(123456789012LL).i64(-3).u8(8).u8(0x81);
  return b;
}

// A null pointer stands for an absent text. LoginReply writes it as an empty one, so the texts
// behind it keep their places.
struct Texts {
  const char* nick = "Nick";
  const char* name = "kim01";
  const char* country = "kr";
  const char* flag = "us";
  const char* language = "en";
  const char* push = "push-7";
};

Body LoginReply(const Texts& t) {
  Body b = LoginFixed();
  // The order is that of the wire, fields 12 to 17; the decoder tells the texts apart by position
  // alone.
  for (const char* s : {t.nick, t.name, t.country, t.flag, t.language, t.push}) b.text(s ? s : "");
  return b;
}

TEST_F(UserDataTest, LoginReplyFieldByField) {
  // The second argument is not part of the reply: it is what the user logged in with, and it ends
  // up in Password.
  ASSERT_TRUE(SetUserInfoData(Reply(1341, LoginReply(Texts()).bytes).get(), "digest-of-pw"));
  const AppUserInfo* u = AppUserInfo::getInstance();
  EXPECT_EQ(u->LoginKey, -0x0102030405060708LL);
  EXPECT_EQ(u->UserNo, 4000000001u);
  EXPECT_TRUE(u->UseStop);
  EXPECT_TRUE(u->AdminFlag);
  EXPECT_EQ(u->Gold, 123456789012LL);
  EXPECT_EQ(u->Gem, -3);
  EXPECT_EQ(u->ConfigByte, 0x81);
  EXPECT_EQ(u->NickName, "Nick");
  EXPECT_EQ(u->UserName, "kim01");
  EXPECT_EQ(u->Country, "kr");
  EXPECT_EQ(u->FlagNation, "us");
  EXPECT_EQ(u->PushRegId, "push-7");
  EXPECT_EQ(u->Password, "digest-of-pw");
  EXPECT_EQ(AppIni::getInstance()->Language, "en");

  auto& store = varnok::platform::KeyValueStore::Shared();
  EXPECT_EQ(store.GetText("NickName"), "Nick");
  // 4000000001 does not fit a signed 32-bit integer, so the stored number is cast back to unsigned
  // before the comparison.
  EXPECT_EQ(static_cast<uint32_t>(store.GetInt("UserNo")), 4000000001u);
  // The digest logs in as well as the password: it stays in memory, the stored key empty.
  EXPECT_EQ(store.GetText("Passwd"), "");
}

TEST_F(UserDataTest, AbsentCountryAndFlagFallBack) {
  Texts noFlag;
  noFlag.country = "jp";
  noFlag.flag = nullptr;
  ASSERT_TRUE(SetUserInfoData(Reply(1341, LoginReply(noFlag).bytes).get(), "p"));
  EXPECT_EQ(AppUserInfo::getInstance()->Country, "jp");
  // A missing flag takes the country of the same reply, here "jp", and not the device's "jpn".
  EXPECT_EQ(AppUserInfo::getInstance()->FlagNation, "jp");

  Texts noCountry;
  noCountry.country = nullptr;
  noCountry.flag = "tw";
  // The other login command, 1343, goes through the same decoder and follows the same rules.
  ASSERT_TRUE(SetUserInfoData(Reply(1343, LoginReply(noCountry).bytes).get(), "p"));
  EXPECT_EQ(AppUserInfo::getInstance()->Country, "jpn");  // the device's code as it is
  EXPECT_EQ(AppUserInfo::getInstance()->FlagNation, "tw");

  // A reply that ends after field 14 has no flag either.
  Body b = LoginFixed();
  b.text("N").text("U").text("jp");
  ASSERT_TRUE(SetUserInfoData(Reply(1341, b.bytes).get(), "p"));
  EXPECT_EQ(AppUserInfo::getInstance()->FlagNation, "jp");
  // There is no ClearUser between these replies, so the id comes from the earlier ones. The last
  // reply ends before that field and must leave it alone.
  EXPECT_EQ(AppUserInfo::getInstance()->PushRegId, "push-7");  // only a present id replaces it
}

TEST_F(UserDataTest, LanguageRule) {
  auto& store = varnok::platform::KeyValueStore::Shared();
  Texts t;
  t.language = "ja";
  ASSERT_TRUE(SetUserInfoData(Reply(1341, LoginReply(t).bytes).get(), "p"));
  EXPECT_EQ(AppIni::getInstance()->Language, "ja");
  EXPECT_EQ(AppIni::getInstance()->GetDefaultFontName(), "fonts/arial.ttf");
  EXPECT_EQ(GetMessageString("msg.notice.title"), "お知らせ");  // catalogue reloaded

  t.language = nullptr;  // absent: the device's language
  // Changed from the fixture's "ja" so that the device's language can be told from the one the
  // first reply set. Getting "ko" also shows that a reply's language is not kept as a saved
  // choice.
  scope.device->language = "ko";
  ASSERT_TRUE(SetUserInfoData(Reply(1341, LoginReply(t).bytes).get(), "p"));
  EXPECT_EQ(AppIni::getInstance()->Language, "ko");
  EXPECT_EQ(AppIni::getInstance()->GetDefaultFontName(), "fonts/NanumBarunGothicBold.ttf");

  // Three different values are in play: "ko" is current, the reply says "ja" and the saved choice
  // is "en", so the result shows clearly which one won.
  store.SetText("LanguageSave", "en");  // a saved choice wins over the reply
  t.language = "ja";
  ASSERT_TRUE(SetUserInfoData(Reply(1341, LoginReply(t).bytes).get(), "p"));
  EXPECT_EQ(AppIni::getInstance()->Language, "en");
}

TEST_F(UserDataTest, EveryTruncatedLoginReply) {
  Body full = LoginFixed();
  const size_t fixedEnd = full.mark();
  // A reply may end after the fixed part or after any whole text, and these offsets are the
  // lengths that must be accepted. A cut anywhere else falls inside a field.
  std::vector<size_t> boundaries = {fixedEnd};
  for (const char* s : {"Nick", "kim01", "kr", "us", "en", "push-7"}) {
    full.text(s);
    boundaries.push_back(full.mark());
  }
  // The loop stops one byte short of the full reply, so the last boundary recorded is never
  // reached here; the complete reply has a test of its own.
  for (size_t n = 0; n < full.bytes.size(); ++n) {
    SCOPED_TRACE(n);
    ClearUser();
    // A marker that a refused reply must leave in place. It shows that the reply is checked as a
    // whole before the first field is stored.
    AppUserInfo::getInstance()->NickName = "before";
    const bool boundary = std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end();
    EXPECT_EQ(SetUserInfoData(Reply(1341, full.bytes, n).get(), "p"), boundary);
    if (!boundary) {
      EXPECT_EQ(AppUserInfo::getInstance()->NickName, "before");
      EXPECT_EQ(AppUserInfo::getInstance()->UserNo, 0u);
    } else {
      EXPECT_EQ(AppUserInfo::getInstance()->UserNo, 4000000001u);
      // At exactly fixedEnd the nickname is absent and becomes empty, replacing the marker. That
      // differs from the push id, which keeps its old value.
      EXPECT_EQ(AppUserInfo::getInstance()->NickName, n > fixedEnd ? "Nick" : "");
    }
  }
  EXPECT_FALSE(SetUserInfoData(nullptr, "p"));
}

// A reply the strict reader refuses (a byte after the push id, a text that is not clean or
// over its limit) is dropped whole: nothing of it reaches the user.
TEST_F(UserDataTest, ARefusedLoginReplyChangesNothing) {
  Body longer = LoginReply(Texts());
  longer.u8(0);
  Texts control;
  // The hex escape ends at the bracket, which is not a hex digit, so the text holds the single
  // control byte 0x1B followed by plain characters.
  control.nick = "Ni\x1b[2Jck";
  Texts longLanguage;
  const std::string language(65, 'e');
  // Texts holds just the pointer, so the string has to live until LoginReply has copied it into
  // the body.
  longLanguage.language = language.c_str();
  const std::pair<const char*, Body> cases[] = {
      {"a byte after the push id", longer},
      {"a control character in the nickname", LoginReply(control)},
      {"a language over its limit", LoginReply(longLanguage)},
  };
  for (const auto& [what, body] : cases) {
    SCOPED_TRACE(what);
    // Needed in each case: if one reply were wrongly accepted, its values would otherwise spill
    // into the checks of the next.
    ClearUser();
    AppUserInfo::getInstance()->NickName = "before";
    EXPECT_FALSE(SetUserInfoData(Reply(1341, body.bytes).get(), "p"));
    EXPECT_EQ(AppUserInfo::getInstance()->NickName, "before");
    EXPECT_EQ(AppUserInfo::getInstance()->UserNo, 0u);
    EXPECT_EQ(AppUserInfo::getInstance()->LoginKey, 0);
  }
}

// The user number comes first and says whom the details belong to; the rest follows in the order
// that the next test checks.
Body Details(uint32_t userNo) { return Body().u32(userNo).i8(1).i8(4).i64(1'800'000'000'000'000LL).u16(612).i64(-9); }

TEST_F(UserDataTest, UserDetailsForTheLoggedInUser) {
  AppUserInfo* u = AppUserInfo::getInstance();
  // The reply is applied only when its number equals that of the logged-in user, so UserNo must be
  // set first.
  u->UserNo = 31337;
  ASSERT_TRUE(SetUserInfoData2(Reply(1371, Details(31337).bytes).get()));
  EXPECT_TRUE(u->UseStopFlag);
  EXPECT_EQ(u->UseStopReason, 4);
  EXPECT_EQ(u->UseStopUntil, 1'800'000'000'000'000LL);
  EXPECT_EQ(u->BPowerAStep, 612);
  EXPECT_EQ(u->BPowerTestId, -9);
}

TEST_F(UserDataTest, UserDetailsForAnotherUserOrCutShortChangeNothing) {
  AppUserInfo* u = AppUserInfo::getInstance();
  u->UserNo = 31337;
  EXPECT_FALSE(SetUserInfoData2(Reply(1371, Details(31338).bytes).get()));
  EXPECT_FALSE(u->UseStopFlag);
  EXPECT_EQ(u->BPowerAStep, 0);

  Body longer = Details(31337);
  // One byte too many is refused even for the right user: the length has to match exactly.
  longer.u8(0);
  EXPECT_FALSE(SetUserInfoData2(Reply(1371, longer.bytes).get()));
  EXPECT_EQ(u->BPowerAStep, 0);

  const Body full = Details(31337);
  // Unlike the login reply, this one has no optional tail, so each shorter length is refused, from
  // the empty body to one byte short.
  for (size_t n = 0; n < full.bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(SetUserInfoData2(Reply(1371, full.bytes, n).get()));
    EXPECT_FALSE(u->UseStopFlag);
    EXPECT_EQ(u->UseStopUntil, 0);
    EXPECT_EQ(u->BPowerTestId, 0);
  }
}

}  // namespace
