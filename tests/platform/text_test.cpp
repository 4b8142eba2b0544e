#include "platform/crypto/base64.h"
#include "platform/http/url.h"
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
  for (const char* text : {"Zg", "Zg=", "Z===", "====", "Zg==Zg==", "Zm-_", "{\"a\"", "Zm8\xC1"}) {
    EXPECT_THROW(DecodeBase64(text), std::invalid_argument) << text;
  }
}

TEST(Urls, DecodeOnlyEscapesThatFormCharacters) {
  EXPECT_EQ(UnescapeUrl("a+%E6%B1%89%2b%FF%4%zz%"), "a 汉+%FF%4%zz%");
  EXPECT_EQ(FormPost("u", {{"a b", "+/=汉"}, {"c", ""}}).body, "a%20b=%2B%2F%3D%E6%B1%89&c=");
}

TEST(Concatenation, TakesANullPointerForNoText) {
  const char* absent = nullptr;
  EXPECT_EQ(Concat("a", nullptr, absent, NullableText(), 'b'), "ab");
}

TEST(Encodings, FollowTheByteOrderMarkAndReplaceWhatIsInvalid) {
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
