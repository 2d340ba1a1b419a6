// A stand-in GTP engine that answers from a recorded transcript, for tests of the adapter.
//
// usage: varnok-fake-gtp TRANSCRIPT [LOG]
// The transcript lists the expected commands in order, each as a line "> command" (ids
// stripped) followed by its reply lines, written back with the command's id and a closing
// blank line. "> *" accepts any command. Reply directives: "!hang" never answers, "!exit"
// ends the process, "!noblank" leaves out the closing blank line, "!raw TEXT" writes TEXT as
// it stands. "protocol_version" and "quit" are answered without a transcript entry. A command
// other than the expected one is answered "? unexpected" and ends the process. Every received
// command is appended to LOG, one a line, when given.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::string command;
  std::vector<std::string> reply;
};

std::vector<Entry> ReadTranscript(const char* path) {
  std::ifstream in(path);
  std::vector<Entry> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("> ", 0) == 0) {
      out.push_back({line.substr(2), {}});
    } else if (!out.empty() && line.rfind("#", 0) != 0) {
      out.back().reply.push_back(line);
    }
  }
  // Trailing blank lines of an entry only separate entries in the file.
  for (auto& e : out) {
    while (!e.reply.empty() && e.reply.back().empty()) e.reply.pop_back();
  }
  return out;
}

void Write(const std::string& text) {
  std::cout << text << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TRANSCRIPT [LOG]\n", argv[0]);
    return 2;
  }
  const std::vector<Entry> transcript = ReadTranscript(argv[1]);
  std::ofstream log;
  if (argc > 2) log.open(argv[2], std::ios::app);
  size_t next = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    size_t i = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    const std::string id = line.substr(0, i);
    while (i < line.size() && line[i] == ' ') ++i;
    const std::string command = line.substr(i);
    if (command.empty()) continue;
    if (command == "protocol_version") {
      Write("=" + id + " 2\n\n");
      continue;
    }
    if (log.is_open()) log << command << std::endl;
    if (command == "quit") {
      Write("=" + id + "\n\n");
      return 0;
    }
    if (next >= transcript.size() || (transcript[next].command != "*" && transcript[next].command != command)) {
      Write("?" + id + " unexpected\n\n");
      return 1;
    }
    const Entry& entry = transcript[next++];
    bool blank = true;
    std::string out;
    for (size_t k = 0; k < entry.reply.size(); ++k) {
      const std::string& r = entry.reply[k];
      if (r == "!hang") {
        for (;;) pause();
      }
      if (r == "!exit") return 3;
      if (r == "!noblank") {
        blank = false;
        continue;
      }
      if (r.rfind("!raw ", 0) == 0) {
        out += r.substr(5) + "\n";
        continue;
      }
      if (out.empty() && !r.empty() && (r[0] == '=' || r[0] == '?')) {
        out += r.substr(0, 1) + id + r.substr(1) + "\n";
      } else {
        out += r + "\n";
      }
    }
    if (blank) out += "\n";
    Write(out);
  }
  return 0;
}
