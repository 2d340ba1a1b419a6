#include "account/AccountCreateLayer.h"
#include "net/codec/ProtocolNumbers.h"

#include <cstdlib>

#include "account/CredentialRules.h"
#include "device/DeviceServices.h"
#include "net/ComServerManager.h"
#include "net/codec/MsgDigest.h"
#include "net/Requests.h"
#include "net/wire/AccountBodies.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"
#include "settings/Language.h"
#include "ui/MessageBoxLayer.h"
#include "ui/Navigation.h"

using namespace varnok::scene;

namespace {
namespace Cmd = varnok::net::Command;
namespace Wire = varnok::wire;
constexpr int kResends = 5;
// Heights of the first three boxes from the top down, shared by both steps; the email box of the
// second step is placed relative to the note instead.
constexpr float kBoxY[] = {800, 650, 520};
constexpr int kDateMax = 20;
constexpr int kPhoneMax = 20;

void SendToFirstMainServer(JDMsgClass* m) {
  ComServerManager::getInstance()->copySendMsg(m, AppIni::getInstance()->GetMainServerFirstSocket(), kResends);
}
}  // namespace

Poco::AutoPtr<AccountCreateLayer> AccountCreateLayer::create(AccountCreateDelegateProtocol* delegate) {
  // The AutoPtr takes over the reference from new without adding one, so the layer is already
  // owned while BuildStep1 runs and is released if that throws.
  Poco::AutoPtr<AccountCreateLayer> layer(new AccountCreateLayer(delegate));
  layer->BuildStep1();
  return layer;
}

// The boxes are added as name, date, phone, and doNext reads them as 0, 1 and 2; a box inserted
// between them shifts these indices.
void AccountCreateLayer::BuildStep1() {
  m_Step = 1;
  BuildFrame("title.account.create", AppIni::getInstance()->Language == "ko" ? "popup_join_title.png" : "");
  AddBox(GetMessageString("account.regname"), kNameMaxCharacters, EditBoxInputMode::SingleLine,
         EditBoxInputFlag::Sensitive, kBoxY[0]);
  AddBox(GetMessageString("account.reg.bdate"), kDateMax, EditBoxInputMode::PhoneNumber, EditBoxInputFlag::Sensitive,
         kBoxY[1]);
  AddBox(GetMessageString("account.phone.no") + " (010-1234-5678)", kPhoneMax, EditBoxInputMode::PhoneNumber,
         EditBoxInputFlag::Sensitive, kBoxY[2]);
  AddConfirm("btn_next.png", [this] { doNext(); });
}

void AccountCreateLayer::BuildStep2() {
  m_Step = 2;
  BuildFrame("title.account.create", AppIni::getInstance()->Language == "ko" ? "popup_join_title.png" : "");
  EditBox* name = AddBox(GetMessageString("msg.username"), kNameMaxCharacters, EditBoxInputMode::SingleLine,
                         EditBoxInputFlag::Sensitive, kBoxY[0]);
  ApplyNameRule(name);
  ApplyPasswordRule(AddBox(GetMessageString("msg.inputpass"), kPasswordMaxCharacters, EditBoxInputMode::SingleLine,
                           EditBoxInputFlag::Password, kBoxY[1]));
  ApplyPasswordRule(AddBox(GetMessageString("msg.inputpass2"), kPasswordMaxCharacters, EditBoxInputMode::SingleLine,
                           EditBoxInputFlag::Password, kBoxY[2]));
  const bool eastAsian = CheckEastAsiaLanguage();
  const float noteY = eastAsian ? 440 : 420;
  AddNote("msg.pass.check.limit", noteY);
  const float emailY = noteY - 110;
  EditBox* email = AddBox(GetMessageString("msg.input.email"), kEmailMaxCharacters, EditBoxInputMode::EmailAddress,
                          EditBoxInputFlag::Sensitive, emailY);
  if (eastAsian) {
    // The note wraps to two lines in Japanese and Chinese: it hangs from just under the box
    // instead of growing up against it.
    Label* note = AddNote("msg.email.pass.need", emailY);
    note->setAnchorPoint(Vec2(0.5f, 1));
    note->setPositionY(emailY - email->getContentSize().height / 2 - 14);
  }
  AddButton("btn_back.png", Vec2(80, m_Size.height - 60), [this] { doBackToStep1(); });
  AddConfirm("btn_check.png", [this] { doRegister(); });
}

