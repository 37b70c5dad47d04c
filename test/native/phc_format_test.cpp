// Writing a PHC string: five fields, absent ones left out, the longest hash fits.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "phc/b64.h"
#include "phc/phc_hash.h"

namespace argonite {
namespace {

TEST(FormatPhc, FullHashHasFiveFields) {
  // Sixteen bytes make 22 characters without padding: five groups of three bytes give "Wlpa" five
  // times, and the last byte gives "Wg".
  std::array<std::uint8_t, 16> saltBytes{};
  saltBytes.fill(0x5A);
  char saltText[64];
  PhcResult<std::size_t> saltLength = b64Encode(saltBytes, saltText);
  ASSERT_TRUE(saltLength);
  std::array<std::uint8_t, 32> output;
  for (std::size_t i = 0; i < output.size(); ++i) output[i] = static_cast<std::uint8_t>(i);

  PhcHash hash;
  hash.identifier = "argon2id";
  hash.version = 19;
  ASSERT_TRUE(addDecimalParam(hash.params, "m", 19456));
  ASSERT_TRUE(addDecimalParam(hash.params, "t", 2));
  ASSERT_TRUE(addDecimalParam(hash.params, "p", 1));
  hash.salt = std::string_view(saltText, saltLength.value());
  // The output is optional and starts out absent, so it has to be created before assign can be
  // called on it.
  hash.output.emplace();
  ASSERT_TRUE(hash.output->assign(output));

  PhcText text = formatPhc(hash);
  EXPECT_EQ(text.view(),
            "$argon2id$v=19$m=19456,t=2,p=1$WlpaWlpaWlpaWlpaWlpaWg$"
            "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8");
  // 9 for "$argon2id", 5 for "$v=19", 16 for the parameters with their "$", 23 for the salt and 44
  // for the hash, each with its "$": 97.
  EXPECT_EQ(text.size(), 97u);

  PhcResult<PhcHash> reparsed = parsePhc(text.view());
  ASSERT_TRUE(reparsed);
  EXPECT_EQ(reparsed.value(), hash);
}

// The fields are set out of order on purpose: the version is added after the salt, yet it must be
// written before it. An absent field takes its "$" with it, so no "$$" appears.
TEST(FormatPhc, AbsentFieldsAreLeftOut) {
  PhcHash hash;
  hash.identifier = "argon2i";
  EXPECT_EQ(formatPhc(hash).view(), "$argon2i");
  hash.salt = "abcd";
  EXPECT_EQ(formatPhc(hash).view(), "$argon2i$abcd");
  hash.version = 16;
  EXPECT_EQ(formatPhc(hash).view(), "$argon2i$v=16$abcd");
}

// Each field is at its upper bound at once, so the text must reach kPhcMaxLength exactly. A limit
// raised in one field without the total would show up here.
TEST(FormatPhc, LongestHashFits) {
  const std::string identifier(32, 'a');
  const std::string salt(kPhcMaxSaltChars, 's');
  PhcHash hash;
  hash.identifier = identifier;
  hash.version = 4294967295u;
  // 127 bytes of plain pairs, and the data pair at its longest.
  const std::size_t plain = kPhcMaxPlainValueChars;
  // The plain pairs add up as 2 + 64 + 3 + 58 = 127, where the 5 subtracted is "x=" and ",y=". The
  // joined string is a temporary; the parsed parameters hold their own copy of it.
  PhcResult<PhcParams> params =
      parseParams("x=" + std::string(plain, 'v') + ",y=" + std::string(kPhcMaxPlainParamsLength - plain - 5, 'v') +
                  ",data=" + std::string(kPhcMaxValueChars, 'A'));
  ASSERT_TRUE(params);
  hash.params = params.value();
  hash.salt = salt;
  std::array<std::uint8_t, kPhcMaxHashBytes> output;
  output.fill(0xFF);
  hash.output.emplace();
  ASSERT_TRUE(hash.output->assign(output));

  PhcText text = formatPhc(hash);
  EXPECT_EQ(text.size(), kPhcMaxLength);
  // 1024 bytes of 0xFF: 341 groups of "////" and a last byte, "/w".
  const std::size_t hashChars = b64EncodedLength(kPhcMaxHashBytes);
  // 341 groups are 1364 characters and the last byte adds two, so hashChars is 1366. The one extra
  // character taken from the end is the "$" before the hash, which shows that the hash was neither
  // cut nor run into the salt.
  EXPECT_EQ(text.view().substr(text.size() - hashChars - 1),
            "$" + std::string(hashChars - 1, '/') + "w");
  PhcResult<PhcHash> reparsed = parsePhc(text.view());
  ASSERT_TRUE(reparsed);
  EXPECT_EQ(reparsed.value(), hash);
}

}  // namespace
}  // namespace argonite
