// The start-up road against the reference server over loopback: service state, router, main
// server, server list, system codes, device registration and login, user details, notices,
// configuration and logout. Real sockets on 127.0.0.1 with ephemeral ports, real clock,
// every wait bounded. Skipped when the server program has not been built.
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "directory_device_fixture.h"
#include "net/ComServerManager.h"
#include "net/DatagramLink.h"
#include "net/codec/MsgDigest.h"
#include "net/Requests.h"
#include "net/UserData.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "tests/support/BuiltProgram.h"
#include "tests/support/Installed.h"

using namespace dirtest;

namespace {

// Takes a client transport through the whole start-up exchange with a separately launched server
// process. ServerProcess starts the program and reads the chosen ports from its first output line.
// LoopbackRoad installs a transport whose delegate is the Collector, and Await pumps that
// transport on the test thread and takes replies out of the Collector by command number. The
// test's steps cannot be reordered: the router reply sets the ServerSocket used later, and
// registration yields the UserNo needed for the details and the second login.
struct Ports {
  uint16_t service = 0, router = 0, main = 0;
};

// The server program on ephemeral loopback ports, stopped (by its own id) at the end.
class ServerProcess {
 public:
  // Returns false when the program is missing or when one of the three ports cannot be read from
  // the listening line.
  bool Start(const std::string& dir, const std::string& secret) {
    const std::string exe = std::string(VARNOK_BINARY_DIR) + "/server/varnok-server";
    if (!Poco::File(exe).exists()) return false;
    const std::string deployment = dir + "/deployment.properties";
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the server is launched.
    std::ofstream(deployment) << "secret.digest = " << secret << "\n";
    // The two notices are the texts the test later expects back; the second also shows that
    // multi-byte text survives the trip.
    std::vector<std::string> args = {"--deployment", deployment,
                                     "--set", "storage.path=" + dir + "/loopback.db",
                                     "--set", "security.pbkdf2.iterations=1000",
                                     "--set", "server.bind=127.0.0.1",
                                     "--set", "server.port.service=0", "--set", "server.port.router=0",
                                     "--set", "server.port.hostcheck=0", "--set", "server.port.main=0",
                                     "--set", "notice.1=First notice", "--set", "notice.2=공지 두 번째"};
    Poco::Pipe out;
    const auto server = testsupport::Built(exe, args);
    // The handle is stored at once, so the destructor stops the process even if reading the ports
    // fails below.
    handle_ = std::make_unique<Poco::ProcessHandle>(
        Poco::Process::launch(server.program, server.args, nullptr, &out, nullptr));
    Poco::PipeInputStream in(out);
    std::string line;
    // Blocks until a full line arrives or the pipe ends. If the program exits early the line stays
    // empty, the fields become 0 and Start returns false.
    std::getline(in, line);  // "varnok-server listening on ...: service S, router R, host check H, main M; ..."
    ports.service = Field(line, "service ");
    ports.router = Field(line, "router ");
    ports.main = Field(line, "main ");
    return ports.service && ports.router && ports.main;
  }
  ~ServerProcess() {
    if (!handle_) return;
    // The request only asks the process to end; the wait that follows holds the destructor until
    // it has.
    Poco::Process::requestTermination(handle_->id());
    handle_->wait();
  }
  Ports ports;

 private:
  // Finds the first occurrence of the key and lets atoi stop at the first non-digit: "service
  // 40001, router 40002" with key "service " gives 40001. A missing key gives 0, which Start
  // treats as failure.
  static uint16_t Field(const std::string& line, const std::string& key) {
    size_t at = line.find(key);
    return at == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(line.c_str() + at + key.size()));
  }
  std::unique_ptr<Poco::ProcessHandle> handle_;
};

// Collects replies and errors on the main thread.
class Collector : public ComServerManagerDelegateProtocol {
 public:
  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t) override {
    // The message is kept in a JDMsgPtr because Await hands it out after this callback has
    // returned.
    replies.push_back({command, JDMsgPtr(message, true)});
    return true;
  }
  bool onComError(JDMsgClass*, int command, int code, int64_t) override {
    // The recorded command is the request's: a refused login appears as 1340, whereas Await waits
    // for its reply as 1341.
    errors.push_back({command, code});
    return true;
  }
  std::vector<std::pair<int, JDMsgPtr>> replies;
  std::vector<std::pair<int, int>> errors;
};

class LoopbackRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 rng(std::random_device{}());
    // The same secret goes to the client here and to the server through the file written by Start;
    // both ends need it for matching message digests.
    secret_ = "loop-secret-" + std::to_string(rng());
    varnok::platform::Deployment::Shared().Set("secret.digest", secret_);
    varnok::platform::KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    Poco::TemporaryFile dir;
    // Without this the TemporaryFile would delete its path when SetUp returns, while the server
    // still uses the directory.
    dir.keepUntilExit();
    dir_ = dir.path();
    Poco::File(dir_).createDirectories();
    VARNOK_REQUIRE(varnok::testsupport::MissingProgram(std::string(VARNOK_BINARY_DIR) + "/server/varnok-server",
                                                       "the server program", "the build makes it"));
    ASSERT_TRUE(server_.Start(dir_, secret_)) << "the server program did not start (no listening line)";

    auto link = std::make_shared<varnok::net::UdpDatagramLink>();
    ASSERT_TRUE(link->Bind("127.0.0.1", 0));
    transport_ = std::make_unique<ComServerManager>(link, varnok::platform::RealClock::Shared(),
                                                    ComServerManager::Timing{});
    // Instance and delegate are in place before the thread starts, so no reply can arrive without
    // a receiver.
    previous_ = ComServerManager::replaceInstance(transport_.get());
    transport_->setComServerDelegate(&collector_);
    transport_->startThread();
  }
  void TearDown() override {
    // TearDown also runs when SetUp was skipped or failed, and then there may be no transport.
    if (transport_) {
      transport_->stopThread();
      transport_->resetComServerDelegate(&collector_);
      // Never puts back a pointer to the transport that is about to be destroyed.
      ComServerManager::replaceInstance(previous_ == transport_.get() ? nullptr : previous_);
    }
    AppIni::resetInstance();
    AppMsg::release();
    if (!dir_.empty()) Poco::File(dir_).remove(true);
  }

  // Runs the main-thread tasks until a reply with `command` or an error arrives (at most 5 s).
  JDMsgPtr Await(int command) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      // Both calls are needed in each round: the first moves queued requests on towards the wire,
      // the second runs the tasks that fill collector_.
      transport_->pushSendPacketReal();
      transport_->processEventFrame();
      for (size_t i = 0; i < collector_.replies.size(); ++i) {
        // Replies to other commands stay queued for a later Await. A match is removed, so awaiting
        // the same command again needs a new reply.
        if (collector_.replies[i].first == command) {
          JDMsgPtr m = collector_.replies[i].second;
          collector_.replies.erase(collector_.replies.begin() + static_cast<long>(i));
          return m;
        }
      }
      // Errors are left in the list, so one that is not cleared also ends later waits early. An
      // empty result with no errors means the time ran out.
      if (!collector_.errors.empty()) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {};
  }

  ServerProcess server_;
  std::unique_ptr<ComServerManager> transport_;
  // Destroyed before transport_, being declared after it, which is why TearDown must detach it
  // first.
  Collector collector_;
  DeviceScope scope;

 private:
  std::string secret_;
  std::string dir_;
  ComServerManager* previous_ = nullptr;
};

