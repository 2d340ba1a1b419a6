#include "account/AccountEMailLayer.h"
#include "net/codec/ProtocolNumbers.h"

#include "account/CredentialRules.h"
#include "net/ComServerManager.h"
#include "net/codec/MsgDigest.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"
#include "ui/MessageBoxLayer.h"

using namespace varnok::scene;

namespace {
constexpr uint16_t kEmailChange = varnok::net::Command::EmailChange;
constexpr uint16_t kEmailQuery = varnok::net::Command::EmailQuery;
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
  layer->AddConfirm("btn_check.png", [raw = layer.get()] { raw->doOk(); });
  return layer;
}

void AccountEMailLayer::onEnter() {
  AccountDialog::onEnter();
  if (m_Asked) return;
  m_Asked = true;
  StartWait();
  JDMsgPtr m(JDMsgClass::create());
  m->push(AppUserInfo::getInstance()->UserNo);
  m->MakeHeader(kEmailQuery, true);
  SendMsgToServer(m.get(), kResends);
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
  JDMsgPtr m(JDMsgClass::create());
  m->push(AppUserInfo::getInstance()->UserNo);
  m->push(old);
  m->push(fresh);
  m->push(GetPasswordString(password));
  m->MakeHeader(kEmailChange, true);
  SendMsgToServer(m.get(), kResends);
}

bool AccountEMailLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t) {
  if (command != kEmailQuery + 1 && command != kEmailChange + 1) return false;
  message->Position = JDMsgClass::HeaderSize;
  const uint32_t userNo = message->popu32();
  StrBufferPtr email = message->popjdptr();
  AppUserInfo* user = AppUserInfo::getInstance();
  if (message->Status != JDMsgClass::StatusOk || userNo != user->UserNo) return true;
  StopWait();
  const std::string address = email ? email->str() : std::string();
  GetBoxes()[0]->setText(address);
  if (command == kEmailChange + 1) {
    user->EMail = address;
    GetBoxes()[1]->setText("");
    GetBoxes()[2]->setText("");
    ShowLater(GetMessageString("msg.change.email.ok"), -1);
  }
  return true;
}
