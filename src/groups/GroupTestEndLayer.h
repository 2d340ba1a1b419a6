#pragma once
// The popup that closes a group's tests once the manager has typed the account password. The
// typed text never leaves the popup: the delegate receives only its digest (the lowercase
// hexadecimal HMAC-SHA1 keyed with the shared secret), which the server checks.
#include <string>

#include "platform/scene/ControlButton.h"
#include "platform/scene/EditBox.h"
#include "ui/ModalLayer.h"

class GroupTestEndDelegateProtocol {
 public:
  virtual ~GroupTestEndDelegateProtocol() = default;
  // OK with a password: its digest.
  virtual void onGroupTestEndOk(const std::string& digest) = 0;
};

class GroupTestEndLayer : public ModalLayer, public varnok::scene::EditBoxDelegate {
 public:
  static Poco::AutoPtr<GroupTestEndLayer> create();

  void SetDelegate(GroupTestEndDelegateProtocol* delegate) { m_Delegate = delegate; }
  // OK: an empty box asks for the password; otherwise the digest goes to the delegate and the
  // popup closes.
  void onOk();
  void editBoxReturn(varnok::scene::EditBox*) override {}

  varnok::scene::EditBox* GetPasswordBox() const { return m_Password; }
  varnok::scene::ControlButton* GetOkButton() const { return m_Ok; }
  varnok::scene::ControlButton* GetCloseButton() const { return m_Close; }
  std::string describe() const override { return "GroupTestEndLayer"; }

 private:
  GroupTestEndLayer() = default;
  void makeBackground();

  GroupTestEndDelegateProtocol* m_Delegate = nullptr;
  varnok::scene::EditBox* m_Password = nullptr;
  varnok::scene::ControlButton* m_Ok = nullptr;
  varnok::scene::ControlButton* m_Close = nullptr;
};
