// What a stranger can do with datagrams that carry somebody else's source address (anyone on
// the path, or behind the same NAT, can send them), driven through the datagram entry point in
// virtual time: numbers far ahead, failed logins in floods, requests from a source that never
// acknowledges, registrations and lost-password requests in bulk, overlong bodies. None of them
// may change what the owner's own requests get.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/codec/PacketLayer.h"
#include "net/codec/ProtocolNumbers.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "server/CommandTable.h"
#include "server/OpenStorage.h"
#include "server/UdpServer.h"
#include "tests/server/HeardReply.h"
#include "tests/server/ServerTestKit.h"

using namespace varnok::server;
using namespace varnok::server::testkit;
namespace net = varnok::net;
namespace Command = varnok::net::Command;

namespace {

constexpr int64_t kSecond = 1000000;
constexpr int64_t kHour = 3600 * kSecond;

class ForgedSenders : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestSecret();
    varnok::platform::SetLogSink([](const std::string&) {});
    config = TestConfig(dir);
    config.registrationsOverall = 30;
    db = OpenStorage(config);
    table = std::make_unique<CommandTable>(config, *db, hasher, [this] { return clock->NowMicros(); });
    udp = std::make_unique<UdpServer>(config, *table, clock, db.get());
    udp->SetTransmit([this](size_t, const ClientAddress& to, const uint8_t* data, size_t n) {
      sentTo[to] += n;
      wire.push_back({to, std::vector<uint8_t>(data, data + n)});
    });
  }
  void TearDown() override { varnok::platform::SetLogSink({}); }

  // A fresh number of the sender's clock (the server's, here).
  int64_t Number() { return clock->NowMicros() + ++sequence; }

  // Delivers the message from the address and lets the server run what became complete.
  void Deliver(const ClientAddress& from, const JDMsgClass& m) {
    for (const auto& p : net::CutIntoPackets(m.Bytes(), static_cast<size_t>(m.Length), m.MsgNo)) {
      receivedFrom[from] += static_cast<uint64_t>(p->len);
      udp->HandleDatagram(3, from, p->data, static_cast<size_t>(p->len));
    }
    udp->Step();
  }
  // The reply to msgNo that went to the address (command 0: none), put together from its parts.
  Heard ReplyTo(const ClientAddress& to, int64_t msgNo, net::PacketHeader* first = nullptr) {
    std::map<int, std::vector<uint8_t>> parts;
    int count = 0;
    for (const auto& d : wire) {
      net::PacketHeader h;
      if (!(d.to == to) || net::ParsePacketHeader(d.bytes.data(), d.bytes.size(), h) != net::kPacketSound ||
          h.kind != net::kPacketData || h.msgNo != msgNo) {
        continue;
      }
      if (parts.empty() && first != nullptr) *first = h;
      count = h.count;
      parts[h.index].assign(d.bytes.begin() + net::kPacketHeaderSize, d.bytes.end());
    }
    if (count == 0 || static_cast<int>(parts.size()) != count) return {};
    std::vector<uint8_t> whole;
    for (const auto& [index, bytes] : parts) whole.insert(whole.end(), bytes.begin(), bytes.end());
    return Decode(whole);
  }
  // Sends the request as an honest client does: every data packet that comes back (the reply,
  // pushes) is acknowledged.
  Heard Ask(const ClientAddress& from, Req req) {
    JDMsgPtr m = req.Make(Number());
    const size_t before = wire.size();
    Deliver(from, *m);
    for (size_t i = before; i < wire.size(); ++i) {
      net::PacketHeader h;
      if (!(wire[i].to == from) ||
          net::ParsePacketHeader(wire[i].bytes.data(), wire[i].bytes.size(), h) != net::kPacketSound ||
          h.kind != net::kPacketData) {
        continue;
      }
      ByteBufferPtr ok = net::BuildOkPacket(h);
      udp->HandleDatagram(3, from, ok->data, static_cast<size_t>(ok->len));
    }
    return ReplyTo(from, m->MsgNo);
  }
  // Sends the request numbered msgNo and never acknowledges anything.
  void Forge(const ClientAddress& from, Req req, int64_t msgNo = 0) {
    Deliver(from, *req.Make(msgNo != 0 ? msgNo : Number()));
  }

  static Req Login(const std::string& name, const std::string& password, const std::string& device = "") {
    Req r(Command::LoginEdu);
    r.u32(0).text(name).text(Digest(password)).text("kr").text(device).text("op").text("ko").text("")
        .i8(0).i32(33).i8(0);
    return r;
  }
  static Req Lost(const std::string& name) {
    Req r(Command::LostPassword);
    r.text(name).text("ko").text(name + "@example.org");
    return r;
  }

  // An account made directly in storage.
  uint32_t Account(const std::string& name, const std::string& password) {
    AccountRecord a;
    a.name = name;
    a.passwordHash = hasher.Hash(Digest(password));
    a.email = name + "@example.org";
    db->InsertAccount(a);
    return a.userNo;
  }
  struct Manager {
    uint32_t userNo = 0;
    int64_t key = 0;
  };
  Manager LogIn(const ClientAddress& from, const std::string& name, const std::string& password,
                const std::string& device = "") {
    Heard h = Ask(from, Login(name, password, device));
    EXPECT_EQ(h.command, Command::LoginEdu + 1) << name << " code " << h.code;
    Manager m;
    if (h.command != Command::LoginEdu + 1) return m;
    m.key = h.msg->pop64();
    m.userNo = h.msg->popu32();
    return m;
  }

  struct Datagram {
    ClientAddress to;
    std::vector<uint8_t> bytes;
  };

  TempDir dir;
  ServerConfig config;
  PasswordHasher hasher{1000};
  std::shared_ptr<varnok::platform::ManualClock> clock =
      std::make_shared<varnok::platform::ManualClock>(1766500000LL * kSecond);
  std::unique_ptr<SqlStorage> db;
  std::unique_ptr<CommandTable> table;
  std::unique_ptr<UdpServer> udp;
  std::vector<Datagram> wire;
  std::map<ClientAddress, uint64_t> sentTo, receivedFrom;
  int64_t sequence = 0;
  const ClientAddress teacher{"10.0.0.5", 40001};
};

