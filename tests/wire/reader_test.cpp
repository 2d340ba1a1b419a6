// The strict reader refuses a body cut short, miscounted, too long or with an unclean text,
// naming the code an error reply would carry.
#include <gtest/gtest.h>

#include <functional>

#include "net/codec/ProtocolNumbers.h"
#include "net/wire/WireReader.h"
#include "WireTestKit.h"

namespace {

using varnok::wire::WireError;
using varnok::wire::WireReader;

// A message holding the fields push wrote, positioned at its body as a received one is.
JDMsgPtr Received(const std::function<void(JDMsgClass&)>& push) {
  JDMsgPtr msg = wiretest::NewMessage();
  push(*msg);
  msg->MakeHeader(3000, int64_t{1});
  // Pushing moves Position to the end of the body, so it is set back to the first body byte;
  // without this a reader would start after the last field.
  msg->Position = JDMsgClass::HeaderSize;
  return msg;
}

struct Two {
  int32_t number;
  std::string name;
  // A braced list is evaluated left to right, so the number is read before the text, in the order
  // the cases push them. The limit of 8 lets "kim" through and refuses the nine bytes of
  // "123456789".
  static Two Read(WireReader& in) { return {in.I32(), in.Text(8)}; }
};

TEST(WireReader, TakesAWholeBodyAndRefusesEveryFlawWithItsCode) {
  struct Case {
    const char* what;
    std::function<void(JDMsgClass&)> push;
    int32_t code;  // 0: taken
  };
  const Case cases[] = {
      {"whole", [](JDMsgClass& m) { m.push(int32_t{7}); m.push(std::string("kim")); }, 0},
      {"cut short", [](JDMsgClass& m) { m.push(int32_t{7}); }, varnok::net::kErrMalformed},
      {"trailing byte", [](JDMsgClass& m) { m.push(int32_t{7}); m.push(std::string("kim")); m.push(int8_t{0}); },
       varnok::net::kErrMalformed},
      {"text over its limit", [](JDMsgClass& m) { m.push(int32_t{7}); m.push(std::string("123456789")); },
       varnok::net::kErrInvalidField},
      {"control character", [](JDMsgClass& m) { m.push(int32_t{7}); m.push(std::string("a\nb")); },
       varnok::net::kErrInvalidField},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Poco::AutoPtr<JDMsgClass> msg = Received(c.push);
    if (c.code == 0) {
      WireReader in(*msg);
      Two two = Two::Read(in);
      EXPECT_NO_THROW(in.Finish());
      EXPECT_EQ(two.number, 7);
      EXPECT_EQ(two.name, "kim");
    } else {
      // Read and Finish share the try because the flaws surface at different points: a missing
      // text stops Read, while a trailing byte gets past both fields and is refused by Finish.
      try {
        WireReader in(*msg);
        Two::Read(in);
        in.Finish();
        ADD_FAILURE() << "taken";
      } catch (const WireError& e) {
        EXPECT_EQ(e.code, c.code);
      }
      // TryRead gets a newly built message, so the result does not depend on where the first
      // reader left msg.
      EXPECT_FALSE(varnok::wire::TryRead<Two>(*Received(c.push)).has_value());
    }
  }
}

TEST(WireReader, RefusesACountOutsideItsBounds) {
  // With a maximum of 3, these are the nearest refused values on either side of 0 to 3.
  for (int16_t n : {int16_t{-1}, int16_t{4}}) {
    Poco::AutoPtr<JDMsgClass> msg = Received([n](JDMsgClass& m) { m.push(n); });
    WireReader in(*msg);
    EXPECT_THROW(in.Count16(3), WireError) << n;
  }
}

}  // namespace
