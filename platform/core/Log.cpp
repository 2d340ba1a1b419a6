#include "platform/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

namespace varnok::platform {
namespace {

struct LogState {
  std::mutex mutex;
  std::function<void(const std::string&)> sink;
  std::vector<std::string> secrets;
};

LogState& State() {
  static LogState* state = new LogState();  // outlives every static that logs at exit
  return *state;
}

void Emit(const std::string& line) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string masked = line;
  for (const std::string& secret : s.secrets) {
    for (size_t at = masked.find(secret); at != std::string::npos; at = masked.find(secret, at + 3)) {
      masked.replace(at, secret.size(), "***");
    }
  }
  if (s.sink) {
    s.sink(masked);
  } else {
    std::cerr << masked << '\n';
  }
}

bool StartsWithWord(const std::string& text, const std::string& word) {
  return !word.empty() && text.compare(0, word.size(), word) == 0 &&
         (text.size() == word.size() || text[word.size()] == ' ');
}

// "<function> <text>", or either alone when the other is empty. Many lines already begin with
// the name of their function (the texts other tools grep for); those keep it once.
std::string Join(const char* function, const std::string& text) {
  std::string head = function ? function : "";
  if (head.empty()) return text;
  if (text.empty()) return head;
  if (StartsWithWord(text, head)) return text;
  size_t colon = head.rfind("::");
  if (colon != std::string::npos) {
    // "Class::method" also counts when the text begins with "method" alone or "Class::method".
    size_t classStart = head.rfind("::", colon - 1);
    std::string tail = classStart == std::string::npos || colon == 0 ? head : head.substr(classStart + 2);
    if (StartsWithWord(text, head.substr(colon + 2)) || StartsWithWord(text, tail)) return text;
  }
  return head + " " + text;
}

}  // namespace

std::string QualifiedFunctionName(const char* pretty) {
  std::string text = pretty ? pretty : "";
  // The argument list starts at the first '(' that is not part of "operator()".
  size_t open = text.find('(');
  if (open != std::string::npos && text.compare(open, 2, "()") == 0 && open >= 8 &&
      text.compare(open - 8, 8, "operator") == 0) {
    open = text.find('(', open + 2);
  }
  std::string head = text.substr(0, open);
  // Drop the return type: the name is the last blank-separated word outside template brackets.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    char c = head[i];
    if (c == '<') ++depth;
    if (c == '>') --depth;
    if (c == ' ' && depth == 0) start = i + 1;
  }
  std::string name = head.substr(start);
  while (!name.empty() && (name[0] == '*' || name[0] == '&')) name.erase(0, 1);
  return name;
}

void LogLine(const char* function, const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Emit(Join(function, buffer));
}

void LogText(const char* function, const std::string& text) {
  Emit(Join(function, text));
}

void SetLogSink(std::function<void(const std::string&)> sink) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.sink = std::move(sink);
}

void RegisterLogSecret(const std::string& secret) {
  if (secret.size() < 4) return;  // a very short text would mask ordinary words
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const std::string& known : s.secrets) {
    if (known == secret) return;
  }
  s.secrets.push_back(secret);
}

}  // namespace varnok::platform
