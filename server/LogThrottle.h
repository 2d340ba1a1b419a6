#pragma once
// Bounds the log lines of each kind (a refused request, a wrong password ...): at most
// perSecond lines of a kind in each second of server time; the ones beyond are counted and
// told afterwards in one summary, so that a flood of bad requests cannot fill the disk.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace varnok::server {

class LogThrottle {
 public:
  explicit LogThrottle(int perSecond = 5) : perSecond_(perSecond) {}

  // True when a line of kind may be written at now; otherwise it is counted as held back.
  // heldBack receives the lines of the kind held back before this one and not yet told
  // (to be told first), 0 when none.
  bool Admit(const std::string& kind, int64_t now, int64_t& heldBack);
  // Tells (kind, count) the lines held back of each kind whose second ended before now.
  void Flush(int64_t now, const std::function<void(const std::string&, int64_t)>& tell);

 private:
  struct Kind {
    int64_t second = INT64_MIN;
    int lines = 0;
    int64_t heldBack = 0;
  };
  int perSecond_;
  std::map<std::string, Kind> kinds_;
};

}  // namespace varnok::server
