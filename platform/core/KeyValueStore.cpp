/*
 * Keeps typed settings in a map and mirrors them to one text file, a line per entry: kind letter,
 * tab, escaped key, tab, escaped text. Open fills the map and names the file; each setter changes
 * the map and then has Flush rewrite the whole file. Registered defaults live in a second map that
 * reads fall back to and Flush never writes. An empty path_ means memory only. The mutex is not
 * recursive, so setters release it before Flush, and Lookup expects it to be held.
 */
#include "platform/core/KeyValueStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"

namespace varnok::platform {
namespace {

// Tabs and newlines separate fields and lines in the file, so they must not appear raw in a key or
// value. The backslash is doubled so that Unescape can tell an escape from plain text.
std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

bool Unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size()) return false;
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return false;
    }
  }
  return true;
}

bool WriteAllFd(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so the loop goes on from done; a call interrupted
    // before writing anything is repeated.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void SyncDirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

KeyValueStore& KeyValueStore::Shared() {
  static KeyValueStore* store = new KeyValueStore();
  return *store;
}

bool KeyValueStore::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  path_ = path;
  values_.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (::access(path.c_str(), F_OK) == 0) {
      // The file is there but unreadable now: writing would replace what it holds (the login
      // and its digest) with only this run's values, so this run keeps its values in memory.
      VLOG("cannot read the store %s; this run's settings are kept in memory only", path.c_str());
      path_.clear();
      return false;
    }
    // path_ stays set, so the first stored value creates the file.
    return true;  // a first start: nothing stored yet
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    Value v;
    std::string key;
    // The kind must be exactly one known letter, hence t1 at 1. For i, tab, volume, tab, 7 the
    // tabs are at 1 and 8, so the key is the 6 characters from 2 and the text starts at 9.
    if (t1 != 1 || t2 == std::string::npos || (line[0] != 'b' && line[0] != 'i' && line[0] != 't') ||
        !Unescape(line.substr(t1 + 1, t2 - t1 - 1), key) || !Unescape(line.substr(t2 + 1), v.text)) {
      VLOG("skipping malformed line %d of the store", number);
      continue;
    }
    v.kind = line[0];
    values_[key] = v;
  }
  if (in.bad()) {
    VLOG("reading the store %s failed part-way; this run's settings are kept in memory only", path.c_str());
    path_.clear();
    return false;
  }
  return true;
}

// Registered defaults survive, so their keys still read as those defaults afterwards.
void KeyValueStore::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  path_.clear();
  values_.clear();
}

void KeyValueStore::SetDefaultBool(const std::string& key, bool value) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaults_[key] = Value{'b', value ? "1" : "0"};
}

void KeyValueStore::SetDefaultInt(const std::string& key, int value) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaults_[key] = Value{'i', std::to_string(value)};
}

void KeyValueStore::SetDefaultText(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaults_[key] = Value{'t', value};
}

bool KeyValueStore::Lookup(const std::string& key, Value& out) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    out = it->second;
    return true;
  }
  auto d = defaults_.find(key);
  if (d != defaults_.end()) {
    out = d->second;
    return true;
  }
  return false;
}

bool KeyValueStore::GetBool(const std::string& key, bool fallback) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Value v;
  if (!Lookup(key, v)) return fallback;
  // The stored kind is not checked, so a text or int entry holding 1 also reads as true; other
  // text gives false, not the fallback.
  return v.text == "1" || v.text == "true";
}

int KeyValueStore::GetInt(const std::string& key, int fallback) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Value v;
  if (!Lookup(key, v)) return fallback;
  char* end = nullptr;
  long value = std::strtol(v.text.c_str(), &end, 10);
  // Text with anything after the number, such as 12x, gives the fallback.
  if (v.text.empty() || *end != '\0') return fallback;
  return static_cast<int>(value);
}

std::string KeyValueStore::GetText(const std::string& key, const std::string& fallback) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Value v;
  return Lookup(key, v) ? v.text : fallback;
}

// Looks at stored values only; a key with just a registered default does not count.
bool KeyValueStore::Has(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.count(key) != 0;
}

void KeyValueStore::SetBool(const std::string& key, bool value) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[key] = Value{'b', value ? "1" : "0"};
  }
  Flush();
}

void KeyValueStore::SetInt(const std::string& key, int value) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[key] = Value{'i', std::to_string(value)};
  }
  Flush();
}

void KeyValueStore::SetText(const std::string& key, const std::string& value) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[key] = Value{'t', value};
  }
  Flush();
}

bool KeyValueStore::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (path_.empty()) return true;  // memory-only store
  std::string bytes;
  for (const auto& [key, v] : values_) {
    bytes += v.kind;
    bytes += '\t';
    bytes += Escape(key);
    bytes += '\t';
    bytes += Escape(v.text);
    bytes += '\n';
  }
  std::string temp = path_ + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    VLOG("cannot create %s: %s", temp.c_str(), std::strerror(errno));
    return false;
  }
  // The mode given to open applies only when the file is created, so fchmod also tightens a
  // leftover temporary file. fsync comes before the rename so that a crash can't leave the store's
  // name on data that never reached the disk.
  bool ok = ::fchmod(fd, 0600) == 0 && WriteAllFd(fd, bytes) && ::fsync(fd) == 0;
  // close stands first so that it runs even after a failed step.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
    VLOG("cannot write the store %s: %s", path_.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  // The rename is a change to the directory, so that is synced too, to make it last through a
  // crash; a failure here is ignored.
  SyncDirectoryOf(path_);
  return true;
}

}  // namespace varnok::platform
