#pragma once
// The shell test kit: the real client screens driven headless against the reference server
// on loopback. Link `varnok_shell_testkit` and derive a test fixture from ShellTest.
//
// What a ShellTest sets up for every test:
//   - a fresh temporary folder: an empty asset root (the screens draw the generated art, as
//     the client does), the writable folder (cache files) and the settings store file; the
//     shipped catalogues are found under the source tree's assets/;
//   - the reference server (StartServer) on 127.0.0.1 ports of its own (a PortBlock, so no
//     other socket can take them while it is down) with a fresh database, no notices and a
//     cheap password hash; StopServer/StartServer again keep its ports and database, so a
//     test can take the server away and bring it back;
//   - the academy-edition device (logins by name and password) in language `language`;
//   - a transport on the real clock over a RecordingLink (every command sent is recorded,
//     chosen commands can be dropped), resends every 40 ms so time-outs take well under a
//     second, its service and router addresses pointed at the server;
//   - a headless director on virtual time (SceneTestKit's Harness, 1080 x 1920).
//
// Launch() runs the real launch (native entry, application delegate, loading scene). Time
// passes only in Pump()/Wait(): each virtual frame (1/60 s) is followed by a short real
// sleep so that the transport's thread and the server get their turn. Whatever the
// transport's thread or the server does (a request sent, a reply read, a row stored) is
// awaited with PumpUntil, never checked after a fixed Wait: how much real time a virtual
// second takes depends on the machine's load. $VARNOK_TEST_SLOW_LINK_MS makes the link wait
// that long before every datagram it sends and after every one it receives (a loaded
// machine's transport and server), which shows a check that still depends on their speed.
//
// For other screens' tests: LogInManager() takes the whole road (launch, loading, an account
// put straight into the server's storage, name and password typed into the login scene,
// login, loading of the user data) and returns the main layer with the front gate shown.
// Then AppIni::MainLayer is set, the transport talks to the server as that manager, and
// Server() gives the running server (its storage for checks). The main layer's service check
// runs 0.5 s after it appears; with no notices configured it shows nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device/DeviceServices.h"
#include "net/ComServerManager.h"
#include "net/DatagramLink.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/SceneTestKit.h"
#include "server/ServerApp.h"
#include "tests/support/PortBlock.h"
#include "ui/MessageBoxLayer.h"

class JDMainLayer;
class LoginScene;
class LoadScene;

namespace shelltest {


// The academy-edition device of the tests: it logs in by name and password and records what
// the app asks of it.
class ShellDevice : public DeviceServices {
 public:
  explicit ShellDevice(std::string language) : language_(std::move(language)) {}
  int IsEduAppFlag() override { return 1; }
  std::string GetDeviceID() override { return "test-device-0001"; }
  std::string GetCountrylso() override { return "kr"; }
  std::string GetLanguage() override { return language_; }
  void downloadUpdateAPK(const std::string& location, const std::string& fileName) override {
    downloads.push_back({location, fileName});
  }
  void removeDownloadUpdateAPK(const std::string& fileName) override { removed.push_back(fileName); }
  void GotoUpgradePage() override { ++upgradePages; }
  std::string GetMyGcmRegId() override { return pushId; }
  // Records the address; opens it (true) only when hasBrowser is set.
  bool OpenUrl(const std::string& url) override {
    openedUrls.push_back(url);
    return hasBrowser;
  }
  bool hasBrowser = false;
  std::vector<std::string> openedUrls;
  // The app's data folder (where lib/libubterritory.so is looked for); empty by default.
  std::string getMyPackageDataPath() override { return packageDataPath; }
  std::string packageDataPath;

  std::vector<std::pair<std::string, std::string>> downloads;
  std::vector<std::string> removed;
  int upgradePages = 0;
  std::string pushId;  // the push registration id the device reports

 private:
  std::string language_;
};

// A UDP link that records the command of every request it sends and can drop chosen ones
// (as if the network lost them). Thread-safe.
class RecordingLink : public varnok::net::DatagramLink {
 public:
  RecordingLink();
  bool SendTo(const uint8_t* data, size_t size, const ABSocketAddress& to) override;
  size_t ReceiveFrom(uint8_t* buffer, size_t capacity, ABSocketAddress& from, int64_t timeoutMicros) override;
  ABSocketAddress Canonical(const ABSocketAddress& to) override;

  // How many requests of the command were sent (every copy counted once per message).
  int Sent(uint16_t command) const;
  // The commands sent, in order, each message once.
  std::vector<uint16_t> Commands() const;
  // The last request of the command sent whole in one datagram, header parsed and position at
  // the body; none when there was none.
  JDMsgPtr Last(uint16_t command) const;
  // Requests of the command are lost on the way: the transport resends them and then
  // reports a time-out (in real time, however the test's virtual time runs).
  void Drop(uint16_t command);
  void StopDropping(uint16_t command);
  // Requests of the command go to a scripted peer instead of the server: each part is
  // acknowledged at once and never sent on, so the transport waits for the reply that the test
  // delivers (Deliver) and reports no time-out meanwhile, however loaded the machine.
  void Hold(uint16_t command);

