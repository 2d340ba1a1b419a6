// The request builders: every body pinned byte for byte, the command and keep flag, and
// where each request goes with how many passes (resend limit + 1) over a recording link.
#include <Poco/Crypto/DigestEngine.h>
#include <Poco/DigestEngine.h>
#include <Poco/HMACEngine.h>
#include <Poco/SHA1Engine.h>
#include <gtest/gtest.h>

#include <functional>

#include "directory_device_fixture.h"
#include "directory_fixture.h"
#include "net/Requests.h"
#include "platform/core/KeyValueStore.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"

using namespace dirtest;

namespace {

// Computed here with POCO's own HMAC, not through the code under test.
std::string Hmac(const std::string& text) {
  // The key has to equal the secret that UseTestSecret installs, or the expected digests differ.
  // SHA-1 gives 20 bytes, so the hex text has 40 characters.
  Poco::HMACEngine<Poco::SHA1Engine> hmac("t3st-s3cret-k3y");
  hmac.update(text);
  return Poco::DigestEngine::digestToHex(hmac.digest());
}

// Settings, user data and the key-value store are process-wide, so SetUp puts known values into
// them before each test. Password is not among them: a test whose request depends on it sets it
// itself. UserNo, LoginKey and EMail show up in the expected bodies below.
class RequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestSecret();
    varnok::platform::KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    AppUserInfo* user = AppUserInfo::getInstance();
    user->UserNo = 0x01020304;
    user->LoginKey = 0x1122334455667788LL;
    user->EMail = "kim@example.org";
  }
  void TearDown() override {
    AppUserInfo::getInstance()->EMail.clear();
    AppIni::resetInstance();
  }
  // As a member of the fixture it exists before SetUp runs, and a test may change the device's
  // edition or country for its own run.
  DeviceScope scope;
};

// The device block as the fake device gives it: operator, language, e-mail, store, OS, phone.
Body& DeviceTail(Body& b) {
  // Appends in wire order to the Body passed in and returns a reference to it. The lambdas below
  // declare no return type, so they return a copy and not a reference to their local Body.
  return b.text("Op-7").text("ja").text("kim@example.org").i8(3).i32(29).i8(0);
}

// make and body are functions, so a row's message and its expected bytes are built inside the
// loop, under the trace that names the row.
struct BodyCase {
  const char* name;
  std::function<JDMsgPtr()> make;
  uint16_t command;
  bool keep;
  std::function<Body()> body;
};

