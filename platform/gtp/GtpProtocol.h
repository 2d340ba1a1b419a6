#pragma once
// The text of the Go Text Protocol: vertices, reply headers, move value lists and scores.
// Everything here reads engine output, which is outside input: anything unexpected is refused.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

// A board point in engine coordinates: column from the left, row counted from the top
// (engine row = size - 1 - board row).
struct GtpPoint {
  int col = 0;
  int row = 0;
  bool operator==(const GtpPoint&) const = default;
};

// What an engine may answer for a move.
struct GtpMove {
  enum Kind { kStone, kPass, kResign } kind = kPass;
  GtpPoint point;
};

// The largest board the protocol's vertex letters cover.
constexpr int kGtpMaxSize = 25;

// "A1".."T19" (no I) for a point of a board of that size; the row number 1 is the bottom line.
std::string FormatVertex(GtpPoint point, int size);
// Reads a vertex, "pass" or "resign" (any letter case); nullopt for anything else or a point
// off the board.
std::optional<GtpMove> ParseMove(const std::string& text, int size);

// The first line of a reply: '=' or '?', the echoed id, and the text after it.
struct GtpReplyHead {
  bool success = false;
  int id = -1;  // -1 when the engine echoed none
  std::string text;
};
// Reads "=<id> text", "?<id> text", "=", "?"; nullopt for any other line.
std::optional<GtpReplyHead> ParseReplyHead(const std::string& line);
// True when a reply line holds only printable text (tabs allowed).
bool IsCleanLine(const std::string& line);

struct GtpMoveValue {
  GtpPoint point;
  double value = 0;
};
// Reads the lines of a move value list ("C4  75.00" per line, blank lines ignored).
std::optional<std::vector<GtpMoveValue>> ParseMoveValues(const std::string& body, int size);
// Reads a score "B+5.0", "W+3.5", "0" (text after a blank ignored) as tenths of a point
// from black's side, saturated to 16 bits.
std::optional<int16_t> ParseScoreTenths(const std::string& text);
// A number with digits, an optional sign and fraction, nothing else; nullopt otherwise.
std::optional<double> ParseNumber(const std::string& text);

}  // namespace varnok::platform
