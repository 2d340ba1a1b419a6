// The bytes that leave the device, pinned whole: a message with every field type (header,
// keyed digest, big-endian body, UTF-8 text), its packets with their CRCs, the reply cache
// file written from it and a password digest. The same values must come out on every CPU
// the core is built for (the ARM64 build runs this under emulation), whatever its byte order
// or the signedness of its char.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "NetTestSupport.h"
#include "net/codec/JDMsgClass.h"
#include "net/codec/MsgDigest.h"
#include "net/codec/PacketLayer.h"
#include "platform/core/Assets.h"
#include "platform/core/Deployment.h"

namespace {

constexpr char kSecret[] = "pinned-secret-0001";
// length 83, version 10, digest, command 2203, message number, then the body: -128, 0xff,
// -2, 0x8001, -123456789, 0x80000001, -1234567890123456789, the text (length, UTF-8), "".
constexpr char kMessage[] =
    "000000530000000a" "6f3e480abb93a2d3b094640e4d5df18bef69b4ed" "089b" "0123456789abcdef"
    "80" "ff" "fffe" "8001" "f8a432eb" "80000001" "eeddef0b82167eeb"
    "0013" "426164756b20ebb094eb919120e59bb2e7a281" "0000";
// The packet header before it: length 103, CRC-32 of bytes 6.. (as zlib computes it),
// message number, kind, index 0 of 1.
constexpr char kPacketHeader[] = "006725d329920123456789abcdef006e00000001";

class PinnedBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    varnok::platform::Deployment::Shared().Set("secret.digest", kSecret);
    dir = std::filesystem::temp_directory_path() / ("varnok-pins-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    varnok::platform::Assets::Shared().SetWritablePath(dir.string() + "/");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A message with a field of every width, signed values with the top bit set, a text of
  // bytes above 0x7f and an empty text.
  static JDMsgPtr Message() {
    JDMsgPtr m(JDMsgClass::create());
    m->push(int8_t{-128});
    m->push(uint8_t{0xff});
    m->push(int16_t{-2});
    m->push(uint16_t{0x8001});
    m->push(int32_t{-123456789});
    m->push(uint32_t{0x80000001u});
    m->push(int64_t{-1234567890123456789});
    m->push(std::string("Baduk \xeb\xb0\x94\xeb\x91\x91 \xe5\x9b\xb2\xe7\xa2\x81"));
    m->push(std::string());
    m->MakeHeader(2203, int64_t{0x0123456789abcdef});
    return m;
  }
  std::filesystem::path dir;
};

TEST_F(PinnedBytes, AMessageAndItsPacketsAreTheseBytes) {
  JDMsgPtr m = Message();
  EXPECT_EQ(nettest::Hex(m->Bytes(), static_cast<size_t>(m->Length)), kMessage);
  const auto packets = varnok::net::CutIntoPackets(m->Bytes(), static_cast<size_t>(m->Length), m->MsgNo);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(nettest::Hex(packets[0]->data, static_cast<size_t>(packets[0]->len)), std::string(kPacketHeader) + kMessage);
  // And back: the header parses and the digest holds.
  JDMsgPtr r(JDMsgClass::create(ByteBuffer::copyOf(m->Bytes(), m->Length).get(), ABSocketAddress()));
  r->ParseHeader();
  EXPECT_EQ(r->Status, JDMsgClass::StatusOk);
  EXPECT_EQ(r->pop8(), -128);
}

TEST_F(PinnedBytes, TheReplyCacheFileIsTheseBytes) {
  ASSERT_TRUE(Message()->WriteMsgClass("rd2202.lsf"));
  std::ifstream in(dir / "rd2202.lsf", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(nettest::Hex(reinterpret_cast<const uint8_t*>(file.data()), file.size()), kMessage);
}

TEST_F(PinnedBytes, APasswordLeavesAsThisDigest) {
  EXPECT_EQ(GetPasswordString("my long pass \xed\x95\x9c"), "1ff7007aaa17d64b92bd8044bc42c87caac3ed22");  // HMAC-SHA1, as Python's hmac computes it
}

}  // namespace
