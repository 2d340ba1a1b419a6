#pragma once
// The fixture of the academy screen tests: the reference server on loopback with a fresh
// database, the client's transport over a watching UDP link (it counts the requests that
// leave, and can hold or drop them), a headless director in virtual time with the pictures of
// the art list written as PNG headers, and a manager registered and logged in through the
// transport. Screens are put in the scene directly; a small navigator stands in for the main
// layer.
#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Path.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/DeviceServices.h"
#include "groups/GroupListLayer.h"
#include "groups/GroupNavigation.h"
#include "groups/GroupUserListLayer.h"
#include "net/ComServerManager.h"
#include "net/DatagramLink.h"
#include "net/PacketLayer.h"
#include "net/Requests.h"
#include "net/UserData.h"
#include "platform/core/Assets.h"
#include "platform/core/Clock.h"
#include "platform/core/KeyValueStore.h"
#include "platform/scene/ImageCache.h"
#include "platform/scene/SceneTestKit.h"
#include "server/ServerApp.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "tests/server/ServerTestKit.h"
#include "ui/MessageBoxLayer.h"

namespace groupstest {

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;

// A UDP link that notes the command of every request leaving it, and can hold datagrams
// (released later in order) or drop them (a lost request). Used by two threads: the
// transport's receive thread sends, the test thread switches the modes.
class WatchingLink : public varnok::net::DatagramLink {
 public:
  WatchingLink() { udp_.Bind("127.0.0.1", 0); }

  bool SendTo(const uint8_t* data, size_t size, const ABSocketAddress& to) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const int command = FirstCommand(data, size);
    if (command > 0) ++sent_[command];
    if (dropping_ && command > 0) {
      ++dropped_;
      return true;
    }
    if (holding_) {
      held_.push_back({std::vector<uint8_t>(data, data + size), to});
      return true;
    }
    return udp_.SendTo(data, size, to);
  }
  size_t ReceiveFrom(uint8_t* buffer, size_t capacity, ABSocketAddress& from, int64_t timeout) override {
    return udp_.ReceiveFrom(buffer, capacity, from, timeout);
  }
  ABSocketAddress Canonical(const ABSocketAddress& to) override { return udp_.Canonical(to); }

  // Requests with a data part (every resend counted) of the command that left so far.
  int Sent(int command) {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_[command];
  }
  void Drop(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    dropping_ = on;
  }
  void Hold(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = on;
    if (on) return;
    for (const auto& d : held_) udp_.SendTo(d.bytes.data(), d.bytes.size(), d.to);
    held_.clear();
  }

 private:
  // The command of the message whose first part the datagram carries; 0 for anything else.
  static int FirstCommand(const uint8_t* data, size_t size) {
    for (const auto& span : varnok::net::SplitDatagram(data, size)) {
      varnok::net::PacketHeader h;
      if (varnok::net::ParsePacketHeader(data + span.offset, span.size, h) != varnok::net::kPacketSound) continue;
      if (h.kind != varnok::net::kPacketData || h.index != 0) continue;
      const uint8_t* m = data + span.offset + varnok::net::kPacketHeaderSize;
      if (span.size < static_cast<size_t>(varnok::net::kPacketHeaderSize + 30)) continue;
      return (m[28] << 8) | m[29];
    }
    return 0;
  }
  struct Datagram {
    std::vector<uint8_t> bytes;
    ABSocketAddress to;
  };
  varnok::net::UdpDatagramLink udp_;
  std::mutex mutex_;
  std::map<int, int> sent_;
  bool dropping_ = false;
  bool holding_ = false;
  int dropped_ = 0;
  std::deque<Datagram> held_;
};

class AcademyDevice : public DeviceServices {
 public:
  int IsEduAppFlag() override { return 1; }
  std::string GetDeviceID() override { return "device-0001"; }
  std::string GetCountrylso() override { return "kor"; }
  std::string GetLanguage() override { return language; }
  std::string language = "en";
};

// Collects replies to the fixture's own requests while no screen is the delegate.
class Collector : public ComServerManagerDelegateProtocol {
 public:
  bool onComSuccess(JDMsgClass* m, int command, const ABSocketAddress&, int64_t no) override {
    if (no != awaited) return false;
    reply = JDMsgPtr(m, true);
    replyCommand = command;
    return true;
  }
  bool onComError(JDMsgClass*, int command, int code, int64_t no) override {
    if (no != awaited) return false;
    error = code;
    replyCommand = command;
    return true;
  }
  int64_t awaited = 0;
  JDMsgPtr reply;
  int replyCommand = 0;
  int error = 0;
};

