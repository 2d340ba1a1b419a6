/*
 * Parses key and value lines into a map guarded by one mutex and serves typed reads from it.
 * LoadFile passes its text to LoadText, where Parse throws on a bad line before the map is
 * touched, so a failed load leaves the old values. Int and Bool convert on each read, so a
 * malformed value surfaces when it is asked for, not at load. They rely on Has and Text, which
 * lock for themselves, and so must not hold the non-recursive mutex.
 */
#include "platform/core/Deployment.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"

namespace varnok::platform {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::map<std::string, std::string> Parse(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == '!') continue;
    // The first = or : splits the line, so "host = a:80" gives the key host and the value a:80. A
    // # later in a line is part of the value.
    size_t sep = t.find_first_of("=:");
    if (sep == std::string::npos) {
      throw DeploymentError("deployment settings line " + std::to_string(number) +
                            ": expected key = value");
    }
    std::string key = Trim(t.substr(0, sep));
    if (key.empty()) {
      throw DeploymentError("deployment settings line " + std::to_string(number) + ": empty key");
    }
    // A later line with the same key wins; "key =" stores an empty value, which Has still counts
    // as present.
    values[key] = Trim(t.substr(sep + 1));
  }
  return values;
}

}  // namespace

Deployment& Deployment::Shared() {
  static Deployment* shared = [] {
    auto* d = new Deployment();
    if (const char* path = std::getenv("VARNOK_CONFIG"); path && *path) {
      try {
        d->LoadFile(path);
      } catch (const std::exception& e) {
        VLOG("cannot load deployment settings %s: %s", path, e.what());
        // The failure is kept rather than thrown, so the caller goes on with empty settings and
        // LoadError can report it.
        d->loadError_ = std::string(path) + ": " + e.what();
      }
    }
    return d;
  }();
  return *shared;
}

void Deployment::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DeploymentError("cannot read deployment settings file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  LoadText(text.str());
}

void Deployment::LoadText(const std::string& text) {
  auto parsed = Parse(text);
  std::lock_guard<std::mutex> lock(mutex_);
  values_ = std::move(parsed);
  auto secret = values_.find("secret.digest");
  // Later log lines mask this value. The log keeps its own list, so Clear does not undo the
  // masking.
  if (secret != values_.end()) RegisterLogSecret(secret->second);
}

void Deployment::Set(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_[key] = value;
  if (key == "secret.digest") RegisterLogSecret(value);
}

void Deployment::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.clear();
}

std::map<std::string, std::string> Deployment::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_;
}

std::string Deployment::LoadError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loadError_;
}

bool Deployment::Has(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.count(key) != 0;
}

std::string Deployment::Text(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) throw DeploymentError("missing setting " + key);
  return it->second;
}

std::string Deployment::Text(const std::string& key, const std::string& fallback) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

long long Deployment::Int(const std::string& key) const {
  std::string text = Text(key);
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: "0x10" reads as 16 and "010" as 8.
  long long value = std::strtoll(text.c_str(), &end, 0);
  // Empty text needs its own test, since strtoll then leaves end on the terminator; errno catches
  // values out of range.
  if (text.empty() || errno != 0 || end == nullptr || *end != '\0') {
    throw DeploymentError("malformed setting " + key + ": expected an integer, got '" + text + "'");
  }
  return value;
}

// The fallback covers only a missing key; a present but malformed value still throws.
long long Deployment::Int(const std::string& key, long long fallback) const {
  return Has(key) ? Int(key) : fallback;
}

bool Deployment::Bool(const std::string& key, bool fallback) const {
  if (!Has(key)) return fallback;
  std::string t = Text(key);
  if (t == "1" || t == "true" || t == "yes" || t == "on") return true;
  if (t == "0" || t == "false" || t == "no" || t == "off") return false;
  throw DeploymentError("malformed setting " + key + ": expected true or false, got '" + t + "'");
}

}  // namespace varnok::platform
