#pragma once
// The main layer: after login it holds the current content screen (the "mid layer": the
// front gate, the group lists, the test screen) and a stack of screens to return to; it hears
// every server message no screen in front consumed, keeps the server clock ticking (1 s a
// second, plus the time spent in the background), answers the Back and Menu keys, the
// service-stop and version notices, configuration results and the logout.
//
// Screens of other folders are made through hooks installed once at start-up
// (SetMainScreenFactories): the group list, the member list and the test screen. While a
// hook is unset the request is logged and nothing changes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "account/ConfigLayer.h"
#include "net/ComServerManagerDelegateProtocol.h"
#include "platform/scene/EventListener.h"
#include "platform/scene/Layer.h"
#include "ui/BackKeyOwnerDelegateProtocol.h"
#include "ui/JDAnimationLayer.h"
#include "ui/MessageBoxDelegateProtocol.h"
#include "ui/SliderMsgBoxDelegateProtocol.h"

class AppUserInfo;
class TestGroupInfo;
class TestUserInfo;

// Identifiers of the main layer's boxes and bars.
namespace MainBox {
constexpr int UpgradeBar = 7400;   // OK opens the store page and quits
constexpr int ServiceStop = 7410;  // closing shows the notices 0.2 s later
constexpr int Quit = 9100;         // OK logs out, then quits
constexpr int ServerText = 5510;   // a refusal the server explained in words
constexpr int Blocked = 7300;      // closing quits
}  // namespace MainBox

// Makers of the screens that live in other folders. user is the logged-in manager.
struct MainScreenFactories {
  // The group list (flag 0 normal, 1 history).
  std::function<Poco::AutoPtr<JDAnimationLayer>(AppUserInfo* user, int flag)> groupList;
  // The members of a group.
  std::function<Poco::AutoPtr<JDAnimationLayer>(AppUserInfo* user, TestGroupInfo* group)> groupUserList;
  // The strength-test screen for a member of a group.
  std::function<Poco::AutoPtr<JDAnimationLayer>(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* testUser)>
      testField;
};
// Installs the makers (each may stay empty); replaces earlier ones.
void SetMainScreenFactories(MainScreenFactories factories);
const MainScreenFactories& GetMainScreenFactories();

class JDMainLayer : public varnok::scene::Layer,
                    public ComServerManagerDelegateProtocol,
                    public MessageBoxDelegateProtocol,
                    public SliderMsgBoxDelegateProtocol,
                    public ConfigDelegateProtocol,
                    public BackKeyOwnerDelegateProtocol {
 public:
  // z-orders of the screens.
  static constexpr int kFrontGateZ = 10;
  static constexpr int kScreenZ = 20;
  // Seconds the logout waits for its confirmation before the app quits all the same: a few
  // resends of the transport.
  static constexpr float kLogoutWaitSeconds = 3.5f;

  // A new scene with one main layer, which becomes AppIni::MainLayer.
  static Poco::AutoPtr<varnok::scene::Scene> scene();
  static Poco::AutoPtr<JDMainLayer> create();

  // ---- screens ----
  // Removes the current screen and every stacked one, then shows a new front gate.
  void MakeFrontGateLayer();
  // Stacks the current screen and shows the test screen.
  void MakeRivovAdureFieldLayer(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* testUser);
  // Shows the group list in place of the current screen (which is not kept).
  void MakeGroupListLayer(AppUserInfo* user, int flag);
  // Stacks the current screen and shows the member list.
  void MakeGroupUserListLayer(AppUserInfo* user, TestGroupInfo* group);
  // Shows layer as the current screen at z-order z (the current one is stacked when keep).
  void ShowMidLayer(JDAnimationLayer* layer, bool keepCurrent, int z = kScreenZ);
  // With keep, stacks the layer (retained); removes it from the main layer.
  void PushMidLayer(JDAnimationLayer* layer, bool keep);
  // Removes the current screen; with restore the top of the stack comes back (Refresh()).
  void PopMidLayer(bool restore);
  // Removes the current screen.
  void RemoveMidLayer();
  JDAnimationLayer* GetMidLayer() const { return m_MidLayer; }
  size_t GetStackSize() const { return m_Stack.size(); }
  // True when the current screen is the front gate.
  bool IsFrontGateCurrent() const;

  // ---- app state ----
  void EnterBackGround();
  void EnterForeGround();
  // ServerTime := t and the 1 s clock starts again.
  void ResetServerMainTime(int64_t t);
  void AddColorLayer();
  void RemoveColorLayer();
  // Logs out (one 1314 per main-server group) and quits on the confirmation 1315, or after
  // kLogoutWaitSeconds without one.
  void Logout();

  // ---- keys ----
  void InitKeyboard() override;
  void RemoveKeyboard() override;
  void onKeyBack();
  void onKeyMenu();

  void onEnter() override;
  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address,
                    int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;
  void onMsgBoxClose(int id) override;
  void onMsgBoxOk(int id) override;
  void onSliderMsgBoxOk(int id) override;
  void onConfigClose(uint8_t configByte, const std::string& flagNation, const std::string& language) override;

  bool IsLoggingOut() const { return m_LoggingOut; }
  std::string describe() const override { return "JDMainLayer"; }

 protected:
  JDMainLayer();
  ~JDMainLayer() override;

 private:
  void StartServerClock();
  void ServiceCheck();
  void PushRegistrationCheck();
  void SendPendingConfig();
  // Rebuilds the front gate when it is the current screen and was built in another language.
  void RefreshFrontGateLanguage();
  void StopAllWaits();
  void QuitSoon(float delay);

  JDAnimationLayer* m_MidLayer = nullptr;  // a child
  std::vector<Poco::AutoPtr<JDAnimationLayer>> m_Stack;
  std::string m_FrontGateLanguage;
  varnok::scene::LayerColor* m_CoverLayer = nullptr;
  bool m_FirstEntry = true;
  bool m_LoggingOut = false;
  struct PendingConfig {
    uint8_t configByte = 0;
    std::string flagNation, language;
  } m_PendingConfig;
  Poco::AutoPtr<varnok::scene::EventListenerKeyboard> m_KeyListener;
  Poco::AutoPtr<varnok::scene::EventListenerTouchOneByOne> m_TouchListener;
};
