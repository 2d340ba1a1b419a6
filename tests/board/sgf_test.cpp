// SGF files of finished boards: read back exactly as written, loaded by GNU Go with the same
// stones on the board, damaged files refused with a message that names the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "GtpPeer.h"
#include "board/GameSgf.h"

namespace {

using Stones = std::set<std::pair<int, int>>;

// Living stones of one colour in the record.
Stones Living(const BKPanData& record, int color) {
  Stones out;
  for (const auto& d : record.Moves())
    if (d->isStone && d->alive && d->color == color) out.insert({d->col, d->row});
  return out;
}

Stones FromGtpList(const std::string& list) {
  Stones out;
  std::istringstream in(list);
  std::string v;
  while (in >> v) {
    int c = 0, r = 0;
    if (enginetest::GtpPeer::ParseVertex(v, &c, &r)) out.insert({c, r});
  }
  return out;
}

// A seeded game with preset stones, captures and passes, played through the record's rules.
Poco::AutoPtr<BKPanData> RandomGame(int size, unsigned seed, int moves) {
  Poco::AutoPtr<BKPanData> record(BKPanData::create(size));
  record->Header()->panSize = static_cast<uint8_t>(size);
  record->blackName = "Kim \\ student]";
  record->whiteName = "computer";
  std::mt19937 rng(seed);
  // Every draw in its own statement: the order of a call's arguments is the compiler's
  // choice (right to left on x86-64, left to right on ARM64), and the game must be the same.
  auto draw = [&] { return static_cast<int>(rng() % size); };
  for (int i = 0; i < 3; ++i) {
    const int col = draw();
    const int row = draw();
    record->PrevDol(col, row, i % 2);
  }
  int color = 0;
  for (int i = 0; i < moves; ++i) {
    bool placed = false;
    if (rng() % 25 != 0) {
      for (int attempt = 0; attempt < 40 && !placed; ++attempt) {
        const int col = draw();
        const int row = draw();
        placed = record->PutDolColor(col, row, color) == 1;
      }
    }
    if (!placed) record->PassDol(color);
    color = 1 - color;
  }
  return record;
}

SgfGame WithWorths(SgfGame g) {
  for (size_t i = 0; i < g.moves.size(); ++i) {
    if (g.moves[i].color == 0) {
      g.moves[i].worth = static_cast<int>(i % 7) - 5;
      g.moves[i].stageWeight = 1 + static_cast<int>(i / 20);
    }
  }
  return g;
}

TEST(Sgf, OurReaderReadsBackExactlyWhatWeWrote) {
  for (int size : {9, 13, 19}) {
    auto record = RandomGame(size, 7u + size, 120);
    const SgfGame written = WithWorths(SgfFromRecord(*record, 6.5, "2026-12-24", "B+3.5"));
    SgfGame read;
    std::string error;
    ASSERT_TRUE(ReadSgf(WriteSgf(written), &read, &error)) << error;
    EXPECT_EQ(read.size, size);
    EXPECT_EQ(read.komi, 6.5);
    EXPECT_EQ(read.blackName, record->blackName);
    EXPECT_EQ(read.date, "2026-12-24");
    EXPECT_EQ(read.result, "B+3.5");
    EXPECT_EQ(read.setupBlack, written.setupBlack);
    EXPECT_EQ(read.setupWhite, written.setupWhite);
    EXPECT_EQ(read.moves, written.moves);

    auto replayed = RecordFromSgf(read, &error);
    ASSERT_TRUE(replayed) << error;
    EXPECT_EQ(Living(*replayed, 0), Living(*record, 0));
    EXPECT_EQ(Living(*replayed, 1), Living(*record, 1));
    // An SGF file lists the setup stones by colour, so only the played moves keep their order.
    const auto tail = [](const BKPanData& r) {
      std::vector<uint8_t> b = r.MoveBytes();
      const auto presets = std::count_if(r.Moves().begin(), r.Moves().end(), [](const auto& d) { return !d->played; });
      b.erase(b.begin(), b.begin() + 2 * presets);
      return b;
    };
    EXPECT_EQ(tail(*replayed), tail(*record));
  }
}

TEST(Sgf, GnuGoLoadsOurFilesWithTheSameStones) {
  enginetest::GtpPeer gnugo;
  ASSERT_TRUE(gnugo.Ok()) << "GNU Go is needed (scripts/install-deps installs it)";
  const auto dir = std::filesystem::temp_directory_path() / ("varnok_sgf_" + std::to_string(::getpid()));
  int captures = 0, passes = 0;
  for (int size : {9, 13, 19}) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      auto record = RandomGame(size, seed * 31 + size, size == 19 ? 200 : 90);
      captures += record->GetKillDolCount(0) + record->GetKillDolCount(1);
      for (const auto& d : record->Moves()) passes += d->played && !d->isStone;
      const std::string path = (dir / ("g" + std::to_string(size) + "_" + std::to_string(seed) + ".sgf")).string();
      std::string error;
      ASSERT_TRUE(WriteFileAtomically(path, WriteSgf(WithWorths(SgfFromRecord(*record, 6.5, "", ""))), &error)) << error;
      std::string reply;
      ASSERT_TRUE(gnugo.Command("loadsgf " + path, &reply)) << path << ": " << reply;
      ASSERT_TRUE(gnugo.Command("list_stones black", &reply));
      EXPECT_EQ(FromGtpList(reply), Living(*record, 0)) << path;
      ASSERT_TRUE(gnugo.Command("list_stones white", &reply));
      EXPECT_EQ(FromGtpList(reply), Living(*record, 1)) << path;
    }
  }
  EXPECT_GT(captures, 0);
  EXPECT_GT(passes, 0);
  std::filesystem::remove_all(dir);
}

