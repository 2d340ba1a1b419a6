#pragma once
// The platform log: one line per call, prefixed with the calling function's qualified name.
#include <functional>
#include <string>

namespace varnok::platform {

// Turns a __PRETTY_FUNCTION__ text into "Class::method" (return type and arguments dropped).
std::string QualifiedFunctionName(const char* prettyFunction);

// Writes "<function> <formatted text>" to the current sink; secrets registered below are masked.
void LogLine(const char* function, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes a text verbatim after the function prefix (no format interpretation); an empty
// prefix or text gives the other alone, so a line that names its own function stays as it is.
void LogText(const char* function, const std::string& text);

// Replaces the sink (stderr by default); an empty function restores stderr. Thread-safe.
void SetLogSink(std::function<void(const std::string&)> sink);

// Registers a text that must never reach the log; any occurrence is replaced by "***".
void RegisterLogSecret(const std::string& secret);

}  // namespace varnok::platform

#define VLOG(...) ::varnok::platform::LogLine(::varnok::platform::QualifiedFunctionName(__PRETTY_FUNCTION__).c_str(), __VA_ARGS__)
#define VLOG_TEXT(text) ::varnok::platform::LogText(::varnok::platform::QualifiedFunctionName(__PRETTY_FUNCTION__).c_str(), (text))
