// The ladder: seeded strength-test boards for students of known order (a random legal mover,
// GNU Go at rising levels) against the computer, measured with every candidate worth; a step
// table fitted on the fitting tests and every figure on the held-out tests. Run with --help.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "LadderGame.h"
#include "LadderBand.h"
#include "LadderStats.h"
#include "strength/GameScoring.h"
#include "grading/Grading.h"
#include "strength/TestGrading.h"
#include "platform/core/Log.h"

namespace {

// Main takes one run through three stages: the spacing games and their Elo scale, the boards, then
// the figures and the step table. Boards and games are played in forked children that send each
// result to the parent as one CSV line through a pipe; boards go through the same header and line
// parsers that --from uses. From then on the parent works on one vector of board records, in which
// a student's rank is its index in the students list. The summary text gathers in one stream and
// is written at the end.
struct Options {
  // The index in this list is the student's rank in the CSV files and in every figure, so the
  // order given here is the true order the measurements are held against.
  std::vector<std::string> students{"random", "10:0.75", "10:0.5", "10:0.35", "10:0.2", "10:0.1", "10:0.05", "10"};
  int spacingGames = 0;     // games per adjacent pair (0: no spacing run)
  double confidence = grading::kBandConfidence;  // the band's claim in the grading figures
  std::string matches;      // matches.csv files of earlier spacing runs
  int boards = 20;
  int testBoards = 5;
  int jobs = 6;
  int evaluatorLevel = 0;  // 0: no separate evaluator
  int size = 9;
  // Board b gets seed + b for each student, so all of them meet the same starts: with seed 1,
  // board 3 is played from seed 4 by the whole ladder.
  uint32_t seed = 1;
  int computerLevel = 10;
  int maxMoves = 250;
  std::string engine = "/usr/games/gnugo";
  std::string out = "ladder-out";
  // Comma-separated boards.csv files. When set, no ladder boards are played and the students list
  // is replaced by the one found in the files.
  std::string from;
  std::string steps;  // a settings file whose codes.steps is measured as given
  int folds = 1;
  std::string table;  // candidate whose table is written; empty: the best on the fitting set
  varnok::platform::GtpWorth engineWorth = varnok::platform::GtpWorth::kChoice;
  ladder::Fit fit = ladder::Fit::kQuantile;
  ladder::Grading grading = ladder::Grading::kPooled;
};

// The defaults and ranges in this text are written out by hand, so a change in Options or Parse
// has to be made here as well.
const char* kHelp =
    "usage: varnok-ladder [options]\n"
    "Plays seeded strength-test boards for a ladder of students (weakest first) against the\n"
    "computer, measures every stone with each candidate worth, fits a step table on the fitting\n"
    "tests (even test numbers) and reports every figure on the held-out tests (odd numbers):\n"
    "per candidate worth, then against the grading rule the server and the client share (every\n"
    "test length, pooled or median, adaptive lengths, the band's coverage, the error in Elo).\n"
    "  --students LIST       weakest first, comma-separated: 'random', a GNU Go level L (0 to 10)\n"
    "                        or L:P, GNU Go at level L playing a uniformly random legal move\n"
    "                        with probability P before each move (default random,10:0.75,\n"
    "                        10:0.5,10:0.35,10:0.2,10:0.1,10:0.05,10)\n"
    "  --spacing N           also play N games (even; colours swapped) for each pair of adjacent\n"
    "                        students and N/2 for each pair two apart, from the tests' prepared\n"
    "                        starts, into matches.csv, and fit one Elo scale to them (Bradley-\n"
    "                        Terry); with --boards 0 only these games are played\n"
    "  --matches FILES       read the games of earlier spacing runs (comma-separated\n"
    "                        matches.csv) for the Elo scale instead of playing them\n"
    "  --confidence PCT      what the band claims in the grading figures, 50 to 99 (default 80,\n"
    "                        the product's)\n"
    "  --boards N            boards per student, the same starts for all (default 20)\n"
    "  --test-boards N       boards per test (default 5)\n"
    "  --jobs N              boards played at once, 1 to 6 (default 6)\n"
    "  --size N              board size 9, 13 or 19 (default 9; with --from, the size the\n"
    "                        boards were played on, for the labels)\n"
    "  --seed S              first board's seed (default 1)\n"
    "  --computer-level L    the computer's GNU Go level (default 10, the product's)\n"
    "  --max-moves N         moves per board after the prepared stones (default 250)\n"
    "  --engine PATH         GNU Go (default /usr/games/gnugo)\n"
    "  --out DIR             boards.csv, tests.csv, summary.txt, steps.properties (default\n"
    "                        ladder-out); boards.partial.csv grows as boards end, for --from\n"
    "  --from FILES          analyse the boards.csv of earlier runs (comma-separated; the boards\n"
    "                        of each later file follow the earlier ones') instead of playing\n"
    "  --steps FILE          also measure the codes.steps table of that settings file (the\n"
    "                        server's varnok-server.properties) on the held-out tests, with the\n"
    "                        --table candidate (default choice-b20, the client's default worth)\n"
    "  --folds N             1 (default): tables fitted on the even tests, figures on the odd;\n"
    "                        2: the summary lines are the mean of that and the swapped halves\n"
    "  --table NAME          candidate whose fitted table is written (default: best fitting rho)\n"
    "  --engine-worth MODE   the engine's own worth while playing: choice (default; every\n"
    "                        candidate is measured) or change (only the change candidates are;\n"
    "                        shows the time per stone of that mode)\n"
    "  --fit METHOD          quantile (default: rows at even quantiles of the stronger students'\n"
    "                        fitting tests) or noise (rows as wide as the tests' noise where the\n"
    "                        GNU Go students are, the rest between them and the weakest student)\n"
    "  --evaluator-level L   also measure every board again with a separate GNU Go at level L\n"
    "                        (1 to 30) that is not the opponent: the eval-* candidates, the\n"
    "                        computer's own stones valued too (default: none)\n"
    "  --grading HOW         how a test is graded from its boards: pooled (default: the boards'\n"
    "                        sums pooled, as the server decides a test) or median (the median\n"
    "                        board level, the earlier rule); the summary shows both, the table is\n"
    "                        fitted to this\n"
    "  --help                this text\n"
    "Exit status 0 when every board was played (or read), 1 otherwise, 2 for bad options.\n";

// Empty parts between separators are kept, but an empty part after the last one is not: "a,,b"
// gives three parts, "a,b," gives two, and an empty string gives none. The field counts checked by
// the CSV readers depend on this.
std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, c);) out.push_back(part);
  return out;
}

// Accepts the text only if strtol uses up all of it and the number lies in lo to hi; "12x" fails
// because the scan stops at the x, and an overflowing number fails because strtol returns its
// limit, which is above hi. On failure out keeps its old value.
bool Whole(const std::string& v, int lo, int hi, int& out) {
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || *end || n < lo || n > hi) return false;
  out = static_cast<int>(n);
  return true;
}