TEST(Sgf, ReadsWhatCommonEditorsAdd) {
  const char* text =
      "  (;FF[4]GM[1]SZ[9]CA[UTF-8]AP[SomeEditor:1.0]PB[Lee]PW[Park]KM[0.5]\n"
      "   AddBlack[aa:bb]AW[ii]GN[Lesson \\] one]\n"
      "   ;B[ee]C[a good move]BL[300];W[tt];B[]\n"
      "   (;W[dd]TR[ee](;B[cc])(;B[gg]))(;W[ff]))";
  SgfGame g;
  std::string error;
  ASSERT_TRUE(ReadSgf(text, &g, &error)) << error;
  EXPECT_EQ(g.size, 9);
  EXPECT_EQ(g.komi, 0.5);
  EXPECT_EQ((std::vector<SgfPoint>{{0, 7}, {0, 8}, {1, 7}, {1, 8}}), g.setupBlack);
  EXPECT_EQ((std::vector<SgfPoint>{{8, 0}}), g.setupWhite);
  ASSERT_EQ(g.moves.size(), 5u);  // the main line follows the first variation
  EXPECT_EQ(g.moves[0].point, (SgfPoint{4, 4}));
  EXPECT_TRUE(g.moves[1].pass);
  EXPECT_TRUE(g.moves[2].pass);
  EXPECT_EQ(g.moves[3].point, (SgfPoint{3, 5}));
  EXPECT_EQ(g.moves[4].point, (SgfPoint{2, 6}));
  EXPECT_FALSE(g.moves[0].worth.has_value());
}

