/*
 * Runs the real client shell against a reference server inside one test process and lets a test
 * watch and bend the traffic between them. The fixture starts the server on loopback ports, puts a
 * transport over a recording link in place of the shared one, launches the app and then steps
 * frames until a predicate holds. Datagrams pass through the link, which notes commands and may
 * lose messages or answer them itself; events can also be handed straight to the transport. Server
 * settings, ports and the data folder outlive a relaunch of the client, while scenes, transport
 * and singletons are rebuilt. Teardown runs in a fixed order because these objects refer to each
 * other.
 */
#include "tests/support/ShellTestKit.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>
#include <Poco/Util/PropertyFileConfiguration.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app/AppDelegate.h"
#include "app/JDMainLayer.h"
#include "app/LoadMachine.h"
#include "app/LoginScene.h"
#include "app/SceneSwitch.h"
#include "app/ShellScenes.h"
#include "device/DeviceServices.h"
#include "net/codec/JDPacketClass.h"
#include "net/codec/MsgDigest.h"
#include "net/codec/PacketLayer.h"
#include "platform/core/Assets.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "platform/scene/Director.h"
#include "server/PasswordHasher.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "account/AccountLostPasswdLayer.h"

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;

namespace shelltest {

namespace {

// Command and message number of a datagram's first data packet; false for anything else.
bool FirstPart(const uint8_t* data, size_t size, uint16_t& command, int64_t& msgNo) {
  varnok::net::PacketHeader h;
  if (varnok::net::ParsePacketHeader(data, size, h) != varnok::net::kPacketSound) return false;
  if (h.kind != varnok::net::kPacketData) return false;
  msgNo = h.msgNo;
  // A later part, or one too short to hold the command, still returns true with msgNo set, but
  // leaves command as the caller set it. Callers start it at 0 and read 0 as "command unknown".
  if (h.index != 0 || size < varnok::net::kPacketHeaderSize + 30) return true;
  const uint8_t* m = data + varnok::net::kPacketHeaderSize;
  // The command is big-endian at bytes 28 and 29 of the message: 0x11 0x9b gives 4507.
  command = static_cast<uint16_t>((m[28] << 8) | m[29]);
  return true;
}

}  // namespace

// ---- RecordingLink ----

RecordingLink::RecordingLink() : udp_(std::make_shared<varnok::net::UdpDatagramLink>()) {
  udp_->Bind("127.0.0.1", 0);
  if (const char* slow = std::getenv("VARNOK_TEST_SLOW_LINK_MS")) delayMs_ = std::max(0, std::atoi(slow));
}

// Records the datagram, then loses it, answers it or passes it on. Lost and held datagrams also
// return true, so the sender sees an ordinary send and not a socket error.
bool RecordingLink::SendTo(const uint8_t* data, size_t size, const ABSocketAddress& to) {
  if (delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
  uint16_t command = 0;
  int64_t msgNo = 0;
  if (FirstPart(data, size, command, msgNo)) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Just the first part carries the command, so the message number is remembered here; later
    // parts of the same message arrive with command 0 and are recognised by that number.
    if (command != 0 && hold_.count(command)) heldMessages_.insert(msgNo);
    if (heldMessages_.count(msgNo)) {  // the scripted peer acknowledges the part
      varnok::net::PacketHeader h;
      if (varnok::net::ParsePacketHeader(data, size, h) == varnok::net::kPacketSound) {
        ByteBufferPtr ok = varnok::net::BuildOkPacket(h);
        // The acknowledgement is queued under the address the part was sent to, so ReceiveFrom can
        // present it as coming from that peer.
        acks_.emplace_back(std::string(reinterpret_cast<const char*>(ok->data), ok->len), to);
      }
    }
    // A message sent again keeps its number and is counted once: three sends of one message add
    // one entry to commands_. This comes before the drop check, so lost messages count as well.
    if (command != 0 && seen_.insert(msgNo).second) commands_.push_back(command);
    varnok::net::PacketHeader h;
    // Only a message that fits in one packet is kept, since its bytes after the packet header are
    // then the whole message. Nothing is reassembled for longer ones.
    if (command != 0 && varnok::net::ParsePacketHeader(data, size, h) == varnok::net::kPacketSound && h.count == 1) {
      last_[command] = std::string(reinterpret_cast<const char*>(data) + varnok::net::kPacketHeaderSize,
                                   size - varnok::net::kPacketHeaderSize);
    }
    if (command != 0 && drop_.count(command)) return true;  // lost on the way
    if (heldMessages_.count(msgNo)) return true;              // taken by the scripted peer
  }
  return udp_->SendTo(data, size, to);
}

// Scripted acknowledgements go first, without the slow-link delay. One larger than the caller's
// buffer stays queued and the real socket is read instead.
size_t RecordingLink::ReceiveFrom(uint8_t* buffer, size_t capacity, ABSocketAddress& from, int64_t timeoutMicros) {
  {
    // The lock ends with this block: holding it through the socket wait below would stall SendTo
    // and the test's own queries for the whole timeout.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!acks_.empty() && acks_.front().first.size() <= capacity) {
      const auto [bytes, sender] = acks_.front();
      acks_.pop_front();
      std::memcpy(buffer, bytes.data(), bytes.size());
      from = sender;
      return bytes.size();
    }
  }
  const size_t n = udp_->ReceiveFrom(buffer, capacity, from, timeoutMicros);
  if (n > 0 && delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
  return n;
}

ABSocketAddress RecordingLink::Canonical(const ABSocketAddress& to) { return udp_->Canonical(to); }

// Counts distinct messages whose first part was sent, including those dropped or held, so it does
// not show that the server received them.
int RecordingLink::Sent(uint16_t command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (uint16_t c : commands_) n += c == command;
  return n;
}

std::vector<uint16_t> RecordingLink::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

// Rebuilds the last single-packet message of this command from a copy of its bytes; empty when
// there was none. The address is a placeholder, not the real destination.
JDMsgPtr RecordingLink::Last(uint16_t command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = last_.find(command);
  if (it == last_.end()) return {};
  ByteBufferPtr bytes = ByteBuffer::copyOf(reinterpret_cast<const uint8_t*>(it->second.data()),
                                           static_cast<int>(it->second.size()));
  JDMsgPtr m(JDMsgClass::create(bytes.get(), ABSocketAddress("127.0.0.1", 0)));
  m->ParseHeader();
  // Leaves the read position just past the header, so the caller's reads start at the body.
  m->Position = JDMsgClass::HeaderSize;
  return m;
}

// Reads the text from the source tree, not through the running app, so a test compares the screen
// with an independent source. An unknown key gives an empty string.
std::string CatalogueText(const std::string& language, const std::string& key) {
  Poco::AutoPtr<Poco::Util::PropertyFileConfiguration> conf(new Poco::Util::PropertyFileConfiguration(
      std::string(VARNOK_SOURCE_DIR) + "/assets/" + language + ".messages.properties"));
  return conf->getString(key, "");
}

std::string ErrorText(const std::string& language, int code) {
  Poco::AutoPtr<Poco::Util::PropertyFileConfiguration> conf(new Poco::Util::PropertyFileConfiguration(
      std::string(VARNOK_SOURCE_DIR) + "/assets/" + language + ".error.properties"));
  // Keys hold the negated code: -12 is looked up as "c12". Widening first keeps the negation of
  // the smallest int from overflowing.
  return conf->getString("c" + std::to_string(-static_cast<long long>(code)), "");
}

void RecordingLink::Drop(uint16_t command) {
  std::lock_guard<std::mutex> lock(mutex_);
  drop_.insert(command);
}

// From now on first parts of this command are acknowledged here and never reach the server, so the
// client sees delivery but no reply. StopDropping does not undo this.
void RecordingLink::Hold(uint16_t command) {
  std::lock_guard<std::mutex> lock(mutex_);
  hold_.insert(command);
}

// Later sends pass again, including a repeat of a message that was lost before.
void RecordingLink::StopDropping(uint16_t command) {
  std::lock_guard<std::mutex> lock(mutex_);
  drop_.erase(command);
}

// ---- ShellTest ----

ShellTest::ShellTest() : dir_(Poco::TemporaryFile::tempName()) {
  Poco::File(dir_ + "/writable").createDirectories();
  Poco::File(dir_ + "/art").createDirectories();
  varnok::platform::Deployment::Shared().Set("secret.digest", "shell-test-secret");
  auto& assets = varnok::platform::Assets::Shared();
  // Asset paths and RecvOkTime are process-wide; the old values are kept so the destructor can put
  // them back for the next test.
  oldRoot_ = assets.Root();
  oldPaths_ = assets.SearchPaths();
  oldRecvOkTime_ = JDPacketClass::RecvOkTime;
  JDPacketClass::RecvOkTime = 40;
  AccountLostPasswdLayer::RequestCount() = 0;
  config_ = varnok::server::ServerConfig::Defaults();
  config_.bindHost = "127.0.0.1";
  // Four zeros tell StartServer to choose the ports itself; adjustServer may set any of them
  // first.
  config_.servicePort = config_.routerPort = config_.hostCheckPort = config_.mainPort = 0;
  config_.pbkdf2Iterations = 1000;
  config_.databasePath = dir_ + "/server.db";
  config_.notices.clear();
}

ShellTest::~ShellTest() {
  // The client goes before the server, and the folder last, because the server's database lies in
  // it.
  DropClient();
  if (server_) server_->Stop();
  server_.reset();
  InstallDeviceServices(nullptr);
  JDPacketClass::RecvOkTime = oldRecvOkTime_;
  auto& assets = varnok::platform::Assets::Shared();
  assets.SetRoot(oldRoot_);
  assets.SetSearchPaths(oldPaths_);
  try {
    // A failed removal is swallowed, since an exception leaving a destructor would end the test
    // program.
    Poco::File(dir_).remove(true);
  } catch (...) {
  }
}

std::string ShellTest::WritableDir() const { return dir_ + "/writable/"; }
std::string ShellTest::StorePath() const { return dir_ + "/settings.properties"; }

void ShellTest::StartServer() {
  // adjustServer and the choice of ports happen on the first start only. The flag stays set even
  // if that start fails or the server is stopped later.
  if (!configured_) {
    if (adjustServer) adjustServer(config_);
    configured_ = true;
    if (config_.servicePort == 0 && config_.routerPort == 0 && config_.hostCheckPort == 0 && config_.mainPort == 0) {
      // Three single ports, then one for each main port of each loop: 2 loops with 4 main ports
      // need 3 + 2 * 4 = 11, with the main ports from index 3 up. The block is a member, so its
      // claims last while the server is down.
      ports_ = std::make_unique<varnok::testsupport::PortBlock>(3 + config_.loops * config_.mainPortCount);
      config_.servicePort = (*ports_)[0];
      config_.routerPort = (*ports_)[1];
      config_.hostCheckPort = (*ports_)[2];
      config_.mainPort = (*ports_)[3];
    }
  }
  server_ = std::make_unique<varnok::server::ServerApp>(config_);
  try {
    server_->Start();
  } catch (const Poco::Exception& e) {
    server_.reset();
    throw std::runtime_error("the reference server did not start: " + e.displayText());
  }
  // Later starts come back on the same ports.
  config_.servicePort = server_->Udp().ServicePort();
  config_.routerPort = server_->Udp().RouterPort();
  config_.hostCheckPort = server_->Udp().HostCheckPort();
  const auto mains = server_->Udp().MainPorts();
  if (!mains.empty()) {
    config_.mainPort = mains.front();
    config_.mainPortCount = static_cast<int>(mains.size());
  }
}

void ShellTest::StopServer() {
  if (server_) server_->Stop();
  server_.reset();
}

// Needs the ports in config_, so StartServer must have run before. The short timeouts and sleeps
// keep the transport thread from slowing the tests.
void ShellTest::MakeTransport() {
  link_ = std::make_shared<RecordingLink>();
  ComServerManager::Timing timing;
  timing.receiveTimeoutMs = 1;
  timing.passSleepMs = 0;
  timing.idleSleepMs = 1;
  transport_ = std::make_unique<ComServerManager>(link_, varnok::platform::RealClock::Shared(), timing);
  // The instance that was there is kept, and DropClient puts it back before this transport is
  // destroyed.
  previous_ = ComServerManager::replaceInstance(transport_.get());
  transport_->ServiceAddress = ABSocketAddress("127.0.0.1", config_.servicePort);
  transport_->RouterHosts = {"127.0.0.1"};
  transport_->RouterPorts = {config_.routerPort};
}

// Can be called twice, or with no client launched: the destructor runs it after any Relaunch. The
// thread stops first so that it delivers nothing into scenes being torn down.
void ShellTest::DropClient() {
  if (transport_) transport_->stopThread();
  harness_.reset();  // the scenes go (and unregister) while the transport still exists
  SetLoadingSceneFactory({});
  SetLoginSceneFactory({});
  SetMainSceneFactory({});
  ReleaseAppDelegate();
  if (transport_) ComServerManager::replaceInstance(previous_);
  transport_.reset();
  AppIni::resetInstance();
  AppMsg::release();
  varnok::platform::KeyValueStore::Shared().Reset();
}

void ShellTest::Launch() {
  // Tests the flag, not server_, so a launch after StopServer runs the client with no server to
  // answer it.
  if (!configured_) StartServer();
  device_ = std::make_shared<ShellDevice>(language);
  InstallDeviceServices(device_);
  auto& assets = varnok::platform::Assets::Shared();
  assets.SetRoot(dir_ + "/art");
  assets.SetSearchPaths({std::string(VARNOK_SOURCE_DIR) + "/assets"});
  assets.SetWritablePath(WritableDir());
  varnok::platform::KeyValueStore::Shared().Reset();
  varnok::platform::KeyValueStore::Shared().Open(StorePath());
  AppIni::resetInstance();
  AppIni::getInstance()->TabletFlag = tk::CurrentTestScreen().tablet;
  AppMsg::release();
  AppUserInfo* user = AppUserInfo::getInstance();
  // DropClient does not release this singleton, so the previous launch's password and user number
  // are cleared by hand.
  user->Init();
  user->Password.clear();
  user->UserNo = 0;
  harness_ = std::make_unique<tk::Harness>();
  // The transport must be in place before applicationDidFinishLaunching below starts the app.
  MakeTransport();
  InstallShellScenes();
  VarnokNativeAppInit(nullptr);
  GetAppDelegate()->applicationDidFinishLaunching();
}

void ShellTest::Relaunch() {
  DropClient();
  Launch();
}

// Hands the transport a success event without any network traffic. The message is copied and
// parsed afresh, so the caller's object stays separate; with a null message the event has number 0
// and no body.
void ShellTest::Deliver(uint16_t command, JDMsgPtr message) {
  ComServerManager::Message e;
  e.kind = ComServerManager::EventSuccess;
  e.command = command;
  e.address = ABSocketAddress("127.0.0.1", config_.mainPort);
  e.msgNo = message ? message->MsgNo : 0;
  if (message) {
    ByteBufferPtr bytes = ByteBuffer::copyOf(message->Bytes(), message->Length);
    e.msg = JDMsgPtr(JDMsgClass::create(bytes.get(), e.address));
    e.msg->ParseHeader();
  }
  transport_->deliver(e);
}

void ShellTest::DeliverError(uint16_t command, int code, JDMsgPtr message) {
  ComServerManager::Message e;
  e.kind = ComServerManager::EventError;
  e.command = command;
  e.value = code;
  // Unlike Deliver, this shares the caller's message and does not copy it.
  e.msg = message;
  transport_->deliver(e);
}

void ShellTest::DeliverCheck(const std::string& host) {
  ComServerManager::Message e;
  e.kind = ComServerManager::EventCheck;
  // Uses the transport's own HostCheckPort constant, not the port the test server listens on.
  e.address = ABSocketAddress(host, ComServerManager::HostCheckPort);
  transport_->deliver(e);
}

sc::Node* ShellTest::Scene() const {
  sc::Director* d = sc::Director::existing();
  return d ? d->getRunningScene() : nullptr;
}

// The predicate is tested before the first frame, so a condition that already holds costs no
// frame. The limit is real time because the awaited reply comes from other threads, and the short
// sleep gives them a chance to run.
bool ShellTest::Pump(const std::function<bool()>& pred, double maxRealSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (beforeFrame) beforeFrame();
    harness_->frames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

::testing::AssertionResult ShellTest::PumpUntil(const std::string& what, const std::function<bool()>& pred,
                                                double maxRealSeconds) {
  if (Pump(pred, maxRealSeconds)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not seen within " << maxRealSeconds << " s of real time: " << what;
}

void ShellTest::Wait(float seconds) {
  // Rounds to whole frames at 60 a second: 0.3 gives 18.5, cut to 18. The count is fixed, however
  // long the frames really take.
  const int frames = static_cast<int>(seconds * 60 + 0.5f);
  for (int i = 0; i < frames; ++i) {
    if (beforeFrame) beforeFrame();
    harness_->frames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

MessageBoxLayer* ShellTest::AwaitBox(double maxRealSeconds) {
  MessageBoxLayer* box = nullptr;
  // A box counts only once its picture has reached full scale. On a timeout the result is null or
  // a box still short of that, so a non-null result alone does not prove it is fully open.
  Pump([&] { return (box = Box()) != nullptr && box->GetDialogPicture() &&
                    box->GetDialogPicture()->getScale() >= 1.f; },
       maxRealSeconds);
  return box;
}

LoginScene* ShellTest::AwaitLogin(double maxRealSeconds) {
  LoginScene* login = nullptr;
  Pump([&] { return (login = Find<LoginScene>()) != nullptr; }, maxRealSeconds);
  if (login) Wait(0.3f);  // the version check has run
  return login;
}

JDMainLayer* ShellTest::AwaitMain(double maxRealSeconds) {
  JDMainLayer* main = nullptr;
  Pump([&] { return (main = Find<JDMainLayer>()) != nullptr; }, maxRealSeconds);
  return main;
}

void ShellTest::Confirm(MessageBoxLayer* box) {
  if (box && box->GetOkButton()) tk::Tap(box->GetOkButton());
}

// Writes straight to the store of the running server, skipping sign-up; server_ must exist. The
// hash covers GetPasswordString's result, not the typed text, and uses the server's own iteration
// count.
uint32_t ShellTest::CreateAccount(const std::string& name, const std::string& password, const std::string& email) {
  varnok::server::AccountRecord a;
  a.name = name;
  a.nickName = name;
  a.email = email;
  a.country = "kr";
  a.flagNation = "kr";
  a.language = language;
  a.passwordHash = varnok::server::PasswordHasher(config_.pbkdf2Iterations).Hash(GetPasswordString(password));
  return server_->Store().InsertAccount(a);
}

void ShellTest::Retype(sc::EditBox* box, const std::string& text) {
  // Clears the box first so that earlier content does not mix with the new text.
  box->setText("");
  tk::TypeInto(box, text);
}

void ShellTest::TypeLogin(LoginScene* login, const std::string& name, const std::string& password) {
  Retype(login->GetNameBox(), name);
  Retype(login->GetPasswordBox(), password);
  tk::Tap(login->GetLoginButton());
}

// Starts whatever is not yet running, then logs in through the screen. On failure it records a
// non-fatal failure and returns null, so the caller must check the result before using it.
JDMainLayer* ShellTest::LogInManager(const std::string& name, const std::string& password) {
  if (!configured_) StartServer();
  if (!Scene()) Launch();
  LoginScene* login = AwaitLogin();
  if (!login) {
    ADD_FAILURE() << "the login scene did not come";
    return nullptr;
  }
  // The account has to exist before the login button is tapped, or the server would have no such
  // name to accept.
  CreateAccount(name, password);
  TypeLogin(login, name, password);
  JDMainLayer* main = AwaitMain();
  if (!main) ADD_FAILURE() << "the main layer did not come";
  return main;
}

}  // namespace shelltest
