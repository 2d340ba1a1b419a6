// Message codec: field encodings, header building and checking, readers at the end of the
// bytes, the shared-secret digests (with published vectors) and the reply cache files.
#include <Poco/HMACEngine.h>
#include <Poco/SHA1Engine.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "NetTestSupport.h"
#include "net/codec/Crc32.h"
#include "net/codec/JDMsgClass.h"
#include "net/codec/MsgDigest.h"
#include "platform/core/Assets.h"
#include "settings/Helpers.h"

namespace {

std::string Bytes(const JDMsgClass& m, int from, int to) { return nettest::Hex(m.Bytes() + from, static_cast<size_t>(to - from)); }

// The digest computed by an independent engine (POCO Foundation's SHA-1).
std::string ReferenceDigest(const std::string& key, const uint8_t* body, size_t n, int64_t msgNo) {
  // The keyed digest runs over the body first and then the message number, as eight bytes with the
  // least significant first. The header stores that same number most significant byte first, so
  // the two orders must not be mixed up.
  Poco::HMACEngine<Poco::SHA1Engine> h(key);
  h.update(body, n);
  uint8_t number[8];
  // The cast to unsigned comes before the shift so that negative numbers, such as the -12345 used
  // below, yield their two's complement bytes.
  for (int i = 0; i < 8; ++i) number[i] = static_cast<uint8_t>(static_cast<uint64_t>(msgNo) >> (8 * i));
  h.update(number, 8);
  return Poco::DigestEngine::digestToHex(h.digest());
}

// Gives each test its own random secret, so an expected digest has to be computed from the secret
// member and cannot be hard-coded. Log lines are collected instead of printed for as long as the
// fixture lives.
class CodecTest : public ::testing::Test {
 protected:
  void SetUp() override { secret = nettest::UseRandomSecret(); }
  std::string secret;
  nettest::LogCapture log;
};

TEST(PublishedVectors, Crc32Check) { EXPECT_EQ(GetCRC32("123456789", 9), 0xCBF43926u); }

TEST(PublishedVectors, HmacSha1Rfc2202) {
  struct Case {
    std::string key, data, digest;
  };
  auto rep = [](int byte, int n) { return std::string(static_cast<size_t>(n), static_cast<char>(byte)); };
  std::string key4;
  // The key is the bytes 1 to 25, built in a loop because it is a sequence and not one repeated
  // byte.
  for (int i = 1; i <= 25; ++i) key4.push_back(static_cast<char>(i));
  const Case cases[] = {
      {rep(0x0b, 20), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {rep(0xaa, 20), rep(0xdd, 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {key4, rep(0xcd, 50), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {rep(0x0c, 20), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {rep(0xaa, 80), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {rep(0xaa, 80), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const Case& c : cases) {
    uint8_t out[20];
    varnok::net::HmacSha1(c.key, c.data.data(), c.data.size(), out);
    EXPECT_EQ(nettest::Hex(out, 20), c.digest) << c.data;
  }
}

TEST_F(CodecTest, IntegerFieldsAreBigEndianAndReadBack) {
  JDMsgPtr m(JDMsgClass::create());
  m->push(int8_t{-2});
  m->push(uint8_t{0xAB});
  m->push(int16_t{-300});
  m->push(uint16_t{0xBEEF});
  m->push(int32_t{-70000});
  m->push(uint32_t{0xDEADBEEF});
  m->push(int64_t{0x0102030405060708});
  // The body starts at byte 38, right after the header. Negative values are written in two's
  // complement: -300 is fed4 and -70000 is fffeee90.
  EXPECT_EQ(Bytes(*m, 38, m->Position), "feabfed4beeffffeee90deadbeef0102030405060708");
  m->MakeHeader(1234);
  // The fields take 1 + 1 + 2 + 2 + 4 + 4 + 8 = 22 bytes. MakeHeader also moves the position back
  // to the start of the body, which is why the pops can follow without a rewind.
  EXPECT_EQ(m->Length, 38 + 22);
  EXPECT_EQ(m->pop8(), -2);
  EXPECT_EQ(m->popu8(), 0xAB);
  EXPECT_EQ(m->pop16(), -300);
  EXPECT_EQ(m->popu16(), 0xBEEF);
  EXPECT_EQ(m->pop32(), -70000);
  EXPECT_EQ(m->popu32(), 0xDEADBEEFu);
  EXPECT_EQ(m->pop64(), 0x0102030405060708);
  EXPECT_EQ(m->Status, JDMsgClass::StatusOk);
}

TEST_F(CodecTest, HostOrderFlagSwapsBytes) {
  JDMsgPtr m(JDMsgClass::create());
  m->push(uint32_t{0x11223344}, false);
  // The expected bytes hold on a little-endian host, where host order puts 44 first. Reader and
  // writer must pass the same flag, since the message does not record which order was used.
  EXPECT_EQ(Bytes(*m, 38, 42), "44332211");
  m->MakeHeader(2);
  uint32_t v = 0;
  EXPECT_TRUE(m->pop(&v, false));
  EXPECT_EQ(v, 0x11223344u);
}

TEST_F(CodecTest, TextEncodings) {
  JDMsgPtr m(JDMsgClass::create());
  m->push(std::string());
  m->push(static_cast<const char*>(nullptr));
  std::string t300(300, 'x');
  m->push(t300);
  m->push("abc");
  // Empty text and a null pointer are both written as a bare two-byte zero length, so the reader
  // cannot tell them apart and returns a null pointer for each.
  EXPECT_EQ(Bytes(*m, 38, 42), "00000000");
  EXPECT_EQ(Bytes(*m, 42, 44), "012c");
  m->MakeHeader(10);
  EXPECT_TRUE(m->popjdptr().isNull());
  EXPECT_TRUE(m->popjdptr().isNull());
  StrBufferPtr s = m->popjdptr();
  ASSERT_FALSE(s.isNull());
  EXPECT_EQ(s->len, 300);
  // The terminating zero sits behind the 300 characters and is not counted in len.
  EXPECT_EQ(s->data[300], 0);
  EXPECT_EQ(m->popjdptr()->str(), "abc");
  EXPECT_EQ(m->Status, JDMsgClass::StatusOk);
}

TEST_F(CodecTest, BufferFieldRoundTrip) {
  JDMsgPtr m(JDMsgClass::create());
  const uint8_t raw[] = {0, 1, 2, 255};
  m->pushbuf(raw, 4);
  m->pushbuf(nullptr, 0);
  m->MakeHeader(10);
  ByteBufferPtr b = m->popbuf();
  ASSERT_FALSE(b.isNull());
  EXPECT_EQ(nettest::Hex(b->data, 4), "000102ff");
  EXPECT_TRUE(m->popbuf().isNull());
}

TEST_F(CodecTest, TooLongTextIsRefusedWithoutWriting) {
  JDMsgPtr m(JDMsgClass::create());
  m->push(int32_t{7});
  const int before = m->Position;
  // The length prefix is a signed 16-bit number, so 32767 is the longest text that fits. A refused
  // push must leave the position alone, or the fields after it would be read from the wrong place.
  EXPECT_FALSE(m->push(std::string(32768, 'a')));
  EXPECT_EQ(m->Position, before);
  EXPECT_EQ(m->Status, JDMsgClass::ErrTextTooLong);
  EXPECT_TRUE(m->push(std::string(32767, 'a')));
  EXPECT_EQ(m->Position, before + 2 + 32767);
}

TEST_F(CodecTest, GrowingKeepsWrittenBytes) {
  JDMsgPtr m(JDMsgClass::create(4));
  // Pushes 4000 bytes into a message created with size 4, so the storage has to be enlarged on the
  // way and the values already written carried over.
  for (int32_t i = 0; i < 1000; ++i) m->push(i);
  EXPECT_TRUE(m->Grown);
  m->MakeHeader(5);
  EXPECT_EQ(m->Length, 38 + 4000);
  for (int32_t i = 0; i < 1000; ++i) ASSERT_EQ(m->pop32(), i);
}

TEST_F(CodecTest, ReadingPastTheEndYieldsZeroAndNegativeStatus) {
  // A table of readers, each run on a body that is one byte too short for it.
  struct Case {
    const char* name;
    int bodyBytes;
    std::function<bool(JDMsgClass&)> readIsEmpty;
  };
  const Case cases[] = {
      {"pop8", 0, [](JDMsgClass& m) { return m.pop8() == 0; }},
      {"popu16", 1, [](JDMsgClass& m) { return m.popu16() == 0; }},
      {"pop32", 3, [](JDMsgClass& m) { return m.pop32() == 0; }},
      {"popu32", 3, [](JDMsgClass& m) { return m.popu32() == 0; }},
      {"pop64", 7, [](JDMsgClass& m) { return m.pop64() == 0; }},
      {"popjdptr length", 1, [](JDMsgClass& m) { return m.popjdptr().isNull(); }},
      {"popbuf length", 1, [](JDMsgClass& m) { return m.popbuf().isNull(); }},
  };
  for (const Case& c : cases) {
    JDMsgPtr m(JDMsgClass::create());
    // The filler is non-zero, so a reader that returned the partial bytes would not pass for one
    // that returned 0.
    for (int i = 0; i < c.bodyBytes; ++i) m->push(uint8_t{0x7F});
    m->MakeHeader(3);
    EXPECT_TRUE(c.readIsEmpty(*m)) << c.name;
    EXPECT_EQ(m->Status, JDMsgClass::ErrReadPastEnd) << c.name;
    EXPECT_LE(m->Position, m->Length) << c.name;
  }
  // A text whose length says more than the bytes that follow.
  JDMsgPtr m(JDMsgClass::create());
  // The length claims 100 characters but only the four bytes of the next field follow, so the text
  // is refused as a whole and not cut short.
  m->push(int16_t{100});
  m->push(int32_t{1});
  m->MakeHeader(3);
  EXPECT_TRUE(m->popjdptr().isNull());
  EXPECT_EQ(m->Status, JDMsgClass::ErrReadPastEnd);
  EXPECT_EQ(m->pop8(), 0);
}

TEST_F(CodecTest, NegativeTextLengthIsAbsentAndConsumesNothingMore) {
  JDMsgPtr m(JDMsgClass::create());
  // A negative length consumes just its own two bytes; the 42 behind it must still be readable and
  // the status stays good.
  m->push(int16_t{-5});
  m->push(int32_t{42});
  m->MakeHeader(3);
  EXPECT_TRUE(m->popjdptr().isNull());
  EXPECT_EQ(m->pop32(), 42);
  EXPECT_EQ(m->Status, JDMsgClass::StatusOk);
}

TEST_F(CodecTest, HeaderLayoutAndDigestOfAnEmptyBody) {
  JDMsgPtr m(JDMsgClass::create());
  m->MakeHeader(1000, int64_t{0x0102030405060708});
  EXPECT_EQ(m->Length, 38);
  // The first four bytes are the total length, 38 = 0x26, and the next four are the version.
  EXPECT_EQ(Bytes(*m, 0, 8), "000000260000000a");
  // The command takes bytes 28 and 29 (1000 = 0x03e8), and the message number bytes 30 to 37, most
  // significant first.
  EXPECT_EQ(Bytes(*m, 28, 38), "03e80102030405060708");
  // Only the eight message-number bytes, least significant first, are digested.
  EXPECT_EQ(Bytes(*m, 8, 28), ReferenceDigest(secret, nullptr, 0, 0x0102030405060708));
}

TEST_F(CodecTest, DigestMatchesIndependentEngine) {
  JDMsgPtr m(JDMsgClass::create());
  m->push("hello");
  m->push(int32_t{99});
  m->MakeHeader(77, int64_t{-12345});
  EXPECT_EQ(Bytes(*m, 8, 28), ReferenceDigest(secret, m->Bytes() + 38, static_cast<size_t>(m->Length - 38), -12345));
}

TEST_F(CodecTest, ParseChecksWhatTheDigestCovers) {
  JDMsgPtr original(JDMsgClass::create());
  original->push("body text");
  original->MakeHeader(2000);
  struct Case {
    const char* name;
    int offset;
    int expected;
  };
  // Each offset picks a byte whose lowest bit is flipped. Offset 40 is the first letter of the
  // text, behind the 38-byte header and the two-byte length; 37 is the last byte of the message
  // number. Command and version lie outside the digest, so changing them leaves the status at
  // StatusOk.
  const Case cases[] = {
      {"unchanged", -1, JDMsgClass::StatusOk},
      {"body byte", 40, JDMsgClass::ErrDigest},
      {"message number", 37, JDMsgClass::ErrDigest},
      {"digest byte", 8, JDMsgClass::ErrDigest},
      {"command", 29, JDMsgClass::StatusOk},
      {"version", 7, JDMsgClass::StatusOk},
  };
  for (const Case& c : cases) {
    // Every case works on its own copy, so a flip does not carry over to the next one.
    ByteBufferPtr copy = ByteBuffer::copyOf(original->Bytes(), original->Length);
    if (c.offset >= 0) copy->data[c.offset] ^= 0x01;
    JDMsgPtr m(JDMsgClass::create(copy.get(), ABSocketAddress("127.0.0.1", 5)));
    m->ParseHeader();
    EXPECT_EQ(m->Status, c.expected) << c.name;
    EXPECT_EQ(m->Position, 38) << c.name;
  }
}

TEST_F(CodecTest, ParseRejectsShortAndMislabelledMessages) {
  // One byte less than a header, so there is no complete header to check.
  ByteBufferPtr b37(ByteBuffer::create(37));
  std::memset(b37->data, 0, 37);
  JDMsgPtr m37(JDMsgClass::create(b37.get(), ABSocketAddress()));
  m37->ParseHeader();
  EXPECT_EQ(m37->Status, JDMsgClass::ErrTooShort);

  ByteBufferPtr b50(ByteBuffer::create(50));
  std::memset(b50->data, 0, 50);
  // Byte 3 is the low byte of the length field: it claims 60 bytes where the buffer holds 50.
  b50->data[3] = 60;
  JDMsgPtr m50(JDMsgClass::create(b50.get(), ABSocketAddress()));
  m50->ParseHeader();
  EXPECT_EQ(m50->Status, JDMsgClass::ErrLengthField);
}

TEST_F(CodecTest, WrongSecretFailsTheDigest) {
  JDMsgPtr m(JDMsgClass::create());
  m->push("x");
  m->MakeHeader(4);
  ByteBufferPtr copy = ByteBuffer::copyOf(m->Bytes(), m->Length);
  // Replaces the secret between building and parsing. The digest is checked against the secret in
  // force at the time of the parse.
  nettest::UseRandomSecret();
  JDMsgPtr r(JDMsgClass::create(copy.get(), ABSocketAddress()));
  r->ParseHeader();
  EXPECT_EQ(r->Status, JDMsgClass::ErrDigest);
}

TEST_F(CodecTest, MessageNumbersStrictlyIncrease) {
  // Puts the last number a second ahead of the clock, so the clock cannot overtake it between the
  // two calls and each new number must be the previous one plus 1.
  JDMsgClass::StaticMsgNo = GetLocalTimeStamp() + 1000000;  // as if two were made in one microsecond
  int64_t a = JDMsgClass::GetNewMsgNo();
  int64_t b = JDMsgClass::GetNewMsgNo();
  EXPECT_EQ(b, a + 1);
  JDMsgClass::StaticMsgNo = 0;
  int64_t c = JDMsgClass::GetNewMsgNo();
  // With the last number at 0 the clock supplies the value. The bound is in microseconds since
  // 1970 and falls in September 2020.
  EXPECT_GT(c, 1600000000LL * 1000000);
}

TEST_F(CodecTest, KeepFlagFollowsThePreviousCommand) {
  JDMsgPtr fresh(JDMsgClass::create());
  fresh->MakeHeader(1001);
  EXPECT_TRUE(fresh->Keep);  // a new message holds command 0
  fresh->Init();
  fresh->MakeHeader(1002);
  EXPECT_FALSE(fresh->Keep);  // held 1001 before
  fresh->MakeHeader(1002, false);
  EXPECT_FALSE(fresh->Keep);
  // The message held 1002, for which the default would be false, so the true here can only come
  // from the argument.
  fresh->MakeHeader(1002, int64_t{5}, true);
  EXPECT_TRUE(fresh->Keep);
}

TEST_F(CodecTest, SameMessageComparesTheHeader) {
  JDMsgPtr a(JDMsgClass::create());
  a->push("x");
  // Both sides need the same fixed number, as fresh ones would make the headers differ. The other
  // body shows up in the header comparison through its digest.
  a->MakeHeader(4, int64_t{9});
  JDMsgPtr b(JDMsgClass::create());
  b->push("x");
  b->MakeHeader(4, int64_t{9});
  JDMsgPtr c(JDMsgClass::create());
  c->push("y");
  c->MakeHeader(4, int64_t{9});
  EXPECT_TRUE(a->CheckSameMsg(b.get()));
  EXPECT_FALSE(a->CheckSameMsg(c.get()));
}

TEST_F(CodecTest, PasswordDigestIsLowercaseHex) {
  EXPECT_EQ(GetPasswordString(""), "");
  std::string d = GetPasswordString("secret pass");
  // Twenty digest bytes make 40 hex digits. This digest is keyed with the shared secret but,
  // unlike a message's, covers no message number.
  ASSERT_EQ(d.size(), 40u);
  Poco::HMACEngine<Poco::SHA1Engine> h(secret);
  h.update(std::string("secret pass"));
  EXPECT_EQ(d, Poco::DigestEngine::digestToHex(h.digest()));
}

TEST_F(CodecTest, SecretNeverReachesTheLog) {
  // Takes the log sink over from the fixture's capture, so the lines land here. Its destructor
  // clears the sink and does not hand it back.
  nettest::LogCapture capture;
  GetPasswordString("x");
  VLOG("leak %s", secret.c_str());
  // Without a captured line the loop below would pass without checking anything.
  ASSERT_FALSE(capture.lines.empty());
  for (const auto& l : capture.lines) EXPECT_EQ(l.find(secret), std::string::npos) << l;
}

TEST_F(CodecTest, MissingOrPlaceholderSecretIsAClearError) {
  // The null entry stands for a deployment with no value set at all. The list type is spelled out
  // because string literals and nullptr have no common type to deduce.
  for (const char* value : std::initializer_list<const char*>{"", "CHANGE-ME", "x", "elevenchars", nullptr}) {
    if (value) {
      varnok::platform::Deployment::Shared().Set("secret.digest", value);
    } else {
      varnok::platform::Deployment::Shared().Clear();
    }
    JDMsgPtr m(JDMsgClass::create());
    EXPECT_THROW(m->MakeHeader(4), varnok::platform::DeploymentError) << (value ? value : "missing");
    EXPECT_THROW(GetPasswordString("x"), varnok::platform::DeploymentError);
  }
}

// Adds a private directory for the cache files. The process id in its name keeps test processes
// running at the same time from deleting each other's files.
class CacheFileTest : public CodecTest {
 protected:
  void SetUp() override {
    CodecTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("varnok-net-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    varnok::platform::Assets::Shared().SetWritablePath(dir.string() + "/");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(CacheFileTest, WrittenReplyReadsBack) {
  JDMsgPtr m(JDMsgClass::create());
  m->push("cached");
  m->MakeHeader(2203);
  ASSERT_TRUE(m->WriteMsgClass("rd2202.lsf"));
  JDMsgPtr r(JDMsgClass::create());
  // A successful read returns the message length, and 0 means unreadable. The command comes from
  // the stored header, not from the number in the file name.
  EXPECT_EQ(r->ReadMsgClass("rd2202.lsf"), m->Length);
  EXPECT_EQ(r->Command, 2203);
  EXPECT_EQ(r->popjdptr()->str(), "cached");
}

TEST_F(CacheFileTest, DamagedOrMissingFileIsUnreadable) {
  JDMsgPtr r(JDMsgClass::create());
  EXPECT_EQ(r->ReadMsgClass("rd2213.lsf"), 0);
  JDMsgPtr m(JDMsgClass::create());
  m->push("cached");
  m->MakeHeader(2214);
  ASSERT_TRUE(m->WriteMsgClass("rd2213.lsf"));
  {
    // Opening for both reading and writing keeps the existing contents; writing alone would empty
    // the file. The enclosing block closes the stream, so the change is on disk before the read.
    std::fstream f(dir / "rd2213.lsf", std::ios::in | std::ios::out | std::ios::binary);
    // Byte 40 is the first letter of the text, so "cached" becomes "Zached" and the length field
    // still matches; only the digest can notice.
    f.seekp(40);
    f.put('Z');
  }
  EXPECT_EQ(r->ReadMsgClass("rd2213.lsf"), 0);
  EXPECT_EQ(r->Status, JDMsgClass::ErrDigest);
  EXPECT_EQ(r->Remaining(), 0);  // nothing of the damaged file is left to read
  EXPECT_EQ(r->Command, 0);      // nor its header
  EXPECT_EQ(r->MsgNo, 0);
}

}  // namespace
