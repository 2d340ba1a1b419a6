#pragma once
// A ladder student whose strength is set by construction: GNU Go at a level that, before each
// of its moves, plays a uniformly random legal move instead with probability p (never filling
// one of its own single-point eyes); p = 1 is the random mover. The same student plays either
// colour, so two students can play each other for the ladder's spacing.
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "RobotStudent.h"
#include "platform/gtp/GtpClient.h"

namespace ladder {

struct StudentKind {
  int level = 10;  // GNU Go's level (unused when p = 1)
  double p = 0;    // chance of a random legal move in place of GNU Go's
  bool Random() const { return p >= 1; }
  // "random", "gnugo-L" or "gnugo-L-pP" (P as given, e.g. 0.35).
  std::string Name() const;
};
// Parses an option word: "random", a GNU Go level "L" (0 to 10) or "L:P" (P from 0 to 1, e.g.
// "10:0.2"); also the names Name() gives. None for anything else.
std::optional<StudentKind> ParseStudent(const std::string& word);

class Student final : public robot::Mover {
 public:
  // seed: the random moves' source and GNU Go's random seed (set before every move, so that
  // GNU Go's move depends on the position alone); timeoutMicros bounds every GTP answer.
  Student(StudentKind kind, std::string engine, uint32_t seed, int64_t timeoutMicros);
  ~Student() override;

  // The student's next move for colour (0 black, 1 white) on the record's position; none for
  // a pass (GNU Go's pass, or no legal point left for a random move).
  std::optional<robot::Point> ChooseFor(const BKPanData& record, int colour);
  std::optional<robot::Point> Choose(const BKPanData& record) override { return ChooseFor(record, 0); }
  std::string Error() const override { return error_; }
  // Random moves played so far.
  int RandomMoves() const { return randomMoves_; }

 private:
  std::optional<robot::Point> Fail(const std::string& why);
  bool Ask(const std::string& command);

  StudentKind kind_;
  std::vector<std::string> command_;
  uint32_t seed_;
  int64_t timeout_;
  std::mt19937 rng_;
  std::unique_ptr<varnok::platform::GtpClient> client_;
  std::string error_;
  int randomMoves_ = 0;
};

// A uniformly random legal point for colour that does not fill one of colour's own
// single-point eyes; none when there is no such point.
std::optional<robot::Point> RandomLegal(const BKPanData& record, int colour, std::mt19937& rng);

}  // namespace ladder
