// The client's codec and transport against a running server over loopback: the start-up
// conversation, registration and login, groups, students, a whole test, account changes and
// logout; then the datagram layer's own duties (acknowledge, assemble, answer a resend from
// the reply cache, drop damaged packets).
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <set>
#include <memory>
#include <thread>

#include "device/DeviceServices.h"
#include "net/ComServerManager.h"
#include "net/DatagramLink.h"
#include "net/codec/PacketLayer.h"
#include "net/Requests.h"
#include "net/UserData.h"
#include "platform/core/Clock.h"
#include "server/ServerApp.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "tests/server/HeardReply.h"
#include "tests/server/RawClient.h"
#include "tests/server/ServerTestKit.h"
#include "tests/support/BuiltProgram.h"

using namespace varnok::server;
using namespace varnok::server::testkit;

namespace {

class OrdinaryDevice : public DeviceServices {
 public:
  int IsEduAppFlag() override { return 0; }
  std::string GetDeviceID() override { return "device-0001-desktop"; }
};

class AcademyDevice : public DeviceServices {
 public:
  int IsEduAppFlag() override { return 1; }
  std::string GetDeviceID() override { return "device-0001-desktop"; }
  std::string GetCountrylso() override { return "kor"; }
  std::string GetLanguage() override { return "ko"; }
};

struct Event {
  bool error = false;
  int command = 0;
  int code = 0;
  int64_t msgNo = 0;
  JDMsgPtr msg;
};

class Loopback : public ::testing::Test, public ComServerManagerDelegateProtocol {
 protected:
  void SetUp() override {
    UseTestSecret();
    InstallDeviceServices(std::make_shared<AcademyDevice>());
    config = TestConfig(dir);
    Adjust(config);
    config.boardData = {{0, 1, 4, 4, 0, 2, 0, 9, {0x23, 0x45}}, {0, 2, 5, 5, 0, 2, 0, 9, {}}};
    app = std::make_unique<ServerApp>(config, ServerClock());
    app->Start();
    auto link = std::make_shared<varnok::net::UdpDatagramLink>();
    ASSERT_TRUE(link->Bind("127.0.0.1", 0));
    ComServerManager::Timing timing;
    timing.receiveTimeoutMs = 1;
    timing.passSleepMs = 0;
    timing.idleSleepMs = 0;
    com = std::make_unique<ComServerManager>(link, varnok::platform::RealClock::Shared(), timing);
    ComServerManager::replaceInstance(com.get());
    com->setComServerDelegate(this);
    com->startThread();
    service = {"127.0.0.1", app->Udp().ServicePort()};
    router = {"127.0.0.1", app->Udp().RouterPort()};
  }

  virtual void Adjust(ServerConfig&) {}
  virtual std::shared_ptr<varnok::platform::Clock> ServerClock() {
    return varnok::platform::RealClock::Shared();
  }

  void TearDown() override {
    com->stopThread();
    com->resetComServerDelegate(this);
    ComServerManager::replaceInstance(nullptr);
    app->Stop();
    InstallDeviceServices(nullptr);
  }

  bool onComSuccess(JDMsgClass* m, int command, const ABSocketAddress&, int64_t no) override {
    events.push_back({false, command, 0, no, JDMsgPtr(m, true)});
    return true;
  }
  bool onComError(JDMsgClass* m, int command, int code, int64_t no) override {
    events.push_back({true, command, code, no, m ? JDMsgPtr(m, true) : JDMsgPtr()});
    return true;
  }