TEST_F(LoopbackRoad, StartUpLoginAndLogout) {
  AppIni* ini = AppIni::getInstance();
  AppUserInfo* user = AppUserInfo::getInstance();
  scope.device->deviceId = "loopback-device-1";
  scope.device->language = "en";
  const Ports& p = server_.ports;

  SendServiceStopInfoReq(ABSocketAddress("127.0.0.1", p.service));
  JDMsgPtr stop = Await(6301);
  ASSERT_TRUE(stop) << (collector_.errors.empty() ? 0 : collector_.errors[0].second);
  EXPECT_EQ(stop->pop64(), 0);

  transport_->RouterHosts = {"127.0.0.1"};
  transport_->RouterPorts = {p.router};
  transport_->MakeRouterAddress();
  SendGetServerMsg(transport_->RouterAddress);
  JDMsgPtr main = Await(1001);
  ASSERT_TRUE(main);
  // Parsing writes ServerSocket on the installed transport; the requests from here on take no
  // address.
  ASSERT_TRUE(ini->ParseMainServerAddress(main.get()));
  EXPECT_EQ(transport_->ServerSocket, ABSocketAddress("127.0.0.1", p.main));

  SendReqSeverInfoMsg();
  JDMsgPtr list = Await(1005);
  ASSERT_TRUE(list);
  ASSERT_TRUE(ini->ParseSystemServerInfo(list.get()));
  ASSERT_FALSE(ini->MainServerList.empty());
  EXPECT_EQ(ini->GetMainServerFirstSocket(), transport_->ServerSocket);
  // The index is 0 because the list's first host is the server the router named.
  EXPECT_EQ(ini->GetMainServerIndexBySocket(transport_->ServerSocket), 0);
  ASSERT_EQ(ini->MainServerGroups.size(), 1u);

  SendSystemCodeMsg();
  JDMsgPtr codes = Await(1217);
  ASSERT_TRUE(codes);
  ASSERT_TRUE(ini->ParseSystemCode3(codes.get()));
  EXPECT_EQ(ini->StepTable.size(), 25u);
  EXPECT_EQ(ini->GroupTable.size(), 5u);
  EXPECT_EQ(ini->SystemCodeByte1, 3);
  EXPECT_EQ(ini->SystemCodeByte2, 8);

  // A new device: the login is refused as unknown, the device registers and is logged in.
  EXPECT_TRUE(SendLoginMsg("anyone", "", 0));
  EXPECT_FALSE(Await(1341));
  ASSERT_EQ(collector_.errors.size(), 1u);
  EXPECT_EQ(collector_.errors[0], std::make_pair(1340, -10404));
  // Needed before the next Await, which would otherwise stop at this expected refusal.
  collector_.errors.clear();
  ASSERT_TRUE(SendUserRegMsg());
  JDMsgPtr reg = Await(1321);  // the registration answers with a login reply
  ASSERT_TRUE(reg) << (collector_.errors.empty() ? 0 : collector_.errors[0].second);
  ASSERT_TRUE(SetUserInfoData(reg.get(), GetPasswordString("loopback-device-1")));
  EXPECT_NE(user->UserNo, 0u);
  // FakeDevice reports "jpn", while the stored user carries the two-letter form.
  EXPECT_EQ(user->Country, "jp");

  SendUserInfo2(user->UserNo);
  JDMsgPtr details = Await(1371);
  ASSERT_TRUE(details);
  EXPECT_TRUE(SetUserInfoData2(details.get()));

  SendOfficialViewReq();
  JDMsgPtr notices = Await(11073);
  ASSERT_TRUE(notices);
  ASSERT_TRUE(ini->ParseNoticeInfo(notices.get()));
  ASSERT_EQ(ini->Notices.size(), 2u);
  EXPECT_EQ(ini->Notices[0]->Text, "First notice");
  EXPECT_EQ(ini->Notices[1]->Text, "공지 두 번째");

  // The next login of the same device is accepted with the same digest.
  const uint32_t number = user->UserNo;
  // The number was copied first because SetUserInfoData writes into the same AppUserInfo object;
  // comparing the object with itself would prove nothing.
  EXPECT_TRUE(SendLoginMsg("anyone", "", number));
  JDMsgPtr login = Await(1341);
  ASSERT_TRUE(login) << (collector_.errors.empty() ? 0 : collector_.errors[0].second);
  ASSERT_TRUE(SetUserInfoData(login.get(), GetPasswordString("loopback-device-1")));
  EXPECT_EQ(user->UserNo, number);

  SendConfigSetMsg(0x01, "kr", "en");
  EXPECT_TRUE(Await(6001)) << (collector_.errors.empty() ? 0 : collector_.errors[0].second);

  EXPECT_EQ(SendLogoutMsg(), 1);
  EXPECT_TRUE(Await(1315)) << (collector_.errors.empty() ? 0 : collector_.errors[0].second);
  // The list was last cleared after the refused login, so this covers every step since then.
  EXPECT_TRUE(collector_.errors.empty());
}

}  // namespace
