// The checked formatter that fills catalogue texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/MessageFormat.h"

namespace {

// Each row pairs a format with arguments of matching kind and number. An inserted text is not
// scanned again, so its own %n and %s come out as they are. Length modifiers don't narrow the
// value: plain %d prints -9000000000 whole, though it needs more than 32 bits. 0.125 is an exact
// tie at two decimals and rounds to the even digit, giving 0.12.
TEST(CatalogFormat, FillsMatchingPlaceholders) {
  struct Case {
    const char* format;
    std::vector<MsgArg> args;
    const char* expected;
  } cases[] = {
      {"Students: %d", {12}, "Students: 12"},
      {"%d%s and %d%s", {3, "h", 45, "m"}, "3h and 45m"},
      {"Reason: %s", {"spam"}, "Reason: spam"},
      {"100%% sure, %s", {"yes"}, "100% sure, yes"},
      {"[%5d|%-4d|%03d]", {7, 8, 9}, "[    7|8   |009]"},
      {"%ld %lld %hd %u", {1, 2, 3, 4}, "1 2 3 4"},
      {"%x %X %o %c", {255, 255, 8, 'A'}, "ff FF 10 A"},
      {"%.2f", {0.125}, "0.12"},
      {"%.3s", {"abcdef"}, "abc"},
      {"no placeholders", {}, "no placeholders"},
      {"%s", {"a text with %n and %s inside"}, "a text with %n and %s inside"},
      {"%d", {int64_t{-9000000000}}, "-9000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatChecked(c.format, c.args), c.expected) << c.format;
}

// On any mismatch nothing is filled in, not even the placeholders that would fit. The format is
// returned unchanged, followed by the arguments in brackets, so "%d and %d" with only 1 gives "%d
// and %d [1]". Without arguments the brackets are left out, as the %y row shows.
TEST(CatalogFormat, MismatchesShowTheTextAndTheValues) {
  struct Case {
    const char* format;
    std::vector<MsgArg> args;
    const char* expected;
  } cases[] = {
      {"Students: %s", {12}, "Students: %s [12]"},           // a number for a text
      {"Students: %d", {"twelve"}, "Students: %d [twelve]"},  // a text for a number
      {"%d and %d", {1}, "%d and %d [1]"},                    // too few
      {"%d", {1, 2}, "%d [1, 2]"},                            // too many
      {"Done.", {"extra"}, "Done. [extra]"},
      {"%n", {1}, "%n [1]"},           // never writes through a placeholder
      {"%p", {1}, "%p [1]"},
      {"%*d", {3, 4}, "%*d [3, 4]"},   // widths from the arguments are refused
      {"%.*s", {2, "ab"}, "%.*s [2, ab]"},
      {"%1$d", {1}, "%1$d [1]"},       // positional
      {"%99999d", {1}, "%99999d [1]"}, // absurd width
      {"%d %", {1}, "%d % [1]"},       // unfinished
      {"%y", {}, "%y"},
      {"%f", {1}, "%f [1]"},           // an integer for a real number
  };
  for (const Case& c : cases) EXPECT_EQ(FormatChecked(c.format, c.args), c.expected) << c.format;
}

// The result has one letter per placeholder, with %c counted as an integer and %% giving none.
// Reading ends at the first unusable placeholder but keeps the letters found before it: "%s %*d"
// gives "s" and false.
TEST(CatalogFormat, PlaceholderKinds) {
  struct Case {
    const char* format;
    const char* kinds;
    bool ok;
  } cases[] = {
      {"plain", "", true},        {"%d%s, %d%s", "isis", true}, {"%%d", "", true},
      {"%.1f%%", "f", true},      {"%lu %c %e", "iif", true},   {"%n", "", false},
      {"%s %*d", "s", false},     {"trailing %", "", false},    {"%2$s", "", false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the check fails if the function never
    // writes to it.
    bool ok = !c.ok;
    EXPECT_EQ(PlaceholderKinds(c.format, &ok), c.kinds) << c.format;
    EXPECT_EQ(ok, c.ok) << c.format;
  }
}

TEST(CatalogFormat, ArgumentKindsAndRenderings) {
  EXPECT_EQ(MsgArg(3).Kind(), 'i');
  EXPECT_EQ(MsgArg(uint16_t{3}).Kind(), 'i');
  EXPECT_EQ(MsgArg(true).Int(), 1);
  EXPECT_EQ(MsgArg(2.5).Kind(), 'f');
  EXPECT_EQ(MsgArg(std::string("x")).Kind(), 's');
  // A null C string becomes an empty text, so it can be passed on without a check by the caller.
  EXPECT_EQ(MsgArg(static_cast<const char*>(nullptr)).Text(), "");
  EXPECT_EQ(MsgArg(2.5).Display(), "2.5");
  EXPECT_TRUE(FormatMatches("%d:%s", {1, "a"}));
  EXPECT_FALSE(FormatMatches("%d:%s", {"a", 1}));
}

TEST(CatalogFormat, LongResultsAreWhole) {
  std::string big(1000, 'x');
  std::string out = FormatChecked("<%s>", {big});
  EXPECT_EQ(out.size(), 1002u);
  // A width of 256 is accepted and padded in full, whereas 99999 is refused in the mismatch table
  // above.
  EXPECT_EQ(FormatChecked("%256d", {1}).size(), 256u);
}

}  // namespace
