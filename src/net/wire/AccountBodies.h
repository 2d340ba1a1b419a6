#pragma once
// The bodies of the account commands: login and registration, user details, password and
// e-mail, lost password, configuration, logout, login count and push registration. Each type
// has one writer (the body fields in their order; the caller makes the header) and one
// strict reader (fields in order, texts clean and within the limits below; the caller, or
// TryRead, finishes the body).
#include <cstdint>
#include <string>

#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "net/wire/DeviceBlock.h"
#include "net/wire/WireReader.h"

namespace varnok::wire {

// Text limits (bytes), as the server takes them.
constexpr size_t kNameBytes = 15 * 4;  // a registered name: 15 characters of up to 4 bytes
// A login name: a registered name, or in the ordinary edition the device identifier (a device
// registers under one of up to 64 characters).
constexpr size_t kLoginNameBytes = 64;
constexpr size_t kDigestBytes = 128;
constexpr size_t kPhoneBytes = 64;
constexpr size_t kPushIdBytes = 1024;

// A body of one field, the user number: the requests and replies below that carry nothing else.
struct UserNoBody {
  uint32_t userNo = 0;
  void Write(JDMsgClass& msg) const;
  static UserNoBody Read(WireReader& in);
};
template <uint16_t C>
struct UserNoMessage : UserNoBody {
  static constexpr uint16_t kCommand = C;
  static UserNoMessage Read(WireReader& in) { return {UserNoBody::Read(in)}; }
};

// 1340 (ordinary edition) and 1342 (academy edition): user number, login name, password
// digest, the device block with the device name.
struct LoginRequest {
  static constexpr uint16_t kCommand = net::Command::Login;
  static constexpr uint16_t kEduCommand = net::Command::LoginEdu;
  uint32_t userNo = 0;  // the number the device remembers; the name decides
  std::string name;
  std::string digest;
  DeviceBlock device;
  void Write(JDMsgClass& msg) const;
  static LoginRequest Read(WireReader& in);
};

// 1320, a device registering itself: name, password digest, the device block with the device
// identifier as its device name.
struct UserRegRequest {
  static constexpr uint16_t kCommand = net::Command::UserReg;
  std::string name;
  std::string digest;
  DeviceBlock device;
  void Write(JDMsgClass& msg) const;
  static UserRegRequest Read(WireReader& in);
};

// 3718, the first registration step: real name, birth date, phone number.
struct RegisterCheckRequest {
  static constexpr uint16_t kCommand = net::Command::RegisterCheck;
  std::string realName;
  int32_t birthDate = 0;
  std::string phone;
  void Write(JDMsgClass& msg) const;
  static RegisterCheckRequest Read(WireReader& in);
};

// 3719: the registration key (0 when refused) and the result (1 taken, 0 refused).
struct RegisterCheckReply {
  static constexpr uint16_t kCommand = net::Command::RegisterCheck + 1;
  int64_t key = 0;
  int8_t result = 0;
  void Write(JDMsgClass& msg) const;
  static RegisterCheckReply Read(WireReader& in);
};

// 1298, the second registration step: the key of the first, name, password digest, the device
// block without a device name (its e-mail is the account's).
struct RegisterRequest {
  static constexpr uint16_t kCommand = net::Command::Register;
  int64_t key = 0;
  std::string name;
  std::string digest;
  DeviceBlock device;
  void Write(JDMsgClass& msg) const;
  static RegisterRequest Read(WireReader& in);
};

// The login reply (1341, 1343; 1321 for a device registration; a registration's reply is one
// of the first two): login key, user number, a spare uint32, block (uint8), admin flag (int8),
// a spare int8 and int64, gold, gem, a spare uint8, the configuration byte, then the texts
// nickname, login name, country, flag nation, language and push id. The spares are written as
// 0 and not used. The reply may end before any of the texts, and an empty text is an absent
// one: both read as empty.
struct LoginReply {
  static constexpr uint16_t kCommand = net::Command::LoginReply;
  static constexpr uint16_t kEduCommand = net::Command::LoginEduReply;
  static constexpr uint16_t kUserRegCommand = net::Command::UserRegReply;
  int64_t loginKey = 0;
  uint32_t userNo = 0;
  uint32_t spare1 = 0;
  uint8_t useStop = 0;
  int8_t adminFlag = 0;
  int8_t spare2 = 0;
  int64_t spare3 = 0;
  int64_t gold = 0;
  int64_t gem = 0;
  uint8_t spare4 = 0;
  uint8_t configByte = 0;
  std::string nickName;
  std::string userName;
  std::string country;
  std::string flagNation;
  std::string language;
  std::string pushRegId;
  void Write(JDMsgClass& msg) const;
  static LoginReply Read(WireReader& in);
};

// 1370, the user's details: the user number.
using UserInfoRequest = UserNoMessage<net::Command::UserInfo2>;

// 1371: user number, block flag (int8), block reason (int8), block end (int64), strength step
// (uint16), current test (int64).
struct UserInfoReply {
  static constexpr uint16_t kCommand = net::Command::UserInfo2 + 1;
  uint32_t userNo = 0;
  int8_t useStopFlag = 0;
  int8_t useStopReason = 0;
  int64_t useStopUntil = 0;
  uint16_t aStep = 0;
  int64_t testId = 0;
  void Write(JDMsgClass& msg) const;
  static UserInfoReply Read(WireReader& in);
};

// 1302: user number, old password digest, new password digest.
struct PasswordChangeRequest {
  static constexpr uint16_t kCommand = net::Command::PasswordChange;
  uint32_t userNo = 0;
  std::string oldDigest;
  std::string newDigest;
  void Write(JDMsgClass& msg) const;
  static PasswordChangeRequest Read(WireReader& in);
};

// 1303: user number, the new password digest.
struct PasswordChangeReply {
  static constexpr uint16_t kCommand = net::Command::PasswordChange + 1;
  uint32_t userNo = 0;
  std::string digest;
  void Write(JDMsgClass& msg) const;
  static PasswordChangeReply Read(WireReader& in);
};

// 1306, the user's e-mail address: the user number.
using EmailQueryRequest = UserNoMessage<net::Command::EmailQuery>;

// 1304: user number, old e-mail, new e-mail, password digest.
struct EmailChangeRequest {
  static constexpr uint16_t kCommand = net::Command::EmailChange;
  uint32_t userNo = 0;
  std::string oldEmail;
  std::string newEmail;
  std::string digest;
  void Write(JDMsgClass& msg) const;
  static EmailChangeRequest Read(WireReader& in);
};

// 1307 (the e-mail query's reply) and 1305 (the e-mail change's): user number, the address
// the account now has.
struct EmailReply {
  static constexpr uint16_t kCommand = net::Command::EmailQuery + 1;
  static constexpr uint16_t kChangeCommand = net::Command::EmailChange + 1;
  uint32_t userNo = 0;
  std::string email;
  void Write(JDMsgClass& msg) const;
  static EmailReply Read(WireReader& in);
};

// 1308: login name, language of the mail, e-mail.
struct LostPasswordRequest {
  static constexpr uint16_t kCommand = net::Command::LostPassword;
  std::string name;
  std::string language;
  std::string email;
  void Write(JDMsgClass& msg) const;
  static LostPasswordRequest Read(WireReader& in);
};

// 1309: the account whose new password was mailed.
using LostPasswordReply = UserNoMessage<net::Command::LostPassword + 1>;

// 6000 (kept, answered by 6001) and 6004 (not kept, unanswered; the same body): login key,
// user number, configuration byte, flag nation, language.
struct ConfigRequest {
  static constexpr uint16_t kCommand = net::Command::ConfigSet;
  static constexpr uint16_t kChangedCommand = net::Command::ConfigChanged;
  int64_t loginKey = 0;
  uint32_t userNo = 0;
  uint8_t configByte = 0;
  std::string flagNation;
  std::string language;
  void Write(JDMsgClass& msg) const;
  static ConfigRequest Read(WireReader& in);
};

// 6001: user number, configuration byte, flag nation and language (each may be empty).
struct ConfigReply {
  static constexpr uint16_t kCommand = net::Command::ConfigSet + 1;
  uint32_t userNo = 0;
  uint8_t configByte = 0;
  std::string flagNation;
  std::string language;
  void Write(JDMsgClass& msg) const;
  static ConfigReply Read(WireReader& in);
};

// 1314 and its reply 1315: the user number.
using LogoutRequest = UserNoMessage<net::Command::Logout>;
using LogoutReply = UserNoMessage<net::Command::Logout + 1>;

// 1502, not kept and unanswered: an empty body.
struct LoginCountRequest {
  static constexpr uint16_t kCommand = net::Command::UserLoginCount;
  void Write(JDMsgClass&) const {}
  static LoginCountRequest Read(WireReader&) { return {}; }
};

// 11352: user number, the device's push id.
struct PushRegisterRequest {
  static constexpr uint16_t kCommand = net::Command::PushRegister;
  uint32_t userNo = 0;
  std::string pushId;
  void Write(JDMsgClass& msg) const;
  static PushRegisterRequest Read(WireReader& in);
};

// 11353: the user number.
using PushRegisterReply = UserNoMessage<net::Command::PushRegister + 1>;

}  // namespace varnok::wire