// Returns an exit status when the program should stop (0 after the help text, 2 for a bad option)
// and -1 when it should go on. Options may already be partly changed when 2 comes back, so the
// caller must not use them then.
int Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    // Apart from --help each option takes exactly one value, so this test comes before the name is
    // looked at; an unknown name at the end of the line is therefore reported as lacking a value.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value (see --help)\n", a.c_str());
      return 2;
    }
    const std::string v = argv[++i];
    int n = 0;
    bool good = true;
    if (a == "--students") {
      o.students = Split(v, ',');
      for (const auto& s : o.students) good = good && ladder::ParseStudent(s).has_value();
      // Neighbouring students are compared throughout, so a ladder of one is refused.
      good = good && o.students.size() >= 2;
    } else if (a == "--boards") good = Whole(v, 0, 10000, o.boards);
    else if (a == "--spacing") good = Whole(v, 2, 10000, o.spacingGames) && o.spacingGames % 2 == 0;
    else if (a == "--matches") o.matches = v;
    else if (a == "--confidence") {
      n = 0;
      good = Whole(v, 50, 99, n);
      // The option is a whole percentage, the field a share: 80 becomes 0.8.
      o.confidence = n / 100.0;
    }
    else if (a == "--test-boards") good = Whole(v, 1, 5, o.testBoards);
    else if (a == "--jobs") good = Whole(v, 1, 6, o.jobs);
    else if (a == "--size") good = Whole(v, 9, 19, o.size) && (o.size == 9 || o.size == 13 || o.size == 19);
    else if (a == "--seed") good = Whole(v, 0, 1000000000, n), o.seed = static_cast<uint32_t>(n);
    else if (a == "--computer-level") good = Whole(v, 1, 10, o.computerLevel);
    else if (a == "--max-moves") good = Whole(v, 1, 1000, o.maxMoves);
    else if (a == "--evaluator-level") good = Whole(v, 1, 30, o.evaluatorLevel);
    else if (a == "--grading") {
      good = v == "median" || v == "pooled";
      // Any word other than "pooled" lands on the median here, which does no harm because a word
      // that is neither has already cleared good and Parse returns 2 below. The --fit and
      // --engine-worth branches work the same way.
      o.grading = v == "pooled" ? ladder::Grading::kPooled : ladder::Grading::kMedianBoard;
    }
    else if (a == "--engine") o.engine = v;
    else if (a == "--out") o.out = v;
    else if (a == "--from") o.from = v;
    else if (a == "--steps") o.steps = v;
    else if (a == "--folds") good = Whole(v, 1, 2, o.folds);
    else if (a == "--table") good = ladder::CandidateIndex(v) >= 0;
    else if (a == "--fit") {
      good = v == "noise" || v == "quantile";
      o.fit = v == "quantile" ? ladder::Fit::kQuantile : ladder::Fit::kNoise;
    } else if (a == "--engine-worth") {
      good = v == "choice" || v == "change";
      o.engineWorth = v == "change" ? varnok::platform::GtpWorth::kChange : varnok::platform::GtpWorth::kChoice;
    }
    else good = false;
    // The branch in the chain above only checks that the name is a known candidate; the name
    // itself is stored here. Main relies on that check when it turns the name into an index.
    if (a == "--table") o.table = v;
    if (!good) {
      std::fprintf(stderr, "bad option %s %s (see --help)\n", a.c_str(), v.c_str());
      return 2;
    }
  }
  // A value below zero, so that it cannot be taken for an exit status.
  return -1;
}

// The candidates a run measures: the opponent's always, the separate ones with an evaluator.
std::vector<bool> Measured(bool evaluator) {
  // One flag for each entry of Candidates(), in the same order, so that a candidate's flag, name
  // and sums share one index.
  std::vector<bool> out;
  for (const auto& c : ladder::Candidates()) out.push_back(!c.separate || evaluator);
  return out;
}

// The position in this list is the column's number: Csv writes the fields in this order,
// ParseHeader returns the position and FromCsv switches on it. A new column belongs at the end,
// with its own output and case; inserting one would shift the numbers, and the first twelve are
// the ones ParseHeader insists on.
const std::vector<std::string> kBaseColumns{"student", "rank", "board", "seed", "ok", "moves", "student_moves",
                                            "student_stones", "student_passes", "margin_half_points", "seconds",
                                            "evaluation_seconds", "separate_seconds", "student_detail"};

// The fields are separated by plain commas without quoting, so neither the student's name nor the
// detail text may hold a comma or a line break; either would change the field count and FromCsv
// would reject the line.
std::string Csv(const ladder::BoardRecord& b, const std::vector<bool>& measured) {
  std::ostringstream o;
  o << b.student << ',' << b.rank << ',' << b.board << ',' << b.seed << ',' << (b.ok ? 1 : 0) << ',' << b.moves << ','
    << b.studentMoves << ',' << b.studentStones << ',' << b.studentPasses << ',' << b.marginHalfPoints << ',' << b.seconds
    << ',' << b.evaluationSeconds << ',' << b.separateSeconds << ',' << ladder::DetailText(b.detail);
  // Two sums per measured candidate, the student's first. The flags must be the ones given to
  // CsvHeader, or the line and the header differ in length.
  for (size_t c = 0; c < b.studentSums.size(); ++c) {
    if (measured[c]) o << ',' << b.studentSums[c] << ',' << b.computerSums[c];
  }
  return o.str();
}

// Builds the header from the same column list and flags as the lines. A candidate named x adds
// x_student and x_computer, the two names ParseHeader looks for.
std::string CsvHeader(const std::vector<bool>& measured) {
  std::string h;
  for (const auto& c : kBaseColumns) h += (h.empty() ? "" : ",") + c;
  const auto& cands = ladder::Candidates();
  for (size_t c = 0; c < cands.size(); ++c) {
    if (measured[c]) h += "," + cands[c].name + "_student," + cands[c].name + "_computer";
  }
  return h;
}

// The columns of a boards.csv header: for each column the base field (0 ..) or the candidate
// sum (100 + 2 c for the student's, + 1 for the computer's); -1 ignored. Files of earlier
// versions (no separate_seconds, fewer candidates) are read with what they hold; measured
// tells which candidates the file has. False for a header that is not a ladder's.
bool ParseHeader(const std::string& line, std::vector<int>& columns, std::vector<bool>& measured) {
  const auto& cands = ladder::Candidates();
  measured.assign(cands.size(), false);
  columns.clear();
  std::vector<bool> base(kBaseColumns.size(), false);
  for (const auto& name : Split(line, ',')) {
    // Stays -1 when no known name matches, which makes FromCsv skip the column instead of refusing
    // the file.
    int column = -1;
    for (size_t i = 0; i < kBaseColumns.size(); ++i) {
      // The comma operator keeps both assignments under the if, so base is marked only for a name
      // that was found.
      if (name == kBaseColumns[i]) column = static_cast<int>(i), base[i] = true;
    }
    for (size_t c = 0; c < cands.size() && column < 0; ++c) {
      // Codes from 100 up cannot meet the base column numbers. Candidate 3 gets 106 for the
      // student's sum and 107 for the computer's; FromCsv takes 100 off and halves, which gives 3
      // for both, and tells them apart by even and odd.
      if (name == cands[c].name + "_student") column = 100 + 2 * static_cast<int>(c), measured[c] = true;
      if (name == cands[c].name + "_computer") column = 101 + 2 * static_cast<int>(c);
    }
    columns.push_back(column);
  }
  // The columns up to evaluation_seconds are required; separate_seconds and student_detail come
  // after them and may be absent.
  for (size_t i = 0; i < 12; ++i) {
    if (!base[i]) return false;
  }
  // Candidate 0 is required because main measures it against today's table in every run that
  // reaches the figures.
  return measured[0];
}

// Fills b from one line by the column codes ParseHeader gave for the same file. On false b may be
// half filled, so callers drop it.
bool FromCsv(const std::string& line, const std::vector<int>& columns, ladder::BoardRecord& b) {
  const auto f = Split(line, ',');
  const size_t nc = ladder::Candidates().size();
  // A line cut short, for instance by a run stopped in the middle of a write, usually fails here
  // because it has fewer fields than the header.
  if (f.size() != columns.size()) return false;
  // Both vectors get a place for every candidate, measured or not, so later code can index them by
  // candidate; those the file lacks stay 0 and are kept out of the comparison by the measured
  // flags.
  b.studentSums.assign(nc, 0);
  b.computerSums.assign(nc, 0);
  try {
    for (size_t i = 0; i < f.size(); ++i) {
      const std::string& v = f[i];
      switch (columns[i]) {
        case -1: break;
        case 0: b.student = v; break;
        case 1: b.rank = std::stoi(v); break;
        case 2: b.board = std::stoi(v); break;
        case 3: b.seed = static_cast<uint32_t>(std::stoul(v)); break;
        case 4: b.ok = v == "1"; break;
        case 5: b.moves = std::stoi(v); break;
        case 6: b.studentMoves = std::stoi(v); break;
        case 7: b.studentStones = std::stoi(v); break;
        case 8: b.studentPasses = std::stoi(v); break;
        case 9: b.marginHalfPoints = std::stoi(v); break;
        case 10: b.seconds = std::stod(v); break;
        case 11: b.evaluationSeconds = std::stod(v); break;
        case 12: b.separateSeconds = std::stod(v); break;
        case 13:
          if (!ladder::ParseDetail(v, b.detail)) return false;
          break;
        default: {
          const size_t c = static_cast<size_t>(columns[i] - 100) / 2;
          (columns[i] % 2 == 0 ? b.studentSums : b.computerSums)[c] = std::stoi(v);
        }
      }
    }
  } catch (const std::exception&) {
    // The standard number parsers throw for a field without a number and for one out of range;
    // either makes the whole line unreadable.
    return false;
  }
  return true;
}