  // Runs the client's two per-frame tasks until an event matches, at most 5 s.
  template <class Match>
  Event AwaitEvent(Match match) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      com->pushSendPacketReal();
      com->processEventFrame();
      for (auto it = events.begin(); it != events.end(); ++it) {
        if (match(*it)) {
          Event e = *it;
          events.erase(it);
          return e;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "no answer within 5 s";
    return {};
  }

  // Sends a built request and waits for its reply or error.
  Event Exchange(JDMsgPtr m, const ABSocketAddress& to, int resends = 5) {
    int64_t no = m->MsgNo;
    com->copySendMsg(m.get(), to, resends);
    return AwaitEvent([no](const Event& e) { return e.msgNo == no; });
  }
  Event Exchange(JDMsgPtr m) { return Exchange(m, com->ServerSocket); }

  Event Expect(JDMsgPtr m, int replyCommand) {
    Event e = Exchange(m);
    EXPECT_FALSE(e.error) << "request " << m->Command << " failed with " << e.code;
    EXPECT_EQ(e.command, replyCommand);
    return e;
  }

  TempDir dir;
  ServerConfig config;
  std::unique_ptr<ServerApp> app;
  std::unique_ptr<ComServerManager> com;
  std::deque<Event> events;
  ABSocketAddress service, router;
};

TEST_F(Loopback, WholeConversationOfAnAcademyManager) {
  AppIni* ini = AppIni::getInstance();
  AppUserInfo* user = AppUserInfo::getInstance();

  // Start-up: service state, main server, settings, server list, system codes.
  Event e = Exchange(MakeEmptyRequest(6300, true), service, 10);
  ASSERT_EQ(e.command, 6301);
  EXPECT_EQ(e.msg->pop64(), 0);
  e = Exchange(MakeEmptyRequest(1000, true), router, 10);
  ASSERT_EQ(e.command, 1001);
  ASSERT_TRUE(ini->ParseMainServerAddress(e.msg.get()));
  EXPECT_EQ(com->ServerSocket.port, app->Udp().MainPorts()[0]);
  e = Expect(MakeEmptyRequest(1100, true), 1101);
  EXPECT_EQ(e.msg->pop32(), config.settingsDate);
  e.msg->pop64(); e.msg->pop64(); e.msg->pop64();
  EXPECT_EQ(e.msg->pop32(), config.forceVersion);
  EXPECT_EQ(e.msg->pop32(), config.currentVersion);
  e.msg->pop32();
  EXPECT_EQ(e.msg->pop32(), config.loginVersion);
  e = Expect(MakeEmptyRequest(1004, true), 1005);
  ASSERT_TRUE(ini->ParseSystemServerInfo(e.msg.get()));
  EXPECT_EQ(ini->GetMainServerFirstSocket().port, app->Udp().MainPorts()[0]);
  e = Expect(MakeEmptyRequest(1216, true), 1217);
  ASSERT_TRUE(ini->ParseSystemCode3(e.msg.get()));
  EXPECT_EQ(ini->StepTable.size(), config.steps.size());
  EXPECT_EQ(ini->SystemCodeByte1, config.boardsPerTest);
  EXPECT_EQ(ini->GroupTable.size(), config.levelGroups.size());

  // The ordinary edition logs the device in (1340); unknown, it is -10404 and the device
  // registers itself (1320 -> 1321), after which its login is accepted (1341).
  InstallDeviceServices(std::make_shared<OrdinaryDevice>());
  JDMsgPtr deviceLogin = MakeLoginMsg("anyone", "", 0);
  ASSERT_EQ(deviceLogin->Command, 1340);
  e = Exchange(deviceLogin);
  ASSERT_TRUE(e.error);
  EXPECT_EQ(e.code, kErrNoSuchUser);
  // A fresh install has no stored password yet: the registration carries an empty one.
  Expect(MakeUserRegMsg("device-0001-desktop", "", "device-0001-desktop"), 1321);
  Expect(MakeLoginMsg("anyone", "", 0), 1341);
  InstallDeviceServices(std::make_shared<AcademyDevice>());

  // Registration of the manager: check (3718 -> 3719), then 1298 -> login reply.
  JDMsgPtr check = Req(3718).text("Lee Manager").i32(800101).text("010-0000-1111").Make();
  e = Exchange(check, ini->GetMainServerFirstSocket());
  ASSERT_EQ(e.command, 3719);
  int64_t regKey = e.msg->pop64();
  EXPECT_EQ(e.msg->pop8(), 1);
  const std::string digest = Digest("academy!");
  e = Exchange(Req(1298).i64(regKey).text("lee").text(digest).text("kr").text("op").text("ko")
                   .text("lee@example.org").i8(0).i32(33).i8(0).Make(),
               ini->GetMainServerFirstSocket());
  ASSERT_EQ(e.command, 1341);
  ASSERT_TRUE(SetUserInfoData(e.msg.get(), digest));
  uint32_t userNo = user->UserNo;
  EXPECT_GT(userNo, 0u);

  // Login (1342 -> 1343) with the client's own builder, then details and notices.
  user->EMail = "lee@example.org";
  e = Expect(MakeLoginMsg("lee", digest, userNo), 1343);
  ASSERT_TRUE(SetUserInfoData(e.msg.get(), digest));
  EXPECT_EQ(user->UserNo, userNo);
  EXPECT_EQ(user->NickName, "lee");
  Event time = AwaitEvent([](const Event& x) { return x.command == 1021; });
  EXPECT_GT(time.msg->pop64(), 0);
  e = Expect(MakeUserNoRequest(1370, userNo), 1371);
  EXPECT_TRUE(SetUserInfoData2(e.msg.get()));
  e = Expect(MakeUserNoRequest(11072, userNo), 11073);
  ASSERT_TRUE(ini->ParseNoticeInfo(e.msg.get()));
  EXPECT_EQ(ini->Notices.size(), 2u);
  e = Expect(MakeConfigMsg(6000, 1, "kr", "en"), 6001);
  EXPECT_EQ(e.msg->popu32(), userNo);
  EXPECT_EQ(e.msg->popu8(), 1);
  int64_t key = user->LoginKey;

  // Groups: save (to the first main server), list, students, save them, price, request.
  int64_t groupKey = 1766500000123456;
  e = Exchange(Req(3002).i64(key).u32(userNo).i64(groupKey).i16(2).text("Class 1").text("Lee")
                   .text("Seoul").text("Mapo").Make(),
               ini->GetMainServerFirstSocket(), 10);
  ASSERT_EQ(e.command, 3003);
  e = Expect(Req(3000).u32(userNo).i64(0).Make(), 3001);
  e.msg->popu32();
  ASSERT_EQ(e.msg->pop32(), 1);
  EXPECT_EQ(e.msg->pop64(), groupKey);
  e = Expect(Req(3020).i64(key).u32(userNo).i64(groupKey).Make(), 3021);
  EXPECT_EQ(e.msg->popu32(), userNo);
  EXPECT_EQ(e.msg->pop64(), groupKey);
  ASSERT_EQ(e.msg->pop32(), 2);
  uint32_t s1 = e.msg->popu32();
  for (int i = 0; i < 8; ++i) e.msg->pop8();  // value 1
  e.msg->pop32(); e.msg->pop16(); e.msg->pop16(); e.msg->pop16(); e.msg->pop8(); e.msg->pop8();
  e.msg->popjdptr();
  uint32_t s2 = e.msg->popu32();
  Expect(Req(3024).i64(key).u32(userNo).i64(groupKey).i16(2)
             .u32(s1).i32(100101).i16(20).i16(15).text("Min")
             .u32(s2).i32(100202).i16(18).i16(14).text("Joon").Make(),
         3025);
  e = Expect(Req(3008).i64(key).u32(userNo).Make(), 3009);
  e.msg->popu32();
  EXPECT_EQ(e.msg->pop32(), config.testPrice);
  e = Expect(Req(3006).i64(key).u32(userNo).i64(groupKey).Make(), 3007);
  e.msg->popu32(); e.msg->pop64();
  EXPECT_EQ(e.msg->pop8(), 2);

  // The test of student 1: start, all boards, board data, add boards, save each board.
  e = Expect(Req(3606).u32(userNo).i64(groupKey).u32(s1).Make(), 3607);
  e.msg->popu32(); e.msg->pop64();
  EXPECT_EQ(e.msg->pop8(), 1);
  e = Expect(Req(3612).u32(userNo).i64(groupKey).u32(s1).i16(15).Make(), 3613);
  e.msg->popu32(); e.msg->pop64(); e.msg->popu32(); e.msg->pop16();
  int32_t a = e.msg->pop32(), b = e.msg->pop32();
  EXPECT_NE(a, b);  // prepared data exists: the client asks for it
  EXPECT_EQ(e.msg->pop32(), 0);
  e = Expect(Req(4148).i16(15).i16(3).i32(0).i32(1).i32(2).i16(3).i32(a).i32(a + 1).i32(a + 2).Make(), 4149);
  ASSERT_EQ(e.msg->pop16(), 3);
  e.msg->pop32(); e.msg->pop32(); e.msg->pop32();
  ASSERT_EQ(e.msg->pop32(), 2);  // data numbers 1 and 2 are configured
  e.msg->pop16();
  EXPECT_EQ(e.msg->pop32(), 1);
  EXPECT_EQ(e.msg->popu8(), 4);
  e.msg->popu8(); e.msg->popu8(); e.msg->pop8(); e.msg->pop8(); e.msg->popu8();
  ByteBufferPtr given = e.msg->popbuf();
  ASSERT_FALSE(given.isNull());
  EXPECT_EQ(given->len, 2);
  auto block = [&](Req& r, int8_t no, int8_t status, int32_t sw) {
    r.u32(userNo).i64(groupKey).u32(s1).i8(no).i32(sw).i32(0).i32(status == 2 ? 10 : 0).i8(status)
        .i16(0).u8(9).i16(2).u8(0x23).u8(0x45);
  };
  Req multi(3610);
  multi.u32(userNo).i32(3);
  for (int8_t no = 0; no < 3; ++no) block(multi, no, 0, 0);
  e = Expect(multi.Make(), 3611);
  EXPECT_EQ(e.msg->popu32(), userNo);
  int8_t state = 0;
  for (int8_t no = 0; no < 3; ++no) {
    Req one(3602);
    block(one, no, 2, no == 1 ? -3000 : 100);
    e = Expect(one.Make(), 3603);
    e.msg->popu32(); e.msg->pop64(); e.msg->popu32();
    EXPECT_EQ(e.msg->popu8(), no);
    e.msg->pop16();
    state = e.msg->pop8();
  }
  EXPECT_EQ(state, 2);  // the server closed the test with the last board
  e = Expect(Req(3020).i64(key).u32(userNo).i64(groupKey).Make(), 3021);

  // Closing the group's tests needs the password digest; the other student has not started.
  e = Expect(Req(3014).i64(1).u32(userNo).i64(groupKey).i8(3).text(digest).Make(), 3015);
  e.msg->popu32(); e.msg->pop64();
  EXPECT_EQ(e.msg->pop8(), 3);
  e = Expect(Req(3012).u32(userNo).i64(0).Make(), 3013);
  e.msg->popu32();
  EXPECT_EQ(e.msg->pop32(), 1);

  // A new group deleted again.
  Expect(Req(3002).i64(key).u32(userNo).i64(groupKey + 1).i16(1).text("Tmp").text("Lee")
             .text("a").text("b").Make(),
         3003);
  Expect(Req(3004).i64(key).u32(userNo).i64(groupKey + 1).Make(), 3005);

  // Account: settings screen, password, e-mail, lost password, logout.
  Expect(Req(4506).i64(key).u32(userNo).Make(), 4507);
  const std::string digest2 = Digest("academy2!");
  e = Expect(Req(1302).u32(userNo).text(digest).text(digest2).Make(), 1303);
  e.msg->popu32();
  EXPECT_EQ(e.msg->popjdptr()->str(), digest2);
  e = Expect(Req(1306).u32(userNo).Make(), 1307);
  e.msg->popu32();
  EXPECT_EQ(e.msg->popjdptr()->str(), "lee@example.org");
  e = Expect(Req(1304).u32(userNo).text("lee@example.org").text("lee2@example.org").text(digest2).Make(), 1305);
  e.msg->popu32();
  EXPECT_EQ(e.msg->popjdptr()->str(), "lee2@example.org");
  Expect(Req(1308).text("lee").text("ko").text("lee2@example.org").Make(), 1309);
  EXPECT_EQ(app->Store().ListMail().size(), 1u);
  Expect(MakeLogoutMsg(userNo), 1315);
  e = Exchange(Req(3008).i64(key).u32(userNo).Make());
  EXPECT_TRUE(e.error);
  EXPECT_EQ(e.code, kErrNotLoggedIn);
}

TEST_F(Loopback, ResentRequestGetsItsStoredReplyWithoutASecondExecution) {
  RawClient raw;
  uint16_t port = app->Udp().MainPorts()[0];
  JDMsgPtr check = Req(3718).text("Kim").i32(900101).text("010").Make();
  int oks = 0;
  raw.SendMessage(*check, port);
  std::vector<uint8_t> first = raw.AwaitMessage(check->MsgNo, &oks);
  ASSERT_FALSE(first.empty());
  raw.SendMessage(*check, port);
  std::vector<uint8_t> second = raw.AwaitMessage(check->MsgNo, &oks);
  EXPECT_EQ(first, second);  // the same registration key: executed once
  EXPECT_EQ(oks, 2);         // each copy was acknowledged
  EXPECT_EQ(app->Udp().Stats().repliesFromCache, 1u);

  // A damaged packet is dropped; the same message intact is then served.
  JDMsgPtr service = MakeEmptyRequest(6300, true);
  auto packets = varnok::net::CutIntoPackets(service->Bytes(), service->Length, service->MsgNo);
  std::vector<uint8_t> bad(packets[0]->data, packets[0]->data + packets[0]->len);
  bad.back() ^= 0x40;
  raw.Send(bad.data(), bad.size(), port);
  EXPECT_TRUE(raw.AwaitMessage(service->MsgNo, nullptr, 400).empty());
  raw.SendMessage(*service, port);
  EXPECT_FALSE(raw.AwaitMessage(service->MsgNo).empty());
  EXPECT_GE(app->Udp().Stats().badPackets, 1u);
}

TEST_F(Loopback, HostCheckIsAnsweredFromTheHostCheckPort) {
  ABSocketAddress check("127.0.0.1", app->Udp().HostCheckPort());
  ByteBufferPtr probe = varnok::net::BuildPacket(123456789, varnok::net::kPacketHostCheck, 0, 1, nullptr, 0);
  Poco::Net::DatagramSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), false);
  socket.setReceiveTimeout(Poco::Timespan(2, 0));
  socket.sendTo(probe->data, probe->len, Poco::Net::SocketAddress(check.host, check.port));
  uint8_t buf[64];
  Poco::Net::SocketAddress from;
  int n = socket.receiveFrom(buf, sizeof buf, from);
  varnok::net::PacketHeader h;
  ASSERT_EQ(varnok::net::ParsePacketHeader(buf, static_cast<size_t>(n), h), varnok::net::kPacketSound);
  EXPECT_EQ(h.kind, varnok::net::kPacketHostCheck);
  EXPECT_EQ(h.msgNo, 123456789);
  EXPECT_EQ(from.port(), check.port);
}

