#pragma once
// A GNU Go process spoken to over GTP through pipes, for independent cross-checks.
#include <string>
#include <sys/types.h>

namespace enginetest {

class GtpPeer {
 public:
  // Starts "<program> --mode gtp"; Ok() tells whether it runs.
  explicit GtpPeer(const std::string& program = "/usr/games/gnugo");
  ~GtpPeer();
  GtpPeer(const GtpPeer&) = delete;
  GtpPeer& operator=(const GtpPeer&) = delete;

  bool Ok() const { return pid_ > 0; }
  // Sends one command; returns true on "=" and puts the reply text (without "= ") in reply.
  bool Command(const std::string& command, std::string* reply = nullptr);
  // GTP vertex of a 0-based point, row 0 at the bottom ("A1"; the letter I is skipped).
  static std::string Vertex(int col, int row);
  // Parses a vertex back; false for anything else.
  static bool ParseVertex(const std::string& v, int* col, int* row);

 private:
  pid_t pid_ = -1;
  int toPeer_ = -1;
  int fromPeer_ = -1;
  std::string buffer_;
};

}  // namespace enginetest