// Reads the art list: (name, width, height), "{lang}/" expanded for every language folder.
inline std::vector<std::tuple<std::string, int, int>> ArtList(const std::string& path) {
  std::vector<std::tuple<std::string, int, int>> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    int w = 0, h = 0;
    if (!(fields >> name >> w >> h)) continue;
    const std::string mark = "{lang}/";
    if (name.rfind(mark, 0) == 0) {
      for (const char* lang : {"ko", "ja", "zhrtw", "zhrcn", "en"})
        out.emplace_back(std::string(lang) + "/" + name.substr(mark.size()), w, h);
    } else {
      out.emplace_back(name, w, h);
    }
  }
  return out;
}

class GroupsScreenTest : public ::testing::Test, public GroupNavigatorProtocol {
 protected:
  void SetUp() override {
    using namespace varnok::server;
    testkit::UseTestSecret();
    device_ = std::make_shared<AcademyDevice>();
    device_->language = Language();
    InstallDeviceServices(device_);
    varnok::platform::KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    AppIni::getInstance()->SetLanguage(Language());
    MessageBoxLayer::MsgBoxExistFlag = false;

    // Pictures as PNG headers; catalogues and fonts from the repository.
    artDir_ = dir_.Path("art");
    std::vector<std::tuple<std::string, int, int>> pictures =
        ArtList(std::string(VARNOK_SOURCE_DIR) + "/assets/art/groups.list");
    for (const char* shared : {"popup_dialog.png", "popup_request_bar.png", "popup_request_bar_h.png"})
      pictures.emplace_back(shared, 800, 600);
    for (const char* lang : {"ko", "en"})
      for (const char* b : {"btn_cancel.png", "btn_accept.png", "btn_reject.png"})
        pictures.emplace_back(std::string(lang) + "/" + b, 200, 80);
    for (int i = 1; i <= 11; ++i) pictures.emplace_back("ComWaitWhite" + Two(i) + ".png", 120, 120);
    for (const auto& [name, w, h] : pictures) WritePng(artDir_ + "/" + name, w, h);
    auto& assets = varnok::platform::Assets::Shared();
    savedPaths_ = assets.SearchPaths();
    savedRoot_ = assets.Root();
    assets.SetRoot(std::string(VARNOK_SOURCE_DIR) + "/assets");
    assets.SetSearchPaths({artDir_, std::string(VARNOK_SOURCE_DIR) + "/assets"});
    AppMsg::release();
    AppMsg::sharedAppMsg()->Reinit();

    config = testkit::TestConfig(dir_);
    Adjust(config);
    server = std::make_unique<ServerApp>(config, varnok::platform::RealClock::Shared());
    server->Start();

    link = std::make_shared<WatchingLink>();
    ComServerManager::Timing timing;
    timing.receiveTimeoutMs = 1;
    timing.passSleepMs = 0;
    timing.idleSleepMs = 0;
    netClock = std::make_shared<varnok::platform::ManualClock>(1'000'000);
    com = std::make_unique<ComServerManager>(link, netClock, timing);
    previous_ = ComServerManager::replaceInstance(com.get());
    com->startThread();

    harness_ = std::make_unique<tk::Harness>();
    scene = harness_->runEmptyScene();
    auto* scheduler = harness_->director()->getScheduler();
    scheduler->schedule([](float) { ComServerManager::getInstance()->pushSendPacketReal(); }, this, 0.f, false,
                        "send");
    scheduler->schedule([](float) { ComServerManager::getInstance()->processEventFrame(); }, this, 0.f, false,
                        "events");
    com->setComServerDelegate(&collector_);
    SetGroupNavigator(this);
    StartUp();
  }

  void TearDown() override {
    SetGroupNavigator(nullptr);
    kept_.clear();
    harness_.reset();
    com->resetComServerDelegate(&collector_);
    com->stopThread();
    ComServerManager::replaceInstance(previous_);
    com.reset();
    server->Stop();
    server.reset();
    auto& assets = varnok::platform::Assets::Shared();
    assets.SetSearchPaths(savedPaths_);
    assets.SetRoot(savedRoot_);
    AppMsg::release();
    AppIni::resetInstance();
    InstallDeviceServices(nullptr);
  }

  virtual void Adjust(varnok::server::ServerConfig&) {}
  virtual std::string Language() const { return "en"; }

