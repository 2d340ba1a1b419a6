#include "account/AccountEMailLayer.h"
#include "net/codec/ProtocolNumbers.h"

#include "account/CredentialRules.h"
#include "net/ComServerManager.h"
#include "net/codec/MsgDigest.h"
#include "net/wire/AccountBodies.h"
#include "platform/core/Log.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"
#include "ui/MessageBoxLayer.h"

using namespace varnok::scene;

namespace {
namespace Wire = varnok::wire;
constexpr int kResends = 5;

template <class Body>
void SendBody(const Body& body) {
  JDMsgPtr m(JDMsgClass::create());
  body.Write(*m);
  m->MakeHeader(body.kCommand, true);
  SendMsgToServer(m.get(), kResends);
}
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
  layer->AddConfirm("btn_check.png", [raw = layer.get()] { raw->doOk(); });
  return layer;
}

void AccountEMailLayer::onEnter() {
  AccountDialog::onEnter();
  if (m_Asked) return;
  m_Asked = true;
  StartWait();
  SendBody(Wire::EmailQueryRequest{{AppUserInfo::getInstance()->UserNo}});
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
  SendBody(Wire::EmailChangeRequest{AppUserInfo::getInstance()->UserNo, old, fresh, GetPasswordString(password)});
}

bool AccountEMailLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t) {
  if (command != Wire::EmailReply::kCommand && command != Wire::EmailReply::kChangeCommand) return false;
  message->Position = JDMsgClass::HeaderSize;
  std::string why;
  const auto reply = Wire::TryRead<Wire::EmailReply>(*message, &why);
  if (!reply) VLOG("e-mail reply %d refused: %s", command, why.c_str());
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
