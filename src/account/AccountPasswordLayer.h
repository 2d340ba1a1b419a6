#pragma once
// Password change: the old password and the new one twice; both leave the device as digests
// (1302). The server's reply carries the new digest, which becomes the user's.
#include "account/AccountDialog.h"

class AccountPasswordLayer : public AccountDialog {
 public:
  static Poco::AutoPtr<AccountPasswordLayer> create();
  void doOk();
  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address,
                    int64_t messageNo) override;
  std::string describe() const override { return "AccountPasswordLayer"; }

 protected:
  AccountPasswordLayer() = default;
};
