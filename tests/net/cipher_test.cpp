// The vectors are made with: printf %s TEXT | openssl enc -aes-128-cbc -K KEY_IN_HEX -iv IV_IN_HEX -a -A

#include "net/aes_cryptor.h"
#include "net/http_manager.h"
#include "platform/crypto/base64.h"
#include "platform/http/http_client.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

// Key and IV have 16 bytes each, as AES-128 in CBC mode requires.
constexpr const char* kKey = "0123456789abcdef";
constexpr const char* kIv = "fedcba9876543210";

class Cipher : public EngineTest {};

TEST_F(Cipher, MatchesFixedVectorsWithTheIvCutOrFilled) {
  struct Vector {
    NullableText iv;
    std::string plaintext;
    std::string ciphertext;
  };
  // A long IV is cut to 16 bytes, and a short or null one is filled up. Padding always adds at
  // least a byte: empty text becomes one block of 16 bytes, and 16 bytes of text become 32.
  for (const Vector& vector : {Vector{"fedcba9876543210 and more", "", "PEks7dlUzDg/PT7pPnKEhA=="},
                               Vector{"abc", "sixteen bytes...", "eVxZPnINC8SmhxiJUoJihQWrdou1rZCkT2CafVA6P4E="},
                               Vector{std::nullopt, "text", "zx2fdU0ducYg7aGYHymycQ=="}}) {
    EXPECT_EQ(AESCryptor::Encrypt(AsBytes(vector.plaintext), kKey, vector.iv), DecodeBase64(vector.ciphertext));
    EXPECT_EQ(AESCryptor::Decrypt(DecodeBase64(vector.ciphertext), kKey, vector.iv), ToBytes(vector.plaintext));
  }
}

TEST_F(Cipher, AFailureIsAnErrorLineAndNull) {
  EXPECT_FALSE(AESCryptor::Encrypt(AsBytes("text"), "short key", kIv));
  // Six characters but 18 bytes in UTF-8: this IV gives an error instead of being cut like the one
  // above.
  EXPECT_FALSE(AESCryptor::Encrypt(AsBytes("text"), kKey, "汉字汉字汉字"));
  EXPECT_FALSE(AESCryptor::Decrypt({}, kKey, kIv));
  // 17 bytes, one more than a block.
  EXPECT_FALSE(AESCryptor::Decrypt(AsBytes("not a whole block"), kKey, kIv));
  // The ciphertext is the canned reply of the next test, which decrypts with kKey; here the wrong
  // key makes it fail.
  EXPECT_FALSE(AESCryptor::Decrypt(DecodeBase64("H1TWWTVGBn2Utg3sCH5bUA=="), kIv, kIv));
  EXPECT_THAT(log->errors(), SizeIs(5));
}

TEST_F(Cipher, TheFormAndTheReplyMatchFixedVectors) {
  // Keeps each request for inspection and answers with a fixed ciphertext, which the manager must
  // decrypt into the text expected below.
  struct CannedHttp : HttpClient {
    Task<HttpResponse> Send(HttpRequest request) override {
      requests.push_back(std::move(request));
      co_return {.body = "H1TWWTVGBn2Utg3sCH5bUA=="};
    }
    std::vector<HttpRequest> requests;
  };
  const auto http = std::make_shared<CannedHttp>();
  options.http = http;
  // With a single pair, kIndex can only be 0, which keeps the expected body fixed. The options are
  // set before Restart() so that the new run uses them.
  options.settings.cipher_pairs = {{kKey, kIv}};
  Restart();

  HttpManager::instance().UrlAddress = "https://game.example";
  const JsonRef request = JsonRef::Object({{"bizFields", "汉"}, {"sKey", "k"}});
  EXPECT_EQ(Await(HttpManager::instance().GetGlobalParamAsyncApi(request)), R"({"errorCode":0})");
  const HttpRequest& post = http->requests.at(0);
  EXPECT_EQ(post.method, HttpRequest::Method::kPost);
  EXPECT_EQ(post.url, "https://game.example/app/h5/sdk/brand/getglobalparamidc");
  EXPECT_THAT(post.headers, ElementsAre(testing::Pair("content-type", "application/x-www-form-urlencoded")));
  // The Base64 signs +, / and = appear as %2B, %2F and %3D, since a bare + in a form body would be
  // read as a space.
  EXPECT_EQ(post.body,
            "kIndex=0&osCode=7&protocolVersion=2&request=u8l0adIPdGD6LJ2%2BshzuLG0uB%2FdRXMYAh6DnGr8cNpA%3D");
  EXPECT_FALSE(post.timeout);
}

TEST(ExampleSettings, Load) { EXPECT_THAT(LoadSettings(STORYSHELL_EXAMPLE_SETTINGS).cipher_pairs, SizeIs(5)); }

}  // namespace
}  // namespace storyshell
