/*
 * Turns the text of the picture list into one Picture per file to make. ParseList reads a line
 * into a base entry, checks it, then copies it for each code or number and appends the copies in
 * list order. ParseSize, Range and FillPattern handle the pieces. A fault raises ListError with
 * the line number, so the first bad line ends the parse and no partial list is returned.
 */
#include "PictureList.h"

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>

namespace artgen {
namespace {

std::string Where(int line) { return "pictures.list line " + std::to_string(line) + ": "; }

// Fills the integer conversions of a printf pattern in order with the given values; every
// conversion must be %d, %0Nd or %Nd and there must be as many values as conversions.
std::string FillPattern(const std::string& pattern, const std::vector<int>& values, int line) {
  // Only '%', digits and 'd' are ever passed to snprintf, so a name from the list cannot bring in
  // other conversions. With the value 7, "num_%02d" becomes "num_07".
  std::string out;
  size_t used = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out += pattern[i];
      continue;
    }
    size_t j = i + 1;
    std::string conversion = "%";
    while (j < pattern.size() && (std::isdigit(static_cast<unsigned char>(pattern[j])))) conversion += pattern[j++];
    // A '%' at the very end and a doubled "%%" are refused here too.
    if (j >= pattern.size() || pattern[j] != 'd')
      throw ListError(Where(line) + "only integer conversions may stand in a name: " + pattern);
    if (used >= values.size()) throw ListError(Where(line) + "a range (n=, m=) is missing for " + pattern);
    conversion += 'd';
    char buf[32];
    std::snprintf(buf, sizeof buf, conversion.c_str(), values[used++]);
    out += buf;
    // Leaves i on the 'd'; the loop's own step then moves past it.
    i = j;
  }
  if (used != values.size()) throw ListError(Where(line) + "more ranges than conversions in " + pattern);
  return out;
}

// "3-7" gives {3, 7} and a lone "5" gives {5, 5}.
std::pair<int, int> Range(const std::string& text, int line) {
  int a = 0, b = 0;
  char dash = 0;
  std::istringstream in(text);
  if (!(in >> a)) throw ListError(Where(line) + "bad range " + text);
  if (in >> dash) {
    if (dash != '-' || !(in >> b)) throw ListError(Where(line) + "bad range " + text);
  } else {
    b = a;
  }
  // Both ends count, so a range holds at most 201 values. A reversed range is an error, not an
  // empty one.
  if (b < a || b - a > 200) throw ListError(Where(line) + "bad range " + text);
  return {a, b};
}

// The kind decides how the size word is read, so it must be set before the call. For a sound,
// "0.35s" sets seconds and leaves width and height at 0.
void ParseSize(Picture& p, const std::string& size) {
  if (p.kind == "sound") {
    if (size.empty() || size.back() != 's') throw ListError(Where(p.line) + "a sound's length ends in s: " + size);
    try {
      p.seconds = std::stod(size.substr(0, size.size() - 1));
    } catch (const std::exception&) {
      throw ListError(Where(p.line) + "a sound's length ends in s: " + size);
    }
    // Written as a negated test so that NaN, which std::stod accepts, is refused. The size check
    // below works the same way.
    if (!(p.seconds > 0 && p.seconds <= 10)) throw ListError(Where(p.line) + "a sound lasts 0-10 s: " + size);
    return;
  }
  const size_t x = size.find('x');
  if (x == std::string::npos) throw ListError(Where(p.line) + "size must be WIDTHxHEIGHT: " + size);
  try {
    p.width = std::stod(size.substr(0, x));
    p.height = std::stod(size.substr(x + 1));
  } catch (const std::exception&) {
    throw ListError(Where(p.line) + "size must be WIDTHxHEIGHT: " + size);
  }
  if (!(p.width >= 2 && p.height >= 2 && p.width <= 4096 && p.height <= 4096))
    throw ListError(Where(p.line) + "size out of 2..4096: " + size);
}

}  // namespace

// A key given with an empty value, as in "dir=", counts as present and returns the empty string,
// not the fallback.
std::string Picture::Param(const std::string& key, const std::string& fallback) const {
  auto it = params.find(key);
  return it == params.end() ? fallback : it->second;
}

int Picture::IntParam(const std::string& key, int fallback) const {
  auto it = params.find(key);
  if (it == params.end()) return fallback;
  try {
    // std::stoi stops at the first character that is no digit, so "12px" yields 12. Text without a
    // leading number, or a number too large for int, yields the fallback.
    return std::stoi(it->second);
  } catch (const std::exception&) {
    return fallback;
  }
}

