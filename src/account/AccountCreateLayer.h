#pragma once
// Registration in two steps: the person's name, birth date and phone number are checked
// first (3718; the reply carries a registration key), then the account's user name, password
// and e-mail are sent with that key (1298). The reply logs the new account in; the load
// machine's steps after a login run through this dialog, and when they are done the delegate
// hears onRegUserOk and the dialog closes.
#include <cstdint>
#include <string>

#include "account/AccountDialog.h"

class AccountCreateDelegateProtocol {
 public:
  virtual ~AccountCreateDelegateProtocol() = default;
  // The new account is logged in and loaded.
  virtual void onRegUserOk() = 0;
};

class AccountCreateLayer : public AccountDialog {
 public:
  // A dialog at step 1 reporting to delegate (not owned, may be null).
  static Poco::AutoPtr<AccountCreateLayer> create(AccountCreateDelegateProtocol* delegate);

  // Step 1's next button and step 2's check and back buttons.
  void doNext();
  void doRegister();
  void doBackToStep1();

  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address,
                    int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;

  int GetStep() const { return m_Step; }
  int64_t GetRegistrationKey() const { return m_Key; }
  std::string describe() const override { return "AccountCreateLayer"; }

 protected:
  explicit AccountCreateLayer(AccountCreateDelegateProtocol* delegate) : m_Delegate(delegate) {}

 private:
  void BuildStep1();
  void BuildStep2();

  AccountCreateDelegateProtocol* m_Delegate;
  int m_Step = 1;
  int64_t m_Key = 0;
  std::string m_Digest;
};
