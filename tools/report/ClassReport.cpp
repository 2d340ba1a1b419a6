/*
 * Turns one group's stored tests into an HTML page or a CSV text. LoadClass gathers the records
 * into a ClassData, and the two renderers work from that without touching storage. Both take a
 * student's tests from TestsOf and the level words from LevelName, so the page and the CSV agree
 * on order and naming. Chart draws the same sorted list as an SVG at the end of the student's row.
 */
#include "ClassReport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "platform/core/HtmlPage.h"

namespace varnok::report {
namespace {

std::string Html(const std::string& text) { return platform::HtmlText(text); }

std::string Csv(const std::string& text) {
  // A leading sign would make a spreadsheet read the name as a formula.
  std::string t = text;
  if (!t.empty() && (t[0] == '=' || t[0] == '+' || t[0] == '-' || t[0] == '@')) t = "'" + t;
  // The apostrophe is already in place when quoting is decided, so the name =a,b comes out as
  // "'=a,b". Quotes inside a quoted field are doubled below.
  if (t.find_first_of(",\"\r\n") == std::string::npos) return t;
  std::string out = "\"";
  for (char c : t) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

std::string Date(int64_t micros) { return platform::HtmlDate(micros); }

std::vector<server::TestRecord> TestsOf(const ClassData& d, uint32_t studentNo) {
  std::vector<server::TestRecord> out;
  for (const auto& t : d.tests)
    if (t.studentNo == studentNo && t.groupKey == d.group.groupKey) out.push_back(t);
  // Oldest first. Tests finished at the same moment fall back on the id, so the order does not
  // depend on how storage listed them.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.finished != b.finished ? a.finished < b.finished : a.testId < b.testId;
  });
  return out;
}

// A small line chart: x is the test in time order, y the level (stronger higher).
std::string Chart(const std::vector<server::TestRecord>& tests, const std::vector<server::StepRow>& steps) {
  const int w = 340, h = 120, pad = 40;
  // The vertical range follows the student's own levels, so a change of one row shows.
  int lo = tests.empty() ? 1 : tests.front().resultLevel, hi = lo;
  for (const auto& t : tests) {
    lo = std::min<int>(lo, t.resultLevel);
    hi = std::max<int>(hi, t.resultLevel);
  }
  // A row of margin on each side keeps hi - lo at 2 or more. With the single level 5 the range is
  // 4 to 6, and the point lands at 22 + 1 * 72 / 2 = 58, the middle of the plot.
  lo -= 1;
  hi += 1;
  std::string svg = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                    "\" height=\"" + std::to_string(h) + "\" role=\"img\">";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
         "\" fill=\"#fbf7ef\" stroke=\"#d8ccb4\"/>";
  if (tests.empty()) return svg + "<text x=\"12\" y=\"64\" font-size=\"12\" fill=\"#776\">no test yet</text></svg>";
  // Spaces the tests evenly by index, not by date: three tests fall at 40, 170 and 300. A single
  // test is centred, since size() - 1 would then be a division by zero.
  auto x = [&](size_t i) {
    return tests.size() == 1 ? w / 2 : pad + static_cast<int>(i * (w - 2 * pad) / (tests.size() - 1));
  };
  // A smaller AStep is a stronger level, drawn higher.
  auto y = [&](int aStep) { return 22 + (aStep - lo) * (h - 22 - 26) / std::max(1, hi - lo); };
  std::string points;
  for (size_t i = 0; i < tests.size(); ++i)
    points += std::to_string(x(i)) + "," + std::to_string(y(tests[i].resultLevel)) + " ";
  // With one test the line has a single point and draws nothing; the circle below is what shows.
  svg += "<polyline fill=\"none\" stroke=\"#8a5a2b\" stroke-width=\"2\" points=\"" + points + "\"/>";
  for (size_t i = 0; i < tests.size(); ++i) {
    const auto& t = tests[i];
    const std::string cx = std::to_string(x(i)), cy = std::to_string(y(t.resultLevel));
    svg += "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"4\" fill=\"" + (t.result ? "#2e7d32" : "#c62828") + "\"/>";
    svg += "<text x=\"" + cx + "\" y=\"" + std::to_string(h - 6) + "\" font-size=\"10\" text-anchor=\"middle\" fill=\"#554\">" +
           Html(Date(t.finished)) + "</text>";
    svg += "<text x=\"" + cx + "\" y=\"" + std::to_string(std::max(10, y(t.resultLevel) - 7)) +
           "\" font-size=\"10\" text-anchor=\"middle\" fill=\"#332\">" + Html(LevelName(t.resultLevel, steps)) + "</text>";
  }
  return svg + "</svg>";
}

}  // namespace

