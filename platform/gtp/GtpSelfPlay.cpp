/*
 * Lets one engine play both colours from a given position, then reads the final stones, captures
 * and score back from it. The board is sized and cleared before komi and the starting stones are
 * sent, and the results are asked for only after the last move, because they describe the engine's
 * current position. The first command that fails ends the whole run with nullopt.
 */
#include "platform/gtp/GtpSelfPlay.h"

#include <cstdio>
#include <sstream>

namespace varnok::platform {
namespace {

const char* Name(int colour) { return colour == 1 ? "black" : "white"; }

}  // namespace

std::optional<GtpFinishedGame> PlaySelfGame(GtpClient& client, int size, double komi,
                                            const std::vector<GtpStone>& start, int maxMoves,
                                            int64_t timeoutMicros, std::string* error) {
  // Folds a refused command and a missing reply into nullopt; the error carries the engine's own
  // text for the first and the client's last error for the second.
  auto ask = [&](const std::string& command) -> std::optional<std::string> {
    const auto reply = client.Command(command, timeoutMicros);
    if (!reply || !reply->success) {
      if (error) *error = "\"" + command + "\": " + (reply ? reply->text : client.LastError());
      return std::nullopt;
    }
    return reply->text;
  };
  char komiText[32];
  std::snprintf(komiText, sizeof komiText, "komi %.1f", komi);
  if (!ask("boardsize " + std::to_string(size)) || !ask("clear_board") || !ask(komiText)) return std::nullopt;
  for (const auto& s : start) {
    if (!ask(std::string("play ") + Name(s.colour) + " " + FormatVertex(s.point, size))) return std::nullopt;
  }
  GtpFinishedGame game;
  game.size = size;
  int passes = 0;
  // Black moves first whatever the starting stones are.
  int colour = 1;
  while (passes < 2 && game.moves < maxMoves) {
    const auto text = ask(std::string("genmove ") + Name(colour));
    if (!text) return std::nullopt;
    const auto move = ParseMove(*text, size);
    if (!move) {
      if (error) *error = "malformed move \"" + *text + "\"";
      return std::nullopt;
    }
    // A resignation is not counted as a move and leaves passes below 2, yet the position is still
    // read and scored below.
    if (move->kind == GtpMove::kResign) break;
    // A stone resets the count, so only two passes in a row end the game.
    passes = move->kind == GtpMove::kPass ? passes + 1 : 0;
    ++game.moves;
    colour = 3 - colour;
  }
  game.twoPasses = passes >= 2;
  for (int c = 1; c <= 2; ++c) {
    const auto list = ask(std::string("list_stones ") + Name(c));
    if (!list) return std::nullopt;
    std::istringstream in(*list);
    std::string vertex;
    while (in >> vertex) {
      const auto m = ParseMove(vertex, size);
      if (!m || m->kind != GtpMove::kStone) {
        if (error) *error = "malformed stone list";
        return std::nullopt;
      }
      // The stride is 19 on smaller boards too: column 4, row 4 is entry 80 whatever the size.
      game.stones[m->point.col * 19 + m->point.row] = static_cast<uint8_t>(c);
    }
    const auto captures = ask(std::string("captures ") + Name(c));
    const auto number = captures ? ParseNumber(*captures) : std::nullopt;
    if (!number) return std::nullopt;
    (c == 1 ? game.capturedByBlack : game.capturedByWhite) = static_cast<int>(*number);
  }
  const auto score = ask("final_score");
  const auto tenths = score ? ParseScoreTenths(*score) : std::nullopt;
  if (!tenths) {
    // When the command itself failed, ask has already stored the reason, which must not be
    // overwritten.
    if (error && score) *error = "malformed final score \"" + *score + "\"";
    return std::nullopt;
  }
  game.engineScoreTenths = *tenths;
  return game;
}

}  // namespace varnok::platform