// Plays one board and returns its record, also when the board failed: ok is then false and the
// caller still gets a line to count. It changes the engine installed for the whole process, so two
// calls must not overlap in one process; PlayAll calls it one board at a time in each child.
ladder::BoardRecord PlayOne(const Options& o, int rank, int board) {
  ladder::BoardRecord rec;
  // The optional is read without a test because Parse has let through only names that ParseStudent
  // accepts.
  const ladder::StudentKind kind = *ladder::ParseStudent(o.students[rank]);
  rec.student = kind.Name();
  rec.rank = rank;
  rec.board = board;
  // Depends on the board and not on the rank, which gives all students the same start. The student
  // and the evaluator get this seed plus 5000 and plus 9000: for board 0 with seed 1 the three
  // engines start from 1, 5001 and 9001.
  rec.seed = o.seed + static_cast<uint32_t>(board);
  varnok::platform::GtpEngineSettings s = varnok::platform::GtpEngineSettings::Defaults();
  s.command = {o.engine, "--mode", "gtp", "--level", std::to_string(o.computerLevel), "--seed", std::to_string(rec.seed)};
  // A measuring run on a loaded machine: only a truly stuck engine should fail a board.
  s.commandTimeoutMicros = 60000000;
  s.worth = o.engineWorth;
  // The computer chooses on the process that values the stones, as the ladder's boards were
  // always played: a second process gets the same seed, but GNU Go's answers depend on what
  // its process was asked before, so a second one chooses (and the first values) otherwise.
  s.chooseAside = false;
  auto engine = std::make_shared<varnok::platform::GtpEngine>(s);
  // Must come before PlayBoard and is undone after it, so the next board in the same child starts
  // with its own engine and not with this one.
  varnok::platform::InstallAIEngine(engine);
  // The student's own seed and the same generous time-out as the computer's (earlier runs
  // passed the time-out where the seed goes: every student was re-seeded with it and kept the
  // short default time-out).
  auto mover = std::make_unique<ladder::Student>(kind, o.engine, rec.seed + 5000, 60000000);
  ladder::BoardSetup setup;
  setup.size = o.size;
  setup.seed = rec.seed;
  setup.maxMoves = o.maxMoves;
  std::shared_ptr<varnok::platform::GtpEngine> evaluator;
  if (o.evaluatorLevel > 0) {
    // Starts as a copy of the computer's settings, so the long time-out holds for the evaluator
    // too; the command, the worth and the pace are then replaced. The worth is set to choice
    // whatever --engine-worth asked of the opponent.
    varnok::platform::GtpEngineSettings e = s;
    e.command = {o.engine, "--mode", "gtp", "--level", std::to_string(o.evaluatorLevel), "--seed",
                 std::to_string(rec.seed + 9000)};
    e.worth = varnok::platform::GtpWorth::kChoice;
    // Its own pace: a byo-yomi would make a deeper level read less deeply when it is short of time.
    e.moveSeconds = 0;
    evaluator = std::make_shared<varnok::platform::GtpEngine>(e);
  }
  const auto r = ladder::PlayBoard(*engine, *mover, setup, evaluator);
  varnok::platform::InstallAIEngine(nullptr);
  if (!r.ok) std::fprintf(stderr, "\n%s board %d failed: %s\n", rec.student.c_str(), board, r.error.c_str());
  // A failed board goes on as a normal record with ok 0. The parent counts it as failed, and the
  // medians over held-out boards leave it out.
  rec.ok = r.ok;
  rec.moves = r.moves;
  rec.studentMoves = r.studentMoves;
  rec.studentStones = r.studentStones;
  rec.studentPasses = r.studentPasses;
  rec.marginHalfPoints = r.marginHalfPoints;
  rec.seconds = r.seconds;
  rec.evaluationSeconds = r.evaluationSeconds;
  rec.separateSeconds = r.separateSeconds;
  rec.studentSums = r.studentSums;
  rec.computerSums = r.computerSums;
  for (const auto& m : r.studentDetail) rec.detail.push_back({m.seq, m.pass, m.worth});
  return rec;
}

