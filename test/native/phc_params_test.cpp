// PHC parameter text: writing decimal pairs (a failure leaves the string as it was), iterating them,
// and reading canonical unsigned 32-bit decimals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phc/decimal.h"
#include "phc/params.h"

namespace argonite {
namespace {

// The text is copied into a string because the view is taken from a temporary that ends with this
// statement.
std::string outcomeText(const PhcOutcome& outcome) {
  return outcome ? "ok" : std::string(phcErrorText(outcome.error()).view());
}

// Only for text that is meant to parse. A failure is recorded and an empty parameter string is
// returned, so the caller goes on and its later checks are likely to fail too.
PhcParams paramsOf(std::string_view text) {
  PhcResult<PhcParams> parsed = parseParams(text);
  // An ASSERT macro returns without a value, so it cannot be used in a function that returns one.
  EXPECT_TRUE(parsed) << text;
  return parsed ? parsed.value() : PhcParams{};
}

TEST(AddDecimalParam, WritesPairsInOrder) {
  PhcParams params;
  EXPECT_EQ(outcomeText(addDecimalParam(params, "m", 19456)), "ok");
  EXPECT_EQ(outcomeText(addDecimalParam(params, "t", 2)), "ok");
  EXPECT_EQ(outcomeText(addDecimalParam(params, "p", 1)), "ok");
  EXPECT_EQ(params.view(), "m=19456,t=2,p=1");

  // Three pairs of 12 bytes and two commas make 38 bytes, the most that m, t and p can take up
  // with 32-bit values.
  PhcParams widest;
  for (const char* name : {"m", "t", "p"}) ASSERT_TRUE(addDecimalParam(widest, name, 4294967295u));
  EXPECT_EQ(widest.view(), "m=4294967295,t=4294967295,p=4294967295");
  // Zero has to give one digit; a loop that stops as soon as the value is 0 would write none.
  PhcParams zero;
  ASSERT_TRUE(addDecimalParam(zero, "m", 0));
  EXPECT_EQ(zero.view(), "m=0");
}

// A rejected pair must leave neither a comma nor part of a name behind, as callers may go on using
// the string after a failure.
TEST(AddDecimalParam, FailuresLeaveTheStringAsItWas) {
  struct Case {
    const char* what;
    std::string start;
    std::string name;
    std::uint32_t value;
    std::string text;
  };
  // Plain pairs 7 bytes short of their 127 (a value holds less: two pairs), and the longest data
  // pair, which does not count in them.
  const std::size_t kPlain = kPhcMaxPlainValueChars;
  const std::string data = ",data=" + std::string(kPhcMaxValueChars, 'A');
  // 2 + 64 + 3 + 51 = 120 bytes of plain pairs. The 12 subtracted is the 5 bytes of "x=" and ",y="
  // plus the 7 left free, which ",m=1234" fills exactly while ",m=12345" needs 8.
  const std::string short7 = "x=" + std::string(kPlain, 'A') + ",y=" +
                             std::string(kPhcMaxPlainParamsLength - kPlain - 12, 'A') + data;
  const std::vector<Case> cases = {
      {"second m", "m=19456,t=2,p=1", "m", 1, "duplicate parameter"},
      {"same name later in the string", "a=1,m=2", "m", 1, "duplicate parameter"},
      {"upper-case name", "m=1", "M", 1, "invalid parameter name"},
      {"empty name", "m=1", "", 1, "invalid parameter name"},
      {"name of 33 characters", "", std::string(33, 'n'), 1, "invalid parameter name"},
      {"full at the bound", short7 + ",m=1234", "t", 0, "maximum number of parameters reached"},
      {"one byte over the bound", short7, "m", 12345, "maximum number of parameters reached"},
      {"exactly at the bound", short7, "m", 1234, "ok"},
      {"name of 32 characters", "", std::string(32, 'n'), 7, "ok"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh parse, so a pair added by one case cannot make the next one a
    // duplicate.
    PhcParams params = paramsOf(c.start);
    PhcOutcome outcome = addDecimalParam(params, c.name, c.value);
    EXPECT_EQ(outcomeText(outcome), c.text) << c.what;
    if (!outcome) {
      // Checked only on failure, because a successful call does change the string.
      EXPECT_EQ(params.view(), c.start) << c.what;
    }
  }
  PhcParams full = paramsOf(short7);
  ASSERT_TRUE(addDecimalParam(full, "m", 1234));
  EXPECT_EQ(full.size(), kPhcMaxParamsLength);
  // The new pair goes to the end, after the data pair, even though the bound is counted without
  // that pair.
  EXPECT_EQ(full.view(), short7 + ",m=1234");

  // Only the data pair's value is longer than 64 characters, and it is not one of the 127 bytes.
  PhcParams plainFull = paramsOf(short7.substr(0, short7.size() - data.size()) + ",m=1234");
  // The plain pairs already fill their 127 bytes here, so this succeeds only if the data pair is
  // left out of that count. The total is the same as above with the pairs in another order.
  EXPECT_EQ(outcomeText(addParam(plainFull, "data", std::string(kPhcMaxValueChars, 'A'))), "ok");
  EXPECT_EQ(plainFull.size(), kPhcMaxParamsLength);
  const std::string tooLong = "invalid parameter value: value to long";
  PhcParams empty;
  EXPECT_EQ(outcomeText(addParam(empty, "data", std::string(kPhcMaxValueChars + 1, 'A'))), tooLong);
  // The limit depends on the name: 65 characters are too many for keyid, though data may hold far
  // more.
  EXPECT_EQ(outcomeText(addParam(empty, "keyid", std::string(kPlain + 1, 'A'))), tooLong);
  // The same object is used after two failures. Had the rejected keyid been stored, this call
  // would report a duplicate parameter instead of "ok".
  EXPECT_EQ(outcomeText(addParam(empty, "keyid", std::string(kPlain, 'A'))), "ok");
}

TEST(PhcParams, IteratesPairsInOrder) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // The loop keeps the temporary returned by paramsOf alive until it ends. Names and values are
  // copied into strings because the pairs are compared after that. Parsing keeps both m pairs,
  // while addDecimalParam refuses a second one.
  for (PhcParam param : paramsOf("m=1,keyid=,m=22,data=QUJD")) {
    pairs.emplace_back(param.name, param.value);
  }
  std::vector<std::pair<std::string, std::string>> expected = {
      {"m", "1"}, {"keyid", ""}, {"m", "22"}, {"data", "QUJD"}};
  EXPECT_EQ(pairs, expected);

  PhcParams empty;
  EXPECT_EQ(empty.begin(), empty.end());
}

TEST(ParseDecimal, AcceptsCanonicalUnsigned32) {
  const std::pair<const char*, std::uint32_t> cases[] = {{"0", 0},
                                                         {"7", 7},
                                                         {"19456", 19456},
                                                         {"4294967295", 4294967295u},
                                                         {"1000000000", 1000000000}};
  for (const auto& [text, value] : cases) {
    PhcResult<std::uint32_t> parsed = parseDecimal(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed.value(), value) << text;
    // A canonical number has just one spelling, so writing the value back must give the very text
    // that was read.
    EXPECT_EQ(formatDecimal(value).view(), text);
  }
}

TEST(ParseDecimal, RejectsInOrder) {
  // The empty string is malformed, while a leading zero or a value past 32 bits is a format fault.
  // 4294967296 is the first value out of range, and the 40 digits would overflow a 64-bit
  // accumulator too. A sequence cut short, such as E2 82, is reported as one U+FFFD.
  const std::pair<std::string, std::string> cases[] = {
      {"", "invalid parameter value: value malformed"},
      {"01", "invalid parameter value: value format is invalid"},
      {"00", "invalid parameter value: value format is invalid"},
      {"4294967296", "invalid parameter value: value format is invalid"},
      {"10000000000", "invalid parameter value: value format is invalid"},
      {std::string(40, '9'), "invalid parameter value: value format is invalid"},
      {"-1", "invalid parameter value: contains invalid character: '-'"},
      {"1a", "invalid parameter value: contains invalid character: 'a'"},
      // Characters are checked before the leading zero and the range.
      {"0x", "invalid parameter value: contains invalid character: 'x'"},
      {"99999999999 ", "invalid parameter value: contains invalid character: ' '"},
      {"\xEF\xBC\x91", "invalid parameter value: contains invalid character: '\xEF\xBC\x91'"},
      // Bytes that are not UTF-8 are shown as U+FFFD, never as a lone byte.
      {"1\xFF", "invalid parameter value: contains invalid character: '\xEF\xBF\xBD'"},
      {"1\xE2\x82", "invalid parameter value: contains invalid character: '\xEF\xBF\xBD'"},
  };
  for (const auto& [text, expected] : cases) {
    PhcResult<std::uint32_t> parsed = parseDecimal(text);
    // Stops the test on an unexpected success, because the next line reads the error, which only a
    // failed parse has.
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(phcErrorText(parsed.error()).view(), expected) << text;
  }
}

}  // namespace
}  // namespace argonite
