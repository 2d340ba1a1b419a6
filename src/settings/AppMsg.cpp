/*
 * Loads the message and error catalogues of the current language and turns keys and error codes
 * into text. The free functions go through sharedAppMsg, which builds and loads the singleton on
 * first use. Loading runs from LoadCatalogue through SetConfProperty to ParseCatalogue, where a
 * null Conf stands for failure at each stage. The lookups answer with an error text instead of
 * throwing when a catalogue or key is missing.
 */
#include "settings/AppMsg.h"

#include <Poco/Exception.h>

#include <cstdio>
#include <exception>
#include <sstream>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"

AppMsg* AppMsg::instance_ = nullptr;

// Comparing plain ranges keeps the result independent of the C locale, and bytes outside ASCII are
// refused whether char is signed or not.
bool IsSafeLanguageCode(const std::string& code) {
  if (code.empty() || code.size() > 16) return false;
  for (char ch : code) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
              ch == '_' || ch == '-';
    if (!ok) return false;
  }
  return true;
}

AppMsg* AppMsg::sharedAppMsg() {
  if (!instance_) {
    instance_ = new AppMsg();
    instance_->init();
  }
  return instance_;
}

// Pointers obtained earlier from sharedAppMsg dangle after this call, so callers should fetch the
// singleton anew.
void AppMsg::release() {
  if (!instance_) return;
  instance_->RemoveConf();
  delete instance_;
  instance_ = nullptr;
}

void AppMsg::RemoveConf() {
  messages_ = nullptr;
  errors_ = nullptr;
}

void AppMsg::init() {
  VLOG("AppMsg::init");
  RemoveConf();
  errors_ = LoadCatalogue("%s.error.properties");
  messages_ = LoadCatalogue("%s.messages.properties");
}

// The catalogues keep the language they were loaded with, so a change of AppIni's Language shows
// in the texts after this call.
void AppMsg::Reinit() { init(); }

// The pattern must hold exactly one %s: "ko" with "%s.error.properties" names
// "ko.error.properties".
AppMsg::Conf AppMsg::LoadCatalogue(const char* pattern) {
  const std::string& language = AppIni::getInstance()->Language;
  Conf conf;
  // The language code comes from the device or the server; it only names a file when it is a
  // plain code, so a hostile value cannot point the lookup elsewhere.
  if (IsSafeLanguageCode(language)) {
    char name[128];
    std::snprintf(name, sizeof name, pattern, language.c_str());
    conf = SetConfProperty(name);
  } else {
    VLOG("language code refused for file names (%zu bytes)", language.size());
  }
  // Null covers a refused code, an absent or unreadable file and a parse failure. The choice is
  // made per catalogue, so messages may be in the chosen language while errors are in English.
  if (conf.isNull()) {
    char name[128];
    std::snprintf(name, sizeof name, pattern, "en");
    conf = SetConfProperty(name);
  }
  return conf;
}

AppMsg::Conf AppMsg::SetConfProperty(const std::string& name) {
  const varnok::platform::Assets& assets = varnok::platform::Assets::Shared();
  if (!assets.Exists(name)) return Conf();
  std::optional<std::string> text = assets.ReadAll(name);
  if (!text) {
    VLOG("cannot read %s", name.c_str());
    return Conf();
  }
  Conf conf = ParseCatalogue(*text);
  if (conf.isNull()) VLOG("cannot parse %s", name.c_str());
  return conf;
}

AppMsg::Conf AppMsg::ParseCatalogue(const std::string& text) {
  try {
    std::istringstream in(text);
    // The AutoPtr takes over the new object's first reference, so no extra release is needed.
    return Conf(new Poco::Util::PropertyFileConfiguration(in));
  } catch (const Poco::Exception& e) {
    VLOG("Error : [%s]", e.displayText().c_str());
  } catch (const std::exception& e) {
    VLOG("Error : [%s]", e.what());
  }
  return Conf();
}

std::string AppMsg::GetDataByKey(const std::string& key) {
  std::string reason;
  try {
    // getRawString throws for an unknown key, which leads to the error text below, and it leaves
    // ${...} references in the text unexpanded.
    if (!messages_.isNull()) return messages_->getRawString(key);
    reason = "no message catalogue";
  } catch (const Poco::Exception& e) {
    reason = e.displayText();
  } catch (const std::exception& e) {
    reason = e.what();
  }
  char text[128];
  std::snprintf(text, sizeof text, "Error:%s[key:%s]", reason.c_str(), key.c_str());
  return text;
}

std::string AppMsg::GetErrMsg(int code) {
  // Negating in 64 bits keeps the smallest int from overflowing.
  std::string key = "c" + std::to_string(-static_cast<long long>(code));
  char text[256];
  try {
    // Throwing here sends a missing catalogue through the same handler as a missing key. That text
    // shows the code as passed in, not the negated key.
    if (errors_.isNull()) throw Poco::NotFoundException("no error catalogue");
    return errors_->getRawString(key);
  } catch (const Poco::NotFoundException& e) {
    std::snprintf(text, sizeof text, "Error:%s[key:%d] GetErrMsg", e.displayText().c_str(), code);
  } catch (...) {
    std::snprintf(text, sizeof text, "Unknown error.[%d]. \nPlease Check upgrade version.", code);
  }
  return text;
}

std::string GetMessageString(const std::string& key) { return AppMsg::sharedAppMsg()->GetDataByKey(key); }

std::string GetErrMsg(int code) { return AppMsg::sharedAppMsg()->GetErrMsg(code); }

std::string FormatMessageString(const std::string& key, std::initializer_list<MsgArg> args) {
  return FormatChecked(GetMessageString(key), args);
}