// Plays every board in --jobs child processes (the bridge has one engine per process); each
// child writes one CSV line per board to its pipe; each line also goes to boards.partial.csv at
// once, so that a run stopped early can still be read with --from.
bool PlayAll(const Options& o, std::vector<ladder::BoardRecord>& out) {
  const auto measured = Measured(o.evaluatorLevel > 0);
  std::vector<int> columns;
  std::vector<bool> unused;
  // The children write their lines with the same flags, so the codes taken from this run's own
  // header fit what comes through the pipes. The flags it returns are not needed again.
  ParseHeader(CsvHeader(measured), columns, unused);
  std::ofstream partial(o.out + "/boards.partial.csv");
  // Flushed before the forks so that no child inherits a copy of text still waiting in the buffer.
  partial << CsvHeader(measured) << "\n" << std::flush;
  const int students = static_cast<int>(o.students.size());
  const int tasks = students * o.boards;
  // No more children than boards. Main does not get here with --boards 0, and Parse demands two
  // students, so there is at least one job.
  const int jobs = std::min(o.jobs, tasks);
  std::vector<int> fds;
  std::vector<pid_t> pids;
  // Empties the C output buffers first; text left in them would be copied into each child and
  // could be printed more than once.
  std::fflush(nullptr);
  for (int j = 0; j < jobs; ++j) {
    int p[2];
    if (pipe(p) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
      close(p[0]);
      // Child j takes every jobs-th task, and tasks run through the students before the next
      // board. With 8 students and 6 jobs, child 1 plays tasks 1, 7 and 13: student 1 on board 0,
      // student 7 on board 0 and student 5 on board 1. A run stopped early thus has about equally
      // many boards of each student.
      for (int t = j; t < tasks; t += jobs) {
        const std::string line = Csv(PlayOne(o, t % students, t / students), measured) + "\n";
        // Each pipe has a single writer, so lines longer than one pipe write cannot mix with
        // another child's. If the write falls short the child stops, and the parent notices by the
        // number of boards that never arrive.
        if (write(p[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
      }
      // Leaves without running the parent's exit handlers or flushing buffers copied by the fork.
      _exit(0);
    }
    // Closed in the parent before the next fork, so later children do not inherit it. As long as
    // any process held this end open, the parent would not see the end of the pipe after the child
    // was done.
    close(p[1]);
    if (pid < 0) return false;
    fds.push_back(p[0]);
    pids.push_back(pid);
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> pending(fds.size());
  int open = static_cast<int>(fds.size()), failed = 0;
  while (open > 0) {
    std::vector<pollfd> p;
    // A finished pipe stays in the list as -1, which poll ignores; this way one index serves for
    // p, fds and pending.
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    // Wakes at least once a second, so the progress line moves on even while no board ends.
    if (poll(p.data(), p.size(), 1000) < 0) break;
    for (size_t i = 0; i < p.size(); ++i) {
      // A hang-up is handled like data: remaining bytes are still read, and the read that returns
      // 0 then closes the pipe.
      if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i], buf, sizeof buf);
      if (n <= 0) {
        close(fds[i]);
        fds[i] = -1;
        --open;
        continue;
      }
      // A read may end in the middle of a line. The rest waits here until its line break arrives,
      // and the loop below takes out as many whole lines as there are.
      pending[i].append(buf, static_cast<size_t>(n));
      for (size_t nl; (nl = pending[i].find('\n')) != std::string::npos;) {
        ladder::BoardRecord b;
        // A line that cannot be read is dropped without a message, but it leaves out shorter than
        // tasks, so the final test still fails.
        if (FromCsv(pending[i].substr(0, nl), columns, b)) {
          partial << pending[i].substr(0, nl + 1) << std::flush;
          out.push_back(b);
          failed += b.ok ? 0 : 1;
        }
        pending[i].erase(0, nl + 1);
      }
    }
    const double el = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int done = static_cast<int>(out.size());
    // The time left assumes the same pace for the rest: 40 of 160 boards after 300 s give 300 *
    // 120 / 40 = 900 s.
    std::fprintf(stderr, "\r%d of %d boards, %d failed, %.0f s, about %.0f s left   ", done, tasks, failed, el,
                 done ? el * (tasks - done) / done : 0.0);
  }
  std::fprintf(stderr, "\n");
  // Reached once the pipes are closed; collecting the children keeps them from staying behind as
  // zombies. Their exit status is not looked at, since the count of boards already shows a child
  // that stopped early.
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  return static_cast<int>(out.size()) == tasks && failed == 0;
}

// The spacing games: for each pair of students one or two rungs apart, games from the tests'
// prepared starts, each start played twice with the colours swapped.
struct PairTask {
  // The two students as indices into the students list and the number of the game within their
  // pair; MatchLine gets the start and the colours from that number.
  int weak = 0, strong = 0, game = 0;
};

std::vector<PairTask> SpacingTasks(const Options& o) {
  std::vector<PairTask> tasks;
  const int n = static_cast<int>(o.students.size());
  for (int gap = 1; gap <= 2; ++gap) {
    // Half the games for students two apart, rounded down to an even number so that each start
    // still has both colourings: 10 gives 10 / 2 / 2 * 2 = 4, and 2 gives 0. With 8 students and
    // --spacing 10 that makes 7 * 10 + 6 * 4 = 94 games.
    const int games = gap == 1 ? o.spacingGames : o.spacingGames / 2 / 2 * 2;
    for (int a = 0; a + gap < n; ++a) {
      for (int g = 0; g < games; ++g) tasks.push_back({a, a + gap, g});
    }
  }
  return tasks;
}

// Plays one spacing game and gives its line for matches.csv. It runs in a child and reads nothing
// but the options and the task, so the result does not depend on which child gets it.
std::string MatchLine(const Options& o, const PairTask& t) {
  const auto weak = *ladder::ParseStudent(o.students[t.weak]);
  const auto strong = *ladder::ParseStudent(o.students[t.strong]);
  // Games 6 and 7 both use seed + 3, and so do the two players' seeds derived from it; what
  // differs between the two is who has black.
  const uint32_t seed = o.seed + static_cast<uint32_t>(t.game / 2);
  const bool weakBlack = t.game % 2 == 0;
  ladder::Student w(weak, o.engine, seed + 7000, 60000000);
  ladder::Student s(strong, o.engine, seed + 8000, 60000000);
  ladder::BoardSetup setup;
  setup.size = o.size;
  setup.seed = seed;
  setup.maxMoves = o.maxMoves;
  // The student with black goes first in the call, and the margin that comes back is read below as
  // black's.
  const auto r = weakBlack ? ladder::PlayMatch(w, s, setup) : ladder::PlayMatch(s, w, setup);
  if (!r.ok) std::fprintf(stderr, "\n%s - %s game %d failed: %s\n", weak.Name().c_str(), strong.Name().c_str(), t.game, r.error.c_str());
  // True if black won and the weaker student had black, or if black did not win and the weaker one
  // had white. A margin of -5 with the weaker student as white gives false == false, a win for the
  // weaker. An even score counts as white's win.
  const bool weakWon = (r.marginHalfPoints > 0) == weakBlack;
  std::ostringstream line;
  // The order of the twelve fields is the one named in kMatchHeader, and ReadMatches picks them
  // out by number, so the three change together.
  line << weak.Name() << ',' << strong.Name() << ',' << t.weak << ',' << t.strong << ',' << t.game << ',' << seed << ','
       << (weakBlack ? 1 : 0) << ',' << (r.ok ? 1 : 0) << ',' << r.moves << ',' << r.marginHalfPoints << ',' << (weakWon ? 1 : 0)
       << ',' << r.seconds;
  return line.str();
}

// ReadMatches compares the whole line with this text, so any change to it makes it refuse the
// files written before.
const char* kMatchHeader = "weak,strong,weak_rank,strong_rank,game,seed,weak_black,ok,moves,margin_half_points,weak_won,seconds";

// Runs count tasks in at most jobs child processes (the engines are per process); each task
// gives one line, passed to sink in the parent as it arrives.
bool RunInChildren(int count, int jobs, const std::function<std::string(int)>& task,
                   const std::function<void(const std::string&)>& sink, const char* what) {
  jobs = std::min(jobs, count);
  std::vector<int> fds;
  std::vector<pid_t> pids;
  std::fflush(nullptr);
  for (int j = 0; j < jobs; ++j) {
    int p[2];
    if (pipe(p) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
      close(p[0]);
      // The tasks are dealt out in advance in steps of jobs, without any talk between children;
      // one slow child does not hand its remaining tasks to others.
      for (int t = j; t < count; t += jobs) {
        // The parent counts line breaks, so a task's text must not contain one.
        const std::string line = task(t) + "\n";
        if (write(p[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
      }
      _exit(0);
    }
    // As in PlayAll, this has to happen before the next fork, or a later child would keep the pipe
    // open and the loop below would wait for it.
    close(p[1]);
    if (pid < 0) return false;
    fds.push_back(p[0]);
    pids.push_back(pid);
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> pending(fds.size());
  int open = static_cast<int>(fds.size()), done = 0;
  while (open > 0) {
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    if (poll(p.data(), p.size(), 1000) < 0) break;
    for (size_t i = 0; i < p.size(); ++i) {
      if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i], buf, sizeof buf);
      if (n <= 0) {
        close(fds[i]);
        fds[i] = -1;
        --open;
        continue;
      }
      pending[i].append(buf, static_cast<size_t>(n));
      for (size_t nl; (nl = pending[i].find('\n')) != std::string::npos;) {
        // Runs in the parent, so it may change the caller's data and files. Lines come in the
        // order the children finish them, not in task order.
        sink(pending[i].substr(0, nl));
        ++done;
        pending[i].erase(0, nl + 1);
      }
    }
    const double el = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "\r%d of %d %s, %.0f s, about %.0f s left   ", done, count, what, el,
                 done ? el * (count - done) / done : 0.0);
  }
  std::fprintf(stderr, "\n");
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  // Tells whether each task delivered its line, not how it went: a game written with ok 0 counts
  // as done.
  return done == count;
}

// Reads matches.csv files into games; false with a message for a malformed file.
bool ReadMatches(const std::string& files, std::vector<ladder::MatchRecord>& out) {
  // Games are added to out without clearing it, which lets main join the games just played with
  // those from --matches in one fit.
  for (const auto& file : Split(files, ',')) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line) || line != kMatchHeader) {
      std::fprintf(stderr, "%s is not a ladder matches.csv of this version\n", file.c_str());
      return false;
    }
    for (int n = 2; std::getline(in, line); ++n) {
      const auto f = Split(line, ',');
      ladder::MatchRecord m;
      try {
        // Thrown to share the message below with the number parsers; a line needs the header's
        // twelve fields before any is picked by number.
        if (f.size() != 12) throw std::invalid_argument("fields");
        m.weak = f[0], m.strong = f[1];
        m.weakRank = std::stoi(f[2]), m.strongRank = std::stoi(f[3]);
        m.ok = f[7] == "1";
        m.weakWon = f[10] == "1";
        m.moves = std::stoi(f[8]);
        m.seconds = std::stod(f[11]);
      } catch (const std::exception&) {
        std::fprintf(stderr, "%s line %d is malformed\n", file.c_str(), n);
        return false;
      }
      out.push_back(m);
    }
  }
  return true;
}

