// 1000 one-part request/reply pairs per loss rate over the simulated link.
#include "SimExchange.h"

namespace {

class OnePartLink : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { nettest::UseRandomSecret(); }
};

TEST_P(OnePartLink, ThousandExchanges) {
  const int total = 1000;
  nettest::ExchangeResult r = nettest::RunExchanges(total, 200, GetParam(), 1001);
  nettest::ExpectWithinResendLimit(r, total);
  if (GetParam() == 0.0) {
    EXPECT_EQ(r.errors, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Loss, OnePartLink, ::testing::Values(0.0, 0.02, 0.10, 0.30));

}  // namespace
