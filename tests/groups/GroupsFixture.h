#pragma once
// The fixture of the academy screen tests, on the shell test kit: the reference server on
// loopback with a fresh database, the real launch and login of a manager (typed into the login
// scene) and the main layer with the front gate; the pictures are the art generator's. The
// group list is opened from the front gate as a manager does; a stand-in test screen records
// which student's test was started.
#include <gtest/gtest.h>


#include <functional>
#include <string>
#include <vector>

#include "app/JDMainLayer.h"
#include "app/LoginScene.h"
#include "groups/FrontGateLayer.h"
#include "groups/GroupListLayer.h"
#include "groups/GroupUserListLayer.h"
#include "net/ComServerManager.h"
#include "net/codec/MsgDigest.h"
#include "platform/core/Assets.h"
#include "platform/scene/SceneTestKit.h"
#include "server/ServerApp.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "tests/server/ServerTestKit.h"
#include "tests/support/ShellTestKit.h"
#include "ui/MessageBoxLayer.h"

namespace groupstest {

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;

// The stand-in for the strength-test screen: it only remembers whose test it shows.
class TestScreenStandIn : public JDAnimationLayer {
 public:
  static inline std::vector<std::pair<int64_t, uint32_t>> shown;
};

class GroupsScreenTest : public shelltest::ShellTest {
 protected:
  static constexpr const char* kManager = "lee";
  static constexpr const char* kPassword = "academy!";

  void SetUp() override {
    varnok::server::testkit::UseTestSecret();
    language = Language();
    adjustServer = [this](varnok::server::ServerConfig& c) {
      Adjust(c);
      testName = c.testName;
    };
    TestScreenStandIn::shown.clear();
    MainScreenFactories f = GetMainScreenFactories();
    f.testField = [](AppUserInfo*, TestGroupInfo* group, TestUserInfo* student) -> Poco::AutoPtr<JDAnimationLayer> {
      TestScreenStandIn::shown.push_back({group->GroupKey, student->StudentNo});
      return Poco::AutoPtr<JDAnimationLayer>(new TestScreenStandIn());
    };
    SetMainScreenFactories(f);
    StartServer();
    main = LogInManager(kManager, kPassword);
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    MainScreenFactories f = GetMainScreenFactories();
    f.testField = nullptr;
    SetMainScreenFactories(f);
  }

  virtual void Adjust(varnok::server::ServerConfig&) {}
  virtual std::string Language() const { return "en"; }

  // ---- time and waiting ----
  // Runs frames until cond holds; fails the test after 10 s of real time.
  bool Until(const std::function<bool()>& cond, const char* what = "condition") {
    const bool ok = Pump(cond, 10);
    if (!ok) ADD_FAILURE() << "timed out waiting for " << what;
    return ok;
  }
  void Advance(float seconds) { Wait(seconds); }
  // Waits until no request of the screen is outstanding (no waiting indicator) and the
  // transport is idle, then lets the animations end.
  void Settle() {
    Wait(0.25f);  // requests go out 0.1 to 0.2 s after the touch that asks for them
    Until([&] { return Waiting() == nullptr && Transport().SendingCount() == 0 &&
                       Transport().PendingCount() == 0 && Transport().EventCount() == 0; },
          "the screen to settle");
    Wait(0.6f);
  }
  sc::Node* Waiting() { return tk::FindByTag(Scene(), 6000); }

  // ---- what a person sees ----
  std::string BoxText() {
    MessageBoxLayer* b = Box();
    return b ? b->GetText() : std::string();
  }
  // Waits for a message box, lets it pop in and answers it with its first button.
  std::string AwaitBoxAndClose() {
    Until([&] { return Box() != nullptr; }, "a message box");
    Advance(0.3f);
    MessageBoxLayer* b = Box();
    if (!b) return {};
    std::string text = b->GetText();
    tk::Tap(b->GetOkButton());
    Advance(0.3f);
    return text;
  }
  // Waits for the error box of a lost request (the transport gives up after its resends).
  std::string AwaitLossAndClose() {
    Until([&] { return Box() != nullptr; }, "the error box");
    EXPECT_EQ(Waiting(), nullptr) << "the waiting indicator stays";
    return AwaitBoxAndClose();
  }
  // Replaces the box's text as a person would: tap, delete everything, type, return.
  static void Type(sc::EditBox* box, const std::string& text) {
    ASSERT_NE(box, nullptr);
    tk::Tap(box);
    if (!box->isEditing()) box->openKeyboard();
    // Bounded: a box that refills itself fails the test instead of hanging it.
    for (size_t n = box->getText().size(); n > 0 && !box->getText().empty(); --n) box->deleteBackward();
    ASSERT_TRUE(box->getText().empty()) << "the box keeps \"" << box->getText() << "\" after every character was deleted";
    box->insertText(text);
    box->pressReturn();
  }
  std::string Text(const std::string& key) { return GetMessageString(key); }
  AppUserInfo* User() { return AppUserInfo::getInstance(); }