TEST_F(RequestsTest, BodiesAreByteExact) {
  const std::string digest = Hmac("device-0042");
  ASSERT_EQ(digest.size(), 40u);
  // The ordinary edition leaves the given name and password out: the login carries the device id
  // twice, with the HMAC of that id as password. Registration sends its three arguments as given.
  // The value 0x81 has its top bit set, so a sign or width error in that one-byte field would
  // show.
  const BodyCase cases[] = {
      {"login ordinary", [] { return MakeLoginMsg("anyone", "ignored", 77); }, 1340, true,
       [&] {
         Body b;
         b.u32(77).text("device-0042").text(digest).text("jp").text("device-0042");
         return DeviceTail(b);
       }},
      {"register", [] { return MakeUserRegMsg("lee", "pw-digest", "dev-9"); }, 1320, true,
       [] {
         Body b;
         b.text("lee").text("pw-digest").text("jp").text("dev-9");
         return DeviceTail(b);
       }},
      {"user info", [] { return MakeUserNoRequest(RequestCommand::UserInfo2, 0xA0B0C0D0u); }, 1370,
       true, [] { return Body().u32(0xA0B0C0D0u); }},
      {"official view", [] { return MakeUserNoRequest(RequestCommand::OfficialView, 5); }, 11072,
       true, [] { return Body().u32(5); }},
      {"config set", [] { return MakeConfigMsg(RequestCommand::ConfigSet, 0x81, "kr", "ko"); }, 6000,
       true, [] { return Body().i64(0x1122334455667788LL).u32(0x01020304).u8(0x81).text("kr").text("ko"); }},
      {"config changed", [] { return MakeConfigMsg(RequestCommand::ConfigChanged, 1, "", "en"); }, 6004,
       false, [] { return Body().i64(0x1122334455667788LL).u32(0x01020304).u8(1).text("").text("en"); }},
      {"logout", [] { return MakeLogoutMsg(0x01020304); }, 1314, true, [] { return Body().u32(0x01020304); }},
      {"get server", [] { return MakeEmptyRequest(RequestCommand::GetServer, true); }, 1000, true, [] { return Body(); }},
      {"server info", [] { return MakeEmptyRequest(RequestCommand::ReqServerInfo, true); }, 1004, true, [] { return Body(); }},
      {"login count", [] { return MakeEmptyRequest(RequestCommand::UserLoginCount, false); }, 1502, false, [] { return Body(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JDMsgPtr m = c.make();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Command, c.command);
    EXPECT_EQ(m->Keep, c.keep);
    EXPECT_EQ(BodyOf(m.get()), c.body().bytes);
    // The bytes carry a digest a server accepts.
    JDMsgPtr back = Received(m->Bytes(), static_cast<size_t>(m->Length), ABSocketAddress("127.0.0.1", 1));
    // Reading the bytes back as a received message checks the digest against the same secret;
    // comparing bodies alone would not notice a wrong one.
    EXPECT_EQ(back->Status, JDMsgClass::StatusOk);
    EXPECT_EQ(back->Command, c.command);
  }
}

// Edition 1 changes the command from 1340 to 1342 and uses the arguments. The password goes out
// without another HMAC, and the name fills the last text field, where the ordinary login has the
// device id.
TEST_F(RequestsTest, AcademyLoginSendsTheNameAndPasswordGiven) {
  scope.device->edition = 1;
  JDMsgPtr m = MakeLoginMsg("teacher01", "0123456789abcdef0123456789abcdef01234567", 9);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Command, 1342);
  Body b;
  b.u32(9).text("teacher01").text("0123456789abcdef0123456789abcdef01234567").text("jp").text("teacher01");
  EXPECT_EQ(BodyOf(m.get()), DeviceTail(b).bytes);
}

// Even the ordinary edition, whose login body does not contain the given name, refuses an empty
// one. The builder returns null, the send function returns false, and nothing is queued.
TEST_F(RequestsTest, EmptyLoginNameSendsNothing) {
  TransportFixture transport;
  EXPECT_FALSE(MakeLoginMsg("", "x", 1));
  EXPECT_FALSE(SendLoginMsg("", "x", 1));
  scope.device->edition = 1;
  EXPECT_FALSE(SendLoginMsg("", "x", 1));
  EXPECT_EQ(transport.manager.PendingCount(), 0u);
}

// The cut counts characters and not bytes: the three Korean characters take nine bytes in UTF-8,
// and the first two, six bytes, remain. A single character stays as it is. The registration below
// carries the same result.
TEST_F(RequestsTest, CountryIsCutToTwoCharactersOrKr) {
  const std::pair<std::string, std::string> cases[] = {
      {"jpn", "jp"}, {"", "kr"}, {"k", "k"}, {"us", "us"}, {"한국어", "한국"}};
  for (const auto& [device, sent] : cases) {
    scope.device->country = device;
    EXPECT_EQ(GetDeviceCountryCode(), sent) << device;
  }
  scope.device->country = "";
  JDMsgPtr m = MakeUserRegMsg("a", "b", "c");
  Body b;
  b.text("a").text("b").text("kr").text("c");
  EXPECT_EQ(BodyOf(m.get()), DeviceTail(b).bytes);
}

struct RouteCase {
  const char* name;
  std::function<void()> send;
  uint16_t command;
  ABSocketAddress to;
  int passes;
  Body body;  // the bytes the send function put on the wire
};

TEST_F(RequestsTest, EachRequestGoesToItsEndpointWithItsResendLimit) {
  TransportFixture transport;
  // Server, main servers, router, service and peer get different addresses, so a request sent to
  // the wrong one is noticed. The two main servers differ in port alone, which shows that
  // registration and login count take the first.
  transport.manager.MakeServerSocket("10.0.0.5", 21300);
  AppIni* ini = AppIni::getInstance();
  ini->MainServerList = {ABSocketAddress("10.0.0.9", 21400), ABSocketAddress("10.0.0.9", 21401)};
  const ABSocketAddress server("10.0.0.5", 21300);
  const ABSocketAddress first("10.0.0.9", 21400);
  const ABSocketAddress router("10.0.0.1", 21101);
  const ABSocketAddress service("10.0.0.1", 21001);
  const ABSocketAddress peer("10.0.0.7", 21500);
  const Body config = Body().i64(0x1122334455667788LL).u32(0x01020304).u8(1).text("kr").text("ko");
  // A pass count of 11 means a resend limit of 10, 6 means 5, and 4 means 3. DeviceTail may work
  // on a temporary Body here, because the temporary lasts until the table is initialised and the
  // row keeps a copy.
  const RouteCase cases[] = {
      {"get server", [&] { SendGetServerMsg(router); }, 1000, router, 11, Body()},
      {"service stop", [&] { SendServiceStopInfoReq(service); }, 6300, service, 11, Body()},
      {"server info", [] { SendReqSeverInfoMsg(); }, 1004, server, 11, Body()},
      {"setting date", [] { SendReqSystemSettingDate(); }, 1100, server, 11, Body()},
      {"system code", [] { SendSystemCodeMsg(); }, 1216, server, 11, Body()},
      {"update apk", [] { SendUpdateAPKInfoMsg(); }, 1032, server, 6, Body()},
      {"login", [] { EXPECT_TRUE(SendLoginMsg("n", "p", 1)); }, 1340, server, 11,
       DeviceTail(Body().u32(1).text("device-0042").text(Hmac("device-0042")).text("jp").text("device-0042"))},
      {"register", [] { EXPECT_TRUE(SendUserRegMsg("n", "p", "d")); }, 1320, first, 6,
       DeviceTail(Body().text("n").text("p").text("jp").text("d"))},
      {"user info", [] { SendUserInfo2(1); }, 1370, server, 11, Body().u32(1)},
      {"official view", [] { SendOfficialViewReq(); }, 11072, server, 11, Body().u32(0x01020304)},
      {"login count", [] { EXPECT_TRUE(SendUserLoginCountMsg()); }, 1502, first, 4, Body()},
      {"config set", [] { SendConfigSetMsg(1, "kr", "ko"); }, 6000, server, 6, config},
      {"config changed", [&] { SendConfigChangedMsg(peer, 1, "kr", "ko"); }, 6004, peer, 6, config},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.send();
    std::vector<SentMessage> sent = transport.Flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].msg->Status, JDMsgClass::StatusOk);
    EXPECT_EQ(sent[0].msg->Command, c.command);
    EXPECT_EQ(sent[0].to, c.to);
    EXPECT_EQ(BodyOf(sent[0].msg.get()), c.body.bytes);
    // Running to the time-out counts the passes and also leaves nothing in flight, so the next
    // row's Flush returns its own message alone.
    std::map<int64_t, int> passes = transport.RunToTimeout();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes.begin()->second, c.passes);
  }
}

