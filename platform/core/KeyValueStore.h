#pragma once
// The persisted key-value store (bool, int, text) that survives restarts.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace varnok::platform {

class KeyValueStore {
 public:
  // The process-wide store; before Open() it keeps values in memory only.
  static KeyValueStore& Shared();

  // Loads the file at path (a missing file is an empty store) and makes it the flush target.
  // Returns false and logs when the file exists but cannot be read whole; the store is then
  // empty and memory-only for this run, so the unread file is never overwritten.
  bool Open(const std::string& path);
  // Forgets every value and the file (tests).
  void Reset();

  // Registers the value a key reads as while it was never set.
  void SetDefaultBool(const std::string& key, bool value);
  void SetDefaultInt(const std::string& key, int value);
  void SetDefaultText(const std::string& key, const std::string& value);

  // Reads a value; a missing key gives the registered default, else the given fallback.
  bool GetBool(const std::string& key, bool fallback = false) const;
  int GetInt(const std::string& key, int fallback = 0) const;
  std::string GetText(const std::string& key, const std::string& fallback = "") const;
  bool Has(const std::string& key) const;

  // Stores a value and, once a file is open, persists the whole store at once (Flush).
  void SetBool(const std::string& key, bool value);
  void SetInt(const std::string& key, int value);
  void SetText(const std::string& key, const std::string& value);

  // Writes every value to a temporary file, syncs it and renames it over the store file
  // (owner read/write only). Returns false and logs on failure; the old file stays whole.
  bool Flush();

  const std::string& Path() const { return path_; }

 private:
  struct Value {
    char kind = 't';  // 'b', 'i' or 't'
    std::string text;
  };
  bool Lookup(const std::string& key, Value& out) const;

  mutable std::mutex mutex_;
  std::string path_;
  std::map<std::string, Value> values_;
  std::map<std::string, Value> defaults_;
};

}  // namespace varnok::platform
