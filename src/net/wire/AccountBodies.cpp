#include "net/wire/AccountBodies.h"

namespace varnok::wire {

void UserNoBody::Write(JDMsgClass& msg) const { msg.push(userNo); }
UserNoBody UserNoBody::Read(WireReader& in) { return {in.U32()}; }

void LoginRequest::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  msg.push(name);
  msg.push(digest);
  device.Write(msg, DeviceName::Carried);
}

LoginRequest LoginRequest::Read(WireReader& in) {
  LoginRequest r;
  r.userNo = in.U32();
  r.name = in.Text(kLoginNameBytes);
  r.digest = in.Text(kDigestBytes);
  r.device = DeviceBlock::Read(in, DeviceName::Carried);
  return r;
}

void UserRegRequest::Write(JDMsgClass& msg) const {
  msg.push(name);
  msg.push(digest);
  device.Write(msg, DeviceName::Carried);
}

UserRegRequest UserRegRequest::Read(WireReader& in) {
  UserRegRequest r;
  r.name = in.Text(kDeviceNameBytes);
  r.digest = in.Text(kDigestBytes);
  r.device = DeviceBlock::Read(in, DeviceName::Carried);
  return r;
}

void RegisterCheckRequest::Write(JDMsgClass& msg) const {
  msg.push(realName);
  msg.push(birthDate);
  msg.push(phone);
}

RegisterCheckRequest RegisterCheckRequest::Read(WireReader& in) {
  RegisterCheckRequest r;
  r.realName = in.Text(kNameBytes);
  r.birthDate = in.I32();
  r.phone = in.Text(kPhoneBytes);
  return r;
}

void RegisterCheckReply::Write(JDMsgClass& msg) const {
  msg.push(key);
  msg.push(result);
}

RegisterCheckReply RegisterCheckReply::Read(WireReader& in) {
  RegisterCheckReply r;
  r.key = in.I64();
  r.result = in.I8();
  return r;
}

void RegisterRequest::Write(JDMsgClass& msg) const {
  msg.push(key);
  msg.push(name);
  msg.push(digest);
  device.Write(msg, DeviceName::Absent);
}

RegisterRequest RegisterRequest::Read(WireReader& in) {
  RegisterRequest r;
  r.key = in.I64();
  r.name = in.Text(kNameBytes);
  r.digest = in.Text(kDigestBytes);
  r.device = DeviceBlock::Read(in, DeviceName::Absent);
  return r;
}

void LoginReply::Write(JDMsgClass& msg) const {
  msg.push(loginKey);
  msg.push(userNo);
  msg.push(spare1);
  msg.push(useStop);
  msg.push(adminFlag);
  msg.push(spare2);
  msg.push(spare3);
  msg.push(gold);
  msg.push(gem);
  msg.push(spare4);
  msg.push(configByte);
  for (const std::string* text : {&nickName, &userName, &country, &flagNation, &language, &pushRegId}) {
    msg.push(*text);
  }
}

LoginReply LoginReply::Read(WireReader& in) {
  LoginReply r;
  r.loginKey = in.I64();
  r.userNo = in.U32();
  r.spare1 = in.U32();
  r.useStop = in.U8();
  r.adminFlag = in.I8();
  r.spare2 = in.I8();
  r.spare3 = in.I64();
  r.gold = in.I64();
  r.gem = in.I64();
  r.spare4 = in.U8();
  r.configByte = in.U8();
  // Older servers end the reply early: a text the reply does not reach is absent, but one it
  // starts must be whole.
  const std::pair<std::string*, size_t> texts[] = {{&r.nickName, kDeviceNameBytes}, {&r.userName, kDeviceNameBytes},
                                                   {&r.country, kCountryBytes},     {&r.flagNation, kCountryBytes},
                                                   {&r.language, kLanguageBytes},   {&r.pushRegId, kPushIdBytes}};
  for (const auto& [text, limit] : texts) {
    if (in.Remaining() <= 0) break;
    *text = in.Text(limit);
  }
  return r;
}

void UserInfoReply::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  msg.push(useStopFlag);
  msg.push(useStopReason);
  msg.push(useStopUntil);
  msg.push(aStep);
  msg.push(testId);
}

UserInfoReply UserInfoReply::Read(WireReader& in) {
  UserInfoReply r;
  r.userNo = in.U32();
  r.useStopFlag = in.I8();
  r.useStopReason = in.I8();
  r.useStopUntil = in.I64();
  r.aStep = in.U16();
  r.testId = in.I64();
  return r;
}

void PasswordChangeRequest::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  msg.push(oldDigest);
  msg.push(newDigest);
}

PasswordChangeRequest PasswordChangeRequest::Read(WireReader& in) {
  PasswordChangeRequest r;
  r.userNo = in.U32();
  r.oldDigest = in.Text(kDigestBytes);
  r.newDigest = in.Text(kDigestBytes);
  return r;
}

void PasswordChangeReply::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  msg.push(digest);
}

PasswordChangeReply PasswordChangeReply::Read(WireReader& in) {
  PasswordChangeReply r;
  r.userNo = in.U32();
  r.digest = in.Text(kDigestBytes);
  return r;
}

void EmailChangeRequest::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  msg.push(oldEmail);
  msg.push(newEmail);
  msg.push(digest);
}

EmailChangeRequest EmailChangeRequest::Read(WireReader& in) {
  EmailChangeRequest r;
  r.userNo = in.U32();
  r.oldEmail = in.Text(kEmailBytes);
  r.newEmail = in.Text(kEmailBytes);
  r.digest = in.Text(kDigestBytes);
  return r;
}

void EmailReply::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  msg.push(email);
}

EmailReply EmailReply::Read(WireReader& in) {
  EmailReply r;
  r.userNo = in.U32();
  r.email = in.Text(kEmailBytes);
  return r;
}

void LostPasswordRequest::Write(JDMsgClass& msg) const {
  msg.push(name);
  msg.push(language);
  msg.push(email);
}

LostPasswordRequest LostPasswordRequest::Read(WireReader& in) {
  LostPasswordRequest r;
  r.name = in.Text(kNameBytes);
  r.language = in.Text(kLanguageBytes);
  r.email = in.Text(kEmailBytes);
  return r;
}

void ConfigRequest::Write(JDMsgClass& msg) const {
  msg.push(loginKey);
  msg.push(userNo);
  msg.push(configByte);
  msg.push(flagNation);
  msg.push(language);
}

ConfigRequest ConfigRequest::Read(WireReader& in) {
  ConfigRequest r;
  r.loginKey = in.I64();
  r.userNo = in.U32();
  r.configByte = in.U8();
  r.flagNation = in.Text(kCountryBytes);
  r.language = in.Text(kLanguageBytes);
  return r;
}

void ConfigReply::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  msg.push(configByte);
  msg.push(flagNation);
  msg.push(language);
}

ConfigReply ConfigReply::Read(WireReader& in) {
  ConfigReply r;
  r.userNo = in.U32();
  r.configByte = in.U8();
  r.flagNation = in.Text(kCountryBytes);
  r.language = in.Text(kLanguageBytes);
  return r;
}

void PushRegisterRequest::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  msg.push(pushId);
}

PushRegisterRequest PushRegisterRequest::Read(WireReader& in) {
  PushRegisterRequest r;
  r.userNo = in.U32();
  r.pushId = in.Text(kPushIdBytes);
  return r;
}

}  // namespace varnok::wire
