// The directory decoders: replies built field by field, every truncated prefix, negative and
// oversized counts; a damaged reply changes nothing.
#include <gtest/gtest.h>

#include "directory_fixture.h"
#include "platform/core/KeyValueStore.h"
#include "settings/AppIni.h"
#include "settings/Helpers.h"

using namespace dirtest;

namespace {

// Feeds hand-built replies to the AppIni decoders and checks both what they store and what they
// leave alone. Builder functions give complete bodies, and Reply wraps them, even when cut short,
// in a valid header, so a refusal comes from the decoder's own field checks. The truncation loops
// cut at each byte offset, inside fields as well as between them. Results land in the AppIni
// singleton, reset around each test, and in the ServerSocket of the installed transport, so tests
// of the main server reply need a TransportFixture first.
class DirectoryParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestSecret();
    // The store is emptied before a new AppIni is made, so nothing saved by an earlier test is
    // there for it to find.
    varnok::platform::KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    // The pointer must be fetched again after each reset, since the old instance is gone.
    ini = AppIni::getInstance();
  }
  void TearDown() override { AppIni::resetInstance(); }
  AppIni* ini = nullptr;
};

// A server list: main host 10.0.0.1 from 21300 with 3 ports, a type-2, a checker and a judge
// entry, an unknown type 9, and a second main host with one port.
Body ServerList() {
  Body b;
  // The count has to match the entries that follow. Each is type, host, first port and port count;
  // with the two-byte text length that is 1 + 10 + 2 + 1 = 14 bytes, so the body has 4 + 6 * 14 =
  // 88.
  b.u32(6);
  b.i8(1).text("10.0.0.1").u16(21300).u8(3);
  b.i8(2).text("10.0.0.2").u16(22000).u8(1);
  b.i8(3).text("10.0.0.3").u16(23000).u8(2);
  b.i8(9).text("10.0.0.9").u16(29000).u8(4);
  b.i8(4).text("10.0.0.4").u16(24000).u8(1);
  b.i8(1).text("10.0.0.5").u16(21500).u8(1);
  return b;
}

// Keeps the list order but drops the hosts, so tests that care about hosts check them separately.
std::vector<uint16_t> Ports(const std::vector<ABSocketAddress>& list) {
  std::vector<uint16_t> ports;
  for (const auto& a : list) ports.push_back(a.port);
  return ports;
}

TEST_F(DirectoryParseTest, ServerListFillsListsAndGroups) {
  // Any nonzero value will do: the check for 0 below then proves that parsing resets the index.
  ini->CheckerServerIndex = 5;
  ASSERT_TRUE(ini->ParseSystemServerInfo(Reply(1005, ServerList().bytes).get()));
  // Each entry expands to consecutive ports: 21300 with a count of 3 gives 21300, 21301 and 21302.
  // The type 9 entry is skipped without failing the reply, so 29000 appears in none of the four
  // lists.
  EXPECT_EQ(Ports(ini->MainServerList), (std::vector<uint16_t>{21300, 21301, 21302, 21500}));
  EXPECT_EQ(ini->MainServerList[0].host, "10.0.0.1");
  EXPECT_EQ(ini->MainServerList[3].host, "10.0.0.5");
  EXPECT_EQ(Ports(ini->Type2ServerList), (std::vector<uint16_t>{22000}));
  EXPECT_EQ(Ports(ini->CheckerServerList), (std::vector<uint16_t>{23000, 23001}));
  EXPECT_EQ(Ports(ini->JudgeServerList), (std::vector<uint16_t>{24000}));
  EXPECT_EQ(ini->CheckerServerIndex, 0);

  ASSERT_EQ(ini->MainServerGroups.size(), 2u);
  const auto& g = ini->MainServerGroups[0];
  EXPECT_EQ(g->Key, GetSocketIpAddr("10.0.0.1"));
  EXPECT_EQ(g->PortCount, 3);
  EXPECT_EQ(g->NextIndex, 0);
  EXPECT_GT(g->Time, 0);
  EXPECT_EQ(Ports(g->Sockets), (std::vector<uint16_t>{21300, 21301, 21302}));
  // Groups are made per main entry, two here, while port groups are made per endpoint, 3 + 1 = 4,
  // each holding a single socket.
  ASSERT_EQ(ini->MainServerPortGroups.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ini->MainServerPortGroups[i]->PortCount, 1);
    EXPECT_EQ(ini->MainServerPortGroups[i]->Sockets, std::vector<ABSocketAddress>{ini->MainServerList[i]});
  }
}