// Takes a share, not a percentage: 0.83 gives "83%". For figures that can be negative the callers
// print "-" instead.
std::string Percent(double v) {
  char b[16];
  std::snprintf(b, sizeof b, "%.0f%%", 100 * v);
  return b;
}

// Works on its own copy, so sorting leaves the figures as they were: 3, 1, 2 gives "1 2 3", and an
// empty list gives "-".
std::string Rows(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  std::string s;
  for (int x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
  return s.empty() ? "-" : s;
}

// The codes.steps table of a settings file (continued lines joined), or empty.
std::vector<BPowerStepInfo2Ptr> ReadSteps(const std::string& file) {
  std::ifstream in(file);
  std::string text, line;
  bool inside = false;
  while (std::getline(in, line)) {
    // Skips everything before the key; once inside, each line belongs to the value until one ends
    // without a backslash.
    if (!inside && line.rfind("codes.steps", 0) != 0) continue;
    inside = true;
    const bool more = !line.empty() && line.back() == '\\';
    text += more ? line.substr(0, line.size() - 1) : line;
    if (!more) break;
  }
  std::vector<BPowerStepInfo2Ptr> rows;
  const auto eq = text.find('=');
  // Covers an unreadable file and a file without the key alike: text is then empty and the caller
  // gets no rows.
  if (eq == std::string::npos) return rows;
  // An entry "3:-45:2:1" becomes AStep 3, ScoreLimit -45, BStep 2 and StepSub 1. Blanks at the
  // start of a number, as left by an indented continued line, are skipped by the parsers.
  for (const auto& entry : Split(text.substr(eq + 1), ',')) {
    const auto f = Split(entry, ':');
    int a = 0, b = 0, sub = 0;
    long long limit = 0;
    try {
      // One bad entry gives up the whole table rather than returning the rows read so far, which
      // would be measured as if they were complete.
      if (f.size() != 4) return {};
      a = std::stoi(f[0]), limit = std::stoll(f[1]), b = std::stoi(f[2]), sub = std::stoi(f[3]);
    } catch (const std::exception&) {
      return {};
    }
    BPowerStepInfo2Ptr r(new BPowerStepInfo2());
    r->AStep = static_cast<int16_t>(a);
    // The limit is read in a wider type and held to the 32-bit range, so 9999999999 becomes the
    // largest value instead of wrapping to another number.
    r->ScoreLimit = static_cast<int32_t>(std::clamp<long long>(limit, INT32_MIN, INT32_MAX));
    r->BStep = static_cast<int8_t>(b);
    r->StepSub = static_cast<int8_t>(sub);
    rows.push_back(r);
  }
  return rows;
}

// The mean of the folds' figures (the counts summed).
ladder::Figures Mean(const std::vector<ladder::Figures>& folds) {
  // Needs at least one fold. Starting from a copy of the first means that fields not averaged
  // below, such as the rows per student, are the first fold's alone.
  ladder::Figures m = folds.front();
  if (folds.size() == 1) return m;
  const auto avg = [&](double ladder::Figures::*field) {
    double sum = 0;
    for (const auto& f : folds) sum += f.*field;
    m.*field = sum / static_cast<double>(folds.size());
  };
  for (auto field : {&ladder::Figures::rhoBoards, &ladder::Figures::rhoTests, &ladder::Figures::rhoTestsGtp,
                     &ladder::Figures::endsTwoRows, &ladder::Figures::weakestOnWeakestRow,
                     &ladder::Figures::retestWithinOne, &ladder::Figures::fourApartWithinOne}) {
    avg(field);
  }
  // Reset because m began as a copy of the first fold, which the loop adds again: folds of 10 and
  // 12 tests give 22, not 32.
  m.heldTests = m.heldBoards = 0;
  for (const auto& f : folds) {
    // Called in order only if the medians are in order in each fold.
    m.medianMonotone = m.medianMonotone && f.medianMonotone;
    m.heldTests += f.heldTests;
    m.heldBoards += f.heldBoards;
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int rc = Parse(argc, argv, o); rc >= 0) return rc;
  // The feed and the engine log every stone; the ladder reports failures itself.
  varnok::platform::SetLogSink([](const std::string&) {});
  std::vector<ladder::BoardRecord> boards;
  std::vector<bool> measured = Measured(o.evaluatorLevel > 0);
  bool complete = true;
  // Comes before any playing, since the result files are opened inside this directory and a stream
  // that cannot open gives no message here.
  std::filesystem::create_directories(o.out);
  // The spacing: games played now or read from earlier runs, one Elo scale fitted to them.
  std::vector<ladder::MatchRecord> games;
  if (o.spacingGames > 0) {
    const auto tasks = SpacingTasks(o);
    std::ofstream csv(o.out + "/matches.csv");
    csv << kMatchHeader << "\n" << std::flush;
    // Each line is flushed as it arrives, so the games finished before an interruption are in
    // matches.csv and can be read with --matches.
    complete = RunInChildren(static_cast<int>(tasks.size()), o.jobs, [&](int i) { return MatchLine(o, tasks[static_cast<size_t>(i)]); },
                             [&](const std::string& line) { csv << line << "\n" << std::flush; }, "spacing games");
    csv.close();
    // Reads the games back from the closed file, so that new and earlier games pass through the
    // same parser.
    if (!ReadMatches(o.out + "/matches.csv", games)) return 1;
  }
  if (!o.matches.empty() && !ReadMatches(o.matches, games)) return 1;
  std::string spacingText;
  std::vector<double> elo;
  if (!games.empty()) {
    int ranks = 0;
    // Looking at the stronger rank is enough, because it is the higher of the two in each game;
    // ranks is one more than the highest index.
    for (const auto& g : games) ranks = std::max(ranks, g.strongRank + 1);
    std::vector<std::string> who(static_cast<size_t>(ranks));
    for (const auto& g : games) who[static_cast<size_t>(g.weakRank)] = g.weak, who[static_cast<size_t>(g.strongRank)] = g.strong;
    const auto sp = ladder::FitElo(games, ranks);
    elo = sp.elo;
    std::ostringstream t;
    int played = 0;
    double secs = 0;
    for (const auto& g : games) played += g.ok, secs += g.seconds;
    t << "Spacing: " << played << " games on " << o.size << "x" << o.size << " from the tests' prepared starts, colours swapped,\n"
      << "one Bradley-Terry fit (Elo, the weakest at 0); each pair's own gap from its win share +- its standard error:\n";
    char line[256];
    std::snprintf(line, sizeof line, "  %-18s %7s %7s\n", "student", "Elo", "rung");
    t << line;
    for (int r = 0; r < ranks; ++r) {
      // The rung is the step up from the student just below; the weakest has none below it and
      // shows 0.
      std::snprintf(line, sizeof line, "  %-18s %7.0f %7.0f\n", who[static_cast<size_t>(r)].c_str(), sp.elo[static_cast<size_t>(r)],
                    r ? sp.elo[static_cast<size_t>(r)] - sp.elo[static_cast<size_t>(r - 1)] : 0.0);
      t << line;
    }
    t << "  pair                                  games  stronger won   pair gap\n";
    for (const auto& p : sp.pairs) {
      std::snprintf(line, sizeof line, "  %-18s < %-18s %5d  %5.0f%%   %5.0f +- %3.0f\n", who[static_cast<size_t>(p.weak)].c_str(),
                    who[static_cast<size_t>(p.strong)].c_str(), p.games, 100.0 * p.strongWins / std::max(1, p.games), p.elo, p.se);
      t << line;
    }
    t << "  (" << (played ? secs / played : 0) << " s per game)\n\n";
    spacingText = t.str();
    std::ofstream(o.out + "/spacing.txt") << spacingText;
  }
  // With --boards 0 and no files the run ends after the spacing games, before any table is fitted
  // or summary.txt is written.
  if (o.boards == 0 && o.from.empty()) {
    std::fputs(spacingText.c_str(), stdout);
    return complete ? 0 : 1;
  }
  if (!o.from.empty()) {
    // Starts with all flags set and is narrowed by each file below, so the order of the files does
    // not matter.
    measured.assign(measured.size(), true);
    int offset = 0;
    for (const auto& file : Split(o.from, ',')) {
      std::ifstream in(file);
      std::string line;
      std::vector<int> columns;
      std::vector<bool> has;
      if (!in || !std::getline(in, line) || !ParseHeader(line, columns, has)) {
        std::fprintf(stderr, "%s is not a ladder boards.csv of this version\n", file.c_str());
        return 1;
      }
      // Only the candidates every file measured can be compared.
      for (size_t c = 0; c < has.size(); ++c) measured[c] = measured[c] && has[c];
      // Starting at -1 makes a file without boards move the offset by nothing: with 5 boards a
      // test, (-1 + 5) / 5 * 5 is 0.
      int last = -1;
      for (int n = 2; std::getline(in, line); ++n) {
        ladder::BoardRecord b;
        if (!FromCsv(line, columns, b)) {
          std::fprintf(stderr, "%s line %d is malformed\n", file.c_str(), n);
          return 1;
        }
        last = std::max(last, b.board);
        // Moves the file's boards behind those of earlier files. With 5 boards a test and 21 as
        // the last board, the offset grows by 26 / 5 * 5 = 25, so the next file opens test 5 and
        // does not fill up test 4.
        b.board += offset;
        boards.push_back(b);
      }
      // The next file's first board starts a test of its own.
      offset += (last + o.testBoards) / o.testBoards * o.testBoards;
    }
    // The ladder's students as the files have them, by rank.
    std::map<int, std::string> names;
    for (const auto& b : boards) {
      // The first file to name a rank sets its name, since emplace leaves an existing entry alone;
      // a later board with another name for that rank ends the run, as its results would be pooled
      // with a different student's.
      if (!names.emplace(b.rank, b.student).first->second.empty() && names[b.rank] != b.student) {
        std::fprintf(stderr, "the files disagree on student %d (%s, %s)\n", b.rank, names[b.rank].c_str(), b.student.c_str());
        return 1;
      }
    }
    o.students.clear();
    // The map runs in order of rank, so index and rank agree as long as the files hold each rank
    // from 0 up without a gap.
    for (const auto& [rank, name] : names) o.students.push_back(name);
  } else {
    complete = PlayAll(o, boards);
    // Boards come in as children finish them; sorting by rank and board gives boards.csv an order
    // that does not depend on timing.
    std::sort(boards.begin(), boards.end(),
              [](const auto& a, const auto& b) { return std::tie(a.rank, a.board) < std::tie(b.rank, b.board); });
    std::ofstream csv(o.out + "/boards.csv");
    csv << CsvHeader(measured) << "\n";
    for (const auto& b : boards) csv << Csv(b, measured) << "\n";
  }
  // levels: each GNU Go level when the students are plain levels (the older ladders); for a
  // ladder of mixed students the rung itself, so that "GNU Go only" leaves out the random mover
  // and "4 apart" means four rungs.
  std::vector<int> levels;
  std::vector<std::string> names;
  bool plain = true;
  for (const auto& s : o.students) plain = plain && ladder::ParseStudent(s)->p == 0;
  for (size_t r = 0; r < o.students.size(); ++r) {
    const auto kind = *ladder::ParseStudent(o.students[r]);
    levels.push_back(kind.Random() ? -1 : plain ? kind.level : static_cast<int>(r));
    names.push_back(kind.Name());
  }
  const auto& cands = ladder::Candidates();

  std::ostringstream sum;
  int played = 0, studentStones = 0, separatelyMeasured = 0;
  double seconds = 0, evalSeconds = 0, separateSeconds = 0;
  for (const auto& b : boards) {
    played += b.ok;
    seconds += b.seconds;
    evalSeconds += b.evaluationSeconds;
    separateSeconds += b.separateSeconds;
    // Counted apart so that the evaluator's time is averaged over the boards that have one, which
    // matters when files with and without it are read together.
    separatelyMeasured += b.separateSeconds > 0 ? 1 : 0;
    studentStones += b.studentStones;
  }
  sum << "Ladder on " << o.size << "x" << o.size << ": " << boards.size() << " boards (" << played << " played), "
      << o.testBoards << "-board tests, computer GNU Go level " << o.computerLevel << "; even tests fit, odd tests held out.\n";
  sum << "Students (weakest first): ";
  for (const auto& n : names) sum << n << " ";
  sum << "\nTime: " << (boards.empty() ? 0 : seconds / boards.size()) << " s per board; "
      << (studentStones ? evalSeconds / studentStones : 0) << " s per student stone measured (all candidates at once)";
  if (separatelyMeasured > 0) {
    sum << "; " << separateSeconds / separatelyMeasured << " s per board measuring again with the separate evaluator ("
        << separatelyMeasured << " boards)";
  }
  sum << ".\nTests graded by " << (o.grading == ladder::Grading::kPooled ? "their boards' pooled sums, as the server grades them" : "the median board level (the earlier rule)")
      << "; tables fitted to that grading.\n\n";

  // Raw board strengths per student, held out.
  sum << "Held-out board strength (tenths per student move), median per candidate:\n";
  sum << "candidate           ";
  for (const auto& n : names) sum << " " << n;
  sum << "\n";
  size_t best = 0;
  // Lies below the lowest possible correlation of -1, so the first measured candidate is taken
  // even if its rho is negative. On a tie the earlier candidate stays, because the test below asks
  // for a larger value.
  double bestRho = -2;
  for (size_t c = 0; c < cands.size(); ++c) {
    if (!measured[c]) continue;
    char line[256];
    std::snprintf(line, sizeof line, "%-20s", cands[c].name.c_str());
    sum << line;
    for (size_t r = 0; r < names.size(); ++r) {
      std::vector<int> v;
      for (const auto& b : boards) {
        // Only played boards of odd-numbered tests enter the medians printed here.
        if (b.ok && b.rank == static_cast<int>(r) && !ladder::Fitting(ladder::TestOf(b.board, o.testBoards))) {
          v.push_back(strength::BoardStrength(b.studentSums[c], b.computerSums[c], b.studentMoves));
        }
      }
      std::sort(v.begin(), v.end());
      // For an even count this is the upper of the two middle values: of four boards the third. No
      // boards at all shows as 0.
      sum << " " << (v.empty() ? 0 : v[v.size() / 2]);
    }
    // The candidate is chosen by the fitting boards, not by the held-out medians on the same line,
    // so the held-out figures have no say in which table is shipped.
    const double rho = ladder::FittingRho(boards, o.testBoards, c);
    sum << "   (fitting-board rho " << rho << ")\n";
    if (rho > bestRho) {
      bestRho = rho;
      best = c;
    }
  }
  if (!o.table.empty()) best = static_cast<size_t>(ladder::CandidateIndex(o.table));
  // Can happen with --table, when the named candidate needs the separate evaluator and none was
  // used, or when one of the --from files lacks it.
  if (!measured[best]) {
    std::fprintf(stderr, "candidate %s was not measured on these boards\n", cands[best].name.c_str());
    return 2;
  }

  std::ofstream tests(o.out + "/tests.csv");
  tests << "candidate,table,student,rank,test,set,strength,level\n";
  // Writes two things: a row in tests.csv for each test, fitting ones included and marked, and a
  // block of held-out figures in the summary. The table is passed in, so candidate 0 can appear
  // with both today's table and its own.
  const auto report = [&](size_t c, const std::vector<BPowerStepInfo2Ptr>& table, const std::string& tableName) {
    const auto f = ladder::Measure(boards, o.testBoards, c, table, levels, o.grading);
    for (const auto& t : ladder::GroupTests(boards, o.testBoards, c)) {
      tests << cands[c].name << ',' << tableName << ',' << t.student << ',' << t.rank << ',' << t.test << ','
            << (ladder::Fitting(t.test) ? "fit" : "held") << ',' << ladder::TestStrength(t, o.grading) << ','
            << ladder::TestLevel(t, table, o.grading) << "\n";
    }
    sum << "== " << cands[c].name << " with " << tableName << " (" << f.heldTests << " held-out tests, " << f.heldBoards
        << " boards)\n";
    sum << "  rho boards " << f.rhoBoards << ", rho tests " << f.rhoTests << ", rho tests GNU Go only " << f.rhoTestsGtp << "\n";
    sum << "  median test row (AStep, smaller = stronger):";
    for (size_t r = 0; r < f.medianRow.size(); ++r) sum << " " << names[r] << " " << f.medianRow[r];
    sum << (f.medianMonotone ? "  (in order)\n" : "  (NOT in order)\n");
    sum << "  adjacent pairs, stronger / equal on paired tests:";
    for (size_t r = 0; r < f.adjacentStronger.size(); ++r) {
      sum << " " << names[r + 1] << ">" << names[r] << " " << Percent(f.adjacentStronger[r]) << "/" << Percent(f.adjacentEqual[r]);
    }
    sum << "\n  weakest and strongest GNU Go 2+ rows apart: " << Percent(f.endsTwoRows) << " of test pairs\n";
    sum << "  weakest student on the weakest row: " << Percent(f.weakestOnWeakestRow) << " of tests (rows " << Rows(f.weakestRows) << ")\n";
    sum << "  same student within one row: " << (f.retestWithinOne < 0 ? std::string("-") : Percent(f.retestWithinOne))
        << " of test pairs; 4 GNU Go levels apart within one row: "
        << (f.fourApartWithinOne < 0 ? std::string("-") : Percent(f.fourApartWithinOne)) << "\n";
    sum << "  spread over rows (tests | boards):\n";
    for (size_t r = 0; r < names.size(); ++r) {
      sum << "    " << names[r] << ": " << Rows(f.testRows[r]) << " | " << Rows(f.boardRows[r]) << "\n";
    }
  };
  // One line per candidate first (its own fitted table), then the details.
  sum << "\nHeld-out figures, each candidate with its own fitted table (first line: today's worth and table);\n"
         "each under the pooled sums (the server's grading) and the median board level:\n";
  if (o.folds == 2) sum << "(the mean of both halves held out in turn, each with a table fitted on the other)\n";
  sum << "candidate        grading held rho-boards rho-tests rho-gnugo medians  ends2+ weakest retest 4apart\n";
  // With two folds the second half's figures come from a table fitted on the first half; a
  // given table is measured on the held-out half alone (it may have been fitted on the other).
  const auto swapped = ladder::SwapFolds(boards, o.testBoards);
  // One row of the comparison. A null given means that a table is fitted here for each fold;
  // otherwise the given one is measured once, whatever --folds says.
  const auto line = [&](size_t c, const std::vector<BPowerStepInfo2Ptr>* given, const std::string& label, ladder::Grading g) {
    std::vector<ladder::Figures> folds;
    for (int k = 0; k < (given ? 1 : o.folds); ++k) {
      const auto& set = k == 0 ? boards : swapped;
      // Fitting and measuring use the same set, whose even tests fit and whose odd tests are held
      // out; for the second fold the set is the swapped one, so the halves trade places.
      const auto table = given ? *given : ladder::FitTable(ladder::GroupTests(set, o.testBoards, c), o.fit, g);
      folds.push_back(ladder::Measure(set, o.testBoards, c, table, levels, g));
    }
    const auto f = Mean(folds);
    char text[256];
    // The strings from Percent live until this statement ends, so the pointers into them stay
    // valid during the call.
    std::snprintf(text, sizeof text, "%-16s %-7s %4d %10.3f %9.3f %9.3f %-8s %6s %7s %6s %6s\n", label.c_str(),
                  g == ladder::Grading::kPooled ? "pooled" : "median", f.heldTests, f.rhoBoards,
                  f.rhoTests, f.rhoTestsGtp, f.medianMonotone ? "ordered" : "NOT", Percent(f.endsTwoRows).c_str(),
                  Percent(f.weakestOnWeakestRow).c_str(),
                  f.retestWithinOne < 0 ? "-" : Percent(f.retestWithinOne).c_str(),
                  f.fourApartWithinOne < 0 ? "-" : Percent(f.fourApartWithinOne).c_str());
    sum << text;
  };
  // Each row is shown under both gradings, the chosen one first; the tables of the second are
  // refitted to it as well, except for the given ones.
  const auto other = o.grading == ladder::Grading::kPooled ? ladder::Grading::kMedianBoard : ladder::Grading::kPooled;
  const auto today = ladder::DefaultTable();
  line(0, &today, "choice (today)", o.grading);
  line(0, &today, "choice (today)", other);
  std::vector<std::vector<BPowerStepInfo2Ptr>> fitted;
  for (size_t c = 0; c < cands.size(); ++c) {
    const auto tests = ladder::GroupTests(boards, o.testBoards, c);
    // Comes before the skip below, so that fitted has an entry for each candidate and fitted[c]
    // belongs to candidate c.
    fitted.push_back(ladder::FitTable(tests, o.fit, o.grading));
    if (!measured[c]) continue;
    line(c, nullptr, cands[c].name, o.grading);
    line(c, nullptr, cands[c].name, other);
  }
  if (!o.steps.empty()) {
    const auto given = ReadSteps(o.steps);
    if (given.empty()) {
      std::fprintf(stderr, "%s holds no readable codes.steps\n", o.steps.c_str());
      return 2;
    }
    const size_t c = o.table.empty() ? static_cast<size_t>(ladder::CandidateIndex("choice-b20")) : static_cast<size_t>(ladder::CandidateIndex(o.table));
    line(c, &given, cands[c].name + " given", o.grading);
    line(c, &given, cands[c].name + " given", other);
  }
  sum << "(medians: every student's median test row at least as strong as the one below; ends2+: weakest and\n"
         " strongest GNU Go 2+ rows apart; weakest: the weakest student's tests on the weakest row; retest: the\n"
         " same student's two tests within one row; 4apart: students 4 GNU Go levels apart within one row)\n\n";
  report(0, ladder::DefaultTable(), "today's table");
  for (size_t c = 0; c < cands.size(); ++c) {
    if (measured[c]) report(c, fitted[c], "its fitted table");
  }
  // Against the grading rule both ends apply: the product's worth, its table refitted on the
  // fitting tests under the pooled grading, every length and the adaptive one, the 80 % band.
  const bool detailed = std::all_of(boards.begin(), boards.end(), [](const auto& b) { return !b.ok || !b.detail.empty(); });
  const int product = ladder::CandidateIndex(o.table.empty() ? "choice-b20" : o.table);
  if (detailed && !boards.empty() && measured[static_cast<size_t>(product)]) {
    const size_t pc = static_cast<size_t>(product);
    const auto fittedTests = ladder::GroupTests(boards, o.testBoards, pc);
    const auto quantileRows = strength::GradingTable(ladder::FitTable(fittedTests, ladder::Fit::kQuantile, ladder::Grading::kPooled));
    const auto noiseRows = strength::GradingTable(ladder::FitTable(fittedTests, ladder::Fit::kNoise, ladder::Grading::kPooled));
    // The Elo values are matched to students by index, so they are passed on only if the spacing
    // games cover as many ranks as the ladder; otherwise the list is empty.
    const std::vector<double> ladderElo = elo.size() == names.size() ? elo : std::vector<double>();
    sum << "\nAgainst the grading rule (" << cands[pc].name << " sums, the table fitted on the fitting " << o.testBoards
        << "-board tests' pooled sums;\n" << std::lround(100 * o.confidence)
        << " % band, its error scale the smallest that covers the fitting tests; held-out tests):\n";
    sum << "way (table)                boards  held    rho  rho-no-rnd retest weakest cover(fit)  rows  s.e.  MAE-Elo scale\n";
    // With --steps, that table too, with the band's error scale as the grading rule ships it.
    const auto givenRows = o.steps.empty() ? grading::StepTable() : strength::GradingTable(ReadSteps(o.steps));
    // Takes the options by value: the candidate, the bound and the scale set here do not reach the
    // caller, which uses the same options again for its next row.
    const auto row = [&](const std::string& way, ladder::BandOptions bo) {
      bo.candidate = pc;
      bo.bound = cands[pc].bound;
      bo.confidence = o.confidence;
      for (int kind = 0; kind < (givenRows.empty() ? 2 : 3); ++kind) {
      const std::string label = way + (kind == 0 ? " (quantile)" : kind == 1 ? " (noise)" : " (given)");
      // The given table is the last kind of the loop, so this fixed scale cannot carry over to the
      // two fitted tables, for which the scale is left as it came.
      if (kind == 2) bo.scale = grading::kErrorScale;
      const auto f = ladder::MeasureBand(boards, kind == 0 ? quantileRows : kind == 1 ? noiseRows : givenRows, ladderElo, bo);
      char text[256];
      std::snprintf(text, sizeof text, "%-26s %6.2f %5d %6.3f %10.3f %6s %7s %5s(%3s) %5.1f %5.1f %8s %5.2f\n", label.c_str(),
                    f.meanBoards, f.heldTests, f.rho, f.rhoWithoutRandom, Percent(f.retestWithinOne).c_str(),
                    Percent(f.weakestOnWeakest).c_str(), Percent(f.coverage).c_str(), Percent(f.fittingCoverage).c_str(),
                    f.medianRows, f.medianError, f.maeElo < 0 ? "-" : std::to_string(static_cast<int>(std::lround(f.maeElo))).c_str(),
                    f.scale);
      sum << text;
      }
    };
    for (int k = 1; k <= 5; ++k) {
      ladder::BandOptions bo;
      bo.testBoards = k;
      row("pooled " + std::to_string(k), bo);
    }
    for (int k : {3, 5}) {
      ladder::BandOptions bo;
      bo.testBoards = k;
      bo.median = true;
      row("median " + std::to_string(k), bo);
    }
    for (int stop : {2, 3, 4}) {
      ladder::BandOptions bo;
      bo.testBoards = 5;
      bo.adaptiveFirst = 3;
      bo.adaptiveRows = stop;
      row("adaptive band <=" + std::to_string(stop), bo);
      // The same options once more, now with the spread of the board levels as the rule for
      // stopping.
      bo.bySpread = true;
      row("adaptive spread <=" + std::to_string(stop), bo);
    }
    sum << "(quantile: rows at even quantiles of the students' fitting tests; noise: rows as wide as the tests'\n"
           " own noise; given: the --steps table with the shipped error scale; rows: median rows a band spans; s.e.: median standard error of the pooled strength, worth per move;\n"
           " adaptive: 3 boards when their band (or, spread, their boards' levels) spans at most that many rows,\n"
           " else 5; MAE-Elo: the test's level\n"
           " read as Elo by a line fitted on the fitting tests, against the student's Elo from the spacing games)\n";
    // The measures below are plain function pointers, which a lambda can become only without
    // captures; static variables can be used inside without being captured.
    static size_t strengthCandidate = 0;
    static int strengthBound = 0;
    strengthCandidate = pc;
    strengthBound = cands[pc].bound;
    using Boards = std::vector<const ladder::BoardRecord*>;
    const std::vector<std::pair<std::string, double (*)(const Boards&)>> measures{
        {"pooled, stage-weighted (graded)", [](const Boards& t) {
           // The sums of all boards are added before dividing, so a board with more student moves
           // weighs more than a short one.
           int64_t s = 0, c = 0, m = 0;
           for (auto* b : t) s += b->studentSums[strengthCandidate], c += b->computerSums[strengthCandidate], m += b->studentMoves;
           return static_cast<double>(grading::BoardStrength({s, c, m}));
         }},
        {"pooled, unweighted", [](const Boards& t) {
           double s = 0, m = 0;
           for (auto* b : t) {
             for (const auto& mv : b->detail) {
               // A stone's worth is held to the bound on both sides: with a bound of 20, 35 counts
               // as 20 and -35 as -20. A pass is not clamped but divided by the stage weight of
               // its move.
               s += mv.pass ? mv.worth / strength::StageWeight(mv.seq) : std::clamp(mv.worth, -strengthBound, strengthBound);
               m += 1;
             }
           }
           return m > 0 ? s / m : 0.0;
         }},
        {"engine's choice share", [](const Boards& t) {
           double hit = 0, m = 0;
           for (auto* b : t) {
             // A hit is a move that is not a pass and has worth 0, while passes still count in the
             // divisor: 8 hits in 40 moves give 0.2.
             for (const auto& mv : b->detail) hit += !mv.pass && mv.worth == 0 ? 1 : 0, m += 1;
           }
           return m > 0 ? hit / m : 0.0;
         }},
        {"median board strength", [](const Boards& t) {
           std::vector<double> v;
           for (auto* b : t) v.push_back(static_cast<double>(grading::BoardStrength({b->studentSums[strengthCandidate], b->computerSums[strengthCandidate], b->studentMoves})));
           std::sort(v.begin(), v.end());
           // The middle value for an odd count, index 2 of 5, and the lower of the two middle ones
           // for an even count. The list must not be empty, or the index would be out of range.
           return v[(v.size() - 1) / 2];
         }},
    };
    sum << "Held-out test strength against true order, before any table (Spearman's rho):\n";
    for (const auto& [label, fn] : measures) {
      char text[200];
      std::snprintf(text, sizeof text, "  %-34s 3 boards %.3f   5 boards %.3f\n", label.c_str(), ladder::HeldOutStrengthRho(boards, 3, fn),
                    ladder::HeldOutStrengthRho(boards, 5, fn));
      sum << text;
    }
  } else if (!boards.empty()) {
    sum << "\n(These boards keep no per-move detail: the band's figures need boards played by this version.)\n";
  }
  // Empty when there were no spacing games, so nothing is added then.
  sum << spacingText;

  const std::vector<BPowerStepInfo2Ptr>& shipped = fitted[best];
  // Where the students stand in the shipped table: the rows at or above the median row of
  // the student that plays at the computer's own level cannot be told apart by this evaluator.
  const auto f = ladder::Measure(boards, o.testBoards, best, shipped, levels, o.grading);
  int engineRow = -1;
  // A separate evaluator is not the computer the students played, so for such a candidate the loop
  // does not run and no engine row is noted in the table.
  for (size_t r = 0; r < levels.size() && !cands[best].separate; ++r) {
    if (levels[r] == o.computerLevel) engineRow = static_cast<int>(f.medianRow[r]);
  }
  std::ostringstream table;
  table << "# Fitted by varnok-ladder on " << o.size << "x" << o.size << " with the " << cands[best].name
        << " worth from the fitting tests (" << (o.fit == ladder::Fit::kNoise ? "noise" : "quantile") << " fit, "
        << (o.grading == ladder::Grading::kPooled ? "pooled sums" : "median board level")
        << "); the weakest row is below the first limit.\n";
  if (engineRow > 0) table << "# Rows AStep " << engineRow << " and stronger: at the engine's level or above.\n";
  table << "# Reproduce: varnok-ladder";
  // Repeats the arguments as typed but without quotes, so a path with blanks needs them put back
  // before the command is used again.
  for (int i = 1; i < argc; ++i) table << " " << argv[i];
  table << "\n";
  table << ladder::TableSettings(shipped);
  std::ofstream(o.out + "/steps.properties") << table.str();
  sum << "\nShipped: " << cands[best].name << " (best fitting-board rho " << bestRho << "), table:\n" << table.str();
  std::ofstream(o.out + "/summary.txt") << sum.str();
  std::fputs(sum.str().c_str(), stdout);
  // The files and the summary are written in any case; the status is 1 if boards failed or did not
  // arrive.
  return complete ? 0 : 1;
}