// A request without the session's key, numbered a day ahead, sent from the teacher's address
// (to every port of it, too), and a lost-password request numbered the same: the teacher's
// own next requests, keyed and address-bound, and the owner's own lost-password request are
// served as before.
TEST_F(ForgedSenders, NumbersFarAheadFromAStrangerRefuseNothingOfTheOwners) {
  Account("teacher1", "secret1");
  Manager m = LogIn(teacher, "teacher1", "secret1");
  const int64_t dayAhead = 25 * kHour;
  Forge(teacher, Req(Command::EmailQuery).u32(0), clock->NowMicros() + dayAhead);
  for (uint16_t port = 40000; port < 40040; ++port) {
    Forge({teacher.host, port}, Req(Command::EmailQuery).u32(0), clock->NowMicros() + dayAhead + port);
    Forge({teacher.host, port}, Req(Command::Logout).u32(m.userNo + 1), clock->NowMicros() + dayAhead + port);
  }
  clock->Advance(2 * kSecond);
  EXPECT_EQ(Ask(teacher, Req(Command::UserInfo2).u32(m.userNo)).command, Command::UserInfo2 + 1);
  EXPECT_EQ(Ask(teacher, Req(Command::TestPrice).i64(m.key).u32(m.userNo)).command, Command::TestPrice + 1);
  EXPECT_EQ(Ask(teacher, Req(Command::EmailQuery).u32(m.userNo)).command, Command::EmailQuery + 1);

  Forge(teacher, Lost("teacher1"), clock->NowMicros() + dayAhead);
  Forge({"10.66.0.1", 5000}, Lost("teacher1"), clock->NowMicros() + dayAhead + 1);
  clock->Advance(kSecond);
  JDMsgPtr own = Lost("teacher1").Make(Number());
  Deliver(teacher, *own);
  EXPECT_EQ(ReplyTo(teacher, own->MsgNo).command, Command::LostPassword + 1);
  // The owner's request captured and sent again from elsewhere is still a replay.
  const ClientAddress elsewhere{"10.77.0.1", 5000};
  Deliver(elsewhere, *own);
  EXPECT_EQ(ReplyTo(elsewhere, own->MsgNo).code, kErrReplay);
}

