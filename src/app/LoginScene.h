#pragma once
// The login scene: name and password, the login request, then the load machine's steps after
// the login (user details, notices) until the main scene takes over. It also checks that the
// app version is still accepted and offers the update, opens the registration and
// lost-password dialogs, and asks before quitting on Back.
#include <string>

#include "account/AccountCreateLayer.h"
#include "net/ComServerManagerDelegateProtocol.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/EventListener.h"
#include "platform/scene/Label.h"
#include "platform/scene/Layer.h"
#include "platform/scene/Sprite.h"
#include "ui/BackKeyOwnerDelegateProtocol.h"
#include "ui/MessageBoxDelegateProtocol.h"
#include "ui/SliderMsgBoxDelegateProtocol.h"

// Identifiers of the login scene's boxes and bars.
namespace LoginBox {
constexpr int UpdateOffer = 7400;  // bar: OK asks for the update package
constexpr int Quit = 9100;         // closing or confirming quits
}  // namespace LoginBox

class LoginScene : public varnok::scene::Layer,
                   public ComServerManagerDelegateProtocol,
                   public MessageBoxDelegateProtocol,
                   public SliderMsgBoxDelegateProtocol,
                   public AccountCreateDelegateProtocol,
                   public BackKeyOwnerDelegateProtocol,
                   public varnok::scene::EditBoxDelegate {
 public:
  // The number of failed logins after which the error box quits the app.
  static constexpr int kAttemptsBeforeQuit = 4;

  // A new scene holding one login layer.
  static Poco::AutoPtr<varnok::scene::Scene> scene();
  static Poco::AutoPtr<LoginScene> create();

  void onEnter() override;

  // The buttons and the Back key.
  void doLogin();
  void doRegUser();
  void doLostPassword();
  void doBack();

  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address,
                    int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;
  void onMsgBoxClose(int id) override;
  void onMsgBoxOk(int id) override;
  void onSliderMsgBoxOk(int id) override;
  void onRegUserOk() override;
  void RemoveKeyboard() override;
  void InitKeyboard() override;
  void editBoxReturn(varnok::scene::EditBox*) override {}

  // What a person sees and taps.
  varnok::scene::EditBox* GetNameBox() const { return m_NameBox; }
  varnok::scene::EditBox* GetPasswordBox() const { return m_PasswordBox; }
  varnok::scene::Node* GetLoginButton() const { return m_LoginButton; }
  varnok::scene::Node* GetJoinButton() const { return m_JoinButton; }
  varnok::scene::Node* GetLostPasswordButton() const { return m_LostButton; }
  int GetAttempts() const { return m_Attempts; }
  // The test-environment label, or null outside a test environment.
  varnok::scene::Label* GetRouterNameLabel() const { return m_RouterNameLabel; }
  int GetLastErrorCode() const { return m_LastErrorCode; }

  std::string describe() const override { return "LoginScene"; }

 protected:
  LoginScene();
  ~LoginScene() override;

 private:
  void makeLoginNode();
  // The router's name in large white letters when it names a test environment ("TEST").
  void makeRouterNameMsg();
  void ScheduleServiceCheck();
  void OnUpdatePackage(JDMsgClass* message);
  void ScheduleDownloadUpdate();
  void GoToMainScene(float delay);
  void Quit();

  bool m_FirstEntry = true;
  varnok::scene::Sprite* m_Background = nullptr;
  varnok::scene::EditBox* m_NameBox = nullptr;
  varnok::scene::EditBox* m_PasswordBox = nullptr;
  varnok::scene::Node* m_LoginButton = nullptr;
  varnok::scene::Node* m_JoinButton = nullptr;
  varnok::scene::Node* m_LostButton = nullptr;
  varnok::scene::Label* m_RouterNameLabel = nullptr;
  int m_Attempts = 0;
  int m_LastErrorCode = 0;
  bool m_GoingToMain = false;
  std::string m_UpdateLocation;
  std::string m_UpdateFileName;
  Poco::AutoPtr<varnok::scene::EventListenerKeyboard> m_KeyListener;
};
