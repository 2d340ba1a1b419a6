// 1000 request/reply pairs of multi-part messages over the simulated link, for each message
// size and loss rate of the table: every exchange ends (answered or failed), no command is
// altered, failures stay within what the resend limit allows, and none at all without loss.
#include <ostream>
#include <string>

#include "SimExchange.h"

namespace {

struct Case {
  int bytes;    // message size: 8 parts or 64
  double loss;  // share of datagrams the link drops
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.bytes / 1024 << " KB at " << c.loss * 100 << " % loss";
}

const Case kCases[] = {
    {8192, 0.0}, {8192, 0.02}, {8192, 0.10}, {8192, 0.30},
    {65536, 0.0}, {65536, 0.02}, {65536, 0.10}, {65536, 0.30},
};

class MultiPartLink : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { nettest::UseRandomSecret(); }
};

TEST_P(MultiPartLink, ThousandExchanges) {
  const Case c = GetParam();
  const int total = 1000;
  nettest::ExchangeResult r = nettest::RunExchanges(total, c.bytes, c.loss, 2000 + c.bytes, 10, 1);
  nettest::ExpectWithinResendLimit(r, total);
  if (c.loss == 0.0) {
    EXPECT_EQ(r.errors, 0);  // no loss: no failure at all
  }
}

INSTANTIATE_TEST_SUITE_P(SizeAndLoss, MultiPartLink, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::to_string(info.param.bytes / 1024) + "k_loss" +
                                  std::to_string(static_cast<int>(info.param.loss * 100));
                         });

}  // namespace