// Unknown-name failures forged from the academy's address (30 at once, then one every two
// seconds) and wrong guesses at the teacher's name from ever new hosts: the teacher, logging in
// from that address and device as before, is let in every time; a stranger refused by the
// back-off is told so, with the seconds to wait.
TEST_F(ForgedSenders, OtherPeoplesFailuresDoNotLockOutAKnownSource) {
  Account("teacher1", "secret1");
  const ClientAddress academy{"10.0.0.9", 41000};
  LogIn(academy, "teacher1", "secret1", "device-of-teacher-0001");
  for (int i = 0; i < 30; ++i) Forge({academy.host, static_cast<uint16_t>(42000 + i)}, Login("nobody" + std::to_string(i), "x"));
  int served = 0, tries = 0, forgedHost = 0;
  for (int second = 0; second < 180; ++second) {
    clock->Advance(kSecond);
    if (second % 2 == 0) Forge({academy.host, 43000}, Login("nobody-more" + std::to_string(second), "x"));
    Forge({"10.50." + std::to_string(forgedHost / 250) + "." + std::to_string(forgedHost % 250), 5000},
          Login("teacher1", "guess" + std::to_string(second)));
    ++forgedHost;
    if (second % 5 == 4) {
      ++tries;
      Heard h = Ask({academy.host, static_cast<uint16_t>(41000 + second)}, Login("teacher1", "secret1", "device-of-teacher-0001"));
      if (h.command == Command::LoginEdu + 1) ++served;
    }
  }
  EXPECT_EQ(served, tries);
  EXPECT_EQ(tries, 36);
  // A stranger at a host the account never saw is refused with its own code and the wait.
  Heard refused = Ask({"10.60.0.1", 5000}, Login("teacher1", "secret1"));
  ASSERT_EQ(refused.code, kErrTooManyAttempts);
  int32_t wait = refused.msg->pop32();
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, config.rateWindowMicros / kSecond);
  // ... and the same host, once it logged in, is a known source of its own.
  Heard wrong = Ask({academy.host, 41999}, Login("teacher1", "typo", "device-of-teacher-0001"));
  EXPECT_EQ(wrong.code, kErrWrongNameOrPassword);
}

// A guesser with a new host for every guess, for an hour, and a flood of failures on unknown
// names meanwhile: at most the account's share of guesses is ever checked.
TEST_F(ForgedSenders, AnAccountHasItsShareOfCheckedGuessesPerHourFromAllHosts) {
  Account("target", "right");
  int checked = 0;
  for (int i = 0; i < 360; ++i) {
    clock->Advance(10 * kSecond);
    const ClientAddress host{"10.80." + std::to_string(i / 250) + "." + std::to_string(i % 250), 6000};
    Heard h = Ask(host, Login("target", "guess" + std::to_string(i)));
    if (h.code == kErrWrongNameOrPassword) ++checked;
    else EXPECT_EQ(h.code, kErrTooManyAttempts) << i;
    for (int j = 0; j < 20; ++j) Forge({"10.90." + std::to_string(i % 250) + "." + std::to_string(j), 7000}, Login("ghost" + std::to_string(j), "x"));
    if (i % 60 == 0) table->Sweep();
  }
  EXPECT_LE(checked, config.loginGuessesPerAccount);
  EXPECT_GE(checked, config.loginGuessesPerAccount / 2);
}