TEST_F(Loopback, MultiPartRequestIsAssembled) {
  // A login, then a student list of 150 students (several packets) saved in one request.
  AppUserInfo* user = AppUserInfo::getInstance();
  Event e = Exchange(MakeEmptyRequest(1000, true), router, 10);
  ASSERT_TRUE(AppIni::getInstance()->ParseMainServerAddress(e.msg.get()));
  e = Exchange(Req(3718).text("Kim").i32(900101).text("010").Make());
  int64_t regKey = e.msg->pop64();
  const std::string digest = Digest("manager1");
  e = Exchange(Req(1298).i64(regKey).text("park").text(digest).text("kr").text("op").text("ko")
                   .text("park@example.org").i8(0).i32(33).i8(0).Make());
  ASSERT_TRUE(SetUserInfoData(e.msg.get(), digest));
  uint32_t userNo = user->UserNo;
  int64_t key = user->LoginKey;
  Expect(Req(3002).i64(key).u32(userNo).i64(42).i16(150).text("Big").text("Park").text("a")
             .text("b").Make(),
         3003);
  auto rows = app->Store().ListStudents(userNo, 42);
  ASSERT_EQ(rows.size(), 150u);
  Req save(3024);
  save.i64(key).u32(userNo).i64(42).i16(150);
  for (const auto& s : rows) save.u32(s.studentNo).i32(101010).i16(20).i16(15).text("student" + std::to_string(s.studentNo));
  JDMsgPtr big = save.Make();
  ASSERT_GT(big->Length, 3 * varnok::net::kMaxPayload);
  Expect(big, 3025);
  EXPECT_EQ(app->Store().ListStudents(userNo, 42)[149].name, "student" + std::to_string(rows[149].studentNo));
}