TEST_F(DirectoryParseTest, ServerListIsRebuiltFromScratch) {
  ASSERT_TRUE(ini->ParseSystemServerInfo(Reply(1005, ServerList().bytes).get()));
  Body b;
  b.u32(1).i8(1).text("10.9.9.9").u16(30000).u8(1);
  ASSERT_TRUE(ini->ParseSystemServerInfo(Reply(1005, b.bytes).get()));
  EXPECT_EQ(ini->MainServerList, std::vector<ABSocketAddress>{ABSocketAddress("10.9.9.9", 30000)});
  // A list the new reply does not mention is emptied too, not left from the previous one.
  EXPECT_TRUE(ini->CheckerServerList.empty());
  EXPECT_EQ(ini->MainServerGroups.size(), 1u);
  EXPECT_EQ(ini->MainServerPortGroups.size(), 1u);
}

TEST_F(DirectoryParseTest, EveryTruncatedServerListChangesNothing) {
  const Body full = ServerList();
  // Stops one byte short of the full body, which would be accepted.
  for (size_t n = 0; n < full.bytes.size(); ++n) {
    SCOPED_TRACE(n);
    AppIni::resetInstance();
    ini = AppIni::getInstance();
    // A fresh instance with a marker entry in each round, so a partial write at one cut cannot
    // hide behind the state left by another.
    ini->MainServerList = {ABSocketAddress("keep", 1)};
    EXPECT_FALSE(ini->ParseSystemServerInfo(Reply(1005, full.bytes, n).get()));
    EXPECT_EQ(ini->MainServerList, std::vector<ABSocketAddress>{ABSocketAddress("keep", 1)});
    EXPECT_TRUE(ini->MainServerGroups.empty());
  }
}

TEST_F(DirectoryParseTest, ServerListEdgeEntries) {
  // A main entry without ports makes no group (a group without endpoints could not rotate);
  // one at the top of the port range keeps only the ports that exist.
  Body b;
  b.u32(2).i8(1).text("10.0.0.1").u16(21300).u8(0).i8(1).text("10.0.0.2").u16(65534).u8(4);
  ASSERT_TRUE(ini->ParseSystemServerInfo(Reply(1005, b.bytes).get()));
  EXPECT_EQ(Ports(ini->MainServerList), (std::vector<uint16_t>{65534, 65535}));
  ASSERT_EQ(ini->MainServerGroups.size(), 1u);
  // PortCount follows the ports kept, not the 4 sent: 65534 + 3 would be 65537, past the 16-bit
  // range.
  EXPECT_EQ(ini->MainServerGroups[0]->PortCount, 2);

  // A count far beyond what follows is refused before anything is built.
  Body huge;
  huge.u32(0xFFFFFFFFu).i8(1).text("10.0.0.1").u16(1).u8(1);
  EXPECT_FALSE(ini->ParseSystemServerInfo(Reply(1005, huge.bytes).get()));
  // The two endpoints from the reply before are still there.
  EXPECT_EQ(ini->MainServerList.size(), 2u);

  Body empty;
  // A count of zero is a valid reply and clears the lists, unlike a refused one.
  empty.u32(0);
  ASSERT_TRUE(ini->ParseSystemServerInfo(Reply(1005, empty.bytes).get()));
  EXPECT_TRUE(ini->MainServerList.empty());
  EXPECT_TRUE(ini->MainServerGroups.empty());
}

TEST_F(DirectoryParseTest, GroupRotationWrapsAndFallsBack) {
  ASSERT_TRUE(ini->ParseSystemServerInfo(Reply(1005, ServerList().bytes).get()));
  const uint32_t key = GetSocketIpAddr("10.0.0.1");
  const uint16_t expected[] = {21300, 21301, 21302, 21300, 21301};
  // Each call returns the group's current endpoint and moves on one, wrapping after 21302. The
  // five calls leave 21302 as the next in turn.
  for (uint16_t port : expected) EXPECT_EQ(ini->MainServerGroupNextPort(key), ABSocketAddress("10.0.0.1", port));
  // Only the host selects the group; port 1 is ignored. With one endpoint the rotation returns the
  // same one each time.
  EXPECT_EQ(ini->MainServerGroupNextPort(ABSocketAddress("10.0.0.5", 1)), ABSocketAddress("10.0.0.5", 21500));
  EXPECT_EQ(ini->MainServerGroupNextPort(ABSocketAddress("10.0.0.5", 1)), ABSocketAddress("10.0.0.5", 21500));
  // An unknown key gives the first group's first endpoint.
  EXPECT_EQ(ini->MainServerGroupNextPort(GetSocketIpAddr("192.168.1.1")), ABSocketAddress("10.0.0.1", 21300));

  ini->MainServerGroupSetTime(1234);
  for (const auto& g : ini->MainServerGroups) EXPECT_EQ(g->Time, 1234);

  ini->MainServerGroups.clear();
  // With no groups there is nothing to fall back on, and the result is an unset address.
  EXPECT_FALSE(ini->MainServerGroupNextPort(key).IsSet());
}

