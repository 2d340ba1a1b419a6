#pragma once
// Splitting a configured command line into program arguments without any shell.
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

// Splits at unquoted blanks; '...' keeps text as is, "..." allows \" and \\, a backslash
// outside quotes escapes the next character. nullopt for an unclosed quote or a trailing
// backslash; an empty vector for a blank line.
std::optional<std::vector<std::string>> SplitCommandLine(const std::string& line);

}  // namespace varnok::platform
