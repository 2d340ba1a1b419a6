#pragma once
// The front gate: the main menu after login and whenever a manager leaves the group list.
// Three large buttons (the group list, the group history, the settings), the menu button (and
// the Menu key), which opens the settings as their button does, and the power button, which
// asks before it logs out and ends the app.
//
// The group list is asked for through the navigation table (ui/Navigation.h): the test button
// asks for the group list, the history button for the list of closed groups, both only when
// the account is not blocked.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/JDAnimationLayer.h"

// One test-history record of the reply 3507.
struct StudentPowerHis {
  uint32_t userNo = 0;
  int64_t value = 0;
  int16_t level = 0;
};

class FrontGateLayer : public JDAnimationLayer {
 public:
  // The test-history screen maker (a popup added at z-order 300); unset: the records are kept
  // and nothing is shown.
  using HistoryScreenFactory = std::function<Poco::AutoPtr<varnok::scene::Node>(const std::vector<StudentPowerHis>&)>;
  static void SetHistoryScreenFactory(HistoryScreenFactory factory);

  static Poco::AutoPtr<FrontGateLayer> create();

  // Builds the layout anew.
  void makeBackground() override;

  // The buttons.
  void doGroupList();
  void doHistory();
  void doSettings();
  // Asks first (the main layer's quit question); OK logs out and ends the app.
  void doLogout();
  // The Menu key: the settings.
  bool onKeyMenu() override;

  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address,
                    int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;

  varnok::scene::Node* GetGroupListButton() const { return m_ApplyButton; }
  varnok::scene::Node* GetHistoryButton() const { return m_HistoryButton; }
  varnok::scene::Node* GetSettingsButton() const { return m_ConfigButton; }
  varnok::scene::Node* GetLogoutButton() const { return m_LogoutButton; }
  varnok::scene::Node* GetMenuButton() const { return m_MenuButton; }
  // The top bar, a picture of the language the gate was built in.
  varnok::scene::Sprite* GetTopBar() const { return m_TopBar; }
  const std::vector<StudentPowerHis>& GetHistory() const { return m_History; }
  std::string describe() const override { return "FrontGateLayer"; }

 protected:
  FrontGateLayer() = default;

 private:
  varnok::scene::Node* m_ApplyButton = nullptr;
  varnok::scene::Node* m_HistoryButton = nullptr;
  varnok::scene::Node* m_ConfigButton = nullptr;
  varnok::scene::Node* m_LogoutButton = nullptr;
  varnok::scene::Node* m_MenuButton = nullptr;
  varnok::scene::Sprite* m_TopBar = nullptr;
  bool m_SettingsAsked = false;
  int m_ErrorCode = 0;
  std::vector<StudentPowerHis> m_History;
};