TEST_F(DirectoryParseTest, MainServerIndexCountsHostsOnce) {
  ini->MainServerList = {ABSocketAddress("a", 1), ABSocketAddress("a", 2), ABSocketAddress("b", 1),
                         ABSocketAddress("c", 1), ABSocketAddress("c", 2)};
  // Port 9 is not in the list, yet the host matches, so the port plays no part in the lookup.
  EXPECT_EQ(ini->GetMainServerIndexBySocket(ABSocketAddress("a", 9)), 0);
  EXPECT_EQ(ini->GetMainServerIndexBySocket(ABSocketAddress("b", 1)), 1);
  // The index counts hosts, not entries: "c" starts at list position 3 but is the third host,
  // hence 2.
  EXPECT_EQ(ini->GetMainServerIndexBySocket(ABSocketAddress("c", 2)), 2);
  EXPECT_EQ(ini->GetMainServerIndexBySocket(ABSocketAddress("d", 1)), -1);
  EXPECT_EQ(ini->GetMainServerFirstSocket(), ABSocketAddress("a", 1));
  ini->MainServerList.clear();
  EXPECT_EQ(ini->GetMainServerIndexBySocket(ABSocketAddress("a", 1)), -1);
  EXPECT_FALSE(ini->GetMainServerFirstSocket().IsSet());
}

Body SystemCodes() {
  Body b;
  // Layout: two signed bytes, a step count with 7 bytes per step, then a group count with 3 bytes
  // per group, in all 2 + 4 + 21 + 4 + 6 = 37 bytes. The values sit where a wrong width or sign
  // shows: 200 read as signed would be -56, and 70000 cut to 16 bits would be 4464.
  b.i8(7).i8(-3);
  b.i32(3);
  b.u8(200).i32(1500).i8(9).i8(1);
  b.u8(10).i32(-20).i8(-1).i8(0);
  b.u8(3).i32(70000).i8(5).i8(1);
  b.i32(2);
  b.i8(1).u8(1).u8(10);
  b.i8(-2).u8(11).u8(250);
  return b;
}

TEST_F(DirectoryParseTest, SystemCodesFillBothTablesInOrder) {
  ASSERT_TRUE(ini->ParseSystemCode3(Reply(1217, SystemCodes().bytes).get()));
  EXPECT_EQ(ini->SystemCodeByte1, 7);
  EXPECT_EQ(ini->SystemCodeByte2, -3);
  ASSERT_EQ(ini->StepTable.size(), 3u);
  EXPECT_EQ(ini->StepTable[0]->AStep, 200);  // unsigned on the wire
  EXPECT_EQ(ini->StepTable[0]->ScoreLimit, 1500);
  EXPECT_EQ(ini->StepTable[0]->BStep, 9);
  EXPECT_EQ(ini->StepTable[0]->StepSub, 1);
  EXPECT_EQ(ini->StepTable[1]->ScoreLimit, -20);
  EXPECT_EQ(ini->StepTable[1]->BStep, -1);
  EXPECT_EQ(ini->StepTable[2]->ScoreLimit, 70000);
  ASSERT_EQ(ini->GroupTable.size(), 2u);
  EXPECT_EQ(ini->GroupTable[1]->GroupNo, -2);
  EXPECT_EQ(ini->GroupTable[1]->MinAStep, 11);
  EXPECT_EQ(ini->GroupTable[1]->MaxAStep, 250);

  // A second reply replaces the tables.
  Body b;
  // Two zero counts make a complete reply, so it is accepted and empties both tables.
  b.i8(0).i8(0).i32(0).i32(0);
  ASSERT_TRUE(ini->ParseSystemCode3(Reply(1217, b.bytes).get()));
  EXPECT_TRUE(ini->StepTable.empty());
  EXPECT_TRUE(ini->GroupTable.empty());
}

