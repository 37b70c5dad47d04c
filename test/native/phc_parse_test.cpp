// Parsing PHC strings: each failure's text, what a success keeps, views into the input, repeated
// names in order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "phc/phc_hash.h"

namespace argonite {
namespace {

std::string rep(char c, std::size_t n) {
  return std::string(n, c);
}

// The error text, or "ok".
std::string parseText(std::string_view input) {
  // The result may hold views into the input, so only the error text leaves this function, as a
  // copy.
  PhcResult<PhcHash> parsed = parsePhc(input);
  return parsed ? "ok" : std::string(phcErrorText(parsed.error()).view());
}

const std::string kSalt = "c2FsdHNhbHQ";                                  // 11 characters
// 43 characters for 32 bytes: ten full groups and three characters for the last two bytes.
const std::string kHash = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";  // 0..31

// The bounds: a value of 64 characters, a parameter string of 127 bytes without its data pair, a
// data value as long as the B64 of the longest data, a salt field as long as the B64 of the
// longest salt, a hash of the longest tag.
constexpr std::size_t kPlainValue = kPhcMaxPlainValueChars;
// Counts the plain pairs and the commas between them, but neither a data pair nor the comma that
// joins it to them.
constexpr std::size_t kPlainParams = kPhcMaxPlainParamsLength;
constexpr std::size_t kValue = kPhcMaxValueChars;
constexpr std::size_t kSaltChars = kPhcMaxSaltChars;
// For 1024 bytes this is 341 * 4 + 2 = 1366 characters.
constexpr std::size_t kHashChars = b64EncodedLength(kPhcMaxHashBytes);
// 127 bytes in two plain pairs (a value holds less), and the longest data pair.
const std::string kPlainFull = "m=" + rep('1', kPlainValue) + ",t=" + rep('1', kPlainParams - kPlainValue - 5);
// Both bounds are reached at once, so one more byte in either part must fail: appending "1" to
// this string lengthens the data value, while appending it to kPlainFull makes 128 plain bytes.
const std::string kParamsFull = kPlainFull + ",data=" + rep('A', kValue);

// The input is a std::string because many cases are built by repetition; what only labels a case
// in the failure output.
struct FailureCase {
  const char* what;
  std::string input;
  std::string text;
};

// Inputs are rejected with the exact text of the first failure. A case that breaks two rules
// therefore pins the order of the checks, and moving a check in the parser can change the text
// without changing what is accepted.
TEST(PhcParse, FailuresGiveTheirTexts) {
  // Used when the input does not begin with "$". A "$" with nothing after it is a different
  // failure: the identifier is there but empty, which is an invalid name.
  const std::string missing = "password hash string missing field";
  // Shared by the identifier and the parameter names, which both reject upper case, an empty name
  // and 33 characters.
  const std::string name = "invalid parameter name";
  // Covers a version with nothing after "v=", and a pair with no "=" or with a second one. An
  // empty value in a parameter pair is accepted, as "keyid=" shows among the successes.
  const std::string malformed = "invalid parameter value: value malformed";
  const std::string format = "invalid parameter value: value format is invalid";
  // This text is about bytes, not about the number of pairs: two plain pairs of 128 bytes together
  // are enough to get it.
  const std::string tooMany = "maximum number of parameters reached";
  // Covers characters outside the alphabet, padding, an impossible length and unused bits that are
  // not zero. Thirteen characters leave one over after three groups, and its 6 bits cannot make a
  // byte. A final "B" sets the lowest bit, which belongs to no byte.
  const std::string badB64 = "invalid Base64 encoding";
  // The bound applies to decoded bytes: four characters give 3 and fail, while six give 4 and
  // pass.
  const std::string short4 = "output size too short, expected at least 4 bytes";
  // One character over the longest hash, 1367, would be well-formed B64 for 1025 bytes. The length
  // is judged before the alphabet, so a run of "=" that is too long gets this text and not the
  // Base64 one.
  const std::string long1024 = "output size too long, expected at most 1024 bytes";
  // Ends in the "$" that opens the hash field, so whatever is appended is read as the hash. Used
  // alone, it gives an empty hash field, which decodes to nothing and is too short.
  const std::string head = "$argon2id$v=19$m=19456,t=2,p=1$" + kSalt + "$";
  // How a field is read depends on its place. Right after the identifier, "v=1=2" is a version and
  // "m=1,t" in the next field is parameters, but after the parameters "abcd=" is a salt, so its
  // "=" is an invalid character. An empty field after the identifier is a salt that is too short.
  const std::vector<FailureCase> cases = {
      {"empty string", "", missing},
      {"no leading $", "argon2id$v=19$m=1", missing},
      {"no $ at all", "argon2id", missing},
      {"empty identifier", "$", name},
      {"empty identifier before a version", "$$v=19", name},
      {"identifier of 33 characters", "$" + rep('a', 33), name},
      {"upper-case identifier", "$Argon2id", name},
      {"identifier with '_'", "$argon2_id", name},
      {"version that is just v=", "$argon2id$v=", malformed},
      {"version with a leading zero", "$argon2id$v=019", format},
      {"version 00", "$argon2id$v=00", format},
      {"version above 32 bits", "$argon2id$v=4294967296", format},
      {"version of twenty digits", "$argon2id$v=99999999999999999999", format},
      {"version with a letter", "$argon2id$v=1x",
       "invalid parameter value: contains invalid character: 'x'"},
      {"version with a sign", "$argon2id$v=+19",
       "invalid parameter value: contains invalid character: '+'"},
      {"version with '=' (value alphabet first)", "$argon2id$v=1=2",
       "invalid parameter value: contains invalid character: '='"},
      {"version with a two-byte character", "$argon2id$v=1\xC3\xA9",
       "invalid parameter value: contains invalid character: '\xC3\xA9'"},
      {"version with a four-byte character", "$argon2id$v=\xF0\x9F\x98\x80",
       "invalid parameter value: contains invalid character: '\xF0\x9F\x98\x80'"},
      {"version value of 65 characters", "$argon2id$v=" + rep('1', kPlainValue + 1),
       "invalid parameter value: value to long"},
      {"parameter string one byte over", "$argon2id$v=19$" + kParamsFull + "1", tooMany},
      {"128 bytes without data", "$argon2id$v=19$" + kPlainFull + "1", tooMany},
      {"128 bytes beside data", "$argon2id$v=19$data=AAAA," + kPlainFull + "1", tooMany},
      {"128 bytes between two data pairs", "$argon2id$v=19$data=AAAA," + kPlainFull + "1,data=AAAA", tooMany},
      {"too long beats a bad pair", "$argon2id$v=19$,,=" + rep('=', kPhcMaxParamsLength - 2),
       tooMany},
      {"pair without '='", "$argon2id$v=19$m=1,t", malformed},
      {"pair with two '='", "$argon2id$v=19$m=1=2", malformed},
      {"pair ending in a second '='", "$argon2id$v=19$m=1=", malformed},
      {"two commas in a row", "$argon2id$v=19$m=1,,t=2", name},
      {"trailing comma", "$argon2id$v=19$m=1,", name},
      {"empty name", "$argon2id$v=19$=1", name},
      {"upper-case name", "$argon2id$v=19$M=1", name},
      {"name of 33 characters", "$argon2id$v=19$" + rep('n', 33) + "=1", name},
      {"value of 65 characters", "$argon2id$v=19$m=" + rep('1', kPlainValue + 1),
       "invalid parameter value: value to long"},
      {"keyid of 65 characters", "$argon2id$v=19$keyid=" + rep('A', kPlainValue + 1),
       "invalid parameter value: value to long"},
      {"a name that only begins with data", "$argon2id$v=19$datas=" + rep('A', kPlainValue + 1),
       "invalid parameter value: value to long"},
      {"data value over the longest", "$argon2id$v=19$data=" + rep('A', kValue + 1),
       "invalid parameter value: value to long"},
      {"value with '_'", "$argon2id$v=19$m=1_",
       "invalid parameter value: contains invalid character: '_'"},
      {"salt of 3 characters", "$argon2id$v=19$m=1$abc", "salt invalid: value to short"},
      {"salt one character over", "$argon2id$v=19$m=1$" + rep('s', kSaltChars + 1),
       "salt invalid: value to long"},
      {"empty salt field", "$argon2id$", "salt invalid: value to short"},
      {"salt with '=' after parameters",
       "$argon2id$v=19$m=1$abcd=", "salt invalid: contains invalid character: '='"},
      {"salt with '!'", "$argon2id$abc!d", "salt invalid: contains invalid character: '!'"},
      {"salt with a three-byte character", "$argon2id$abc\xE2\x82\xAC",
       "salt invalid: contains invalid character: '\xE2\x82\xAC'"},
      // Limits count characters: as many two-byte characters are not too long, but invalid.
      {"salt of two-byte characters at the bound",
       "$argon2id$" +
           [] {
             std::string s;
             // Adds kSaltChars characters but twice as many bytes. A limit that counted bytes
             // would report "value to long" here instead of the invalid character.
             for (std::size_t i = 0; i < kSaltChars; ++i) s += "\xC3\xA9";
             return s;
           }(),
       "salt invalid: contains invalid character: '\xC3\xA9'"},
      {"hash with '=' padding", head + "AAAAAAAAAAAAAAAAAAAAAA==", badB64},
      {"hash with '-'", head + "AAAAAAAAAAAAAAAAAAAAA-", badB64},
      {"hash of 13 characters", head + rep('A', 13), badB64},
      {"hash with non-zero unused bits", head + "AAAAAAAAAAAAAB", badB64},
      {"hash one character over the longest", head + rep('A', kHashChars + 1), long1024},
      {"hash over the longest, bad characters too", head + rep('=', kHashChars + 3), long1024},
      {"hash of 4 characters (3 bytes)", head + rep('A', 4), short4},
      {"empty hash field", head, short4},
      {"sixth field", head + kHash + "$", "password hash string contains trailing characters"},
      {"sixth field with text", head + kHash + "$x",
       "password hash string contains trailing characters"},
      // The first failure in field order wins.
      {"bad hash before trailing field", head + "AAAA=$x", badB64},
      {"bad identifier before bad version", "$ARGON$v=01", name},
      {"bad version before bad salt", "$argon2id$v=01$ab", format},
  };
  for (const FailureCase& c : cases) {
    // A mismatch does not end the loop, so one run lists every case whose text has changed.
    EXPECT_EQ(parseText(c.input), c.text) << c.what << ": " << c.input;
  }
}

// An empty optional means that the field is absent. The parameters have no such state: a string
// without them gives the same empty text as the default.
struct SuccessCase {
  const char* what;
  std::string input;
  std::string identifier;
  // Optional so that "$v=0", a version that is present and zero, can be told from no version at
  // all.
  std::optional<std::uint32_t> version;
  std::string params;
  std::optional<std::string> salt;
  // The size in decoded bytes, not in characters: 12 characters give 9, and 87 give 63 + 2 = 65.
  std::optional<std::size_t> outputSize;
};

// The parser checks form, not meaning: an unknown identifier, version 0, repeated names and a hash
// without parameters all parse. Whoever uses the result has to check those.
TEST(PhcParse, SuccessesKeepWhatIsPresent) {
  // A comma turns a field that starts with "v=" into parameters, so "v=19,m=1" leaves the version
  // absent. The salt is kept as text and may contain "." and "-", which the hash may not. The
  // limit of 64 characters on plain values does not apply to it, hence the salt of 65.
  const std::vector<SuccessCase> cases = {
      {"identifier alone", "$argon2id", "argon2id", {}, "", {}, {}},
      {"unknown identifier of 32 characters", "$" + rep('z', 32), rep('z', 32), {}, "", {}, {}},
      {"no salt or hash",
       "$argon2id$v=19$m=19456,t=2,p=1",
       "argon2id",
       19,
       "m=19456,t=2,p=1",
       {},
       {}},
      {"salt right after the version", "$argon2id$v=19$" + kSalt + "$" + kHash, "argon2id", 19, "",
       kSalt, 32},
      {"salt right after the identifier", "$argon2i$" + kSalt, "argon2i", {}, "", kSalt, {}},
      {"version with a comma is parameters",
       "$argon2id$v=19,m=1",
       "argon2id",
       {},
       "v=19,m=1",
       {},
       {}},
      {"repeated names kept",
       "$argon2d$v=16$m=1,m=2$" + kSalt,
       "argon2d",
       16,
       "m=1,m=2",
       kSalt,
       {}},
      {"empty value", "$argon2id$keyid=", "argon2id", {}, "keyid=", {}, {}},
      {"version 0", "$argon2id$v=0", "argon2id", 0, "", {}, {}},
      {"version 4294967295", "$argon2id$v=4294967295", "argon2id", 4294967295u, "", {}, {}},
      {"hash of 6 characters (4 bytes)", "$argon2id$" + kSalt + "$" + rep('A', 6), "argon2id", {},
       "", kSalt, 4},
      {"hash of 12 characters (9 bytes)", "$argon2id$" + kSalt + "$" + rep('A', 12), "argon2id",
       {}, "", kSalt, 9},
      {"hash of 87 characters (65 bytes)", "$argon2id$" + kSalt + "$" + rep('A', 87), "argon2id",
       {}, "", kSalt, 65},
      {"hash of the longest tag", "$argon2id$" + kSalt + "$" + rep('A', kHashChars), "argon2id",
       {}, "", kSalt, kPhcMaxHashBytes},
      {"salt with '.' and '-'", "$argon2id$ab.-cd$" + kHash, "argon2id", {}, "", "ab.-cd", 32},
      {"salt of 4 characters", "$argon2id$abcd", "argon2id", {}, "", "abcd", {}},
      {"salt of 65 characters", "$argon2id$" + rep('/', 65), "argon2id", {}, "", rep('/', 65), {}},
      {"salt at the bound", "$argon2id$" + rep('/', kSaltChars), "argon2id", {}, "",
       rep('/', kSaltChars), {}},
      {"value of 64 characters", "$argon2id$m=" + rep('+', 64), "argon2id", {},
       "m=" + rep('+', 64), {}, {}},
      {"127 bytes without data", "$argon2id$v=19$" + kPlainFull, "argon2id", 19, kPlainFull, {}, {}},
      {"data pairs beside 127 bytes", "$argon2id$data=AAAA," + kPlainFull + ",data=" + rep('A', 200),
       "argon2id", {}, "data=AAAA," + kPlainFull + ",data=" + rep('A', 200), {}, {}},
      {"data at the bound after m, t, p",
       "$argon2id$m=4294967295,t=4294967295,p=4294967295,data=" + rep('A', kValue), "argon2id", {},
       "m=4294967295,t=4294967295,p=4294967295,data=" + rep('A', kValue), {}, {}},
      {"parameter string at the bound", "$argon2id$v=19$" + kParamsFull, "argon2id", 19,
       kParamsFull, {}, {}},
  };
  for (const SuccessCase& c : cases) {
    // Adds the case to each failure message below, including the ones that do not name it
    // themselves.
    SCOPED_TRACE(std::string(c.what) + ": " + c.input);
    PhcResult<PhcHash> parsed = parsePhc(c.input);
    // An ASSERT ends the whole test, so cases after a failed parse are not run; going on would
    // read a value that is not there.
    ASSERT_TRUE(parsed) << phcErrorText(parsed.error()).view();
    const PhcHash& hash = parsed.value();
    EXPECT_EQ(hash.identifier, c.identifier);
    EXPECT_EQ(hash.version, c.version);
    EXPECT_EQ(hash.params.view(), c.params);
    // Two absent salts compare equal, and an absent one differs from an empty one.
    EXPECT_EQ(hash.salt, c.salt);
    // Turns the output into an optional size, so that a missing hash is compared as missing and
    // size() is not called on it.
    EXPECT_EQ(hash.output ? std::optional(hash.output->size()) : std::nullopt, c.outputSize);
  }
}

// The identifier and the salt point into the input, so the input must outlive them; the parameters
// and the decoded hash have their own storage. Comparing addresses is what tells the two apart,
// since the text would be equal either way.
TEST(PhcParse, ViewsIntoTheInputAndCopiesTheRest) {
  // A named string, because the views and the address checks below need the input to stay alive
  // and in place.
  const std::string input = "$argon2id$v=19$m=1$" + kSalt + "$" + kHash;
  PhcResult<PhcHash> parsed = parsePhc(input);
  ASSERT_TRUE(parsed);
  const PhcHash& hash = parsed.value();
  // One past the start, to step over the leading "$".
  EXPECT_EQ(hash.identifier.data(), input.data() + 1);
  EXPECT_EQ(hash.salt->data(), input.data() + input.find(kSalt));
  // An equal address would mean that the parameters still depend on the caller's buffer.
  EXPECT_NE(hash.params.view().data(), input.data() + input.find("m=1"));
  std::vector<std::uint8_t> expected;
  // Builds the bytes 0 to 31, which kHash encodes.
  for (std::uint8_t i = 0; i < 32; ++i) expected.push_back(i);
  EXPECT_EQ(std::vector<std::uint8_t>(hash.output->bytes().begin(), hash.output->bytes().end()),
            expected);
}

// Repeated names are neither merged nor rejected, so code that looks for m must decide what a
// second one means. An empty value is still a pair.
TEST(PhcParse, RepeatedNamesAreIteratedInOrder) {
  // The joined input is a temporary that ends with this statement, and the identifier and salt
  // views end with it. Only the parameters, which are a copy, are read below.
  PhcResult<PhcHash> parsed = parsePhc("$argon2id$m=1,t=2,m=3,data=$" + kSalt);
  ASSERT_TRUE(parsed);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (PhcParam param : parsed.value().params) pairs.emplace_back(param.name, param.value);
  std::vector<std::pair<std::string, std::string>> expected = {
      {"m", "1"}, {"t", "2"}, {"m", "3"}, {"data", ""}};
  EXPECT_EQ(pairs, expected);
}

}  // namespace
}  // namespace argonite
