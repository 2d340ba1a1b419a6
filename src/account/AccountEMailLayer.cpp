#include "account/AccountEMailLayer.h"
#include "net/codec/ProtocolNumbers.h"

#include "account/CredentialRules.h"
#include "net/ComServerManager.h"
#include "net/codec/MsgDigest.h"
#include "net/Requests.h"
#include "net/wire/AccountBodies.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"
#include "ui/MessageBoxLayer.h"

using namespace varnok::scene;

namespace {
namespace Wire = varnok::wire;
constexpr int kResends = 5;
}  // namespace

Poco::AutoPtr<AccountEMailLayer> AccountEMailLayer::create() {
  Poco::AutoPtr<AccountEMailLayer> layer(new AccountEMailLayer());
  layer->BuildFrame("title.account.email");
  layer->AddBox(GetMessageString("msg.input.email.old"), kEmailMaxCharacters, EditBoxInputMode::EmailAddress,
                EditBoxInputFlag::Sensitive, 800);
  layer->AddBox(GetMessageString("msg.input.email.new"), kEmailMaxCharacters, EditBoxInputMode::EmailAddress,
                EditBoxInputFlag::Sensitive, 620);
  ApplyPasswordRule(layer->AddBox(GetMessageString("msg.inputpass"), kPasswordMaxCharacters,
                                  EditBoxInputMode::SingleLine, EditBoxInputFlag::Password, 440));
  // The button is owned by the layer, so its callback takes a plain pointer; a counted one would
  // make the two keep each other alive.
  layer->AddConfirm("btn_check.png", [raw = layer.get()] { raw->doOk(); });
  return layer;
}

void AccountEMailLayer::onEnter() {
  AccountDialog::onEnter();
  if (m_Asked) return;
  m_Asked = true;
  StartWait();
  SendMsgToServer(MakeRequest(Wire::EmailQueryRequest{{AppUserInfo::getInstance()->UserNo}}).get(), kResends);
}

void AccountEMailLayer::doOk() {
  const auto& b = GetBoxes();
  const std::string old = b[0]->getText(), fresh = b[1]->getText(), password = b[2]->getText();
  const char* problem = !CheckEmail(old)     ? "msg.input.email.old"
                        : !CheckEmail(fresh) ? "msg.input.email.new"
                        : old == fresh       ? "msg.input.email.same"
                        : password.empty()   ? "msg.inputpass"
                                             : nullptr;
  if (problem) {
    ShowMessageBox(GetMessageString(problem), this, -1);
    return;
  }
  StartWait();
  const Wire::EmailChangeRequest body{AppUserInfo::getInstance()->UserNo, old, fresh, GetPasswordString(password)};
  SendMsgToServer(MakeRequest(body).get(), kResends);
}

bool AccountEMailLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t) {
  if (command != Wire::EmailReply::kCommand && command != Wire::EmailReply::kChangeCommand) return false;
  const auto reply = ReadReply<Wire::EmailReply>(message, "e-mail reply");
  AppUserInfo* user = AppUserInfo::getInstance();
  if (!reply || reply->userNo != user->UserNo) return true;
  StopWait();
  const std::string& address = reply->email;
  GetBoxes()[0]->setText(address);
  if (command == Wire::EmailReply::kChangeCommand) {
    user->EMail = address;
    GetBoxes()[1]->setText("");
    GetBoxes()[2]->setText("");
    ShowLater(GetMessageString("msg.change.email.ok"), -1);
  }
  return true;
}
