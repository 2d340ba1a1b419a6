#pragma once
// A class's test results as one self-contained HTML page (a table of students by tests, each
// student's level over time as an inline SVG chart, links to the boards' game files) and as
// CSV. Built from the server's storage records, so it reads every storage backend alike.
#include <string>
#include <vector>

#include "server/ServerConfig.h"
#include "server/Storage.h"

namespace varnok::report {

// Everything the report shows of one group.
struct ClassData {
  server::GroupRecord group;
  std::vector<server::StudentRecord> students;
  // Finished tests of the group's students, any order.
  std::vector<server::TestRecord> tests;
  // The level names come from the step table (AStep -> "5 kyu" / "2 dan").
  std::vector<server::StepRow> steps;
  // When set, each student's cell links to <sgfFolder>/<student number>/ (the client's folder
  // of that student's game files).
  std::string sgfFolder;
};

// Reads the group's data from storage; throws StorageError, or std::runtime_error when the
// owner has no group with that key.
ClassData LoadClass(server::Storage& storage, uint32_t owner, int64_t groupKey,
                    const std::vector<server::StepRow>& steps);

// "5 kyu", "2 dan", "under 18 kyu" for the level past the weakest row, "level N" otherwise.
std::string LevelName(int aStep, const std::vector<server::StepRow>& steps);

// The page: HTML5 with inline CSS and SVG, no script; every text from the records escaped.
std::string RenderHtml(const ClassData& data);

// One row per finished test: student number, name, test id, finished date, try level,
// result level, passed (1/0); fields quoted where they hold a comma, quote or line break.
std::string RenderCsv(const ClassData& data);

}  // namespace varnok::report
