// Fuzzes the readers of engine output: the input's first byte picks a board size, the rest is
// read as a reply head, a move, a move-value list and a score. None may crash or accept a
// point off the board.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gtp/GtpProtocol.h"

using namespace varnok::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int boardSize = 2 + data[0] % 24;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string firstLine = text.substr(0, text.find('\n'));
  ParseReplyHead(firstLine);
  IsCleanLine(firstLine);
  if (auto move = ParseMove(firstLine, boardSize); move && move->kind == GtpMove::kStone) {
    if (move->point.col < 0 || move->point.col >= boardSize || move->point.row < 0 ||
        move->point.row >= boardSize) {
      std::abort();
    }
    if (!ParseMove(FormatVertex(move->point, boardSize), boardSize)) std::abort();
  }
  if (auto values = ParseMoveValues(text, boardSize)) {
    for (const GtpMoveValue& v : *values) {
      if (v.point.col < 0 || v.point.col >= boardSize || v.point.row < 0 || v.point.row >= boardSize) {
        std::abort();
      }
    }
  }
  ParseScoreTenths(firstLine);
  ParseNumber(firstLine);
  return 0;
}
