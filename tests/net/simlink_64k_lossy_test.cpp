// 1000 request/reply pairs of 64 KB messages at 10 and 30 % loss over the simulated link.
#include "SimExchange.h"

namespace {

class Lossy64K : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { nettest::UseRandomSecret(); }
};

TEST_P(Lossy64K, ThousandExchanges) {
  const int total = 1000;
  nettest::ExchangeResult r = nettest::RunExchanges(total, 65536, GetParam(), 2000 + 65536, 10, 1);
  nettest::ExpectWithinResendLimit(r, total);
  if (GetParam() == 0.0) {  // no loss: no failure at all
    EXPECT_EQ(r.errors, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Loss, Lossy64K, ::testing::Values(0.10, 0.30));

}  // namespace
