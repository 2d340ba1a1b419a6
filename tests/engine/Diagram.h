#pragma once
// ASCII board diagrams for tests: the first text line is the top row (row size-1), the last
// the bottom row (row 0); 'X' black, 'O' white, '.' empty; blanks are ignored.
#include <string>
#include <vector>

#include "engine/JSMain.h"

namespace enginetest {

struct DiagramStone {
  int col, row, color;
};

// The stones of a diagram, black ones first, each colour in col-outer, row-inner order.
std::vector<DiagramStone> ParseDiagram(const std::vector<std::string>& rows);

// Places the diagram's stones on a new game of the engine (size = number of lines);
// returns false when a stone is refused.
bool SetUpBoard(JSEngine::JSMain& engine, const std::vector<std::string>& rows, bool analysis = false);

// The position of the engine as a diagram.
std::vector<std::string> Draw(const JSEngine::JSMain& engine);

}  // namespace enginetest
