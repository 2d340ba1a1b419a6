#pragma once
// Error codes the server puts into its error replies (command 8000: the failed request's
// command as uint16, the code as int32, and for CodeWithText a text).
// Codes the client's catalogue knows come first; the server's own follow.
#include <cstdint>

namespace varnok::server {

// The error reply command.
constexpr uint16_t kErrorReplyCommand = 8000;

enum ErrorCode : int32_t {
  // Wrong login name or password (also a wrong password digest on a status change).
  kErrWrongNameOrPassword = -10401,
  // No account with that name or number.
  kErrNoSuchUser = -10404,
  // A required field is missing or out of range (empty name, birth date 0, bad count ...).
  kErrInvalidField = -10431,
  // A refusal explained by the text that follows the code (name taken, group locked ...).
  kErrWithText = -12002,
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

}  // namespace varnok::server
