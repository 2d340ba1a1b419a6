/*
 * Converts games between SGF text, a plain SgfGame and an engine record, and writes text to disk.
 * Reading goes in two stages: a Reader splits the text into nodes of raw properties, then the root
 * sets the board size and each node adds its stones and moves. Building a record replays setup
 * stones and then moves through the engine, stopping at the first refusal. Failures return false
 * or null with a message, and a null error pointer is accepted by the public functions.
 */
#include "board/GameSgf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

using Property = std::pair<std::string, std::vector<std::string>>;
using SgfNode = std::vector<Property>;

// Files we read are game records of a few hundred moves; anything far larger is refused
// before it can cost memory or time.
constexpr size_t kMaxText = 4u << 20;
// Counts the nodes of the main line only; skipped variations are bounded by the text size alone.
constexpr size_t kMaxNodes = 20000;

// Protects the two characters that would end or distort a value: "a]b" becomes "a\]b". An
// unescaped backslash at the end would swallow the closing bracket.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ']' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// SGF rows count from the top line; ours from the bottom.
std::string PointText(const SgfPoint& p, int size) {
  // Expects a point on the board and does not check it. On size 9, column 2 row 6 gives 'c' and 8
  // - 6 = 2, again 'c', so "cc".
  std::string s(2, 'a');
  s[0] = static_cast<char>('a' + p.col);
  s[1] = static_cast<char>('a' + (size - 1 - p.row));
  return s;
}

// Drops trailing zeros, so 6.5 gives "6.5" and 7 gives "7"; six significant digits are kept.
std::string FormatKomi(double komi) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", komi);
  return buf;
}

