// The strength-test bodies: every body reads back as it was written, the recorded bytes of
// a board save, the board list, the board data and the history are written and read byte for
// byte, and a body cut short, miscounted or with bytes left over is refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/codec/ProtocolNumbers.h"
#include "net/wire/StrengthBodies.h"
#include "platform/core/Deployment.h"
#include "WireTestKit.h"

namespace {

using namespace varnok::wire;
using wiretest::Bytes;

// "0000 002a ff" -> {0x00, 0x00, 0x00, 0x2a, 0xff}; spaces and line breaks are ignored.
Bytes Hex(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == '\n') continue;
    digits.push_back(c);
    if (digits.size() == 2) {
      out.push_back(static_cast<uint8_t>(std::stoi(digits, nullptr, 16)));
      digits.clear();
    }
  }
  EXPECT_TRUE(digits.empty()) << text;
  return out;
}

using wiretest::Written;

// A received message holding the body bytes, positioned at its body.
JDMsgPtr Received(const Bytes& body) { return wiretest::Received(3000, body); }

template <class T>
std::optional<T> Read(const Bytes& body) {
  return TryRead<T>(*Received(body));
}

const BoardOwner kWho{7, 7001, 42};

BoardRecord Record(uint8_t no, int8_t status, Bytes moves) {
  BoardRecord r;
  r.boardNo = no;
  r.studentWorthSum = 300 + no;
  r.computerWorthSum = -200 - no;
  r.studentMoves = 10;
  r.status = status;
  r.level = 17;
  r.boardSize = 13;
  r.moves = std::move(moves);
  return r;
}

// A body read back writes the very bytes it was read from: every field came back in its place.
template <class T>
void ExpectRoundTrip(const T& body, const char* what) {
  SCOPED_TRACE(what);
  const Bytes bytes = Written(body);
  const std::optional<T> back = Read<T>(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(Written(*back), bytes);
}

TEST(StrengthBodies, EveryBodyReadsBackAsItWasWritten) {
  ExpectRoundTrip(AllBoardsRequest{kWho, 15}, "3612");
  AllBoardsReply all{kWho, 15, 1, 0, {Record(0, 2, Bytes(20, 0x81)), Record(1, 0, {}), Record(4, 1, {1, 2})}};
  ExpectRoundTrip(all, "3613");
  ExpectRoundTrip(AllBoardsReply{kWho, 15, 0, 0, {}}, "3613 without boards");
  ExpectRoundTrip(BoardDataRequest{15, {2, 3, 4}, {1, 2, 3, 4, 5}}, "4148");
  ExpectRoundTrip(BoardDataReply{{0, 1}, {{0, 1, 4, 4, 0, 2, 0, 9, {0x23, 0x45}}, {-3, 2, 5, 6, 7, -8, 9, 19, {}}}},
                  "4149");
  ExpectRoundTrip(AddBoardsRequest{7, {{kWho, Record(0, 2, {0x22, 0x33})}, {kWho, Record(1, 0, {})}}}, "3610");
  ExpectRoundTrip(AddBoardsReply{7, 2}, "3611");
  ExpectRoundTrip(AddBoardRequest{{kWho, Record(3, 2, Bytes(2048, 0x44))}}, "3602 with the most moves");
  ExpectRoundTrip(AddBoardReply{kWho, 2, 17, 2, 1, 26, int64_t{1} << 40}, "3603");
  ExpectRoundTrip(TestHistoryRequest{7}, "3504");
  ExpectRoundTrip(TestHistoryReply{7, {{1766500000000000, 2}, {-1, -3}}}, "3507");

  // The fields land where they belong, not only somewhere.
  const auto back = Read<AllBoardsReply>(Written(all));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->who, kWho);
  ASSERT_EQ(back->records.size(), 3u);
  EXPECT_EQ(back->records[2].boardNo, 4);
  EXPECT_EQ(back->records[2].studentWorthSum, 304);
  EXPECT_EQ(back->records[2].computerWorthSum, -204);
  EXPECT_EQ(back->records[2].moves, Bytes({1, 2}));
}