// Both requests go to the first main server, so with an empty list they return false and queue
// nothing. Registration without arguments sends the device id as name, together with the stored
// password digest.
TEST_F(RequestsTest, RegistrationWaitsForAMainServer) {
  TransportFixture transport;
  AppUserInfo::getInstance()->Password = "stored-digest";
  EXPECT_FALSE(SendUserRegMsg());
  EXPECT_FALSE(SendUserLoginCountMsg());
  EXPECT_EQ(transport.manager.PendingCount(), 0u);

  AppIni::getInstance()->MainServerList = {ABSocketAddress("10.0.0.9", 21400)};
  EXPECT_TRUE(SendUserRegMsg());
  std::vector<SentMessage> sent = transport.Flush();
  ASSERT_EQ(sent.size(), 1u);
  Body b;
  b.text("device-0042").text("stored-digest").text("jp").text("device-0042");
  EXPECT_EQ(BodyOf(sent[0].msg.get()), DeviceTail(b).bytes);

  // No digest held yet: the device registers with the digest its logins send.
  AppUserInfo::getInstance()->Password.clear();
  EXPECT_TRUE(SendUserRegMsg());
  sent = transport.Flush();
  ASSERT_EQ(sent.size(), 1u);
  Body fresh;
  fresh.text("device-0042").text(Hmac("device-0042")).text("jp").text("device-0042");
  EXPECT_EQ(BodyOf(sent[0].msg.get()), DeviceTail(fresh).bytes);
}

// A group's NextIndex picks the port, then moves on by one and wraps at PortCount. The second
// group starts at 1, so it uses 21301 and then 21300, while the first uses 21300 and then 21301.
TEST_F(RequestsTest, LogoutSendsOneMessagePerGroupToItsNextPort) {
  TransportFixture transport;
  AppIni* ini = AppIni::getInstance();
  const char* hosts[] = {"10.1.0.1", "10.1.0.2", "10.1.0.3"};
  for (const char* host : hosts) {
    ABServerGroupInfoPtr g(new ABServerGroupInfo());
    g->Key = GetSocketIpAddr(host);
    g->PortCount = 2;
    g->Sockets = {ABSocketAddress(host, 21300), ABSocketAddress(host, 21301)};
    ini->MainServerGroups.push_back(g);
  }
  ini->MainServerGroups[1]->NextIndex = 1;

  EXPECT_EQ(SendLogoutMsg(), 3);
  std::vector<SentMessage> sent = transport.Flush();
  ASSERT_EQ(sent.size(), 3u);
  const ABSocketAddress expected[] = {ABSocketAddress("10.1.0.1", 21300), ABSocketAddress("10.1.0.2", 21301),
                                      ABSocketAddress("10.1.0.3", 21300)};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i].msg->Command, 1314);
    EXPECT_EQ(BodyOf(sent[i].msg.get()), Body().u32(0x01020304).bytes);
    EXPECT_EQ(sent[i].to, expected[i]);
  }
  // Separate message numbers let one group's server acknowledge its copy without ending the
  // others.
  EXPECT_NE(sent[0].msg->MsgNo, sent[1].msg->MsgNo);
  for (const auto& [msgNo, passes] : transport.RunToTimeout()) EXPECT_EQ(passes, 4) << msgNo;

  // The groups moved on: the next logout uses their following ports.
  EXPECT_EQ(SendLogoutMsg(), 3);
  sent = transport.Flush();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].to, ABSocketAddress("10.1.0.1", 21301));
  EXPECT_EQ(sent[1].to, ABSocketAddress("10.1.0.2", 21300));
}

TEST_F(RequestsTest, LogoutWithoutGroupsSendsNothing) {
  TransportFixture transport;
  EXPECT_EQ(SendLogoutMsg(), 0);
  EXPECT_EQ(transport.manager.PendingCount(), 0u);
}

}  // namespace
