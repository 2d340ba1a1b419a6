#pragma once
// Deployment settings: one properties file with the shared secret, hosts, ports and paths.
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace varnok::platform {

// Raised for a missing or malformed setting; the message names the key.
class DeploymentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Deployment {
 public:
  // The process-wide settings. Loaded from $VARNOK_CONFIG when that is set, else empty.
  static Deployment& Shared();

  // Replaces every value with the file's ("key = value" lines, # comments). Throws on I/O.
  void LoadFile(const std::string& path);
  // Replaces every value with the given properties text.
  void LoadText(const std::string& text);
  // Sets one value (tests and command-line overrides).
  void Set(const std::string& key, const std::string& value);
  void Clear();

  bool Has(const std::string& key) const;
  // Every key with its value (for checking a whole file).
  std::map<std::string, std::string> All() const;
  // Why $VARNOK_CONFIG could not be loaded by Shared(), or empty when it was (or is unset).
  std::string LoadError() const;
  // The value of a required key; throws DeploymentError("missing setting <key>") when absent.
  std::string Text(const std::string& key) const;
  std::string Text(const std::string& key, const std::string& fallback) const;
  // An integer value; throws DeploymentError naming the key when it is absent or not a number.
  long long Int(const std::string& key) const;
  long long Int(const std::string& key, long long fallback) const;
  // true/false/1/0/yes/no; throws DeploymentError naming the key when malformed.
  bool Bool(const std::string& key, bool fallback) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;
  std::string loadError_;
};

}  // namespace varnok::platform