TEST_F(DirectoryParseTest, EveryTruncatedSystemCodeReplyChangesNothing) {
  const Body full = SystemCodes();
  ASSERT_TRUE(ini->ParseSystemCode3(Reply(1217, full.bytes).get()));
  // Taken while the three accepted steps are alive, so a refused reply that built records and did
  // not release them would raise the count.
  const int steps = BPowerStepInfo2::LiveCount();
  for (size_t n = 0; n < full.bytes.size(); ++n) {
    SCOPED_TRACE(n);
    // The same instance serves all cuts, so a change made by any of them would still show in later
    // rounds.
    EXPECT_FALSE(ini->ParseSystemCode3(Reply(1217, full.bytes, n).get()));
    EXPECT_EQ(ini->StepTable.size(), 3u);
    EXPECT_EQ(ini->GroupTable.size(), 2u);
    EXPECT_EQ(ini->SystemCodeByte1, 7);
  }
  EXPECT_EQ(BPowerStepInfo2::LiveCount(), steps);  // nothing half-built left behind
}

TEST_F(DirectoryParseTest, SystemCodeCountsOutOfRangeAreRefused) {
  struct Case {
    const char* name;
    Body body;
  };
  // In "steps beyond the bytes" two steps need 14 bytes but only 7 + 4 follow, the last 4 being
  // the group count. In "huge steps" the size, 0x7FFFFFFF * 7, does not fit in 32 bits, so a check
  // that multiplies in that width could wrap and let it through.
  Case cases[] = {
      {"negative steps", Body().i8(1).i8(1).i32(-1).i32(0)},
      {"steps beyond the bytes", Body().i8(1).i8(1).i32(2).u8(1).i32(1).i8(1).i8(0).i32(0)},
      {"huge steps", Body().i8(1).i8(1).i32(0x7FFFFFFF).u8(1).i32(1).i8(1).i8(0)},
      {"negative groups", Body().i8(1).i8(1).i32(0).i32(-5)},
      {"groups beyond the bytes", Body().i8(1).i8(1).i32(0).i32(3).i8(1).u8(1).u8(2)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ini->ParseSystemCode3(Reply(1217, c.body.bytes).get()));
    EXPECT_TRUE(ini->StepTable.empty());
    // Each body starts with 1, so a 0 here shows that the leading bytes are not stored until the
    // rest has been checked.
    EXPECT_EQ(ini->SystemCodeByte1, 0);
  }
}