// Requests from a source that never receives (a forged one, whose replies go to its victim),
// acknowledging the replies blind (their numbers are its own): the server sends it at most
// three times the bytes it received, resends included; a client that receives gets every reply.
TEST_F(ForgedSenders, ASourceThatNeverAcknowledgesIsSentLittle) {
  const ClientAddress victim{"10.0.0.66", 53};
  for (int i = 0; i < 50; ++i) {
    const int64_t number = Number();
    Forge(victim, Req(Command::SystemCode), number);
    if (i % 2 == 1) {
      // The reply's number, index and count are known without receiving it.
      net::PacketHeader h;
      h.msgNo = number;
      h.kind = net::kPacketData;
      h.index = 0;
      h.count = 1;
      ByteBufferPtr ok = net::BuildOkPacket(h);
      receivedFrom[victim] += static_cast<uint64_t>(ok->len);
      udp->HandleDatagram(3, victim, ok->data, static_cast<size_t>(ok->len));
    }
    clock->Advance(kSecond);
    udp->Step();
  }
  for (int i = 0; i < 10; ++i) {
    clock->Advance(config.replyResendMicros);
    udp->Step();
  }
  EXPECT_LE(sentTo[victim], 3 * receivedFrom[victim]);
  EXPECT_GT(udp->Stats().heldBack, 0u);

  // A loading client (service state, main server, settings date, server list, system codes)
  // stays within the bound; once it has acknowledged the time push of its login, nothing is
  // held back from it.
  const ClientAddress honest{"10.0.0.67", 40000};
  for (uint16_t command : {Command::ServiceStopInfo, Command::GetServer, Command::ReqSystemSettingDate,
                           Command::ReqServerInfo, Command::SystemCode}) {
    EXPECT_EQ(Ask(honest, Req(command)).command, command + 1) << command;
  }
  Account("teacher1", "secret1");
  LogIn(honest, "teacher1", "secret1");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Ask(honest, Req(Command::SystemCode)).command, Command::SystemCode + 1) << i;
}

// A server restarted under its clients knows none of their addresses: the first request a
// session admits (here one without the key) shows that its address receives, and long replies
// reach it again.
TEST_F(ForgedSenders, ARestartedServerServesItsSessionsInFull) {
  Account("teacher1", "secret1");
  Manager m = LogIn(teacher, "teacher1", "secret1");
  udp = std::make_unique<UdpServer>(config, *table, clock, db.get());
  udp->SetTransmit([this](size_t, const ClientAddress& to, const uint8_t* data, size_t n) {
    sentTo[to] += n;
    wire.push_back({to, std::vector<uint8_t>(data, data + n)});
  });
  EXPECT_EQ(Ask(teacher, Req(Command::UserInfo2).u32(m.userNo)).command, Command::UserInfo2 + 1);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Ask(teacher, Req(Command::SystemCode)).command, Command::SystemCode + 1) << i;
  EXPECT_EQ(udp->Stats().heldBack, 0u);
}

