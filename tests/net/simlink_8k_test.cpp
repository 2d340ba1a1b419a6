// 1000 request/reply pairs of 8 KB messages per loss rate over the simulated link.
#include "SimExchange.h"

namespace {

class Link8K : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { nettest::UseRandomSecret(); }
};

TEST_P(Link8K, ThousandExchanges) {
  const int total = 1000;
  nettest::ExchangeResult r = nettest::RunExchanges(total, 8192, GetParam(), 2000 + 8192, 10, 1);
  nettest::ExpectWithinResendLimit(r, total);
  if (GetParam() == 0.0) {  // no loss: no failure at all
    EXPECT_EQ(r.errors, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Loss, Link8K, ::testing::Values(0.0, 0.02, 0.10, 0.30));

}  // namespace