TEST_F(Loopback, SessionsSurviveARestart) {
  ABSocketAddress main("127.0.0.1", app->Udp().MainPorts()[0]);
  Event e = Exchange(Req(3718).text("Kim").i32(900101).text("010").Make(), main);
  int64_t regKey = e.msg->pop64();
  e = Exchange(Req(1298).i64(regKey).text("han").text(Digest("manager1")).text("kr").text("op")
                   .text("ko").text("han@example.org").i8(0).i32(33).i8(0).Make(),
               main);
  ASSERT_EQ(e.command, 1341);
  int64_t key = e.msg->pop64();
  uint32_t userNo = e.msg->popu32();
  app->Stop();
  app.reset();
  ServerConfig again = config;
  again.mainPort = main.port;  // the client keeps talking to the same endpoint
  app = std::make_unique<ServerApp>(again);
  app->Start();
  e = Exchange(Req(3008).i64(key).u32(userNo).Make(), main);
  EXPECT_EQ(e.command, 3009);
  e = Exchange(Req(3000).u32(userNo).i64(0).Make(), main);
  EXPECT_EQ(e.command, 3001);
}

TEST_F(Loopback, CapturedRequestReplayedAfterARestartIsRefusedAndChangesNothing) {
  ABSocketAddress main("127.0.0.1", app->Udp().MainPorts()[0]);
  Event e = Exchange(Req(3718).text("Kim").i32(900101).text("010").Make(), main);
  int64_t regKey = e.msg->pop64();
  e = Exchange(Req(1298).i64(regKey).text("yoon").text(Digest("manager1")).text("kr").text("op")
                   .text("ko").text("yoon@example.org").i8(0).i32(33).i8(0).Make(),
               main);
  ASSERT_EQ(e.command, 1341);
  int64_t key = e.msg->pop64();
  uint32_t userNo = e.msg->popu32();
  const int64_t groupKey = 77;
  auto save = [&](const std::string& name) {
    return Req(3002).i64(key).u32(userNo).i64(groupKey).i16(1).text(name).text("Yoon").text("a")
        .text("b").Make();
  };
  auto groupName = [&] { return app->Store().FindGroup(userNo, groupKey)->name; };
  // Both saves carry the login key, so a copy sent from anywhere names the session.
  JDMsgPtr first = save("First"), second = save("Second");
  EXPECT_EQ(Exchange(first, main).command, 3003);
  EXPECT_EQ(Exchange(second, main).command, 3003);
  ASSERT_EQ(groupName(), "Second");

  // The code of the error reply that a copy of a request sent from another socket hears.
  auto replayed = [&](const JDMsgPtr& request) {
    RawClient raw;
    raw.SendMessage(*request, main.port);
    std::vector<uint8_t> bytes = raw.AwaitMessage(request->MsgNo);
    if (bytes.size() < static_cast<size_t>(JDMsgClass::HeaderSize)) return 0;
    ByteBufferPtr copy = ByteBuffer::copyOf(bytes.data(), static_cast<int>(bytes.size()));
    JDMsgPtr reply(JDMsgClass::create(copy.get(), ABSocketAddress("127.0.0.1", main.port)));
    reply->ParseHeader();
    if (reply->Command != kErrorReplyCommand) return 0;
    reply->popu16();
    return static_cast<int>(reply->pop32());
  };
  EXPECT_EQ(replayed(first), kErrReplay);

  app->Stop();
  app.reset();
  ServerConfig again = config;
  again.mainPort = main.port;
  app = std::make_unique<ServerApp>(again);
  app->Start();
  // Across the restart the executed numbers and their replies are gone; both are refused.
  for (const JDMsgPtr& request : {first, second}) {
    EXPECT_EQ(replayed(request), kErrReplay) << request->MsgNo;
    EXPECT_EQ(groupName(), "Second") << request->MsgNo;
  }
  // The client's next request is newer than anything stored and runs.
  EXPECT_EQ(Exchange(save("Third"), main).command, 3003);
  EXPECT_EQ(groupName(), "Third");
}