// Registrations (3718 and 1298) are limited per address and from all addresses together, and
// a refused one costs no hash.
TEST_F(ForgedSenders, RegistrationsAreLimitedPerAddressAndOverallWithoutHashing) {
  auto registerFrom = [&](const ClientAddress& at, const std::string& name, bool* hashed) {
    Heard check = Ask(at, Req(Command::RegisterCheck).text("Kim").i32(900101).text("010"));
    if (check.command != Command::RegisterCheck + 1) return check.code;
    int64_t key = check.msg->pop64();
    JDMsgPtr sent = Req(Command::Register).i64(key).text(name).text(Digest("pw")).text("kr").text("op")
                        .text("ko").text(name + "@example.org").i8(0).i32(33).i8(0).Make(Number());
    PasswordAnswers answers;
    Outcome out = table->Handle(*Received(*sent, at.host, at.port), at, 3, &answers);
    *hashed = out.pending.has_value();
    if (out.pending) {
      answers.Work(*out.pending, hasher);
      out = table->Handle(*Received(*sent, at.host, at.port), at, 3, &answers);
    }
    Heard h = Decode(std::vector<uint8_t>(out.reply->Bytes(), out.reply->Bytes() + out.reply->Length));
    return h.command == static_cast<int>(config.registerReplyCommand) ? 0 : h.code;
  };
  bool hashed = false;
  const ClientAddress one{"10.1.1.1", 5000};
  for (int i = 0; i < config.registrationsPerAddress; ++i) {
    EXPECT_EQ(registerFrom(one, "one" + std::to_string(i), &hashed), 0) << i;
  }
  EXPECT_EQ(registerFrom(one, "one-more", &hashed), kErrWithText);
  EXPECT_FALSE(hashed);
  EXPECT_FALSE(db->FindAccountByName("one-more"));
  // From many addresses the overall limit holds.
  int made = config.registrationsPerAddress, refused = 0;
  for (int host = 0; host < 10; ++host) {
    for (int i = 0; i < 5; ++i) {
      const std::string name = "h" + std::to_string(host) + "n" + std::to_string(i);
      int code = registerFrom({"10.2.0." + std::to_string(host), 5000}, name, &hashed);
      if (code == 0) ++made;
      else {
        ++refused;
        EXPECT_EQ(code, kErrWithText) << name;
      }
    }
  }
  EXPECT_EQ(made, config.registrationsOverall);
  EXPECT_GT(refused, 0);
  // An hour later registrations go on.
  clock->Advance(config.rateWindowMicros);
  EXPECT_EQ(registerFrom({"10.3.0.1", 5000}, "later", &hashed), 0);
}

// A stranger's lost-password requests for an account, from one host or many, leave its owner
// (at the address the owner logs in from) a request of the owner's own.
TEST_F(ForgedSenders, StrangersCannotSpendTheOwnersLostPasswordShare) {
  Account("teacher1", "secret1");
  LogIn(teacher, "teacher1", "secret1");
  for (int host = 0; host < 10; ++host) {
    for (int i = 0; i < 4; ++i) Forge({"10.40.0." + std::to_string(host), 5000}, Lost("teacher1"));
  }
  EXPECT_EQ(db->ListMail().size(), static_cast<size_t>(config.lostPasswordPerAccount));
  EXPECT_EQ(Ask(teacher, Lost("teacher1")).command, Command::LostPassword + 1);
}

// The test history (3504) and the notice list (11070) take at most the sender's user number,
// like 11072: a longer body is refused as malformed.
TEST_F(ForgedSenders, OverlongBodiesAreRefusedByEveryCommand) {
  Account("teacher1", "secret1");
  Manager m = LogIn(teacher, "teacher1", "secret1");
  EXPECT_EQ(Ask(teacher, Req(Command::TestHistory).u32(m.userNo)).command, Command::TestHistory + 1);
  EXPECT_EQ(Ask(teacher, Req(Command::TestHistory)).command, Command::TestHistory + 1);
  EXPECT_EQ(Ask(teacher, Req(Command::OfficialList)).command, Command::OfficialList + 1);
  EXPECT_EQ(Ask(teacher, Req(Command::OfficialList).u32(m.userNo)).command, Command::OfficialList + 1);
  EXPECT_EQ(Ask(teacher, Req(Command::TestHistory).u32(m.userNo).i32(7)).code, kErrMalformed);
  EXPECT_EQ(Ask(teacher, Req(Command::OfficialList).u32(m.userNo).u8(1)).code, kErrMalformed);
  EXPECT_EQ(Ask(teacher, Req(Command::OfficialView).u32(m.userNo).u8(1)).code, kErrMalformed);
}

}  // namespace