std::vector<Picture> ParseList(const std::string& text) {
  std::vector<Picture> out;
  std::set<std::string> seen;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    // Blank and comment lines count too, so reported numbers match the file as an editor shows it.
    ++line;
    // A '#' opens a comment at the start of a line or after white space; the one in "ink=#ff0000"
    // stays part of the value.
    if (const size_t hash = raw.find('#'); hash != std::string::npos && (hash == 0 || std::isspace(static_cast<unsigned char>(raw[hash - 1]))))
      raw.resize(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    if (w.empty()) continue;
    if (w.size() < 3) throw ListError(Where(line) + "needs a name, a kind and a size");
    Picture base;
    base.line = line;
    base.name = w[0];
    base.kind = w[1];
    if (base.name.rfind("%s/", 0) == 0) {  // the code's "%s/name": a language-folder picture
      // The prefix has to go before the checks below, which would otherwise take "%s" for a code
      // and reject the slash.
      base.name = base.name.substr(3);
      base.lang = true;
    }
    ParseSize(base, w[2]);
    for (size_t i = 3; i < w.size(); ++i) {
      if (w[i] == "lang") {
        base.lang = true;
        continue;
      }
      const size_t eq = w[i].find('=');
      if (eq == std::string::npos || eq == 0) throw ListError(Where(line) + "expected key=value: " + w[i]);
      // Splits at the first '=', so a value may contain more of them. A repeated key keeps its
      // last value.
      base.params[w[i].substr(0, eq)] = w[i].substr(eq + 1);
    }
    base.dir = base.Param("dir", base.kind == "sound" ? "sound" : "images");
    if (base.dir != "images" && base.dir != "flag" && base.dir != "imagefont" && base.dir != "sound")
      throw ListError(Where(line) + "dir must be images, flag, imagefont or sound: " + base.dir);
    if (base.name.find('/') != std::string::npos && base.kind != "sound")
      throw ListError(Where(line) + "a picture name holds no folder (use dir= or lang): " + base.name);
    // Names become paths under the output tree: nothing may climb out of it.
    if (base.name.empty() || base.name[0] == '/' || base.name.find("..") != std::string::npos)
      throw ListError(Where(line) + "a name stays inside the asset tree: " + base.name);

    std::vector<Picture> expanded;
    // Codes take precedence: in a name with "%s" the parameter n starts no expansion. Empty items
    // are skipped, so "kr,,jp" gives two entries.
    if (base.name.find("%s") != std::string::npos) {  // one file per code (the flags)
      std::istringstream codes(base.Param("codes"));
      for (std::string code; std::getline(codes, code, ',');) {
        if (code.empty()) continue;
        // The path checks above ran before the code was inserted, so this test keeps slashes and
        // dots from entering the name afterwards.
        for (char ch : code)
          if (!std::isalnum(static_cast<unsigned char>(ch)))
            throw ListError(Where(line) + "a code is letters and digits: " + code);
        Picture p = base;
        p.name.replace(p.name.find("%s"), 2, code);
        p.params["code"] = code;
        expanded.push_back(p);
      }
      if (expanded.empty()) throw ListError(Where(line) + "%s in a name needs codes=a,b,...");
    } else if (base.params.count("n")) {
      auto [n0, n1] = Range(base.Param("n"), line);
      // Without m this one-value range lets the inner loop run exactly once.
      std::pair<int, int> mr{0, 0};
      const bool two = base.params.count("m") > 0;
      if (two) mr = Range(base.Param("m"), line);
      // The last range varies fastest: n=1-2 with m=0-1 gives (1,0), (1,1), (2,0), (2,1).
      for (int n = n0; n <= n1; ++n) {
        for (int m = mr.first; m <= mr.second; ++m) {
          Picture p = base;
          p.name = FillPattern(base.name, two ? std::vector<int>{n, m} : std::vector<int>{n}, line);
          // Replaces the range text with this copy's own number, so IntParam("n") returns the
          // value that went into the name.
          p.params["n"] = std::to_string(n);
          if (two) p.params["m"] = std::to_string(m);
          expanded.push_back(p);
        }
      }
    } else {
      if (base.name.find('%') != std::string::npos) throw ListError(Where(line) + "a pattern needs n=A-B: " + base.name);
      expanded.push_back(base);
    }
    for (Picture& p : expanded) {
      // The folder is part of the key, so one name may appear in two folders. The test runs on
      // expanded names and thus catches two ranges that overlap.
      const std::string key = p.dir + "/" + p.name;
      if (!seen.insert(key).second) throw ListError(Where(line) + "listed twice: " + p.name);
      out.push_back(std::move(p));
    }
  }
  return out;
}

std::vector<std::string> Names(const std::vector<Picture>& pictures) {
  std::vector<std::string> out;
  for (const Picture& p : pictures) out.push_back(p.name);
  return out;
}

}  // namespace artgen
