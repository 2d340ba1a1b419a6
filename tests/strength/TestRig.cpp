/*
 * Runs the server program and a client without a window as separate processes, so that a test can
 * kill one while the other goes on. The server is launched with its settings as arguments and
 * reports its port on its first output line. The client is forked, prepares a group over the
 * network and lets a robot play the first student's test on the real screen. It shares its
 * progress through files in the work folder, which the test awaits and reads, and its exit code
 * names the stage that failed.
 */
#include "tests/strength/TestRig.h"

#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "RobotStudent.h"
#include "device/DeviceServices.h"
#include "groups/TestGroupInfo.h"
#include "net/ComServerManager.h"
#include "net/DatagramLink.h"
#include "net/Requests.h"
#include "net/UserData.h"
#include "platform/core/Assets.h"
#include "platform/core/Clock.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/gtp/GtpEngine.h"
#include "platform/scene/SceneTestKit.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "strength/RivovAdureFieldLayer.h"
#include "tests/support/BuiltProgram.h"

namespace fs = std::filesystem;
using namespace varnok::server::testkit;

namespace rig {

// ---------------------------------------------------------------------------------------
// The server program

namespace {
// Keeps the process handles alive beyond Start, one slot per process id. It returns a reference,
// so Start fills the slot and Kill empties it; an id not seen before gets an empty slot.
std::unique_ptr<Poco::ProcessHandle>& Handle(pid_t pid) {
  static std::map<pid_t, std::unique_ptr<Poco::ProcessHandle>> handles;
  return handles[pid];
}
}  // namespace

// The port is settled once here, so a server started again after Kill listens where the clients
// already send.
ServerProcess::ServerProcess(const TempDir& dir, int boards, bool fixedPositions)
    : dir_(dir), boards_(boards), fixed_(fixedPositions), port_(mainPort_[0]) {
  // Each Start reads this same file. Client::Run sets the same key to the same value, so the two
  // must be changed together.
  std::ofstream(dir_.Path("deployment.properties")) << "secret.digest = t3st-s3cret-key\n";
}

ServerProcess::~ServerProcess() { Kill(); }

// The path does not change between starts: a server started after Kill opens the database the
// killed one left behind.
std::string ServerProcess::DatabasePath() const { return dir_.Path("e2e.db"); }

// Launches the server and blocks until it has printed its first line. The result is true only if
// it listens on the port chosen in the constructor.
bool ServerProcess::Start() {
  Poco::Pipe out;
  std::vector<std::string> args = {"--deployment", dir_.Path("deployment.properties"),
                                   "--set", "storage.path=" + DatabasePath(),
                                   "--set", "security.pbkdf2.iterations=1000",
                                   "--set", "server.port.service=0", "--set", "server.port.router=0",
                                   "--set", "server.port.hostcheck=0",
                                   "--set", "server.port.main=" + std::to_string(port_),
                                   "--set", "codes.boards=" + std::to_string(boards_)};
  // Board 1 from given stones (black E5, white C3) and 4 + 4 random ones, the others wholly
  // random; or, fixed, every board from the same five black and five white stones,
  // alternating: C3 G7 C7 G3 E3 E7 C5 G5 D4 F6 (board rows from the bottom).
  const std::vector<std::string> data =
      fixed_ ? std::vector<std::string>(3, "0:0:0:0:2:0:9:8282c6868286c6828482c4868284c6848383c585")
             : std::vector<std::string>{"0:4:4:0:2:0:9:8484c286", "0:5:5:0:2:0:9", "0:5:5:0:2:0:9"};
  // The setting names count from 1, so data[0] becomes board.data.1. All three are passed,
  // whatever the number of boards.
  for (size_t n = 0; n < data.size(); ++n) {
    args.push_back("--set");
    args.push_back("board.data." + std::to_string(n + 1) + "=" + data[n]);
  }
  const auto server = testsupport::Built(std::string(VARNOK_BINARY_DIR) + "/server/varnok-server", args);
  // Only the standard output goes into the pipe; input and error output stay those of the test
  // program.
  auto handle = std::make_unique<Poco::ProcessHandle>(
      Poco::Process::launch(server.program, server.args, nullptr, &out, nullptr));
  Poco::PipeInputStream in(out);
  std::string line;
  // Waits for the server's first line. If the server ends without printing, the pipe closes and
  // the line stays empty, which the search below treats as a failed start.
  std::getline(in, line);
  const size_t at = line.find(", main ");
  if (at == std::string::npos) {
    handle->wait();  // it ended without listening; its reason is in its log
    return false;
  }
  // The searched text is seven characters long, so the number begins at + 7, and atoi stops at the
  // first character that is not a digit: ", main 4711" gives 4711.
  const int listening = std::atoi(line.c_str() + at + 7);
  // Stored before the port is compared, so that Kill also ends a server that came up on another
  // port.
  pid_ = static_cast<pid_t>(handle->id());
  Handle(pid_) = std::move(handle);
  return listening == port_;
}

// Ends the server without giving it a chance to shut down in order, so a test sees just what had
// reached the database. A second call does nothing, as pid_ is -1 by then.
void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  // Returns only when the process is gone; until then it could still hold the port and the
  // database that the next Start needs.
  waitpid(pid_, &status, 0);
  Handle(pid_).reset();
  pid_ = -1;
}

