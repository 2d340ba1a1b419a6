// Pictures from outside the art pipeline: a few header bytes must not make the decoder build
// a picture of gigabytes, and a truncated or damaged file is refused rather than padded.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/scene/Image.h"

using namespace varnok::scene;

namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A 24 x 16 grey baseline JPEG: one component, one-symbol Huffman tables, six empty blocks.
std::string GreyJpeg(const std::string& size = "00100018") {  // height, width
  std::string dqt = "ffdb004300";
  for (int i = 0; i < 64; ++i) dqt += "01";
  return FromHex("ffd8" + dqt + "ffc0000b08" + size + "01011100" +
                 "ffc40026000100000000000000000000000000000000100100000000000000000000000000000000" +
                 "ffda0008010100003f00" + "000f" + "ffd9");
}

TEST(ImageDecode, ASmallHeaderClaimingAHugePictureIsRefusedAtOnce) {
  // 92 bytes found by fuzzing: a JPEG of 12047 x 9240 pixels with no picture data, which
  // was decoded into 445 MB of made-up pixels in 11 s.
  const std::string bomb = FromHex(
      "ffd8ffdb00430001010101010101010101c4000001800000abffda000801010001010101010101010101010101270101"
      "320101010101d801010101010101010101010101010101ffc0000b0824182f0f01011100ffda00080101003f");
  const auto start = std::chrono::steady_clock::now();
  std::string why;
  EXPECT_FALSE(DecodeImage(bomb, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  // A sound header of 16000 x 16000 pixels (1 GB decoded) is refused before anything is
  // allocated.
  EXPECT_FALSE(DecodeImage(GreyJpeg("3e803e80"), &why));
  EXPECT_EQ(why, "JPEG size out of range");
}

TEST(ImageDecode, TruncatedJpegIsRefusedAndTheWholeOneDecodes) {
  const std::string whole = GreyJpeg();
  auto image = DecodeImage(whole);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 24);
  EXPECT_EQ(image->height, 16);
  for (size_t cut : {whole.size() - 2, whole.size() - 4}) {
    std::string why;
    EXPECT_FALSE(DecodeImage(whole.substr(0, cut), &why)) << cut;
    EXPECT_NE(why.find("JPEG"), std::string::npos) << why;
  }
}

}  // namespace
