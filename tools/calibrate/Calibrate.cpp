// Measures known students with the strength test's rules against the default computer.
//
// usage: varnok-calibrate [--pairs N] [--jobs J] [--seed S] [--computer-level L]
//                         [--evaluation-level L] [--levels 10,1] [--engine /usr/games/gnugo]
//                         [--no-random] [--show]
// For every pair seed, each student (GNU Go at each of --levels, then a random legal mover)
// plays black from the same random 5 + 5 start against the computer (the GTP adapter with its
// default command line at --computer-level, seeded), every move valued and summed as the test
// does. Prints each student's strength distribution and, for each pair of students, how often
// the stronger one measured stronger, equal (often: both played the very same moves) or weaker.
// Exit status 0 when the stronger one measured stronger in at least 90 % of the pairs that
// did not measure equal.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CalibrationGame.h"
#include "platform/gtp/GtpEngine.h"

using namespace varnok::platform;

namespace {

// Run settings, holding the defaults that apply when a flag is not given. The order of levels
// matters: main treats an earlier student as the stronger one of each pair, so the list has to run
// from strong to weak.
struct Options {
  int pairs = 30;
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  uint32_t seed = 1;
  int computerLevel = 10;
  int evaluationLevel = 0;  // 0: the computer's own level
  std::vector<int> levels{10, 1};
  std::string engine = "/usr/games/gnugo";
  bool random = true;
  bool show = false;
  int size = 9;
};

// Reads the two bare flags first, since everything after them takes the next argument as its
// value. An unknown flag or a missing value gives false, which main turns into the usage text and
// exit status 2. Only jobs is raised to at least 1 here; pairs is checked once at the end.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-random") { o.random = false; continue; }
    if (a == "--show") { o.show = true; continue; }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--pairs") o.pairs = std::atoi(v);
    else if (a == "--jobs") o.jobs = std::max(1, std::atoi(v));
    else if (a == "--seed") o.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
    else if (a == "--computer-level") o.computerLevel = std::atoi(v);
    else if (a == "--evaluation-level") o.evaluationLevel = std::atoi(v);
    else if (a == "--engine") o.engine = v;
    else if (a == "--size") o.size = std::atoi(v);
    else if (a == "--levels") {
      // The given list replaces the default 10,1 instead of adding to it, so "10,5,1" gives three
      // GTP students.
      o.levels.clear();
      std::stringstream in(v);
      std::string part;
      while (std::getline(in, part, ',')) o.levels.push_back(std::atoi(part.c_str()));
      // An empty argument yields no parts at all and is refused.
      if (o.levels.empty()) return false;
    } else return false;
  }
  return o.pairs > 0;
}