// ---------------------------------------------------------------------------------------
// Child processes

pid_t StartClient(const ClientOptions& options) {
  // Output still buffered would be copied into the child by fork and could then appear twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // and if the test program itself dies, the client goes too
    // Leaves without running the exit handlers and static destructors copied from the test
    // program, and never returns into the test's own code.
    _exit(RunClient(options));
  }
  return pid;
}

int ClientProcess::Wait(int timeoutSeconds) {
  const int status = WaitClient(pid_, timeoutSeconds);
  // WaitClient has collected the process by now, and its number may be given to another one, so a
  // later Kill must not use it.
  pid_ = -1;
  return status;
}

void ClientProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// Polls, because waitpid has no time limit of its own. Returns the client's exit code, for example
// 3 when its setup failed, or -1 if a signal ended it or the time ran out; in the latter case the
// client is killed and collected first.
int WaitClient(pid_t pid, int timeoutSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Looks every 5 ms, so a test can act soon after the client has reached a point. Client::Write
// renames finished files into place, so a file found under its final name is complete.
bool WaitForFile(const std::string& path, int timeoutSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Splits each line at its first " = ", so a value may itself contain that text or be empty: "moves
// = " gives an empty string. Lines without it are skipped, the last of equal keys wins, and a file
// that cannot be opened gives an empty map.
std::map<std::string, std::string> ReadKeyValues(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// The client

namespace {

// Answers the app's questions about the device with fixed values, so runs do not depend on the
// machine. dataPath must be set before the app looks for the territory library under it.
class AcademyDevice : public DeviceServices {
 public:
  int IsEduAppFlag() override { return 1; }
  std::string GetDeviceID() override { return "device-e2e"; }
  std::string GetCountrylso() override { return "kor"; }
  std::string GetLanguage() override { return "en"; }
  std::string getMyPackageDataPath() override { return dataPath; }
  std::string dataPath;
};

// Drops, duplicates and holds back datagrams both ways, seeded.
class LossyLink final : public varnok::net::DatagramLink {
 public:
  // Both directions draw from one generator, so the same seed gives the same series of draws, but
  // which datagram meets which draw depends on the order of the calls.
  LossyLink(std::shared_ptr<varnok::net::UdpDatagramLink> inner, const ClientOptions& o, uint32_t seed)
      : inner_(std::move(inner)), loss_(o.loss), dup_(o.dup), reorder_(o.reorder), rng_(seed) {}
  bool SendTo(const uint8_t* data, size_t size, const ABSocketAddress& to) override {
    // A lost datagram is reported as sent, as with real UDP, where the sender learns nothing of
    // the loss.
    if (Chance(loss_)) return true;
    if (Chance(reorder_)) {
      // Held until a later datagram gets through: if A is held and B is sent, B leaves first and A
      // follows.
      held_.push_back({std::vector<uint8_t>(data, data + size), to});
      return true;
    }
    bool ok = inner_->SendTo(data, size, to);
    if (Chance(dup_)) inner_->SendTo(data, size, to);
    // What was held back goes out after a later datagram: it arrives out of order.
    while (!held_.empty()) {
      // Held datagrams go straight to the inner link, so they are not drawn for loss or
      // duplication again.
      inner_->SendTo(held_.front().bytes.data(), held_.front().bytes.size(), held_.front().to);
      held_.pop_front();
    }
    return ok;
  }
  size_t ReceiveFrom(uint8_t* buffer, size_t capacity, ABSocketAddress& from, int64_t timeout) override {
    // A duplicate kept by an earlier call is delivered first, without touching the socket or
    // drawing again.
    if (!again_.empty()) {
      const auto d = again_.front();
      again_.pop_front();
      std::copy(d.bytes.begin(), d.bytes.end(), buffer);
      from = d.to;
      return d.bytes.size();
    }
    const size_t n = inner_->ReceiveFrom(buffer, capacity, from, timeout);
    if (n == 0) return 0;
    // To the caller a dropped datagram looks like a wait in which nothing came.
    if (Chance(loss_)) return 0;
    if (Chance(dup_)) again_.push_back({std::vector<uint8_t>(buffer, buffer + n), from});
    return n;
  }
  ABSocketAddress Canonical(const ABSocketAddress& to) override { return inner_->Canonical(to); }

 private:
  // The address is the destination for entries in held_ and the sender for entries in again_.
  struct Datagram {
    std::vector<uint8_t> bytes;
    ABSocketAddress to;
  };
  // A rate of 0 is decided without a draw, so switching one kind of disturbance off also shifts
  // the draws of the others. The draw lies below 1, so a rate of 1 always hits.
  bool Chance(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  std::shared_ptr<varnok::net::UdpDatagramLink> inner_;
  double loss_, dup_, reorder_;
  std::mt19937 rng_;
  std::deque<Datagram> held_, again_;
};

// One run of the client: SetUp brings the server and the local objects to a started test, PlayTest
// plays it through the screen. As communication delegate it only queues what arrives; Exchange
// later picks the reply it waits for.
class Client : public ComServerManagerDelegateProtocol {
 public:
  explicit Client(const ClientOptions& o) : o_(o) {}

  bool onComSuccess(JDMsgClass* m, int command, const ABSocketAddress&, int64_t no) override {
    replies_.push_back({false, command, 0, no, JDMsgPtr(m, true)});
    return true;
  }
  // An error can come without a message, so the queued pointer may be empty and must not be read
  // unchecked.
  bool onComError(JDMsgClass* m, int command, int code, int64_t no) override {
    replies_.push_back({true, command, code, no, m ? JDMsgPtr(m, true) : JDMsgPtr()});
    return true;
  }

  int Run();

 private:
  // msgNo ties a reply to its request. After a timeout command holds the request's own command and
  // code is -1.
  struct Event {
    bool error = false;
    int command = 0;
    int code = 0;
    int64_t msgNo = 0;
    JDMsgPtr msg;
  };
  // Moves network and scene on by one step, with a short sleep so as not to spin. The waiting
  // loops in Exchange and PlayTest both run on it, so a long pause between calls holds up the
  // screen as well.
  void Pump() {
    com_->pushSendPacketReal();
    com_->processEventFrame();
    harness_->frames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  // Sends a request and pumps until its reply (or error) arrives, at most 10 s.
  Event Exchange(JDMsgPtr m) {
    const int64_t no = m->MsgNo;
    com_->copySendMsg(m.get(), 8);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      Pump();
      for (auto it = replies_.begin(); it != replies_.end(); ++it) {
        // Replies to other requests stay in the queue; only the matching number counts, whatever
        // the order of arrival.
        if (it->msgNo == no) {
          // Copied before the erase, which destroys the queued entry.
          Event e = *it;
          replies_.erase(it);
          return e;
        }
      }
    }
    return {true, m->Command, -1, no, {}};
  }
  // Sends a request and accepts only the given reply command. Anything else goes to client.log
  // with both commands and the code, and out is left untouched.
  bool Expect(JDMsgPtr m, int reply, JDMsgPtr* out = nullptr) {
    const int command = m->Command;
    Event e = Exchange(m);
    if (e.error || e.command != reply) {
      Note("failed", "request " + std::to_string(command) + " -> " + std::to_string(e.command) + " code " + std::to_string(e.code));
      return false;
    }
    if (out) *out = e.msg;
    return true;
  }
  void Note(const std::string& key, const std::string& value) {
    // Opened and closed for each entry, so what was noted before the client is killed is already
    // in the file.
    std::ofstream(o_.workDir + "/client.log", std::ios::app) << key << " = " << value << "\n";
  }
  void Write(const std::string& file, const std::vector<std::pair<std::string, std::string>>& lines) {
    std::ofstream out(o_.workDir + "/" + file + ".tmp");
    for (const auto& [k, v] : lines) out << k << " = " << v << "\n";
    // Closed first, so that the whole text is written before the rename makes the file visible to
    // a waiting test.
    out.close();
    fs::rename(o_.workDir + "/" + file + ".tmp", o_.workDir + "/" + file);
  }
  bool SetUp();
  bool PlayTest();

  ClientOptions o_;
  std::unique_ptr<varnok::scene::testkit::Harness> harness_;
  std::unique_ptr<ComServerManager> com_;
  std::deque<Event> replies_;
  std::string digest_;
  Poco::AutoPtr<TestGroupInfo> group_;
  Poco::AutoPtr<TestUserInfo> student_;
};

// Two digits per byte, the high half first, so 0x0a becomes "0a" and the length is always twice
// the number of bytes.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s.push_back(d[b >> 4]);
    s.push_back(d[b & 15]);
  }
  return s;
}

// Has two ways in. With registerManager it creates the account, the group and the students;
// without it, it relies on what an earlier run left in the server's database. Both ways log in,
// read the student list and start the first student's test.
bool Client::SetUp() {
  AppIni* ini = AppIni::getInstance();
  AppUserInfo* user = AppUserInfo::getInstance();
  JDMsgPtr r;
  // The service state first, as the loading scene asks it: the server sends an address that
  // has not shown it receives only a few times what it sent, and this reply is short.
  if (!Expect(MakeEmptyRequest(6300, true), 6301)) return false;
  if (!Expect(MakeEmptyRequest(1216, true), 1217, &r) || !ini->ParseSystemCode3(r.get())) return false;
  digest_ = Digest("academy!");
  if (o_.registerManager) {
    if (!Expect(Req(3718).text("Lee Manager").i32(800101).text("010-0000-1111").Make(), 3719, &r)) return false;
    // The first registration reply hands out a key that the second request must carry.
    const int64_t regKey = r->pop64();
    if (!Expect(Req(1298).i64(regKey).text("lee").text(digest_).text("kr").text("op").text("ko")
                    .text("lee@example.org").i8(0).i32(33).i8(0).Make(),
                1341, &r)) {
      return false;
    }
    SetUserInfoData(r.get(), digest_);
  }
  // The manager logs in.
  if (!Expect(MakeLoginMsg("lee", digest_, user->UserNo), 1343, &r) || !SetUserInfoData(r.get(), digest_)) return false;
  // Valid only now that SetUserInfoData has taken over the login reply; the group requests below
  // carry both values.
  const int64_t key = user->LoginKey;
  const uint32_t userNo = user->UserNo;
  // A fixed key lets a later run find the group that the first one created.
  const int64_t groupKey = 1766500000123456;
  if (o_.registerManager) {
    // A group of three students, filled in, its tests requested, the first student's started.
    if (!Expect(Req(3002).i64(key).u32(userNo).i64(groupKey).i16(3).text("Class 1").text("Lee").text("Seoul").text("Mapo").Make(), 3003)) return false;
  }
  if (!Expect(Req(3020).i64(key).u32(userNo).i64(groupKey).Make(), 3021, &r)) return false;
  // Taken off only to reach the count behind them. Values must be read in the order and width in
  // which they were written, or all that follow are wrong.
  r->popu32();
  r->pop64();
  const int n = r->pop32();
  std::vector<Poco::AutoPtr<TestUserInfo>> students;
  for (int i = 0; i < n; ++i) {
    Poco::AutoPtr<TestUserInfo> s = TestUserInfo::create();
    s->StudentNo = r->popu32();
    s->Value1 = r->pop64();
    s->BirthDate = r->pop32();
    s->CurrentLevel = r->pop16();
    s->TryLevel = r->pop16();
    s->ResultLevel = r->pop16();
    s->TestStatus = r->pop8();
    s->Value2 = r->pop8();
    // The name may be absent, and the student then keeps the one it was created with.
    if (auto name = r->popjdptr()) s->Name = name->str();
    // The list entry does not carry the owner and the group, so they are filled in from the
    // request.
    s->Owner = userNo;
    s->GroupKey = groupKey;
    students.push_back(s);
  }
  // The code below uses indexes 0 to 2 without further checks.
  if (students.size() != 3) return false;
  if (o_.registerManager) {
    Req save(3024);
    save.i64(key).u32(userNo).i64(groupKey).i16(3);
    const char* names[] = {"Min", "Joon", "Seo"};
    // The numbers come from the list just read. Birth dates run from 100101 to 100103, and each
    // student gets current level 20 and try level 15.
    for (int i = 0; i < 3; ++i) save.u32(students[i]->StudentNo).i32(100101 + i).i16(20).i16(15).text(names[i]);
    if (!Expect(save.Make(), 3025)) return false;
    if (!Expect(Req(3006).i64(key).u32(userNo).i64(groupKey).Make(), 3007)) return false;
    for (int i = 0; i < 3; ++i) {
      // The list was read before the save, so the local copies are brought into line by hand
      // instead of being fetched again.
      students[i]->TryLevel = 15;
      students[i]->CurrentLevel = 20;
      students[i]->Name = names[i];
    }
  }
  student_ = students[0];
  // Sent on every run, also when the test was started by an earlier one; the reply must be 3607
  // each time.
  if (!Expect(Req(3606).u32(userNo).i64(groupKey).u32(student_->StudentNo).Make(), 3607)) return false;
  student_->TestStatus = 1;
  group_ = TestGroupInfo::create();
  group_->Owner = userNo;
  group_->GroupKey = groupKey;
  group_->Status = 2;
  group_->Students = students;
  return true;
}

// Lets the robot play until the screen closes itself, at most 240 seconds. It succeeds only if the
// end screen was seen as well, so a screen that closes early counts as a failure.
bool Client::PlayTest() {
  using namespace varnok::scene;
  varnok::scene::Scene* scene = harness_->runEmptyScene();
  bool closed = false;
  Poco::AutoPtr<RivovAdureFieldLayer> screen =
      RivovAdureFieldLayer::create(AppUserInfo::getInstance(), group_.get(), student_.get());
  // Captures local variables by reference, so the screen must not call it once PlayTest has
  // returned. The counted pointer held here keeps the layer alive after it leaves the scene.
  screen->SetCloseHandler([&] {
    closed = true;
    screen->removeFromParent();
  });
  com_->resetComServerDelegate(this);
  scene->addChild(screen.get());
  robot::RobotStudent student(screen.get(), o_.randomStudent ? robot::MakeRandomMover(o_.seed)
                                                              : robot::MakeGnuGoMover(1, o_.seeded ? 1 : 0));
  // Seeded runs start every board from ten given stones.
  student.SetStoneLimit(o_.robotStoneLimit, o_.seeded ? 10 : -1);

  bool marked = false, snapshot = false, readyTapped = false, endSeen = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  while (!closed && std::chrono::steady_clock::now() < end) {
    Pump();
    if (TempReadyLayer* ready = screen->GetReadyLayer(); ready && !readyTapped) {
      harness_->advance(0.3f);  // the pop-in
      testkit::Tap(ready->GetYesButton());
      // The ready layer may still be there in the next rounds; the flag keeps it from being tapped
      // twice.
      readyTapped = true;
      Pump();
      // What the resumed board starts from: its stored stones and sums.
      if (TestPanInfo2* b = screen->GetBoards() ? screen->GetBoards()->Board(screen->GetGameIndex()) : nullptr) {
        // Writes both the stored stones of the board and the record the screen built from them, so
        // a test can compare the two with what was played before an interruption.
        Write("started", {{"board", std::to_string(screen->GetGameIndex())},
                          {"moves", Hex(b->moves)},
                          {"record", Hex(screen->GetPanView()->GetPanData()->MoveBytes())},
                          {"studentWorth", std::to_string(b->studentWorthSum)},
                          {"computerWorth", std::to_string(b->computerWorthSum)},
                          {"studentMoves", std::to_string(b->studentMoves)}});
        snapshot = true;
      }
      continue;
    }
    student.Step();
    // The student's stones played on the board in front (prepared ones do not count).
    int played = 0;
    if (BKPanView* view = screen->GetPanView()) {
      // Adds 1 for each entry that is a stone, was played rather than prepared, and has colour 0,
      // the student's.
      for (const auto& d : view->GetPanData()->Moves()) played += d->isStone && d->played && d->color == 0;
    }
    // Written once, when the chosen board is in front, in play and holds enough student stones:
    // with markStones 3, at the third one. A negative markBoard switches it off.
    if (!marked && o_.markBoard >= 0 && screen->GetGameIndex() == o_.markBoard && played >= o_.markStones &&
        screen->BoardInPlay()) {
      marked = true;
      Write("marker", {{"board", std::to_string(o_.markBoard)}});
    }
    if (BTestEndLayer* endLayer = screen->GetEndLayer(); endLayer && !endSeen) {
      endSeen = true;
      harness_->advance(0.3f);
      std::vector<std::pair<std::string, std::string>> lines;
      const auto& boards = screen->GetBoards()->Boards();
      lines.push_back({"boards", std::to_string(boards.size())});
      for (size_t k = 0; k < boards.size(); ++k) {
        Node* stamp = endLayer->GetStamp(static_cast<int>(k));
        const std::string p = "board." + std::to_string(k) + ".";
        // A stamp can be missing, so its name and visibility are written as "none" and "0" instead
        // of being read from it.
        lines.push_back({p + "stamp", stamp ? stamp->getName() : "none"});
        lines.push_back({p + "stampVisible", stamp && stamp->isVisible() ? "1" : "0"});
        lines.push_back({p + "indicatorStamp", screen->GetStamp(static_cast<int>(k), true)->isVisible() ? "ok"
                                               : screen->GetStamp(static_cast<int>(k), false)->isVisible() ? "fail"
                                                                                                          : "none"});
        lines.push_back({p + "level", std::to_string(boards[k]->level)});
        lines.push_back({p + "moves", Hex(boards[k]->moves)});
        lines.push_back({p + "studentWorth", std::to_string(boards[k]->studentWorthSum)});
        lines.push_back({p + "computerWorth", std::to_string(boards[k]->computerWorthSum)});
        lines.push_back({p + "studentMoves", std::to_string(boards[k]->studentMoves)});
      }
      lines.push_back({"studentTestStatus", std::to_string(student_->TestStatus)});
      lines.push_back({"robotError", student.Error()});
      Write("end", lines);
      // Tapped after the results are written, because this leads to the close handler and so to
      // the end of the loop.
      testkit::Tap(endLayer->GetCheckButton());
    }
  }
  (void)snapshot;
  // Replies must reach this object again, as closing the group in Run waits for one in Exchange.
  com_->setComServerDelegate(this);
  if (!closed) Note("failed", "the test did not close in time");
  return closed && endSeen;
}

// Builds the app's surroundings, then runs the stages in order. The result becomes the exit code:
// 0 for success, 2 when no socket could be bound, 3 for the setup, 4 for the played test and 5 for
// closing the group.
int Client::Run() {
  varnok::platform::Deployment::Shared().Set("secret.digest", "t3st-s3cret-key");
  auto& assets = varnok::platform::Assets::Shared();
  assets.SetRoot(std::string(VARNOK_SOURCE_DIR) + "/assets");
  // Game files and other data stay in the work folder (shared by the runs of one test).
  assets.SetWritablePath(o_.workDir + "/data/");
  // A forked client starts with a copy of the test program's memory, so stored values from there
  // are cleared.
  varnok::platform::KeyValueStore::Shared().Reset();
  AppIni::getInstance()->Language = "en";
  // The package data folder holds the territory library where the app would have it.
  auto device = std::make_shared<AcademyDevice>();
  device->dataPath = o_.workDir + "/package";
  fs::create_directories(device->dataPath + "/lib");
  // A later run in the same work folder finds the link already there, and creating it again would
  // throw.
  if (!fs::exists(device->dataPath + "/lib/libubterritory.so")) {
    fs::create_symlink(UBTERRITORY_PATH, device->dataPath + "/lib/libubterritory.so");
  }
  InstallDeviceServices(device);
  harness_ = std::make_unique<varnok::scene::testkit::Harness>();
  auto udp = std::make_shared<varnok::net::UdpDatagramLink>();
  // Port 0 lets the system pick a free one, so several clients can run side by side.
  if (!udp->Bind("127.0.0.1", 0)) return 2;
  std::shared_ptr<varnok::net::DatagramLink> link = udp;
  // The disturbing link is put in between only if at least one rate is above 0.
  if (o_.loss > 0 || o_.dup > 0 || o_.reorder > 0) link = std::make_shared<LossyLink>(udp, o_, o_.seed);
  ComServerManager::Timing timing;
  timing.receiveTimeoutMs = 1;
  timing.passSleepMs = 0;
  timing.idleSleepMs = 1;
  com_ = std::make_unique<ComServerManager>(link, varnok::platform::RealClock::Shared(), timing);
  // Makes this manager the shared one, so that code asking for the instance uses the same link.
  // com_ still owns it.
  ComServerManager::replaceInstance(com_.get());
  com_->MakeServerSocket("127.0.0.1", o_.serverPort);
  com_->setComServerDelegate(this);
  com_->startThread();

  varnok::platform::GtpEngineSettings engine = varnok::platform::GtpEngineSettings::Defaults();
  engine.command = {"/usr/games/gnugo", "--mode", "gtp", "--level", "1"};
  engine.moveSeconds = 0;
  engine.randomSeed = o_.seeded ? 1 : 0;
  varnok::platform::InstallAIEngine(std::make_shared<varnok::platform::GtpEngine>(engine));

  int status = 0;
  if (!SetUp()) {
    status = 3;
  } else if (!PlayTest()) {
    status = 4;
  } else if (o_.closeGroupTests) {
    JDMsgPtr r;
    AppUserInfo* user = AppUserInfo::getInstance();
    // Reached only after a finished test; the password digest goes along with the request.
    if (!Expect(Req(3014).i64(1).u32(user->UserNo).i64(group_->GroupKey).i8(3).text(digest_).Make(), 3015, &r)) {
      status = 5;
    } else {
      r->popu32();
      r->pop64();
      Write("closed", {{"groupStatus", std::to_string(r->pop8())}});
    }
  }
  // The engine goes first, then the thread is stopped, and the shared instance is cleared before
  // com_ is destroyed with the client, so nothing is left pointing at it.
  varnok::platform::InstallAIEngine(nullptr);
  com_->stopThread();
  ComServerManager::replaceInstance(nullptr);
  return status;
}

}  // namespace

// Runs the client in the calling process and replaces its shared objects, which is why StartClient
// calls it in a forked child.
int RunClient(const ClientOptions& options) {
  Client c(options);
  return c.Run();
}

}  // namespace rig
