/*
 * Turns text diagrams into stones, plays them on an engine and draws a position back as text.
 * SetUpBoard feeds ParseDiagram's list to PutStoneColor one stone at a time, so a stone can be
 * refused while the diagram is still half built. Draw emits rows without blanks, ready to compare
 * with expected lines.
 */
#include "Diagram.h"

#include "engine/JSBud.h"

namespace enginetest {

std::vector<DiagramStone> ParseDiagram(const std::vector<std::string>& rows) {
  std::vector<std::string> clean;
  for (const std::string& line : rows) {
    std::string s;
    for (char ch : line)
      if (ch != ' ') s.push_back(ch);
    clean.push_back(s);
  }
  const int size = static_cast<int>(clean.size());
  std::vector<DiagramStone> out;
  for (int color = 0; color < 2; ++color)
    for (int c = 0; c < size; ++c)
      for (int r = 0; r < size; ++r) {
        // Text runs from the top down while rows count from the bottom: with 5 lines, row 0 reads
        // clean[4].
        const std::string& line = clean[static_cast<size_t>(size - 1 - r)];
        char ch = c < static_cast<int>(line.size()) ? line[static_cast<size_t>(c)] : '.';
        if ((color == 0 && ch == 'X') || (color == 1 && ch == 'O')) out.push_back({c, r, color});
      }
  return out;
}

bool SetUpBoard(JSEngine::JSMain& engine, const std::vector<std::string>& rows, bool analysis) {
  engine.Init(static_cast<int>(rows.size()));
  engine.SetExtraFlag(analysis);
  engine.NewGame(0);
  for (const DiagramStone& s : ParseDiagram(rows))
    if (engine.PutStoneColor(s.col, s.row, s.color) != 1) return false;
  return true;
}

std::vector<std::string> Draw(const JSEngine::JSMain& engine) {
  const int size = engine.GetSize();
  std::vector<std::string> out;
  for (int r = size - 1; r >= 0; --r) {
    std::string line;
    for (int c = 0; c < size; ++c) {
      int color = engine.Bud().ColorAt(c, r);
      line.push_back(color == 0 ? 'X' : color == 1 ? 'O' : '.');
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace enginetest