 private:
  std::shared_ptr<varnok::net::UdpDatagramLink> udp_;
  int delayMs_ = 0;  // $VARNOK_TEST_SLOW_LINK_MS
  mutable std::mutex mutex_;
  std::vector<uint16_t> commands_;
  std::set<int64_t> seen_;
  std::set<uint16_t> drop_;
  std::set<uint16_t> hold_;
  std::set<int64_t> heldMessages_;
  std::deque<std::pair<std::string, ABSocketAddress>> acks_;  // acknowledgements of held parts, to be received
  std::map<uint16_t, std::string> last_;
};

// The text of key in the shipped catalogue of the language, read from the file itself.
std::string CatalogueText(const std::string& language, const std::string& key);
// The text of an error code in the shipped error catalogue of the language.
std::string ErrorText(const std::string& language, int code);

class ShellTest : public ::testing::Test {
 protected:
  ShellTest();
  ~ShellTest() override;

  // The device's language (set before Launch).
  std::string language = "ko";
  // Runs before every frame of Pump()/Wait() (a window test pumps its window's events here).
  std::function<void()> beforeFrame;
  // Changes to the server's test configuration (set before StartServer).
  std::function<void(varnok::server::ServerConfig&)> adjustServer;

  // Starts the server (fresh database on the first start; the same ports and database after
  // StopServer). Throws, naming the port and the cause, when a port cannot be bound.
  void StartServer();
  void StopServer();
  // The configuration the next StartServer uses (ports and database fixed after the first).
  varnok::server::ServerConfig& NextServerConfig() { return config_; }
  varnok::server::ServerApp& Server() { return *server_; }
  // The native entry and launch: the loading scene runs.
  void Launch();
  // A new start of the app: director, settings, catalogue and transport are made anew; the
  // store file and the writable folder (cache files) stay. Launches again.
  void Relaunch();

  // Lets virtual time pass frame by frame until pred() holds; false when maxRealSeconds of
  // real time ran out first.
  bool Pump(const std::function<bool()>& pred, double maxRealSeconds = 10);
  // Lets virtual time pass frame by frame until pred() holds; a failure that names `what`
  // when maxRealSeconds of real time ran out first. Use as ASSERT_TRUE(PumpUntil(...)).
  ::testing::AssertionResult PumpUntil(const std::string& what, const std::function<bool()>& pred,
                                       double maxRealSeconds = 10);
  // Lets `seconds` of virtual time pass (for what the screens do on the frame clock only).
  void Wait(float seconds);

  // Hands the running client an event as if the transport had received it (a scripted peer).
  void Deliver(uint16_t command, JDMsgPtr message);
  void DeliverError(uint16_t command, int code, JDMsgPtr message = {});
  // A host-check answer from host.
  void DeliverCheck(const std::string& host);

  // The first node of the type in the running scene, or null.
  template <class T>
  T* Find() const {
    auto all = varnok::scene::testkit::FindAll<T>(Scene());
    return all.empty() ? nullptr : all.front();
  }
  varnok::scene::Node* Scene() const;
  // The message box on screen, or null.
  MessageBoxLayer* Box() const { return Find<MessageBoxLayer>(); }
  // Waits until a message box is up and returns it (null on time-out).
  MessageBoxLayer* AwaitBox(double maxRealSeconds = 10);
  // Waits until the login scene is up and usable.
  LoginScene* AwaitLogin(double maxRealSeconds = 10);
  // Waits until the main layer is up.
  JDMainLayer* AwaitMain(double maxRealSeconds = 10);
  // Taps the box's confirm (or OK) button.
  void Confirm(MessageBoxLayer* box);

  // An account in the server's storage, as registration would have left it.
  uint32_t CreateAccount(const std::string& name, const std::string& password,
                         const std::string& email = "manager@example.org");
  // Types name and password into the login scene and taps its login button.
  // (The boxes are emptied first.)
  void TypeLogin(LoginScene* login, const std::string& name, const std::string& password);
  // Empties the box and types the text into it.
  static void Retype(varnok::scene::EditBox* box, const std::string& text);
  // The whole road to the front gate for a manager made in storage; see the header comment.
  JDMainLayer* LogInManager(const std::string& name = "manager01", const std::string& password = "secret-pass");

  varnok::scene::testkit::Harness& Harness() { return *harness_; }
  RecordingLink& Link() { return *link_; }
  ShellDevice& Device() { return *device_; }
  ComServerManager& Transport() { return *transport_; }
  // The writable folder (cache files) and the settings store file.
  std::string WritableDir() const;
  std::string StorePath() const;

 private:
  void MakeTransport();
  void DropClient();

  std::string dir_;
  std::unique_ptr<varnok::scene::testkit::Harness> harness_;
  std::shared_ptr<RecordingLink> link_;
  std::shared_ptr<ShellDevice> device_;
  std::unique_ptr<ComServerManager> transport_;
  ComServerManager* previous_ = nullptr;
  std::unique_ptr<varnok::server::ServerApp> server_;
  std::unique_ptr<varnok::testsupport::PortBlock> ports_;
  varnok::server::ServerConfig config_;
  bool configured_ = false;
  int oldRecvOkTime_ = 0;
  std::string oldRoot_;
  std::vector<std::string> oldPaths_;
};

}  // namespace shelltest