  // ---- time and waiting ----
  // Runs frames (virtual time) until cond holds, giving the loopback server real time; fails
  // the test after 10 s of real time.
  bool Until(const std::function<bool()>& cond, const char* what = "condition") {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "timed out waiting for " << what;
        return false;
      }
      harness_->frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }
  // Lets virtual time pass.
  void Advance(float seconds) { harness_->advance(seconds); }
  // Waits until no request of the screen is outstanding (no waiting indicator anywhere) and
  // the transport is idle, then lets the animations end.
  void Settle() {
    Advance(0.25f);  // requests go out 0.1 to 0.2 s after the touch that asks for them
    Until([&] { return Waiting() == nullptr && com->SendingCount() == 0 && com->PendingCount() == 0 &&
                       com->EventCount() == 0; },
          "the screen to settle");
    Advance(0.6f);
  }
  sc::Node* Waiting() { return tk::FindByTag(scene, 6000); }

  // ---- what a person sees ----
  MessageBoxLayer* Box() {
    auto boxes = tk::FindAll<MessageBoxLayer>(scene);
    return boxes.empty() ? nullptr : boxes.front();
  }
  std::string BoxText() {
    MessageBoxLayer* b = Box();
    return b ? b->GetText() : std::string();
  }
  // Waits for a message box and answers it with its first button.
  std::string AwaitBoxAndClose() {
    Until([&] { return Box() != nullptr; }, "a message box");
    Advance(0.3f);  // the box pops in before its button can be pressed
    MessageBoxLayer* b = Box();
    if (!b) return {};
    std::string text = b->GetText();
    tk::Tap(b->GetOkButton());
    Advance(0.3f);
    return text;
  }
  // Waits for the error box of a lost request: the transport's clock runs on until it gives up.
  std::string AwaitLossAndClose() {
    Until([&] {
      netClock->Advance(250'000);
      return Box() != nullptr;
    }, "the error box");
    EXPECT_EQ(Waiting(), nullptr) << "the waiting indicator stays";
    return AwaitBoxAndClose();
  }
  // Replaces the box's text as a person would: tap, delete everything, type, return.
  static void Type(sc::EditBox* box, const std::string& text) {
    ASSERT_NE(box, nullptr);
    tk::Tap(box);
    if (!box->isEditing()) box->openKeyboard();
    while (!box->getText().empty()) box->deleteBackward();
    box->insertText(text);
    box->pressReturn();
  }
  std::string Text(const std::string& key) { return GetMessageString(key); }

  // ---- the fixture's own requests ----
  JDMsgPtr Request(JDMsgPtr m, int replyCommand, const ABSocketAddress& to) {
    collector_.awaited = m->MsgNo;
    collector_.reply = nullptr;
    collector_.error = 0;
    com->copySendMsg(m.get(), to, 5);
    Until([&] { return !collector_.reply.isNull() || collector_.error != 0; }, "a reply");
    EXPECT_EQ(collector_.error, 0) << "request " << m->Command;
    EXPECT_EQ(collector_.replyCommand, replyCommand);
    return collector_.reply;
  }
  JDMsgPtr Request(JDMsgPtr m, int replyCommand) { return Request(m, replyCommand, com->ServerSocket); }
  // Sends a request that the server is expected to refuse; returns the refusal's code (0 when
  // it was answered). Its own delegate goes in front of any screen.
  int Refused(JDMsgPtr request) {
    struct Catch : ComServerManagerDelegateProtocol {
      int64_t no = 0;
      int error = 0;
      bool answered = false;
      bool onComError(JDMsgClass*, int, int code, int64_t n) override {
        if (n != no) return false;
        error = code;
        return true;
      }
      bool onComSuccess(JDMsgClass*, int, const ABSocketAddress&, int64_t n) override {
        if (n != no) return false;
        answered = true;
        return true;
      }
    } c;
    c.no = request->MsgNo;
    com->setComServerDelegate(&c);
    com->copySendMsg(request.get(), com->ServerSocket, 5);
    Until([&] { return c.error != 0 || c.answered; }, "an answer");
    com->resetComServerDelegate(&c);
    return c.error;
  }

  // Start-up: main server, server list, system codes (the level tables).
  void StartUp() {
    AppIni* ini = AppIni::getInstance();
    ABSocketAddress router("127.0.0.1", server->Udp().RouterPort());
    JDMsgPtr r = Request(MakeEmptyRequest(1000, true), 1001, router);
    ASSERT_TRUE(r && ini->ParseMainServerAddress(r.get()));
    r = Request(MakeEmptyRequest(1004, true), 1005);
    ASSERT_TRUE(r && ini->ParseSystemServerInfo(r.get()));
    r = Request(MakeEmptyRequest(1216, true), 1217);
    ASSERT_TRUE(r && ini->ParseSystemCode3(r.get()));
  }

  // Registers a manager with the password and logs in (the user record is filled).
  void RegisterAndLogIn(const std::string& name, const std::string& password) {
    using varnok::server::testkit::Req;
    JDMsgPtr r = Request(Req(3718).text(name).i32(800101).text("010-0000-1111").Make(), 3719);
    ASSERT_TRUE(r);
    const int64_t regKey = r->pop64();
    const std::string digest = GetPasswordString(password);
    r = Request(Req(1298).i64(regKey).text(name).text(digest).text("kr").text("op").text(Language())
                    .text(name + "@example.org").i8(0).i32(33).i8(0).Make(),
                1341);
    ASSERT_TRUE(r && SetUserInfoData(r.get(), digest));
    // The login sets the language from the account; the tests choose it themselves.
    AppIni::getInstance()->SetLanguage(Language());
    AppMsg::sharedAppMsg()->Reinit();
  }
  // Logs an existing manager in again (the user record now holds that manager).
  void LogIn(const std::string& name, const std::string& password) {
    const std::string digest = GetPasswordString(password);
    JDMsgPtr r = Request(MakeLoginMsg(name, digest, 0), 1343);
    ASSERT_TRUE(r && SetUserInfoData(r.get(), digest));
    AppIni::getInstance()->SetLanguage(Language());
    AppMsg::sharedAppMsg()->Reinit();
  }
  AppUserInfo* User() { return AppUserInfo::getInstance(); }

  // ---- screens ----
  template <class T>
  T* Show(Poco::AutoPtr<T> screen) {
    for (const auto& c : std::vector<sc::NodePtr>(scene->getChildren())) {
      if (dynamic_cast<JDAnimationLayer*>(sc::RawPtr(c))) sc::RawPtr(c)->removeFromParent();
    }
    scene->addChild(screen.get(), 10);
    return screen.get();
  }
  // The navigator: the member list goes over the group list, which is kept to return to.
  void ShowFrontGate() override { ++frontGateShown; }
  void ShowGroupUserList(AppUserInfo* user, TestGroupInfo* group) override {
    for (const auto& c : std::vector<sc::NodePtr>(scene->getChildren())) {
      if (dynamic_cast<JDAnimationLayer*>(sc::RawPtr(c))) {
        kept_.push_back(c);
        sc::RawPtr(c)->removeFromParent();
      }
    }
    scene->addChild(GroupUserListLayer::create(user, group).get(), 10);
  }
  void PopGroupUserList() override {
    for (const auto& c : std::vector<sc::NodePtr>(scene->getChildren())) {
      if (dynamic_cast<GroupUserListLayer*>(sc::RawPtr(c))) sc::RawPtr(c)->removeFromParent();
    }
    if (kept_.empty()) return;
    sc::NodePtr back = kept_.back();
    kept_.pop_back();
    scene->addChild(back.get(), 10);
    if (auto* screen = dynamic_cast<JDAnimationLayer*>(back.get())) screen->Refresh();
  }
  void ShowStrengthTest(AppUserInfo*, TestGroupInfo* group, TestUserInfo* student) override {
    testsStarted.push_back({group->GroupKey, student->StudentNo});
  }

  static std::string Two(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", i);
    return b;
  }
  static void WritePng(const std::string& path, uint32_t w, uint32_t h) {
    Poco::File(Poco::Path(path).parent()).createDirectories();
    std::ofstream out(path, std::ios::binary);
    const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.write(reinterpret_cast<const char*>(sig), 8);
    const unsigned char len[4] = {0, 0, 0, 13};
    out.write(reinterpret_cast<const char*>(len), 4);
    out.write("IHDR", 4);
    for (uint32_t v : {w, h}) {
      const unsigned char be[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                   static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
      out.write(reinterpret_cast<const char*>(be), 4);
    }
    const unsigned char rest[9] = {8, 6, 0, 0, 0, 0, 0, 0, 0};
    out.write(reinterpret_cast<const char*>(rest), 9);
  }

  varnok::server::testkit::TempDir dir_;
  varnok::server::ServerConfig config;
  std::unique_ptr<varnok::server::ServerApp> server;
  std::shared_ptr<WatchingLink> link;
  std::shared_ptr<varnok::platform::ManualClock> netClock;
  std::unique_ptr<ComServerManager> com;
  sc::Scene* scene = nullptr;
  int frontGateShown = 0;
  std::vector<std::pair<int64_t, uint32_t>> testsStarted;
  std::vector<sc::NodePtr> kept_;  // screens waiting to be returned to

 private:
  std::shared_ptr<AcademyDevice> device_;
  std::string artDir_;
  std::vector<std::string> savedPaths_;
  std::string savedRoot_;
  ComServerManager* previous_ = nullptr;
  std::unique_ptr<tk::Harness> harness_;
  Collector collector_;
};

}  // namespace groupstest
