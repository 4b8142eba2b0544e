/*
 * Checks the text helpers on fixed examples, above all on malformed input: Base64 throws, a bad
 * URL escape stays as written, and invalid text becomes U+FFFD.
 */
#include <set>

#include "platform/crypto/base64.h"
#include "platform/http/url.h"
#include "platform/text/text_hash.h"
#include "tests/support/aimed_keys.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

using namespace std::string_view_literals;

TEST(Base64, ReadsWhatItWritesAndNothingLoose) {
  for (const auto& [plain, encoded] : {std::pair{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"\xFB\xFF\xBF", "+/+/"}}) {
    EXPECT_EQ(EncodeBase64(AsBytes(plain)), encoded);
    EXPECT_EQ(DecodeBase64(encoded), ToBytes(plain));
  }
  EXPECT_EQ(DecodeBase64("Zm\r\n8=\n"), ToBytes("fo"));
  // Line breaks pass even inside a group, but missing or misplaced padding, text after the padding
  // and the URL alphabet are refused.
  for (const char* text : {"Zg", "Zg=", "Z===", "====", "Zg==Zg==", "Zm-_", "{\"a\"", "Zm8\xC1"}) {
    EXPECT_THROW(DecodeBase64(text), std::invalid_argument) << text;
  }
}

TEST(TextHash, IsSipHashUnderASecretThatKeysAimedAtTheStandardHashMiss) {
  // The reference values of SipHash-2-4 under the key 00 01 ... 0f, for the messages of 0 and 15 bytes 00 01 ...
  constexpr SipKey kKey{0x0706050403020100, 0x0f0e0d0c0b0a0908};
  std::string message;
  EXPECT_EQ((SipHash<2, 4>(kKey, message)), 0x726fdb47dd0e0e31);
  for (char byte = 0; byte < 15; ++byte) message += byte;
  EXPECT_EQ((SipHash<2, 4>(kKey, message)), 0xa129ca6149be45e5);

  const std::vector<std::string> aimed = KeysOfOneStandardHash(1000);
  std::set<std::size_t> hashes;
  for (const std::string& key : aimed) hashes.insert(TextHash()(key));
  EXPECT_EQ(hashes.size(), aimed.size());
}

TEST(Urls, DecodeOnlyEscapesThatFormCharacters) {
  // A bare + is a space and %2b a plus; %FF stays because that byte alone is no UTF-8 character.
  EXPECT_EQ(UnescapeUrl("a+%E6%B1%89%2b%FF%4%zz%"), "a 汉+%FF%4%zz%");
  EXPECT_EQ(FormPost("u", {{"a b", "+/=汉"}, {"c", ""}}).body, "a%20b=%2B%2F%3D%E6%B1%89&c=");
}

TEST(Concatenation, TakesANullPointerForNoText) {
  const char* absent = nullptr;
  EXPECT_EQ(Concat("a", nullptr, absent, NullableText(), 'b'), "ab");
}

TEST(Encodings, FollowTheByteOrderMarkAndReplaceWhatIsInvalid) {
  // The sv suffix keeps the zero bytes at which a C string would end. The mark FF FE 00 00 also
  // begins like the two-byte FF FE, so the longer one must be recognised first. After FF FE, the
  // bytes 3D D8 00 DE are the surrogate pair D83D DE00, one character.
  for (const auto& [bytes, text] : {std::pair{"\xEF\xBB\xBFx"sv, "x"},
                                    {"x\xE6\xB1"sv, "x\uFFFD"},
                                    {"\xFF\xFEx\0\x3D\xD8\x00\xDE"sv, "x😀"},
                                    {"\xFE\xFF\0x\xD8\x3D"sv, "x\uFFFD"},
                                    {"\xFF\xFE\0\0\x00\xF6\x01\0"sv, "😀"},
                                    {"\0\0\xFE\xFF\0\0\0x\xFF"sv, "x\uFFFD"}}) {
    EXPECT_EQ(DecodeText(AsBytes(bytes)), text);
  }
}

}  // namespace
}  // namespace storyshell