void AccountCreateLayer::doNext() {
  const auto& boxes = GetBoxes();
  const std::string name = boxes[0]->getText(), date = boxes[1]->getText(), phone = boxes[2]->getText();
  const char* problem = name.empty() ? "account.regname.input"
                        : date.empty() ? "user.badate.work.msg"
                        : phone.empty() ? "user.phoneno.msg"
                                        : nullptr;
  if (problem) {
    ShowMessageBox(GetMessageString(problem), this, -1);
    return;
  }
  StartWait();
  SendToFirstMainServer(
      MakeRequest(Wire::RegisterCheckRequest{name, static_cast<int32_t>(std::atoi(date.c_str())), phone}).get());
}

void AccountCreateLayer::doBackToStep1() {
  m_Key = 0;  // a new check hands out a new key
  BuildStep1();
}

void AccountCreateLayer::doRegister() {
  const auto& boxes = GetBoxes();
  const std::string name = boxes[0]->getText(), pass = boxes[1]->getText(), again = boxes[2]->getText(),
                    email = boxes[3]->getText();
  const char* problem = name.empty()                 ? "msg.username"
                        : pass.empty()               ? "msg.inputpass"
                        : !PasswordLongEnough(pass)  ? "msg.pass.check.limit"
                        : again.empty()              ? "msg.inputpass2"
                        : !PasswordLongEnough(again) ? "msg.pass.check.limit"
                        : pass != again              ? "err.pass4"
                        : !CheckEmail(email)         ? "msg.input.email.exact"
                                                     : nullptr;
  if (problem) {
    ShowMessageBox(GetMessageString(problem), this, -1);
    return;
  }
  StartWait();
  m_Digest = GetPasswordString(pass);
  AppUserInfo* user = AppUserInfo::getInstance();
  user->Password = m_Digest;  // in memory only; the load machine logs in with it
  user->UserName = name;
  user->EMail = email;
  Wire::RegisterRequest body{m_Key, name, m_Digest, GetDeviceBlock()};
  body.device.email = email;
  SendToFirstMainServer(MakeRequest(body).get());
}

bool AccountCreateLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t) {
  message->Position = JDMsgClass::HeaderSize;
  switch (command) {
    case Wire::RegisterCheckReply::kCommand: {
      StopWait();
      const auto reply = ReadReply<Wire::RegisterCheckReply>(message, "registration check reply");
      if (!reply || reply->result < 1) {
        m_Key = 0;
        ShowMessageBox(GetMessageString("account.not.regno.msg"), this, -1);
        return true;
      }
      m_Key = reply->key;
      BuildStep2();
      return true;
    }
    case Cmd::LoginReply:
    case Cmd::LoginEduReply:
    case Cmd::UserInfo2 + 1:
    case Cmd::OfficialView + 1: break;
    default: return false;
  }
  if (!TakeStartupLoadReply(message, command, this)) return true;
  if (command == Cmd::LoginReply || command == Cmd::LoginEduReply) {
    varnok::platform::KeyValueStore::Shared().SetText("NickName", AppUserInfo::getInstance()->NickName);
  }
  if (AppIni::getInstance()->LoadDone) {
    StopWait();
    Poco::AutoPtr<AccountCreateLayer> keep(this, true);
    if (m_Delegate) m_Delegate->onRegUserOk();
    removeFromParent();
  }
  return true;
}

bool AccountCreateLayer::onComError(JDMsgClass* message, int command, int code, int64_t messageNo) {
  if (command == Cmd::UserInfo2 || command == Cmd::OfficialView) ReturnStartupLoadToLogin();
  StopWait();
  ShowLater(code == varnok::net::kErrWrongNameOrPassword ? GetErrMsg(code) : ErrorTextOf(message, code), -1);
  (void)messageNo;
  return true;
}