// Resends of the server's replies in virtual time: the server's clock moves only by hand.
class VirtualResends : public Loopback {
 protected:
  // Starts at the wall clock's time, so that the client's numbers (its clock) are current.
  void Adjust(ServerConfig& c) override {
    c.replyResends = 3;
    clock->SetMicros(varnok::platform::LocalWallMicros());
  }
  std::shared_ptr<varnok::platform::Clock> ServerClock() override { return clock; }

  // Data packets of msgNo that arrive within waitMs of real time.
  int Copies(Poco::Net::DatagramSocket& socket, int64_t msgNo, int waitMs,
             varnok::net::PacketHeader* last = nullptr) {
    int copies = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < end) {
      uint8_t buf[2048];
      Poco::Net::SocketAddress from;
      int n = 0;
      try {
        n = socket.receiveFrom(buf, sizeof buf, from);
      } catch (const Poco::TimeoutException&) {
        continue;
      }
      varnok::net::PacketHeader h;
      if (varnok::net::ParsePacketHeader(buf, n, h) == varnok::net::kPacketSound &&
          h.kind == varnok::net::kPacketData && h.msgNo == msgNo) {
        ++copies;
        if (last) *last = h;
      }
    }
    return copies;
  }

  std::shared_ptr<varnok::platform::ManualClock> clock =
      std::make_shared<varnok::platform::ManualClock>(1000000);
};

