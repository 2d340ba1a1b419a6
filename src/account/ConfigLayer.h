#pragma once
// The settings popup: the app version and the user's display number, the effect-sound
// switch, the language, and the password and e-mail dialogs. A change of the configuration
// byte or the language goes to the server 0.2 s later (6000); the confirmed result (6001) is
// applied at once, texts included, and is what the delegate hears when the popup closes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/ControlButton.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "ui/MessageBoxDelegateProtocol.h"
#include "ui/ModalLayer.h"

class ConfigDelegateProtocol {
 public:
  virtual ~ConfigDelegateProtocol() = default;
  // The popup closed with these working copies.
  virtual void onConfigClose(uint8_t configByte, const std::string& flagNation, const std::string& language) = 0;
  virtual void onConfigNoticeEvent() {}
};

// The languages the popup offers, in button order, with the name each is shown by.
struct ConfigLanguage {
  const char* code;
  const char* name;
};
extern const std::vector<ConfigLanguage> kConfigLanguages;

class ConfigLayer : public ModalLayer, public MessageBoxDelegateProtocol {
 public:
  static constexpr float kSendDelay = 0.2f;
  // The display number shown is the user number plus this.
  static constexpr uint32_t kDisplayNumberOffset = 200215234;

  static Poco::AutoPtr<ConfigLayer> create();
  void setDelegate(ConfigDelegateProtocol* d) { m_Delegate = d; }

  // The switch of bit `bit`: on or off pressed.
  void doSwitch(int bit, bool on);
  // A language button.
  void doLanguage(const std::string& code);
  void doChangePassword();
  void doChangeEMail();
  // Close button and Back: the delegate hears the working copies, then the popup goes.
  void doClose();
  void onBackKey() override { doClose(); }

  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address,
                    int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;

  // What a person sees and taps.
  varnok::scene::ControlButton* GetOnButton(int bit) const;
  varnok::scene::ControlButton* GetOffButton(int bit) const;
  varnok::scene::ControlButton* GetLanguageButton(const std::string& code) const;
  varnok::scene::Node* GetPasswordButton() const { return m_PasswordButton; }
  varnok::scene::Node* GetEMailButton() const { return m_EMailButton; }
  varnok::scene::Node* GetCloseButton() const { return m_CloseButton; }
  varnok::scene::Label* GetVersionLabel() const { return m_VersionLabel; }
  varnok::scene::Label* GetUidLabel() const { return m_UidLabel; }
  // The number beside "Number of tests": the manager's finished tests, "-" while unknown.
  varnok::scene::Label* GetTestCountLabel() const { return m_TestCountLabel; }
  uint8_t GetConfigByte() const { return m_ConfigByte; }
  const std::string& GetLanguage() const { return m_Language; }
  std::string describe() const override { return "ConfigLayer"; }

 protected:
  ConfigLayer();

 private:
  void makeBackground();
  void makeConfigTextOnOff(int bit, float y);
  void ShowSwitch(int bit);
  void ScheduleSend();
  void Send();

  ConfigDelegateProtocol* m_Delegate = nullptr;
  uint8_t m_ConfigByte = 0;
  std::string m_FlagNation;
  std::string m_Language;
  bool m_SendPending = false;
  int m_ErrorCode = 0;
  varnok::scene::Sprite* m_Picture = nullptr;
  std::vector<varnok::scene::ControlButton*> m_OnButtons, m_OffButtons;
  std::vector<varnok::scene::ControlButton*> m_LanguageButtons;
  varnok::scene::Node* m_PasswordButton = nullptr;
  varnok::scene::Node* m_EMailButton = nullptr;
  varnok::scene::Node* m_CloseButton = nullptr;
  varnok::scene::Label* m_VersionLabel = nullptr;
  varnok::scene::Label* m_UidLabel = nullptr;
  varnok::scene::Label* m_TestCountLabel = nullptr;
};

// Opens the popup on layer (z-order 300; 0.6 in landscape; the tablet rule), layer as its
// delegate when it implements ConfigDelegateProtocol. Returns the popup.
ConfigLayer* ShowConfigLayer(varnok::scene::Node* layer);
