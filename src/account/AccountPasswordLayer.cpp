#include "account/AccountPasswordLayer.h"
#include "net/codec/ProtocolNumbers.h"

#include "account/CredentialRules.h"
#include "net/ComServerManager.h"
#include "net/codec/MsgDigest.h"
#include "net/Requests.h"
#include "net/wire/AccountBodies.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "ui/MessageBoxLayer.h"

using namespace varnok::scene;

namespace {
namespace Wire = varnok::wire;
constexpr int kResends = 5;
}  // namespace

Poco::AutoPtr<AccountPasswordLayer> AccountPasswordLayer::create() {
  Poco::AutoPtr<AccountPasswordLayer> layer(new AccountPasswordLayer());
  layer->BuildFrame("title.account.password");
  const char* keys[] = {"msg.inputpass.org", "msg.inputpass.new", "msg.inputpass2"};
  const float ys[] = {800, 620, 440};
  // Both arrays run from the top box down, and i becomes the box's index in GetBoxes, which doOk
  // depends on.
  for (int i = 0; i < 3; ++i) {
    ApplyPasswordRule(layer->AddBox(GetMessageString(keys[i]), kPasswordMaxCharacters, EditBoxInputMode::SingleLine,
                                    EditBoxInputFlag::Password, ys[i]));
  }
  layer->AddNote("msg.pass.check.limit", 360);
  layer->AddConfirm("btn_check.png", [raw = layer.get()] { raw->doOk(); });
  return layer;
}

void AccountPasswordLayer::doOk() {
  const auto& b = GetBoxes();
  const std::string old = b[0]->getText(), fresh = b[1]->getText(), again = b[2]->getText();
  const char* problem = old.empty()                  ? "msg.inputpass.org"
                        : fresh.empty()              ? "msg.inputpass.new"
                        : !PasswordLongEnough(fresh) ? "msg.pass.check.limit"
                        : again.empty()              ? "msg.inputpass2"
                        : !PasswordLongEnough(again) ? "msg.pass.check.limit"
                        : fresh != again             ? "err.pass4"
                                                     : nullptr;
  if (problem) {
    ShowMessageBox(GetMessageString(problem), this, -1);
    return;
  }
  StartWait();
  const Wire::PasswordChangeRequest body{AppUserInfo::getInstance()->UserNo, GetPasswordString(old),
                                         GetPasswordString(fresh)};
  SendMsgToServer(MakeRequest(body).get(), kResends);
}

bool AccountPasswordLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t) {
  if (command != Wire::PasswordChangeReply::kCommand) return false;
  const auto reply = ReadReply<Wire::PasswordChangeReply>(message, "password change reply");
  AppUserInfo* user = AppUserInfo::getInstance();
  if (!reply || reply->userNo != user->UserNo) return true;
  StopWait();
  for (EditBox* box : GetBoxes()) box->setText("");
  if (!reply->digest.empty()) user->Password = reply->digest;
  ShowLater(GetMessageString("msg.change.password.ok"), AccountBox::Done);
  return true;
}