TEST_F(VirtualResends, UnacknowledgedReplyIsResentUntilItsOkArrives) {
  Poco::Net::DatagramSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), false);
  socket.setReceiveTimeout(Poco::Timespan(0, 5000));
  Poco::Net::SocketAddress server("127.0.0.1", app->Udp().MainPorts()[0]);
  auto send = [&](const JDMsgClass& m) {
    for (const auto& p : varnok::net::CutIntoPackets(m.Bytes(), m.Length, m.MsgNo)) {
      socket.sendTo(p->data, p->len, server);
    }
  };
  // The client shows that it receives: it logs in and acknowledges what comes back, the time
  // push among it (a sender that has not is sent only a bounded multiple of what it sent,
  // ForgedSendersTest).
  AccountRecord account;
  account.name = "resend";
  account.passwordHash = PasswordHasher(config.pbkdf2Iterations).Hash(Digest("pw"));
  app->Store().InsertAccount(account);
  JDMsgPtr login = Req(1342).u32(0).text("resend").text(Digest("pw")).text("kr").text("x").text("op")
                       .text("ko").text("").i8(0).i32(33).i8(0).Make();
  send(*login);
  std::set<int64_t> acknowledged;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       acknowledged.size() < 2 && std::chrono::steady_clock::now() < end;) {
    uint8_t buf[2048];
    Poco::Net::SocketAddress from;
    int n = 0;
    try {
      n = socket.receiveFrom(buf, sizeof buf, from);
    } catch (const Poco::TimeoutException&) {
      continue;
    }
    varnok::net::PacketHeader h;
    if (varnok::net::ParsePacketHeader(buf, n, h) != varnok::net::kPacketSound || h.kind != varnok::net::kPacketData) {
      continue;
    }
    ByteBufferPtr ok = varnok::net::BuildOkPacket(h);
    socket.sendTo(ok->data, ok->len, server);
    acknowledged.insert(h.msgNo);
  }
  ASSERT_EQ(acknowledged.size(), 2u) << "the login reply and the time push";
  // Read before the next request on the same socket: no wait needed.
  JDMsgPtr request = MakeEmptyRequest(6300, true);
  send(*request);
  EXPECT_EQ(Copies(socket, request->MsgNo, 300), 1);
  EXPECT_EQ(Copies(socket, request->MsgNo, 100), 0);  // no time has passed for the server
  for (int pass = 1; pass <= 3; ++pass) {
    clock->Advance(config.replyResendMicros);
    EXPECT_EQ(Copies(socket, request->MsgNo, 300), 1) << "resend " << pass;
  }
  clock->Advance(config.replyResendMicros);
  EXPECT_EQ(Copies(socket, request->MsgNo, 200), 0);  // the passes ran out

  // Acknowledged at once, a reply is not sent again.
  JDMsgPtr second = MakeEmptyRequest(1100, true);
  send(*second);
  varnok::net::PacketHeader h;
  ASSERT_EQ(Copies(socket, second->MsgNo, 300, &h), 1);
  ByteBufferPtr ok = varnok::net::BuildOkPacket(h);
  socket.sendTo(ok->data, ok->len, server);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  clock->Advance(config.replyResendMicros);
  EXPECT_EQ(Copies(socket, second->MsgNo, 200), 0);
}

