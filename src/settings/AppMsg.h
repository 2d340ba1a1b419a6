#pragma once
// The message catalogue: every visible text by dotted key, and the texts of error codes, for
// the current language. Main thread only.
#include <Poco/AutoPtr.h>
#include <Poco/Util/PropertyFileConfiguration.h>
#include <string>
#include <vector>

#include "settings/MessageFormat.h"

class AppMsg {
 public:
  using Conf = Poco::AutoPtr<Poco::Util::PropertyFileConfiguration>;

  // The catalogue, created and loaded (init()) on first use.
  static AppMsg* sharedAppMsg();
  // Removes both catalogues and deletes the singleton; the next use builds a fresh one.
  static void release();

  // Logs "AppMsg::init", drops both catalogues, then loads the error and the message
  // catalogue of the current language, each falling back to English when the file is absent.
  void init();
  // The same as init(); called whenever the language has changed.
  void Reinit();
  // Releases both catalogues.
  void RemoveConf();

  // The catalogue parsed from the asset name (resolved on the asset search paths); none when
  // no such file exists or it cannot be read.
  Conf SetConfProperty(const std::string& name);
  // A catalogue parsed from properties text; none (with a log line) when it cannot be parsed.
  static Conf ParseCatalogue(const std::string& text);

  // The text of the key; a missing key gives "Error:<reason>[key:<key>]" (at most 127 bytes).
  std::string GetDataByKey(const std::string& key);
  // The text of an error code, looked up under "c" followed by the negated code ("c10431"
  // for -10431); a missing key gives "Error:<reason>[key:<code>] GetErrMsg".
  std::string GetErrMsg(int code);

  // Whether a catalogue of each kind is loaded (tests and diagnostics).
  bool HasMessages() const { return !messages_.isNull(); }
  bool HasErrors() const { return !errors_.isNull(); }

 private:
  AppMsg() = default;
  Conf LoadCatalogue(const char* pattern);

  Conf messages_;
  Conf errors_;
  static AppMsg* instance_;
};

// Whether a language code can name catalogue and word-list files: 1 to 16 characters of
// ASCII letters, digits, '_' or '-'. Codes arrive from the server and from the device, so
// anything else (path separators, dots) is refused and the English files are used.
bool IsSafeLanguageCode(const std::string& code);

// The text of the key in the current language (AppMsg::GetDataByKey).
std::string GetMessageString(const std::string& key);
// The text of an error code in the current language (AppMsg::GetErrMsg).
std::string GetErrMsg(int code);
// The text of the key filled with the values through the checked formatter; a text whose
// placeholders do not fit the values shows itself followed by the values in brackets.
std::string FormatMessageString(const std::string& key, std::initializer_list<MsgArg> args);
