#pragma once
// The configuration result (6001) as the main layer and the settings popup both apply it, so
// a change confirmed while the popup is up is the one that stays.
//
// 6001 body: user number (uint32), configuration byte (uint8), flag nation (text, may be
// absent), language (text, may be absent).
class JDMsgClass;

struct ConfigResult {
  bool ownUser = false;          // the reply was for the logged-in user and was applied
  bool languageChanged = false;  // the language is a new one now
};

// For the logged-in user: the configuration byte; a present flag nation; a present language
// that differs (and is a plain language code) becomes the language, is stored under
// "LanguageSave", reloads the catalogue and the font and drops the banned-word filter. Then
// every main-server group gets 6004 at its next endpoint. A reply for another user, or a
// damaged one, changes nothing and sends nothing.
ConfigResult ApplyConfigResult(JDMsgClass* message);