class TwoMainPorts : public Loopback {
 protected:
  void Adjust(ServerConfig& c) override { c.mainPortCount = 2; }
};

TEST_F(TwoMainPorts, OneSessionServesBothPorts) {
  auto ports = app->Udp().MainPorts();
  ASSERT_EQ(ports.size(), 2u);
  ABSocketAddress first("127.0.0.1", ports[0]), second("127.0.0.1", ports[1]);
  Event e = Exchange(Req(3718).text("Kim").i32(900101).text("010").Make(), first);
  int64_t regKey = e.msg->pop64();
  const std::string digest = Digest("manager1");
  e = Exchange(Req(1298).i64(regKey).text("choi").text(digest).text("kr").text("op").text("ko")
                   .text("choi@example.org").i8(0).i32(33).i8(0).Make(),
               first);
  ASSERT_EQ(e.command, 1341);
  int64_t key = e.msg->pop64();
  uint32_t userNo = e.msg->popu32();
  // The group is saved through the second port and listed through the first.
  e = Exchange(Req(3002).i64(key).u32(userNo).i64(7).i16(1).text("G").text("M").text("a").text("b").Make(),
               second);
  EXPECT_EQ(e.command, 3003);
  e = Exchange(Req(3000).u32(userNo).i64(0).Make(), first);
  ASSERT_EQ(e.command, 3001);
  e.msg->popu32();
  EXPECT_EQ(e.msg->pop32(), 1);
}

}  // namespace

namespace {


JDMsgPtr LoginRequest(const std::string& name, const std::string& digest) {
  return Req(1342).u32(0).text(name).text(digest).text("kr").text("x").text("op").text("ko")
      .text("").i8(0).i32(33).i8(0).Make();
}

}  // namespace

// Two server processes on one database: each with its own sockets, tables and connection.
TEST_F(Loopback, TwoServersOnOneDatabaseShareLoginsAndReplayRules) {
  ServerApp other(config);
  other.Start();
  const uint16_t a = app->Udp().MainPorts()[0], b = other.Udp().MainPorts()[0];
  RawClient client;
  Heard h = Ask(client, Req(3718).text("Kim").i32(900101).text("010").Make(), a);
  ASSERT_EQ(h.command, 3719);
  int64_t regKey = h.msg->pop64();
  const std::string digest = Digest("manager1");
  h = Ask(client, Req(1298).i64(regKey).text("jang").text(digest).text("kr").text("op").text("ko")
                      .text("jang@example.org").i8(0).i32(33).i8(0).Make(),
          a);
  ASSERT_EQ(h.command, 1341);
  int64_t key = h.msg->pop64();
  uint32_t userNo = h.msg->popu32();
  auto save = [&](const std::string& name) {
    return Req(3002).i64(key).u32(userNo).i64(5).i16(1).text(name).text("Jang").text("a").text("b").Make();
  };
  // Logged in on A, the group is saved on B with the same key.
  EXPECT_EQ(Ask(client, save("saved on B"), b).command, 3003);
  EXPECT_EQ(app->Store().FindGroup(userNo, 5)->name, "saved on B");
  // A request captured on A and replayed to B, from another socket, is refused.
  JDMsgPtr onA = save("saved on A");
  EXPECT_EQ(Ask(client, onA, a).command, 3003);
  RawClient attacker;
  h = Ask(attacker, onA, b);
  EXPECT_EQ(h.code, kErrReplay);
  // A second login elsewhere (on B) refuses the older key on both.
  RawClient laptop;
  h = Ask(laptop, LoginRequest("jang", digest), b);
  ASSERT_EQ(h.command, 1343);
  int64_t newKey = h.msg->pop64();
  EXPECT_EQ(Ask(client, Req(3008).i64(key).u32(userNo).Make(), a).code, kErrNotLoggedIn);
  EXPECT_EQ(Ask(client, Req(3008).i64(key).u32(userNo).Make(), b).code, kErrNotLoggedIn);
  EXPECT_EQ(Ask(laptop, Req(3008).i64(newKey).u32(userNo).Make(), a).command, 3009);
  other.Stop();
}

// A login's password check runs on the workers at the real work factor: other senders are
// served meanwhile, and the same sender's next request runs after its login.
class SlowHash : public Loopback {
 protected:
  void Adjust(ServerConfig& c) override { c.pbkdf2Iterations = 2000000; }
};

