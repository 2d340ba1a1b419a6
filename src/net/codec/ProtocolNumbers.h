#pragma once
// The numbers client, server and tests share: request commands, the messages the server sends
// on its own, the error replies, and the error codes those replies carry. A reply carries its
// request's command + 1 unless a reply is named here. Nothing else in the code writes one of
// these numbers as a literal, so the two ends cannot drift apart.
#include <cstdint>

namespace varnok::net {

namespace Command {
// Start-up: service state, router, main server, directory, system codes, notices.
constexpr uint16_t ServiceStopInfo = 6300;
constexpr uint16_t GetServer = 1000;
constexpr uint16_t ReqServerInfo = 1004;
constexpr uint16_t UpdateApkInfo = 1032;
constexpr uint16_t ReqSystemSettingDate = 1100;
constexpr uint16_t SystemCode = 1216;
constexpr uint16_t OfficialList = 11070;
constexpr uint16_t OfficialView = 11072;
// Asks for the server time (answered like the push ServerTimePush).
constexpr uint16_t ServerTimeRequest = 1020;
// A request of the client's own that no screen waits on: its failures and replies are not shown.
constexpr uint16_t InternalRequest = 2060;
// Accounts.
constexpr uint16_t Register = 1298;
constexpr uint16_t PasswordChange = 1302;
constexpr uint16_t EmailChange = 1304;
constexpr uint16_t EmailQuery = 1306;
constexpr uint16_t LostPassword = 1308;
constexpr uint16_t Logout = 1314;
constexpr uint16_t UserReg = 1320;
constexpr uint16_t Login = 1340;
constexpr uint16_t LoginEdu = 1342;
constexpr uint16_t UserInfo2 = 1370;
constexpr uint16_t UserLoginCount = 1502;
constexpr uint16_t RegisterCheck = 3718;
constexpr uint16_t ConfigSet = 6000;
constexpr uint16_t ConfigChanged = 6004;
constexpr uint16_t PushRegister = 11352;
constexpr uint16_t SettingsScreen = 4506;
// Groups and students.
constexpr uint16_t GroupList = 3000;
constexpr uint16_t GroupSave = 3002;
constexpr uint16_t GroupDelete = 3004;
constexpr uint16_t TestRequest = 3006;
constexpr uint16_t TestPrice = 3008;
constexpr uint16_t GroupHistory = 3012;
constexpr uint16_t GroupStatus = 3014;
constexpr uint16_t StudentList = 3020;
constexpr uint16_t StudentSave = 3024;
// Strength tests.
constexpr uint16_t TestHistory = 3504;
constexpr uint16_t AddBoard = 3602;
constexpr uint16_t TestStart = 3606;
constexpr uint16_t AddBoards = 3610;
constexpr uint16_t AllBoards = 3612;
constexpr uint16_t BoardData = 4148;
// The test history list arrives under its own number, whatever asked for it.
constexpr uint16_t TestHistoryReply = 3507;

// Replies that are not their request's command + 1.
constexpr uint16_t LoginReply = 1341;      // of 1340 and of a registration
constexpr uint16_t LoginEduReply = 1343;   // of 1342 and of a registration
constexpr uint16_t UserRegReply = 1321;    // of 1320, the login reply's body
constexpr uint16_t AccountReply = 1311;    // an account created or logged in directly, the login reply's body
// Messages the server sends on its own.
constexpr uint16_t ServerTimePush = 1021;   // the server time after a login
constexpr uint16_t ServiceStopPush = 6330;  // a service stop announced
constexpr uint16_t LoggedInElsewhere = 8010;
constexpr uint16_t HostNameTable = 1009;    // host names to check before the router is asked
constexpr uint16_t UpdateLocation = 1031;   // where to fetch the update from; the app then quits
// Error replies: the failed request's command (uint16) and the code (int32), and for
// kErrWithText a text, for kErrTooManyAttempts the seconds to wait (int32).
constexpr uint16_t ErrorReply = 8000;
constexpr uint16_t ErrorReply2 = 8002;

// True for the commands that carry an error code instead of a reply.
constexpr bool IsErrorReply(uint16_t command) { return command == ErrorReply || command == ErrorReply2; }
}  // namespace Command

// Codes of the error replies. Codes the client's catalogue gives a text of its own come first
// (the client registers the device on kErrNoSuchUser); the server's own follow.
enum ErrorCode : int32_t {
  // Wrong login name or password (also a wrong password digest on a status change).
  kErrWrongNameOrPassword = -10401,
  // No account with that name or number.
  kErrNoSuchUser = -10404,
  // A required field is missing or out of range (empty name, birth date 0, bad count ...).
  kErrInvalidField = -10431,
  // A refusal explained by the text that follows the code (name taken, group locked ...).
  kErrWithText = -12002,
  // Too many failed logins: the login was refused unchecked; the seconds to wait before the
  // next attempt (int32) follow the code.
  kErrTooManyAttempts = -10480,
  // The client's message version is below the oldest one the server accepts.
  kErrVersionRefused = -22000,

  // The server's own codes.
  // The request carries a login key that no live session of that user holds, or the sender
  // has no session for a request that needs one.
  kErrNotLoggedIn = -10410,
  // The group, student, test or board belongs to another manager (or does not exist for
  // this manager); nothing was changed.
  kErrNotYours = -10420,
  // The message number was refused as a replay (older than the session's login, more than
  // the replay window behind the newest number, after a restart not newer than the newest
  // number the session had executed, or a login not newer than the last one).
  kErrReplay = -10450,
  // The body is truncated, miscounted or longer than its fields.
  kErrMalformed = -10460,
  // The request is not allowed in the current state (for example editing a group whose
  // tests are running, or a test start for a group that has not been granted tests).
  kErrWrongState = -10470,
  // A command this server does not serve.
  kErrUnknownCommand = -10499,
  // The server could not store the change; nothing was changed.
  kErrStorage = -10500,
};

}  // namespace varnok::net