// An exact row wins. Otherwise the loop has seen the whole table and kept the row with the largest
// aStep as the weakest: if that is 18 kyu at 25, then 26 gives "under 18 kyu". A gap inside the
// table, or an empty table, gives "level N".
std::string LevelName(int aStep, const std::vector<server::StepRow>& steps) {
  int weakest = -1;
  const server::StepRow* weakestRow = nullptr;
  for (const auto& s : steps) {
    if (s.aStep == aStep) return std::to_string(s.bStep) + (s.stepSub ? " kyu" : " dan");
    if (s.aStep > weakest) {
      weakest = s.aStep;
      weakestRow = &s;
    }
  }
  if (weakestRow && aStep > weakest)
    return "under " + std::to_string(weakestRow->bStep) + (weakestRow->stepSub ? " kyu" : " dan");
  return "level " + std::to_string(aStep);
}

// The group is looked up first, so an unknown key throws before students or tests are read.
// sgfFolder stays empty here; the caller sets it to get links.
ClassData LoadClass(server::Storage& storage, uint32_t owner, int64_t groupKey,
                    const std::vector<server::StepRow>& steps) {
  ClassData d;
  auto group = storage.FindGroup(owner, groupKey);
  if (!group) throw std::runtime_error("user " + std::to_string(owner) + " has no group " + std::to_string(groupKey));
  d.group = *group;
  d.students = storage.ListStudents(owner, groupKey);
  // The list is asked for by owner alone, so the group's own tests are picked out here.
  for (const auto& t : storage.ListFinishedTests(owner, 100000))
    if (t.groupKey == groupKey) d.tests.push_back(t);
  d.steps = steps;
  return d;
}

std::string RenderHtml(const ClassData& d) {
  size_t columns = 0;
  // The student with the most tests sets the number of columns, and shorter rows are filled with
  // empty cells: with 3 tests and 1, the second row ends in two blanks. A column holds each
  // student's own nth test, so its dates can differ from row to row.
  for (const auto& s : d.students) columns = std::max(columns, TestsOf(d, s.studentNo).size());
  std::string out = platform::HtmlPageStart("Class report: " + d.group.name, "en");
  out += "<h1>" + Html(d.group.name) + "</h1>\n<p class=\"meta\">Manager: " + Html(d.group.managerName) + " &middot; " +
         std::to_string(d.students.size()) + " students &middot; " + std::to_string(d.tests.size()) +
         " finished tests</p>\n";
  out += "<table id=\"results\"><thead><tr><th>Student</th><th>Current</th><th>Target</th>";
  for (size_t i = 0; i < columns; ++i) out += "<th>Test " + std::to_string(i + 1) + "</th>";
  out += "<th>Level over time</th></tr></thead><tbody>\n";
  for (const auto& s : d.students) {
    const auto tests = TestsOf(d, s.studentNo);
    out += "<tr class=\"student\" data-student=\"" + std::to_string(s.studentNo) + "\"><td class=\"name\">";
    if (!d.sgfFolder.empty())
      out += "<a href=\"" + Html(d.sgfFolder + "/" + std::to_string(s.studentNo) + "/") + "\">" + Html(s.name) + "</a>";
    else
      out += Html(s.name);
    out += "</td><td>" + Html(LevelName(s.currentLevel, d.steps)) + "</td><td>" + Html(LevelName(s.tryLevel, d.steps)) + "</td>";
    for (size_t i = 0; i < columns; ++i) {
      if (i >= tests.size()) {
        out += "<td></td>";
        continue;
      }
      const auto& t = tests[i];
      out += std::string("<td class=\"test ") + (t.result ? "pass" : "fail") + "\" data-test=\"" + std::to_string(t.testId) +
             "\" data-level=\"" + std::to_string(t.resultLevel) + "\">" + Html(LevelName(t.resultLevel, d.steps)) + " " +
             (t.result ? "passed" : "failed") + "<br><small>" + Html(Date(t.finished)) + "</small></td>";
    }
    out += "<td>" + Chart(tests, d.steps) + "</td></tr>\n";
  }
  out += "</tbody></table>\n" + platform::HtmlPageEnd();
  return out;
}

// Goes student by student, each one's tests oldest first; a student with no finished test gets no
// row.
std::string RenderCsv(const ClassData& d) {
  std::string out = "student_no,name,test_id,finished,try_level,result_level,passed\n";
  for (const auto& s : d.students) {
    for (const auto& t : TestsOf(d, s.studentNo)) {
      out += std::to_string(s.studentNo) + "," + Csv(s.name) + "," + std::to_string(t.testId) + "," + Date(t.finished) + "," +
             Csv(LevelName(t.tryLevel, d.steps)) + "," + Csv(LevelName(t.resultLevel, d.steps)) + "," +
             (t.result ? "1" : "0") + "\n";
    }
  }
  return out;
}

}  // namespace varnok::report
