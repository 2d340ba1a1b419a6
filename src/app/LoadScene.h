#pragma once
// The loading scene: the first scene of a run. It settles the language, shows the background
// and the progress gauge, and drives the start-up conversation (service state, router, main
// server, settings date, server list, system codes) through the load machine until the login
// scene takes over. A server that does not answer gets a clear message and is asked again
// every few seconds until it does.
#include <string>

#include "net/ComServerManagerDelegateProtocol.h"
#include "net/HttpServerManager.h"
#include "settings/ServerDirectoryTypes.h"
#include "platform/scene/Label.h"
#include "platform/scene/Layer.h"
#include "platform/scene/Sprite.h"
#include "ui/MessageBoxDelegateProtocol.h"

// Identifiers of the loading scene's boxes.
namespace LoadBox {
constexpr int VersionRefused = 9004;  // OK opens the store page, both answers quit
constexpr int DirectoryError = 9001;  // closing quits
constexpr int OtherError = 9002;      // closing quits
constexpr int Unreachable = 9006;     // the server does not answer; closing asks again at once
}  // namespace LoadBox

class LoadScene : public varnok::scene::Layer,
                  public ComServerManagerDelegateProtocol,
                  public HttpServerManagerDelegateProtocol,
                  public MessageBoxDelegateProtocol {
 public:
  // Seconds a host check waits for its answer before the next entry is checked.
  static constexpr float kHostCheckSeconds = 2.0f;
  // Seconds between two tries while the server does not answer.
  static constexpr float kRetrySeconds = 3.0f;

  // Logs "LoadScene::scene" and returns a new scene holding one loading layer.
  static Poco::AutoPtr<varnok::scene::Scene> scene();
  // A layer with its background built (language settled); registered with the transport and
  // the HTTP channel until it goes.
  static Poco::AutoPtr<LoadScene> create();

  // Reads "LanguageSave": empty -> the device language (else "en"), otherwise the saved one;
  // then reloads the catalogue and the font.
  static void SetLanguageFirst();

  // The first showing builds the gauge and asks for the service state 0.1 s later.
  void onEnter() override;

  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address,
                    int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;
  bool onComCheck(const ABSocketAddress& address, int64_t messageNo) override;
  // HTTP replies are only logged.
  bool onHttpSuccess(HttpMsgClass* message) override;

  void onMsgBoxClose(int id) override;
  void onMsgBoxOk(int id) override;
  void onMsgBoxCancel(int id) override;

  // What a person sees: the gauge bar (its scale is the progress) and the message label.
  varnok::scene::Sprite* GetGaugeBar() const { return m_GaugeBar; }
  varnok::scene::Label* GetMessageLabel() const { return m_MessageLabel; }
  // The text shown in the gauge; empty shows the name picture instead.
  void SetMessage(const std::string& text);
  int GetLastErrorCode() const { return m_LastErrorCode; }

  std::string describe() const override { return "LoadScene"; }

 protected:
  LoadScene();
  ~LoadScene() override;

 private:
  void makeBackground();
  void makeGauge();
  bool CheckPortraitLike() const;
  void CheckHost(DnsNameInfo* entry);
  void OnHostCheckTimeout();
  void NextHostOrRouter();
  void SendRouterRequest();
  // The server did not answer `command`: message, then the same request again later.
  void ShowUnreachable(int command);
  void Retry();
  void ClearUnreachable();
  void OnServiceState(JDMsgClass* message, bool announcement);

  bool m_FirstEntry = true;
  varnok::scene::Sprite* m_Background = nullptr;
  varnok::scene::Sprite* m_Gauge = nullptr;
  varnok::scene::Sprite* m_GaugeBar = nullptr;
  varnok::scene::Label* m_MessageLabel = nullptr;
  varnok::scene::Sprite* m_NamePicture = nullptr;
  int m_LastErrorCode = 0;
  DnsNameInfoPtr m_HostEntry;
  std::string m_CheckedHost;
  int m_RetryCommand = 0;
};