Body MainServer() { return Body().i64(1'700'000'000'000'000LL).u16(21302).text("10.0.0.1"); }

TEST_F(DirectoryParseTest, MainServerReplyFixesTheServerSocketAndClock) {
  // Must exist before parsing, because the decoder writes the server address to the installed
  // transport.
  TransportFixture transport;
  ASSERT_TRUE(ini->ParseMainServerAddress(Reply(1001, MainServer().bytes).get()));
  EXPECT_EQ(transport.manager.ServerSocket, ABSocketAddress("10.0.0.1", 21302));
  EXPECT_EQ(ini->ServerTime, 1'700'000'000'000'000LL);
  EXPECT_TRUE(ini->ServerTimeBaseSet);
  // The base is the local clock at the moment of parsing, not the server's time; the margin allows
  // for the time between the two readings.
  EXPECT_NEAR(static_cast<double>(ini->ServerTimeBase), static_cast<double>(GetLocalTimeStamp()), 60e6);

  const Body full = MainServer();
  for (size_t n = 0; n < full.bytes.size(); ++n) {
    SCOPED_TRACE(n);
    // Both markers are set again for each cut. The time comes first in the body, so from 8 bytes
    // on it is complete, and a decoder that stored fields while reading would overwrite the 5.
    ini->ServerTime = 5;
    transport.manager.ServerSocket = ABSocketAddress("old", 1);
    EXPECT_FALSE(ini->ParseMainServerAddress(Reply(1001, full.bytes, n).get()));
    EXPECT_EQ(ini->ServerTime, 5);
    EXPECT_EQ(transport.manager.ServerSocket, ABSocketAddress("old", 1));
  }
  // A reply without a host names no server.
  EXPECT_FALSE(ini->ParseMainServerAddress(Reply(1001, Body().i64(1).u16(1).text("").bytes).get()));
  EXPECT_FALSE(ini->ParseMainServerAddress(nullptr));
}

Body Notices() {
  Body b;
  // The count includes the entry with the empty text, which is valid on the wire but not kept.
  b.i16(3).i64(101).text("first notice").i64(102).text("").i64(-7).text("세 번째");
  return b;
}

TEST_F(DirectoryParseTest, NoticesSkipAbsentTextsAndDateTheCheck) {
  auto& store = varnok::platform::KeyValueStore::Shared();
  ASSERT_TRUE(ini->ParseNoticeInfo(Reply(11073, Notices().bytes).get()));
  // Three were sent; number 102 has no text and is dropped, while a negative number is kept.
  ASSERT_EQ(ini->Notices.size(), 2u);
  EXPECT_EQ(ini->Notices[0]->NoticeNo, 101);
  EXPECT_EQ(ini->Notices[0]->Text, "first notice");
  EXPECT_EQ(ini->Notices[1]->NoticeNo, -7);
  EXPECT_EQ(ini->Notices[1]->Text, "세 번째");
  EXPECT_EQ(store.GetText("NoticeInfoCheckdate"), GetLocalYYYYMMDD());
  std::vector<std::string> texts;
  ini->MakeNoticeStringVector(texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"first notice", "세 번째"}));

  // Clears the date written by the first reply, so its absence below shows that a reply without
  // notices does not record a check.
  store.Reset();
  ASSERT_TRUE(ini->ParseNoticeInfo(Reply(11073, Body().i16(0).bytes).get()));
  EXPECT_TRUE(ini->Notices.empty());
  EXPECT_FALSE(store.Has("NoticeInfoCheckdate"));
}

TEST_F(DirectoryParseTest, DamagedNoticesChangeNothing) {
  ASSERT_TRUE(ini->ParseNoticeInfo(Reply(11073, Notices().bytes).get()));
  const Body full = Notices();
  for (size_t n = 0; n < full.bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(ini->ParseNoticeInfo(Reply(11073, full.bytes, n).get()));
    EXPECT_EQ(ini->Notices.size(), 2u);
  }
  EXPECT_FALSE(ini->ParseNoticeInfo(Reply(11073, Body().i16(-1).bytes).get()));
  // Claims 32767 notices but carries one.
  EXPECT_FALSE(ini->ParseNoticeInfo(Reply(11073, Body().i16(0x7FFF).i64(1).text("x").bytes).get()));
  EXPECT_EQ(ini->Notices.size(), 2u);
}

TEST_F(DirectoryParseTest, DecodersRereadTheSameReply) {
  JDMsgPtr reply = Reply(1217, SystemCodes().bytes);
  ASSERT_TRUE(ini->ParseSystemCode3(reply.get()));
  // The decoder has to start from the beginning of the body itself; continuing where the first
  // pass ended would find no bytes left. The table holds 3 steps, not 6, since it is replaced and
  // not extended.
  ASSERT_TRUE(ini->ParseSystemCode3(reply.get()));
  EXPECT_EQ(ini->StepTable.size(), 3u);
}

}  // namespace

namespace {

// Bytes after the last field mean the reply is not the one its reader knows: each decoder
// refuses it whole and keeps what it held.
TEST_F(DirectoryParseTest, AReplyLongerThanItsFieldsChangesNothing) {
  TransportFixture transport;
  ASSERT_TRUE(ini->ParseSystemServerInfo(Reply(1005, ServerList().bytes).get()));
  ASSERT_TRUE(ini->ParseSystemCode3(Reply(1217, SystemCodes().bytes).get()));
  ASSERT_TRUE(ini->ParseNoticeInfo(Reply(11073, Notices().bytes).get()));
  ASSERT_TRUE(ini->ParseMainServerAddress(Reply(1001, MainServer().bytes).get()));
  // Adds a single zero byte to a body that would otherwise be accepted, so the extra byte is the
  // only reason for refusal.
  auto longer = [](Body b) { return b.u8(0).bytes; };
  EXPECT_FALSE(ini->ParseSystemServerInfo(Reply(1005, longer(Body().u32(1).i8(1).text("10.9.9.9").u16(1).u8(1))).get()));
  EXPECT_FALSE(ini->ParseSystemCode3(Reply(1217, longer(Body().i8(1).i8(1).i32(0).i32(0))).get()));
  EXPECT_FALSE(ini->ParseNoticeInfo(Reply(11073, longer(Body().i16(0))).get()));
  EXPECT_FALSE(ini->ParseMainServerAddress(Reply(1001, longer(Body().i64(9).u16(9).text("10.9.9.9"))).get()));
  // The refused bodies differ from what is held, so accepting one would show: the server list
  // would shrink from 4 to 1, the steps and notices would be empty, and the socket would name
  // 10.9.9.9.
  EXPECT_EQ(ini->MainServerList.size(), 4u);
  EXPECT_EQ(ini->StepTable.size(), 3u);
  EXPECT_EQ(ini->Notices.size(), 2u);
  EXPECT_EQ(transport.manager.ServerSocket, ABSocketAddress("10.0.0.1", 21302));
}

}  // namespace