TEST(Sgf, DamagedFilesAreRefusedWithTheirFault) {
  struct Case {
    const char* text;
    const char* fault;
  } cases[] = {
      {"", "expected '('"},
      {"x(;SZ[9])", "expected '('"},
      {"(;SZ[9];B[aa]", "not closed"},
      {"(;SZ[9]C[never closed", "value of C is not closed"},
      {"(;SZ[9](;B[aa])(;W[bb]", "not closed"},
      {"()", "no node"},
      {"(;GM[2]SZ[9])", "not a game of Go"},
      {"(;SZ[25])", "SZ[25] is not 1..19"},
      {"(;SZ[0])", "is not 1..19"},
      {"(;SZ[nine])", "is not 1..19"},
      {"(;SZ[9]KM[lots])", "KM[lots] is not a number"},
      {"(;SZ[9];B[zz])", "B[zz] in node 1 is off the board"},
      {"(;SZ[9];B[a])", "off the board"},
      {"(;SZ[9]AB[aa:zz])", "AB[aa:zz]"},
      {"(;SZ[9];B[aa]W[bb])", "both B and W"},
      {"(;SZ[9];B[aa]VW[much])", "VW[much]"},
      {"(;SZ[9];B)", "B has no value"},
      {"(;SZ[9];B[aa]?)", "unexpected '?'"},
  };
  for (const auto& c : cases) {
    SgfGame g;
    g.size = 13;
    std::string error;
    EXPECT_FALSE(ReadSgf(c.text, &g, &error)) << c.text;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.text << " -> " << error;
    EXPECT_EQ(g.size, 13) << "a refused file leaves the game as it was";
  }
}

TEST(Sgf, AnIllegalMoveIsRefusedWhenTheRecordIsBuilt) {
  // The third stone is played on an occupied point; a suicide follows in the second file.
  for (const auto& [text, fault] : std::vector<std::pair<std::string, std::string>>{
           {"(;SZ[9];B[ee];W[dd];B[ee])", "move 3 (B[ee]) refused"},
           {"(;SZ[9]AB[ba][ab];W[aa])", "move 1 (W[aa]) refused"},
           {"(;SZ[9]AB[aa][aa])", "setup stone AB[aa] refused"}}) {
    SgfGame g;
    std::string error;
    ASSERT_TRUE(ReadSgf(text, &g, &error)) << error;
    EXPECT_FALSE(RecordFromSgf(g, &error));
    EXPECT_NE(error.find(fault), std::string::npos) << error;
  }
}

TEST(Sgf, AtomicWriteKeepsTheOldFileWhenTheFolderCannotBeWritten) {
  const auto dir = std::filesystem::temp_directory_path() / ("varnok_sgf_ro_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "board1.sgf").string();
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "old", &error)) << error;
  // A directory where the temporary file must go makes the write fail.
  std::filesystem::create_directory(path + ".tmp." + std::to_string(::getpid()));
  EXPECT_FALSE(WriteFileAtomically(path, "new", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  std::ifstream in(path);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "old");
  std::filesystem::remove_all(dir);
}

}  // namespace

// The writer's bytes, pinned: the same game gives this text on every CPU the core is built
// for (the seeded game uses only integer draws; the komi and the worths are written from
// doubles and ints).
TEST(Sgf, TheWriterGivesTheseBytes) {
  auto record = RandomGame(9, 2027u, 14);
  const SgfGame game = WithWorths(SgfFromRecord(*record, 6.5, "2027-01-04", "W+0.5"));
  EXPECT_EQ(WriteSgf(game),
            "(;GM[1]FF[4]CA[UTF-8]AP[Varnok]SZ[9]KM[6.5]PB[Kim \\\\ student\\]]PW[computer]DT[2027-01-04]RE[W+0.5]"
            "AB[ge][fh]AW[ag]\n"
            ";B[gg]C[worth -5, stage weight 1]VW[-5]VS[1]\n;W[df]\n"
            ";B[bg]C[worth -3, stage weight 1]VW[-3]VS[1]\n;W[bi]\n"
            ";B[ga]C[worth -1, stage weight 1]VW[-1]VS[1]\n;W[ch]\n"
            ";B[ee]C[worth 1, stage weight 1]VW[1]VS[1]\n;W[dc]\n"
            ";B[ci]C[worth -4, stage weight 1]VW[-4]VS[1]\n;W[bf]\n"
            ";B[dh]C[worth -2, stage weight 1]VW[-2]VS[1]\n;W[ha]\n"
            ";B[hb]C[worth 0, stage weight 1]VW[0]VS[1]\n;W[hh]\n"
            ")\n");
}
