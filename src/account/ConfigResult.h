#pragma once
// The configuration result (6001) as the main layer and the settings popup both apply it, so
// a change confirmed while the popup is up is the one that stays.
// The 6001 body is wire::ConfigReply (net/wire/AccountBodies.h).
class JDMsgClass;

struct ConfigResult {
  bool ownUser = false;          // the reply was for the logged-in user and was applied
  bool languageChanged = false;  // the language is a new one now
};

// For the logged-in user: the configuration byte; a present flag nation; a present language
// that differs (and is a plain language code) becomes the language, is stored under
// "LanguageSave", reloads the catalogue and the font and drops the banned-word filter. Then
// every main-server group gets 6004 at its next endpoint. A reply for another user, or one
// the reader refuses (cut short, bytes after its fields, a text not clean or too long),
// changes nothing and sends nothing.
ConfigResult ApplyConfigResult(JDMsgClass* message);