  // ---- screens ----
  // The group list, opened from the front gate.
  GroupListLayer* OpenList() {
    if (!Find<FrontGateLayer>()) main->MakeFrontGateLayer();
    Wait(0.2f);
    FrontGateLayer* gate = Find<FrontGateLayer>();
    EXPECT_NE(gate, nullptr);
    if (!gate) return nullptr;
    tk::Tap(gate->GetGroupListButton());
    Settle();
    GroupListLayer* list = Find<GroupListLayer>();
    EXPECT_NE(list, nullptr) << "the group list did not open";
    return list;
  }
  // A new start of the app with another manager logged in (a new account).
  void LogInAnother(const std::string& name, const std::string& password) {
    Relaunch();
    main = LogInManager(name, password);
    ASSERT_NE(main, nullptr);
  }
  // A new start of the app with an existing manager.
  void LogInAgain(const std::string& name, const std::string& password) {
    Relaunch();
    LoginScene* login = AwaitLogin();
    ASSERT_NE(login, nullptr);
    TypeLogin(login, name, password);
    main = AwaitMain();
    ASSERT_NE(main, nullptr);
  }

  // ---- the fixture's own requests ----
  // Grants the group's tests as the manager's request does, after giving every row never saved
  // a student (the server refuses a request while a row is empty): "S1", "S2", ..., 10 kyu
  // trying 8 kyu. Rows saved before keep what they hold.
  void Grant(int64_t groupKey) {
    int n = 0;
    for (varnok::server::StudentRecord s : Server().Store().ListStudents(User()->UserNo, groupKey)) {
      ++n;
      if (!s.name.empty() && s.birthDate != 0) continue;
      s.name = "S" + std::to_string(n);
      s.birthDate = 100101;
      s.currentLevel = 20;
      s.tryLevel = 15;
      Server().Store().PutStudent(s);
    }
    Request(varnok::server::testkit::Req(3006).i64(User()->LoginKey).u32(User()->UserNo).i64(groupKey).Make(),
            3007);
  }
  // Sends a request and waits for its reply; its delegate goes in front of any screen.
  JDMsgPtr Request(JDMsgPtr m, int replyCommand) {
    struct Catch : ComServerManagerDelegateProtocol {
      int64_t no = 0;
      JDMsgPtr reply;
      int command = 0;
      int error = 0;
      bool onComSuccess(JDMsgClass* msg, int c, const ABSocketAddress&, int64_t n) override {
        if (n != no) return false;
        reply = JDMsgPtr(msg, true);
        command = c;
        return true;
      }
      bool onComError(JDMsgClass*, int, int code, int64_t n) override {
        if (n != no) return false;
        error = code;
        return true;
      }
    } c;
    c.no = m->MsgNo;
    Transport().setComServerDelegate(&c);
    Transport().copySendMsg(m.get(), Transport().ServerSocket, 5);
    Until([&] { return !c.reply.isNull() || c.error != 0; }, "a reply");
    Transport().resetComServerDelegate(&c);
    EXPECT_EQ(c.error, 0) << "request " << m->Command;
    EXPECT_EQ(c.command, replyCommand);
    return c.reply;
  }
  // Sends a request the server should refuse; the refusal's code (0 when answered).
  int Refused(JDMsgPtr m) {
    struct Catch : ComServerManagerDelegateProtocol {
      int64_t no = 0;
      int error = 0;
      bool answered = false;
      bool onComSuccess(JDMsgClass*, int, const ABSocketAddress&, int64_t n) override {
        if (n != no) return false;
        answered = true;
        return true;
      }
      bool onComError(JDMsgClass*, int, int code, int64_t n) override {
        if (n != no) return false;
        error = code;
        return true;
      }
    } c;
    c.no = m->MsgNo;
    Transport().setComServerDelegate(&c);
    Transport().copySendMsg(m.get(), Transport().ServerSocket, 5);
    Until([&] { return c.error != 0 || c.answered; }, "an answer");
    Transport().resetComServerDelegate(&c);
    return c.error;
  }
  // A reply handed to the delegates as the transport would hand it over.
  void Deliver(const JDMsgClass& reply, int64_t msgNo) {
    ComServerManager::Message event;
    event.kind = ComServerManager::EventSuccess;
    event.command = reply.Command;
    event.msgNo = msgNo;
    event.msg = varnok::server::testkit::Received(reply);
    Transport().deliver(event);
  }
  void Deliver(uint16_t command, int64_t msgNo, const std::function<void(JDMsgClass&)>& body) {
    JDMsgPtr m(JDMsgClass::create());
    body(*m);
    m->MakeHeader(command, msgNo, false);
    Deliver(*m, msgNo);
  }

  JDMainLayer* main = nullptr;
  std::string testName;
};

}  // namespace groupstest
