#pragma once
// E-mail change: the current address is asked for when the dialog opens (1306) and shown in
// the old-address box; the change (1304) carries old and new address and the password digest.
#include "account/AccountDialog.h"

class AccountEMailLayer : public AccountDialog {
 public:
  static Poco::AutoPtr<AccountEMailLayer> create();
  void onEnter() override;
  void doOk();
  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address,
                    int64_t messageNo) override;
  std::string describe() const override { return "AccountEMailLayer"; }

 protected:
  AccountEMailLayer() = default;

 private:
  bool m_Asked = false;
};