TEST_F(SlowHash, OtherSendersAreServedWhileALoginIsChecked) {
  const uint16_t port = app->Udp().MainPorts()[0];
  AccountRecord account;
  account.name = "slow";
  const std::string digest = Digest("manager1");
  account.passwordHash = PasswordHasher(config.pbkdf2Iterations).Hash(digest);
  account.email = "slow@example.org";
  app->Store().InsertAccount(account);

  RawClient manager, other;
  JDMsgPtr login = LoginRequest("slow", digest);
  JDMsgPtr details = Req(1370).u32(account.userNo).Make();  // needs the login's session
  manager.SendMessage(*login, port);
  manager.SendMessage(*details, port);
  // While the hash is checked, another sender's request is answered.
  std::atomic<bool> loginAnswered{false};
  std::thread waiter([&] {
    Heard h = Decode(manager.AwaitMessage(login->MsgNo, nullptr, 20000 * testsupport::kEmulatedSlowdown));
    EXPECT_EQ(h.command, 1343);
    loginAnswered = true;
  });
  Heard state = Ask(other, MakeEmptyRequest(6300, true), port);
  EXPECT_EQ(state.command, 6301);
  EXPECT_FALSE(loginAnswered.load()) << "the other sender waited for the password check";
  waiter.join();
  // The manager's second request was held behind the login, so it found the session.
  Heard h = Decode(manager.AwaitMessage(details->MsgNo, nullptr, 5000 * testsupport::kEmulatedSlowdown));
  EXPECT_EQ(h.command, 1371);
  EXPECT_GE(app->Udp().Stats().passwordJobs, 1u);
}

// server.loops: one process serving several runs of main ports, each loop with its own
// connection to the database, as separate processes would; the directory names them all.
class TwoLoops : public Loopback {
 protected:
  void Adjust(ServerConfig& c) override { c.loops = 2; }
};

TEST_F(TwoLoops, EachLoopServesItsPortsAndTheDirectoryNamesThemAll) {
  auto ports = app->MainPorts();
  ASSERT_EQ(ports.size(), 2u);
  ASSERT_EQ(app->Loops(), 2u);
  EXPECT_EQ(app->Udp(1).MainPorts(), std::vector<uint16_t>{ports[1]});
  EXPECT_EQ(app->Udp(1).ServicePort(), 0);  // the directory ports are loop 0's
  // The main-server reply of the router hands out both, in turn.
  std::set<uint16_t> handedOut;
  for (int i = 0; i < 4; ++i) {
    Event e = Exchange(MakeEmptyRequest(1000, true), router, 10);
    ASSERT_EQ(e.command, 1001);
    ASSERT_TRUE(AppIni::getInstance()->ParseMainServerAddress(e.msg.get()));
    handedOut.insert(com->ServerSocket.port);
  }
  EXPECT_EQ(handedOut, std::set<uint16_t>(ports.begin(), ports.end()));
  // A login on one loop is honoured on the other.
  RawClient client;
  Heard h = Ask(client, Req(3718).text("Kim").i32(900101).text("010").Make(), ports[0]);
  int64_t regKey = h.msg->pop64();
  h = Ask(client, Req(1298).i64(regKey).text("seo").text(Digest("manager1")).text("kr").text("op")
                      .text("ko").text("seo@example.org").i8(0).i32(33).i8(0).Make(),
          ports[0]);
  ASSERT_EQ(h.command, 1341);
  int64_t key = h.msg->pop64();
  uint32_t userNo = h.msg->popu32();
  EXPECT_EQ(Ask(client, Req(3008).i64(key).u32(userNo).Make(), ports[1]).command, 3009);
  EXPECT_EQ(Ask(client, Req(1370).u32(userNo).Make(), ports[1]).command, 1371);
}

// A stream of wrong passwords from one socket at the real work factor: the sender has one
// check in flight at a time, and after a few failures its logins are refused unchecked.
class RealWorkFactor : public Loopback {
 protected:
  void Adjust(ServerConfig& c) override { c.pbkdf2Iterations = PasswordHasher::kDefaultIterations; }
};

TEST_F(RealWorkFactor, AStreamOfWrongPasswordsCostsAFewChecks) {
  const uint16_t port = app->Udp().MainPorts()[0];
  AccountRecord account;
  account.name = "target";
  account.passwordHash = PasswordHasher(config.pbkdf2Iterations).Hash(Digest("right"));
  app->Store().InsertAccount(account);
  RawClient guesser;
  JDMsgPtr last;
  for (int i = 0; i < 200; ++i) {
    last = LoginRequest("target", Digest("guess" + std::to_string(i)));
    guesser.SendMessage(*last, port);
  }
  Heard h = Decode(guesser.AwaitMessage(last->MsgNo, nullptr, 20000));
  EXPECT_EQ(h.code, kErrTooManyAttempts);
  EXPECT_LE(app->Udp().Stats().passwordJobs, static_cast<uint64_t>(config.loginFailuresPerAccount + 1));
  // Meanwhile and afterwards others are served; the account itself waits out its back-off.
  RawClient other;
  EXPECT_EQ(Ask(other, MakeEmptyRequest(6300, true), port).command, 6301);
}