// A cursor over text it does not own, so the caller's text must outlive it. The methods advance
// pos_ and leave it where the next one starts.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The nodes of the main line: at each branching the first variation is followed.
  bool MainLine(std::vector<SgfNode>* nodes, std::string* error) {
    SkipSpace();
    if (!Eat('(')) return Fail(error, "expected '(' at the start of the game tree");
    int depth = 1;
    for (;;) {
      SkipSpace();
      if (pos_ >= text_.size()) return Fail(error, "the game tree is not closed");
      const char c = text_[pos_];
      if (c == ';') {
        ++pos_;
        if (nodes->size() >= kMaxNodes) return Fail(error, "more than 20000 nodes");
        SgfNode node;
        if (!Node(&node, error)) return false;
        nodes->push_back(std::move(node));
      } else if (c == '(') {
        // An opening bracket only goes one level deeper, which is how the first variation is
        // followed. The first closing bracket ends the main line, whatever the depth.
        ++pos_;
        ++depth;
      } else if (c == ')') {
        ++pos_;
        --depth;
        break;
      } else {
        return Fail(error, std::string("unexpected '") + c + "'");
      }
    }
    // What follows the main line (other variations, closing brackets) is checked for balance
    // only, so a cut-off file is still refused.
    while (depth > 0) {
      SkipSpace();
      if (pos_ >= text_.size()) return Fail(error, "the game tree is not closed");
      const char c = text_[pos_];
      // Values are skipped whole, since brackets inside a comment such as C[a (b)] must not count
      // towards the depth.
      if (c == '[') {
        std::string ignored;
        if (!Value(&ignored, "?", error)) return false;
        continue;
      }
      ++pos_;
      if (c == '(') ++depth;
      if (c == ')') --depth;
    }
    if (nodes->empty()) return Fail(error, "the game tree has no node");
    return true;
  }

 private:
  // Starts just after the ';' and stops at the first character that is no letter. It leaves that
  // character, or the end of the text, for MainLine to judge.
  bool Node(SgfNode* node, std::string* error) {
    for (;;) {
      SkipSpace();
      if (pos_ >= text_.size()) return true;
      const char c = text_[pos_];
      if (!std::isalpha(static_cast<unsigned char>(c))) return true;
      // Older files spell identifiers with lower-case letters between the capitals
      // ("AddBlack"); only the capitals name the property.
      std::string ident;
      // "AddBlack" is reduced to "AB". A name without capitals ends up empty and is refused, as is
      // one with more than 8.
      while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) {
        if (std::isupper(static_cast<unsigned char>(text_[pos_]))) ident.push_back(text_[pos_]);
        ++pos_;
      }
      if (ident.empty() || ident.size() > 8) return Fail(error, "a property name is malformed");
      Property prop{ident, {}};
      SkipSpace();
      // One property may carry several values, as in AB[aa][bb].
      while (pos_ < text_.size() && text_[pos_] == '[') {
        std::string value;
        if (!Value(&value, ident, error)) return false;
        prop.second.push_back(std::move(value));
        SkipSpace();
      }
      // Guarantees at least one value for each stored property; ReadRoot and ReadNode call front()
      // on that promise.
      if (prop.second.empty()) return Fail(error, "property " + ident + " has no value");
      node->push_back(std::move(prop));
    }
  }

  // Must be called with pos_ on the '['. It undoes Escape: a character after a backslash is taken
  // literally, so an escaped ']' does not close the value.
  bool Value(std::string* value, const std::string& ident, std::string* error) {
    const size_t start = pos_;
    ++pos_;  // '['
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == ']') return true;
      if (c == '\\') {
        if (pos_ >= text_.size()) break;
        const char next = text_[pos_++];
        // A backslash before a line break joins the lines.
        if (next == '\n' || next == '\r') continue;
        value->push_back(next);
        continue;
      }
      value->push_back(c);
    }
    // Going back to the opening bracket makes the message point at the value that was left open,
    // not at the end of the text.
    pos_ = start;
    return Fail(error, "the value of " + ident + " is not closed");
  }

  void SkipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool Eat(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Returns false so that callers can report and leave in one statement.
  bool Fail(std::string* error, const std::string& what) {
    if (error) *error = "SGF: " + what + " (at byte " + std::to_string(pos_) + ")";
    return false;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// The whole string must be a number that fits an int. Leading spaces pass, so " 19" is read, while
// "19 ", "+19", "19:13" and an empty string are refused. On failure *out may already have changed.
bool ParseInt(const std::string& s, int* out) {
  const char* b = s.data();
  const char* e = b + s.size();
  while (b < e && *b == ' ') ++b;
  auto [p, ec] = std::from_chars(b, e, *out);
  return ec == std::errc() && p == e;
}

// The inverse of PointText: on size 9 "cc" gives column 2 and row 8 - 2 = 6. Capitals fail the
// range check, and *p is written only on success.
bool ParsePoint(const std::string& v, int size, SgfPoint* p) {
  if (v.size() != 2) return false;
  const int c = v[0] - 'a';
  const int r = v[1] - 'a';
  if (c < 0 || r < 0 || c >= size || r >= size) return false;
  p->col = c;
  p->row = size - 1 - r;
  return true;
}

// A setup value is one point or a rectangle "aa:cc" of points.
bool AddSetupPoints(const std::string& v, int size, std::vector<SgfPoint>* out) {
  const size_t colon = v.find(':');
  if (colon == std::string::npos) {
    SgfPoint p;
    if (!ParsePoint(v, size, &p)) return false;
    out->push_back(p);
    return true;
  }
  SgfPoint a, b;
  if (!ParsePoint(v.substr(0, colon), size, &a) || !ParsePoint(v.substr(colon + 1), size, &b)) return false;
  // The corners may come in any order. On size 9 "aa:cc" covers columns 0 to 2 and rows 6 to 8,
  // nine points in all.
  for (int c = std::min(a.col, b.col); c <= std::max(a.col, b.col); ++c)
    for (int r = std::min(a.row, b.row); r <= std::max(a.row, b.row); ++r) out->push_back({c, r});
  return true;
}

// Returns the first property of that name, so a repeat within the node is ignored. The pointer is
// into the node and lives no longer than it does.
const std::vector<std::string>* Find(const SgfNode& node, const char* ident) {
  for (const auto& p : node)
    if (p.first == ident) return &p.second;
  return nullptr;
}

// Has to run before ReadNode, which needs g->size to turn letters into rows. A root without GM is
// accepted.
bool ReadRoot(const SgfNode& root, SgfGame* g, std::string* error) {
  if (auto* gm = Find(root, "GM")) {
    int v = 0;
    if (!ParseInt(gm->front(), &v) || v != 1) {
      *error = "SGF: GM[" + gm->front() + "] is not a game of Go";
      return false;
    }
  }
  if (auto* sz = Find(root, "SZ")) {
    int v = 0;
    if (!ParseInt(sz->front(), &v) || v < 1 || v > 19) {
      *error = "SGF: board size SZ[" + sz->front() + "] is not 1..19";
      return false;
    }
    g->size = v;
  } else {
    g->size = 19;  // the format's default
  }
  if (auto* km = Find(root, "KM")) {
    char* end = nullptr;
    const double v = std::strtod(km->front().c_str(), &end);
    // The end check refuses trailing text, and the negated range test also refuses NaN, for which
    // each comparison is false.
    if (km->front().empty() || *end != '\0' || !(v > -1000 && v < 1000)) {
      *error = "SGF: komi KM[" + km->front() + "] is not a number";
      return false;
    }
    g->komi = v;
  }
  if (auto* v = Find(root, "PB")) g->blackName = v->front();
  if (auto* v = Find(root, "PW")) g->whiteName = v->front();
  if (auto* v = Find(root, "DT")) g->date = v->front();
  if (auto* v = Find(root, "RE")) g->result = v->front();
  return true;
}

// Adds one node to the game. Setup stones from any node go into the same two lists, so their place
// among the moves is not kept.
bool ReadNode(const SgfNode& node, size_t index, SgfGame* g, std::string* error) {
  const std::string where = " in node " + std::to_string(index);
  for (const auto* ident : {"AB", "AW"}) {
    if (auto* values = Find(node, ident)) {
      auto* list = ident[1] == 'B' ? &g->setupBlack : &g->setupWhite;
      for (const auto& v : *values) {
        if (!AddSetupPoints(v, g->size, list)) {
          *error = std::string("SGF: setup point ") + ident + "[" + v + "]" + where + " is off the board";
          return false;
        }
      }
    }
  }
  const auto* b = Find(node, "B");
  const auto* w = Find(node, "W");
  if (b && w) {
    *error = "SGF: node " + std::to_string(index) + " has both B and W";
    return false;
  }
  if (!b && !w) return true;
  SgfMove m;
  m.color = b ? 0 : 1;
  const std::string& v = (b ? b : w)->front();
  // Both spellings of a pass are taken. The letter t is index 19, beyond the last line of the
  // largest accepted board, so "tt" cannot be a real point.
  if (v.empty() || (v == "tt" && g->size <= 19)) {
    m.pass = true;
  } else if (!ParsePoint(v, g->size, &m.point)) {
    *error = std::string("SGF: move ") + (b ? "B[" : "W[") + v + "]" + where + " is off the board";
    return false;
  }
  // Worth and stage weight are read only on nodes that hold a move. Without VW the worth stays
  // unset, which differs from a worth of 0.
  if (auto* vw = Find(node, "VW")) {
    int worth = 0;
    if (!ParseInt(vw->front(), &worth)) {
      *error = "SGF: worth VW[" + vw->front() + "]" + where + " is not a whole number";
      return false;
    }
    m.worth = worth;
  }
  if (auto* vs = Find(node, "VS")) {
    if (!ParseInt(vs->front(), &m.stageWeight)) {
      *error = "SGF: stage weight VS[" + vs->front() + "]" + where + " is not a whole number";
      return false;
    }
  }
  g->moves.push_back(m);
  return true;
}

}  // namespace

// Values that ReadSgf takes back are written so that it can parse them; free text goes through
// Escape first.
std::string WriteSgf(const SgfGame& g) {
  std::string out = "(;GM[1]FF[4]CA[UTF-8]AP[Varnok]SZ[" + std::to_string(g.size) + "]";
  out += "KM[" + FormatKomi(g.komi) + "]";
  out += "PB[" + Escape(g.blackName) + "]PW[" + Escape(g.whiteName) + "]";
  if (!g.date.empty()) out += "DT[" + Escape(g.date) + "]";
  if (!g.result.empty()) out += "RE[" + Escape(g.result) + "]";
  // The list name is written only if a stone follows, because Reader refuses a property without a
  // value.
  if (!g.setupBlack.empty()) {
    out += "AB";
    for (const auto& p : g.setupBlack) out += "[" + PointText(p, g.size) + "]";
  }
  if (!g.setupWhite.empty()) {
    out += "AW";
    for (const auto& p : g.setupWhite) out += "[" + PointText(p, g.size) + "]";
  }
  out += "\n";
  for (const auto& m : g.moves) {
    out += m.color == 0 ? ";B[" : ";W[";
    if (!m.pass) out += PointText(m.point, g.size);
    out += "]";
    // Tests whether a worth is present, not its value, so a measured worth of 0 is still written.
    // ReadSgf restores it from VW and VS and ignores the C text.
    if (m.worth) {
      out += "C[worth " + std::to_string(*m.worth) + ", stage weight " + std::to_string(m.stageWeight) + "]";
      out += "VW[" + std::to_string(*m.worth) + "]";
    }
    if (m.worth || m.stageWeight != 0) out += "VS[" + std::to_string(m.stageWeight) + "]";
    out += "\n";
  }
  out += ")\n";
  return out;
}

bool ReadSgf(std::string_view text, SgfGame* game, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  if (text.size() > kMaxText) {
    *error = "SGF: the file is larger than 4 MiB";
    return false;
  }
  std::vector<SgfNode> nodes;
  Reader reader(text);
  if (!reader.MainLine(&nodes, error)) return false;
  // The game is built in a local and moved out only after the last node succeeds, which keeps the
  // caller's game intact on failure.
  SgfGame g;
  if (!ReadRoot(nodes.front(), &g, error)) return false;
  // Starts at the root again, since it may hold setup stones or even a move.
  for (size_t i = 0; i < nodes.size(); ++i)
    if (!ReadNode(nodes[i], i, &g, error)) return false;
  *game = std::move(g);
  return true;
}

// Entries not marked as played become setup stones, or are dropped if they hold no stone. Played
// entries without a stone become passes.
SgfGame SgfFromRecord(const BKPanData& record, double komi, const std::string& date,
                      const std::string& result) {
  SgfGame g;
  // A record without a header gives size 0, not the default of 9.
  g.size = record.Header() ? record.Header()->panSize : 0;
  g.komi = komi;
  g.blackName = record.blackName;
  g.whiteName = record.whiteName;
  g.date = date;
  g.result = result;
  for (const auto& d : record.Moves()) {
    if (!d->played) {
      if (d->isStone) (d->color == 0 ? g.setupBlack : g.setupWhite).push_back({d->col, d->row});
      continue;
    }
    SgfMove m;
    m.color = d->color;
    m.pass = !d->isStone;
    if (!m.pass) m.point = {d->col, d->row};
    g.moves.push_back(m);
  }
  return g;
}

// Setup stones go in before the first move, black before white, so the engine judges each move
// against the full starting position.
Poco::AutoPtr<BKPanData> RecordFromSgf(const SgfGame& g, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  Poco::AutoPtr<BKPanData> record(BKPanData::create(g.size));
  if (!record) {
    *error = "SGF: the rules engine cannot take a " + std::to_string(g.size) + " x " + std::to_string(g.size) + " board";
    return {};
  }
  record->Header()->panSize = static_cast<uint8_t>(g.size);
  record->blackName = g.blackName;
  record->whiteName = g.whiteName;
  // The engine answers 1 for an accepted stone; any other code goes into the message and ends the
  // build.
  auto place = [&](const SgfPoint& p, int color, const std::string& what) {
    const int rc = record->PrevDol(p.col, p.row, color);
    if (rc != 1) *error = "SGF: setup stone " + what + "[" + PointText(p, g.size) + "] refused (code " + std::to_string(rc) + ")";
    return rc == 1;
  };
  for (const auto& p : g.setupBlack)
    if (!place(p, 0, "AB")) return {};
  for (const auto& p : g.setupWhite)
    if (!place(p, 1, "AW")) return {};
  // The header counts the preset stones, so a board view numbers the first played move 1.
  record->Header()->handicapCount = static_cast<int8_t>(std::min<size_t>(127, g.setupBlack.size() + g.setupWhite.size()));
  for (size_t i = 0; i < g.moves.size(); ++i) {
    const auto& m = g.moves[i];
    // The colour comes from the move itself and not from alternation, so the engine sees two moves
    // in a row by one side as they stand in the file.
    const int rc = m.pass ? record->PassDol(m.color) : record->PutDolColor(m.point.col, m.point.row, m.color);
    if (rc != 1) {
      *error = "SGF: move " + std::to_string(i + 1) + " (" + (m.color == 0 ? "B[" : "W[") +
               (m.pass ? std::string() : PointText(m.point, g.size)) + "]) refused by the rules (code " +
               std::to_string(rc) + ")";
      return {};
    }
  }
  return record;
}

// The text reaches its final name only once it is complete, so a reader of path sees the old file
// or the new one, never half of either.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error) {
  namespace fs = std::filesystem;
  std::string scratch;
  if (!error) error = &scratch;
  std::error_code ec;
  const fs::path target(path);
  // A bare file name has no folder to create.
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
      *error = "cannot create " + target.parent_path().string() + ": " + ec.message();
      return false;
    }
  }
  // Staying in the target's folder keeps the rename within one file system, where it replaces in
  // one step. The process id keeps two processes from sharing a temporary file.
  const std::string tmp = path + ".tmp." + std::to_string(::getpid());
  // O_TRUNC clears a leftover of the same name. Mode 0600 allows the owner alone, and the final
  // file keeps it because the rename moves this very file.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  // write may take only part of the text, so the loop continues from done; a call interrupted by a
  // signal is repeated.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  const int writeErrno = errno;
  // The data is forced to disk before the rename; otherwise a crash could leave the new name on an
  // incomplete file.
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(ok ? errno : writeErrno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}
