// 1000 one-part request/reply pairs per loss rate over the simulated link.
#include "SimExchange.h"

namespace {

class OnePartLink : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { nettest::UseRandomSecret(); }
};

TEST_P(OnePartLink, ThousandExchanges) {
  const int total = 1000;
  const int messages = JDMsgClass::LiveCount(), sets = JDPacketClass::LiveCount(), buffers = ByteBuffer::LiveCount();
  nettest::ExchangeResult r = nettest::RunExchanges(total, 200, GetParam(), 1001);
  // Every message, packet set and buffer went with the transports.
  EXPECT_EQ(JDMsgClass::LiveCount(), messages);
  EXPECT_EQ(JDPacketClass::LiveCount(), sets);
  EXPECT_EQ(ByteBuffer::LiveCount(), buffers);
  nettest::ExpectWithinResendLimit(r, total);
  if (GetParam() == 0.0) {  // no loss: no failure at all
    EXPECT_EQ(r.errors, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Loss, OnePartLink, ::testing::Values(0.0, 0.02, 0.10, 0.30));

}  // namespace

namespace {

class FlippingLink : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { nettest::UseRandomSecret(); }
};

// A peer that flips a bit in 10 % of the datagrams: whatever reaches a delegate carries exactly
// the body and number that were sent, and every request ends. Flips under an intact CRC are
// caught by it; with a freshly computed CRC (a forging peer) the message digest catches every
// change of body or number, but the command and version lie outside the digest on the wire,
// so such a peer can change those, and a flipped part that was already acknowledged makes
// its message end in an error instead of a delivery.
TEST_P(FlippingLink, NoAlteredMessageReachesADelegate) {
  const bool forged = GetParam();
  const int total = 1000;
  nettest::ExchangeResult r = nettest::RunExchanges(total, 1500, 0.02, 3003, 10, 4, 0.10, forged);
  EXPECT_EQ(r.unanswered, 0);
  if (!forged) {
    EXPECT_EQ(r.commandAltered, 0);
    EXPECT_GT(r.successes, total * 99 / 100);
  } else {
    EXPECT_GT(r.successes, total / 3);
  }
  std::printf("flips (fresh CRC %d): ok %d errors %d late %d command changed %d\n", forged ? 1 : 0, r.successes,
              r.errors, r.late, r.commandAltered);
}

INSTANTIATE_TEST_SUITE_P(Crc, FlippingLink, ::testing::Values(false, true));

}  // namespace
