#include "account/AccountLostPasswdLayer.h"
#include "net/codec/ProtocolNumbers.h"

#include "account/CredentialRules.h"
#include "net/ComServerManager.h"
#include "net/Requests.h"
#include "net/wire/AccountBodies.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Helpers.h"
#include "ui/MessageBoxLayer.h"

using namespace varnok::scene;

namespace {
namespace Wire = varnok::wire;
constexpr int kResends = 5;
// Seconds the waiting indicator keeps running after a good reply.
constexpr float kReplyWait = 2.0f;
}  // namespace

int& AccountLostPasswdLayer::RequestCount() {
  // Returned by reference, so that doOk can raise it in place and a caller can set it back to 0.
  static int count = 0;
  return count;
}

Poco::AutoPtr<AccountLostPasswdLayer> AccountLostPasswdLayer::create() {
  Poco::AutoPtr<AccountLostPasswdLayer> layer(new AccountLostPasswdLayer());
  layer->BuildFrame("title.account.password.lost");
  layer->AddBox(GetMessageString("msg.username"), kNameMaxCharacters, EditBoxInputMode::SingleLine,
                EditBoxInputFlag::Sensitive, 800);
  layer->AddBox(GetMessageString("msg.input.email"), kEmailMaxCharacters, EditBoxInputMode::EmailAddress,
                EditBoxInputFlag::Sensitive, 620);
  layer->AddConfirm("btn_check.png", [raw = layer.get()] { raw->doOk(); });
  return layer;
}

void AccountLostPasswdLayer::doOk() {
  const std::string name = GetBoxes()[0]->getText(), email = GetBoxes()[1]->getText();
  if (name.empty()) {
    ShowMessageBox(GetMessageString("msg.username"), this, -1);
    return;
  }
  if (!CheckEmail(email)) {
    ShowMessageBox(GetMessageString("msg.input.email.exact"), this, -1);
    return;
  }
  if (++RequestCount() > kRequestsPerRun) {
    ShowMessageBox(GetMessageString("msg.change.password.lost.over"), this, AccountBox::Over);
    return;
  }
  StartWait();
  // The mail is written in the language the person reads.
  const Wire::LostPasswordRequest body{name, AppIni::getInstance()->Language, email};
  SendMsgToServer(MakeRequest(body).get(), kResends);
}

bool AccountLostPasswdLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t) {
  if (command != Wire::LostPasswordReply::kCommand) return false;
  if (!ReadReply<Wire::LostPasswordReply>(message, "lost password reply")) {
    StopWait();
    ShowLater(GetMessageString("msg.invlaid.user.pass"), -1);
    return true;
  }
  scheduleOnce(
      [this](float) {
        StopWait();
        ShowLater(GetMessageString("msg.change.password.lost.ok"), AccountBox::Done);
      },
      kReplyWait, "AccountLostPasswdLayer::ok");
  return true;
}