// Linear interpolation between the two nearest ranks, on a copy so that the caller's order
// survives the sort. For {10, 20, 40} and q = 0.9, pos is 1.8, so the result is 20 + 0.8 * 20 =
// 36. An empty list gives 0.
double Quantile(std::vector<int> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double pos = q * static_cast<double>(v.size() - 1);
  const size_t lo = static_cast<size_t>(pos);
  // At q = 1 lo is already the last index; without the clamp hi would point one past the end.
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (pos - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: %s [--pairs N] [--jobs J] [--seed S] [--computer-level L] [--evaluation-level L] [--levels 10,1] [--engine PATH] [--no-random] [--show]\n", argv[0]);
    return 2;
  }
  // Strongest first: the comparison at the end expects students[a] to beat students[b] whenever a
  // < b, which is why the random mover is appended last.
  std::vector<calibration::StudentChoice> students;
  for (int level : o.levels) {
    calibration::StudentChoice s;
    s.kind = calibration::StudentChoice::kGtp;
    s.name = "GNU Go level " + std::to_string(level);
    // Without --never-resign a resignation would be taken for a pass, because the GTP student
    // reads any move that is not a stone as one.
    s.command = {o.engine, "--mode", "gtp", "--level", std::to_string(level), "--never-resign"};
    students.push_back(s);
  }
  if (o.random) {
    calibration::StudentChoice s;
    s.kind = calibration::StudentChoice::kRandom;
    s.name = "random legal mover";
    students.push_back(s);
  }
  // One task per pair and student, laid out as pair * students + student. With 3 students, task 7
  // is pair 2, student 1. The reports below index results by the same formula.
  const int tasks = o.pairs * static_cast<int>(students.size());
  std::vector<calibration::GameResult> results(static_cast<size_t>(tasks));
  // next hands out task numbers and done only drives the progress lines; games may finish in
  // another order than they started.
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int j = 0; j < o.jobs; ++j) {
    workers.emplace_back([&] {
      // The atomic increment gives each task to exactly one worker, so each slot of results has a
      // single writer and needs no lock. The vector is sized beforehand and must not grow while
      // workers run.
      for (int t; (t = next++) < tasks;) {
        const int pair = t / static_cast<int>(students.size());
        // A copy, because the seed arguments appended below belong to this game only and students
        // is shared by the workers.
        calibration::StudentChoice student = students[static_cast<size_t>(t) % students.size()];
        // It depends on the pair and not on the student, so all students of a pair meet the same
        // start and the same computer seed. That is what makes their strengths comparable.
        const uint32_t seed = o.seed + static_cast<uint32_t>(pair);
        if (student.kind == calibration::StudentChoice::kGtp) {
          student.command.push_back("--seed");
          // Keeps the two engines of one game on different seeds: pair seed 3 runs the computer
          // with 3 and the student with 5003.
          student.command.push_back(std::to_string(seed + 5000));
        }
        GtpEngineSettings settings = GtpEngineSettings::Defaults();
        settings.command = {o.engine, "--mode", "gtp", "--level", std::to_string(o.computerLevel), "--seed", std::to_string(seed)};
        // A measuring run on a loaded machine: only a truly stuck engine should fail a game.
        settings.commandTimeoutMicros = 60000000;
        // At 0 both level fields keep what Defaults() gave, and the level in the command line
        // stands for the computer.
        if (o.evaluationLevel > 0) {
          settings.evaluationLevel = o.evaluationLevel;
          settings.playLevel = o.computerLevel;
        }
        // Each game builds its own engine object, so workers share none and no position carries
        // over to the next game.
        GtpEngine computer(settings);
        calibration::GameSetup setup;
        setup.size = o.size;
        setup.seed = seed;
        results[static_cast<size_t>(t)] = calibration::PlayCalibrationGame(computer, student, setup);
        // The incremented value is unique to one worker, so each tenth game is reported once.
        const int d = ++done;
        if (!results[static_cast<size_t>(t)].ok) std::fprintf(stderr, "game %d failed: %s\n", t, results[static_cast<size_t>(t)].error.c_str());
        if (d % 10 == 0) std::fprintf(stderr, "%d of %d games\n", d, tasks);
      }
    });
  }
  // The results are read without any locking from here on, which is only valid once the workers
  // have ended.
  for (auto& w : workers) w.join();

  std::printf("%d x %d board, computer: GNU Go level %d (valuing at level %d), %d paired starts (random 5 + 5)\n",
              o.size, o.size, o.computerLevel, o.evaluationLevel > 0 ? o.evaluationLevel : o.computerLevel, o.pairs);
  std::printf("%-22s %5s %8s %8s %8s %8s %8s %8s %8s %9s\n", "student", "games", "mean", "min", "p10", "median", "p90",
              "max", "moves", "margin");
  const size_t n = students.size();
  if (o.show) {
    for (int p = 0; p < o.pairs; ++p) {
      std::printf("start %u:", o.seed + static_cast<uint32_t>(p));
      for (size_t s = 0; s < n; ++s) {
        const auto& r = results[static_cast<size_t>(p) * n + s];
        std::printf("  %s %d (%d/%d over %d moves)", students[s].name.c_str(), r.strength, r.studentWorthSum,
                    r.computerWorthSum, r.studentMoves);
      }
      std::printf("\n");
    }
  }
  for (size_t s = 0; s < n; ++s) {
    std::vector<int> strengths;
    double moves = 0, margin = 0;
    for (int p = 0; p < o.pairs; ++p) {
      const auto& r = results[static_cast<size_t>(p) * n + s];
      // Failed games are left out of the sums and of the games column, which can therefore be
      // lower than the number of pairs.
      if (!r.ok) continue;
      strengths.push_back(r.strength);
      moves += r.studentMoves;
      // Half points to points, seen from the student as black: 90 against 73 gives +8.5.
      margin += (r.blackHalfPoints - r.whiteHalfPoints) / 2.0;
    }
    double mean = 0;
    for (int v : strengths) mean += v;
    // At least 1, so a student whose games all failed gets a row of zeros instead of a division by
    // zero.
    const double count = std::max<double>(1, static_cast<double>(strengths.size()));
    std::printf("%-22s %5zu %8.1f %8.0f %8.1f %8.1f %8.1f %8.0f %8.1f %+9.1f\n", students[s].name.c_str(), strengths.size(),
                mean / count, Quantile(strengths, 0), Quantile(strengths, 0.1), Quantile(strengths, 0.5),
                Quantile(strengths, 0.9), Quantile(strengths, 1), moves / count, margin / count);
  }
  std::printf("(strength: mean worth difference per student move, tenths of a point, weighted by stage;\n"
              " margin: the student's lead in points by the territory count, komi 0.5)\n");
  // Unlike the table above, these totals include the time and counts that failed games gathered
  // before they stopped.
  double evalSeconds = 0, moveSeconds = 0;
  int evals = 0, computerMoves = 0, failed = 0;
  for (const auto& r : results) {
    evalSeconds += r.evaluationSeconds;
    evals += r.evaluations;
    moveSeconds += r.computerMoveSeconds;
    computerMoves += r.computerMoves;
    failed += r.ok ? 0 : 1;
  }
  std::printf("games failed: %d; computer: %.3f s per move choice, %.3f s per stone evaluation (%d jobs)\n", failed,
              computerMoves ? moveSeconds / computerMoves : 0.0, evals ? evalSeconds / evals : 0.0, o.jobs);
  bool fine = true;
  for (size_t a = 0; a < n; ++a) {
    for (size_t b = a + 1; b < n; ++b) {
      int pairs = 0, stronger = 0, equal = 0, identical = 0;
      for (int p = 0; p < o.pairs; ++p) {
        const auto& ra = results[static_cast<size_t>(p) * n + a];
        const auto& rb = results[static_cast<size_t>(p) * n + b];
        // A pair counts only when both students finished their game from that start.
        if (!ra.ok || !rb.ok) continue;
        ++pairs;
        stronger += ra.strength > rb.strength ? 1 : 0;
        if (ra.strength == rb.strength) {
          ++equal;
          // Equal sums over equal move counts: in practice the two students played the same game.
          identical += ra.studentWorthSum == rb.studentWorthSum && ra.studentMoves == rb.studentMoves ? 1 : 0;
        }
      }
      // Equal pairs are left out of the verdict. With 30 pairs, 4 equal and 24 stronger, 26 are
      // decided and 2 are weaker.
      const int decided = pairs - equal;
      std::printf("%s against %s: stronger in %d of %d paired games (%.1f %%), equal in %d (%d of them the same "
                  "moves), weaker in %d; stronger in %.1f %% of the pairs the measure tells apart\n",
                  students[a].name.c_str(), students[b].name.c_str(), stronger, pairs,
                  pairs ? 100.0 * stronger / pairs : 0.0, equal, identical, decided - stronger,
                  decided ? 100.0 * stronger / decided : 0.0);
      // Whole-number form of the 90 % rule: with 26 decided pairs, 24 stronger passes (240 >= 234)
      // and 23 fails (230). A comparison without any decided pair fails as well. With a single
      // student there is nothing to compare and the status stays 0.
      fine = fine && decided > 0 && stronger * 10 >= decided * 9;
    }
  }
  return fine ? 0 : 1;
}
