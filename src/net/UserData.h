#pragma once
// Decoders of the two replies that fill the logged-in user's record (AppUserInfo).
#include <string>

class JDMsgClass;

// Decodes the login reply (1341 or 1343) into the logged-in user: key, number, block, admin
// flag, balances, configuration byte, then the texts nickname, login name, country (else the
// device's), flag nation (else the country), language and push id. The language is the stored
// "LanguageSave" when set, else the reply's, else the device's; the catalogue and the default
// font are then reloaded for it. Keeps password (the digest) in AppUserInfo::Password only;
// stores "NickName" and "UserNo" and leaves "Passwd" empty.
// Texts missing at the end of the reply are absent (wire::LoginReply); a reply the reader
// refuses (cut inside its fixed fields or inside a text, bytes after the push id, a text not
// clean or over its limit) is logged, returns false and changes nothing.
bool SetUserInfoData(JDMsgClass* message, const std::string& password);

// Decodes the user-details reply (1371): for the logged-in user's number, the block flag,
// reason and end, the strength step and the current test. A reply for another user number,
// or one the reader refuses (cut short, bytes after its fields), returns false and changes
// nothing.
bool SetUserInfoData2(JDMsgClass* message);
