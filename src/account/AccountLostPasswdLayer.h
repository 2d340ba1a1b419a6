#pragma once
// Lost password: the user name and the account's e-mail go to the server (1308, in the
// current language), which mails a new password. Three requests per run of the app; the
// fourth press only says so.
#include "account/AccountDialog.h"

class AccountLostPasswdLayer : public AccountDialog {
 public:
  static constexpr int kRequestsPerRun = 3;
  static Poco::AutoPtr<AccountLostPasswdLayer> create();
  // The count of accepted presses in this run (kept across dialogs); tests reset it.
  static int& RequestCount();

  void doOk();
  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address,
                    int64_t messageNo) override;
  std::string describe() const override { return "AccountLostPasswdLayer"; }

 protected:
  AccountLostPasswdLayer() = default;
};
