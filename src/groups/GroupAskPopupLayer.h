#pragma once
// The popup with which a manager requests the strength tests of a new group after seeing how
// many students it has and what the tests cost. The cost is worked out in 64 bits; a cost that
// cannot be worked out is shown as such and cannot be requested.
#include "groups/TestGroupInfo.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/Label.h"
#include "settings/AppUserInfo.h"
#include "ui/ModalLayer.h"

class GroupAskDelegateProtocol {
 public:
  virtual ~GroupAskDelegateProtocol() = default;
  // The server granted the request; the group holds its new status.
  virtual void onAskGroupOk(TestGroupInfo* group) = 0;
};

class GroupAskPopupLayer : public ModalLayer {
 public:
  // The popup for the group, with the price per student and the name in the settings.
  static Poco::AutoPtr<GroupAskPopupLayer> create(AppUserInfo* user, TestGroupInfo* group);

  void SetDelegate(GroupAskDelegateProtocol* delegate) { m_Delegate = delegate; }
  // The request button: sends 3006.
  void onApply();

  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address, int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;

  varnok::scene::ControlButton* GetApplyButton() const { return m_Apply; }
  varnok::scene::ControlButton* GetCloseButton() const { return m_Close; }
  varnok::scene::Label* GetCostLabel() const { return m_Cost; }
  std::string describe() const override { return "GroupAskPopupLayer"; }

 private:
  GroupAskPopupLayer() = default;
  void makeBackground();

  AppUserInfoPtr m_User;
  TestGroupInfoPtr m_Group;
  GroupAskDelegateProtocol* m_Delegate = nullptr;
  varnok::scene::ControlButton* m_Apply = nullptr;
  varnok::scene::ControlButton* m_Close = nullptr;
  varnok::scene::Label* m_Cost = nullptr;
  int64_t m_AskMsgNo = 0;
};