// The bytes the server's tests send and the screens' recorded replies carry.
TEST(StrengthBodies, RecordedBytesAreWrittenAndReadByteForByte) {
  // 3602 as the server's tests send it: board 1 of student 42, sums 300 and 200, 10 moves,
  // ended, level 0, 9 x 9, four move bytes.
  const Bytes save = Hex(
      "00000007 0000000000001b59 0000002a"
      "01 0000012c 000000c8 0000000a 02 0000 09 0004 22334455");
  const auto saved = Read<AddBoardRequest>(save);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->board.who, kWho);
  EXPECT_EQ(saved->board.board.boardNo, 1);
  EXPECT_EQ(saved->board.board.studentWorthSum, 300);
  EXPECT_EQ(saved->board.board.computerWorthSum, 200);
  EXPECT_EQ(saved->board.board.studentMoves, 10);
  EXPECT_EQ(saved->board.board.status, 2);
  EXPECT_EQ(saved->board.board.boardSize, 9);
  EXPECT_EQ(saved->board.board.moves, Bytes({0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(Written(*saved), save);

  // 3613 as the test rules' recorded reply: one board record with four move bytes.
  const Bytes list = Hex(
      "00000007 0000000000001b59 0000002a 0000 00000000 00000000 00000001"
      "00 00000000 00000000 00000000 00 0000 09 0004 81828384");
  BoardRecord one;
  one.boardNo = 0;
  one.boardSize = 9;
  one.moves = {0x81, 0x82, 0x83, 0x84};
  EXPECT_EQ(Written(AllBoardsReply{kWho, 0, 0, 0, {one}}), list);
  ASSERT_TRUE(Read<AllBoardsReply>(list));

  // 4149 for the loopback server's prepared data: boards 0 to 2, data 1 with two given stone
  // bytes and data 2 with none.
  const Bytes data = Hex(
      "0003 00000000 00000001 00000002 00000002"
      "0000 00000001 04 04 00 02 00 09 0002 2345"
      "0000 00000002 05 05 00 02 00 09 0000");
  EXPECT_EQ(Written(BoardDataReply{{0, 1, 2}, {{0, 1, 4, 4, 0, 2, 0, 9, {0x23, 0x45}}, {0, 2, 5, 5, 0, 2, 0, 9, {}}}}),
            data);
  const auto prepared = Read<BoardDataReply>(data);
  ASSERT_TRUE(prepared);
  ASSERT_EQ(prepared->data.size(), 2u);
  EXPECT_EQ(prepared->data[0].givenStones, Bytes({0x23, 0x45}));
  EXPECT_TRUE(prepared->data[1].givenStones.empty());

  // 3507 as the test screen's recorded reply: user 7, one test of level 2.
  const Bytes history = Hex("00000007 0001 0006469f54fee800 0002");
  EXPECT_EQ(Written(TestHistoryReply{7, {{1766500000000000, 2}}}), history);
  const auto his = Read<TestHistoryReply>(history);
  ASSERT_TRUE(his);
  EXPECT_EQ(his->entries, (std::vector<TestHistoryEntry>{{1766500000000000, 2}}));

  // 3603 for the last board of a test that is over: board 2, level 17, failed at level 26.
  EXPECT_EQ(Written(AddBoardReply{kWho, 2, 17, 2, 0, 26, 5}),
            Hex("00000007 0000000000001b59 0000002a 02 0011 02 00 001a 0000000000000005"));
}

// What a body may leave out or carry beyond the fields, as the two ends take it today.
TEST(StrengthBodies, ShortFormsTakenAsBefore) {
  // The history request: the sender's user number, or nothing at all.
  const auto empty = Read<TestHistoryRequest>({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->userNo, 0u);
  // Given stones with a length below 0 are none, as a buffer field has always read.
  const auto data = Read<BoardDataReply>(Hex("0000 00000001 0000 00000001 04 04 00 02 00 09 ffff"));
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->data[0].givenStones.empty());
  // A board number past 127 is the byte it was sent as (the server refuses it as a number).
  const auto high = Read<AddBoardRequest>(
      Hex("00000007 0000000000001b59 0000002a ff 00000000 00000000 00000000 00 0000 09 0000"));
  ASSERT_TRUE(high);
  EXPECT_EQ(high->board.board.boardNo, 0xff);
}

TEST(StrengthBodies, DamagedBodiesAreRefusedWhole) {
  const Bytes save = Written(AddBoardRequest{{kWho, Record(1, 2, {0x22, 0x33, 0x44, 0x55})}});
  const Bytes list = Written(AllBoardsReply{kWho, 15, 1, 0, {Record(0, 2, {0x22, 0x33})}});
  const Bytes history = Written(TestHistoryReply{7, {{5, 2}}});
  const Bytes saves = Written(AddBoardsRequest{7, {{kWho, Record(0, 2, {})}}});
  auto cut = [](Bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  auto plus = [](Bytes b, Bytes more) {
    b.insert(b.end(), more.begin(), more.end());
    return b;
  };
  // The byte offset of the move count in a save: whose board (16), number (1), three sums
  // (12), status (1), level (2), size (1).
  constexpr size_t kMoveCount = 16 + 1 + 12 + 1 + 2 + 1;
  auto withMoveCount = [&](int16_t n) {
    Bytes b = save;
    b[kMoveCount] = static_cast<uint8_t>(static_cast<uint16_t>(n) >> 8);
    b[kMoveCount + 1] = static_cast<uint8_t>(n & 0xff);
    return b;
  };
  // The record count of a board list, after whose test (16), try level (2), A and B (8).
  auto withRecordCount = [&](int32_t n) {
    Bytes b = list;
    for (int i = 0; i < 4; ++i) b[26 + i] = static_cast<uint8_t>(static_cast<uint32_t>(n) >> (24 - 8 * i));
    return b;
  };
  struct Case {
    const char* what;
    std::function<bool()> taken;
  };
  const Case cases[] = {
      {"save cut in its moves", [&] { return Read<AddBoardRequest>(cut(save, 1)).has_value(); }},
      {"save cut in its head", [&] { return Read<AddBoardRequest>(cut(save, save.size() - 10)).has_value(); }},
      {"save with a byte left over", [&] { return Read<AddBoardRequest>(plus(save, {0})).has_value(); }},
      {"save counting more moves than it has", [&] { return Read<AddBoardRequest>(withMoveCount(5)).has_value(); }},
      {"save counting fewer moves than it has", [&] { return Read<AddBoardRequest>(withMoveCount(3)).has_value(); }},
      {"save with a negative move count", [&] { return Read<AddBoardRequest>(withMoveCount(-1)).has_value(); }},
      {"save over the move limit",
       [&] {
         return Read<AddBoardRequest>(plus(withMoveCount(TestLimits::kMaxMoveBytes + 1),
                                           Bytes(TestLimits::kMaxMoveBytes + 1 - 4, 0)))
             .has_value();
       }},
      {"list counting a second record", [&] { return Read<AllBoardsReply>(withRecordCount(2)).has_value(); }},
      {"list with a negative record count", [&] { return Read<AllBoardsReply>(withRecordCount(-1)).has_value(); }},
      {"list over the record limit",
       [&] { return Read<AllBoardsReply>(withRecordCount(TestLimits::kMaxRecords + 1)).has_value(); }},
      {"list with a byte left over", [&] { return Read<AllBoardsReply>(plus(list, {9})).has_value(); }},
      {"saves cut in their block", [&] { return Read<AddBoardsRequest>(cut(saves, 3)).has_value(); }},
      {"history cut in an entry", [&] { return Read<TestHistoryReply>(cut(history, 1)).has_value(); }},
      {"history with a byte left over", [&] { return Read<TestHistoryReply>(plus(history, {0})).has_value(); }},
      {"history request longer than the user number",
       [&] { return Read<TestHistoryRequest>(Hex("00000007 00000007")).has_value(); }},
      {"board data asking for too many boards",
       [&] { return Read<BoardDataRequest>(plus(Hex("000f 0021"), Bytes(33 * 4, 0))).has_value(); }},
      {"given stones over the move limit",
       [&] {
         return Read<BoardDataReply>(plus(Hex("0000 00000001 0000 00000001 04 04 00 02 00 09 0801"), Bytes(2049, 0)))
             .has_value();
       }},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.taken()) << c.what;
  // The unharmed bodies are taken, so the refusals above are the damage's.
  EXPECT_TRUE(Read<AddBoardRequest>(save));
  EXPECT_TRUE(Read<AllBoardsReply>(list));
  EXPECT_TRUE(Read<TestHistoryReply>(history));
  EXPECT_TRUE(Read<AddBoardsRequest>(saves));
}

// A refused body carries the code the server's error reply gives: kErrMalformed for a body
// cut short or miscounted, kErrInvalidField for given stones over their limit.
TEST(StrengthBodies, RefusalsCarryTheErrorReplyCode) {
  auto code = [](const Bytes& body, auto read) {
    try {
      Poco::AutoPtr<JDMsgClass> msg = Received(body);
      WireReader in(*msg);
      read(in);
      in.Finish();
    } catch (const WireError& e) {
      return e.code;
    }
    return 0;
  };
  const Bytes save = Written(AddBoardRequest{{kWho, Record(1, 2, {1, 2})}});
  EXPECT_EQ(code(Bytes(save.begin(), save.end() - 1), AddBoardRequest::Read), varnok::net::kErrMalformed);
  Bytes stones = Hex("0000 00000001 0000 00000001 04 04 00 02 00 09 0801");
  stones.resize(stones.size() + 2049);
  EXPECT_EQ(code(stones, BoardDataReply::Read), varnok::net::kErrInvalidField);
}

}  // namespace
