#include "platform/log/masking.h"

#include <cctype>

#include "platform/http/url.h"

#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

TEST(Masking, HidesAllButTheLastFourCharactersOfEachSecret) {
  for (const auto& [line, masked] : {
           std::pair{R"({"sKey":"abcdefgh","key":"abcdefgh"})", R"({"sKey":"****efgh","key":"abcdefgh"})"},
           {R"("token" : "令牌令牌令牌" x)", R"("token" : "**令牌令牌" x)"},
           {R"("targetTokens": ["abcdef", 1234567], "n": 1234567)",
            R"("targetTokens": ["**cdef", ***4567], "n": 1234567)"},
           {R"("R.list[0].token": "ab\"cdefg\\", "a": "abcdefg")",
            R"("R.list[0].token": "*******fg\\", "a": "abcdefg")"},
           {R"("accessKeyId":"abcde","accessKeySecret":"abcde","securityToken":"abcde")",
            R"("accessKeyId":"*bcde","accessKeySecret":"*bcde","securityToken":"*bcde")"},
           {R"("aesIV":"abcde","EncryptKey":"abcde")", R"("aesIV":"*bcde","EncryptKey":"*bcde")"},
           {R"("token": "cut off)", R"("token": "*** off)"},
           {"https://h/?Token=abcdefgh&env=testing#x", "https://h/?Token=****efgh&env=testing#x"},
           {"u=h%3FsKey%3Dabcdefgh%26env%3Dtesting", "u=h%3FsKey%3D****efgh%26env%3Dtesting"},
           {R"("h?a=1\u0026sKey\u003dab\/cdefgh\u0026b=testing")",
            R"("h?a=1\u0026sKey\u003d******efgh\u0026b=testing")"},
           {R"(\"h?token=abcdefgh\",)", R"(\"h?token=****efgh\",)"},
           {"u=%7B%22token%22%3A%22abcdefgh%22%7D", "u=%7B%22token%22%3A%22****efgh%22%7D"},
           {"u=%22token%22%3A%20%22abcdefgh%22&n=1", "u=%22token%22%3A%20%22****efgh%22&n=1"},
           {"u=%22sKey%22+%3a+%22ab%5C%22cdefgh%22", "u=%22sKey%22+%3a+%22**********efgh%22"},
           {"%22targetTokens%22%3A%5B%0A%22abcdef%22%2C+1234567%5D%2C%22n%22%3A1234567",
            "%22targetTokens%22%3A%5B%0A%22**cdef%22%2C+***4567%5D%2C%22n%22%3A1234567"},
           {"%255C%2522token%255C%2522%253A%2B%255C%2522abcdefgh%255C%2522",
            "%255C%2522token%255C%2522%253A%2B%255C%2522****efgh%255C%2522"},
           {"u=h%3Ftoken%3Da%22b%23c%20defgh%26b", "u=h%3Ftoken%3D*************efgh%26b"},
           {"u=h%253FsKey%253Dabcdefgh%2526b", "u=h%253FsKey%253D****efgh%2526b"},
           {R"({"error":"bad token: expired","code":40101})", R"({"error":"bad token: expired","code":40101})"},
           {"[token] => abcdefgh\n[env] => testing\n", "[token] => ****efgh\n[env] => testing\n"},
           {"R.list[0].token: abcdefgh", "R.list[0].token: ****efgh"},
           {"R.targetTokens[0]: abcdefgh", "R.targetTokens[0]: ****efgh"},
           {R"({"R.targetTokens[0]":"abcdefgh"})", R"({"R.targetTokens[0]":"****efgh"})"},
           {"https://h/?tokens[0]=abcdefgh&env=testing", "https://h/?tokens[0]=****efgh&env=testing"},
           {"R.targetTokens: [\n  \"abcdefgh\",\n  12345678\n]\nn: 12345678",
            "R.targetTokens: [\n  \"****efgh\",\n  ****5678\n]\nn: 12345678"},
           {R"({"token":{"a":["abcdefgh"]},"n":"abcdefgh"})", R"({"token":{"a":["****efgh"]},"n":"abcdefgh"})"},
           {"env: testing\ntoken: abcdefgh", "env: testing\ntoken: ****efgh"},
           {"R.tokens.alice: abcdefgh", "R.tokens.alice: ****efgh"},
           {R"("bizContentValue":"abcde","key":"R.token")", R"("bizContentValue":"*bcde","key":"R.token")"},
           {R"("bizContentValue":"abcde","key":"R.name")", R"("bizContentValue":"abcde","key":"R.name")"},
           {R"("bizContentValue":"abcde","key":"R.name","note":"a token")",
            R"("bizContentValue":"abcde","key":"R.name","note":"a token")"},
           {R"("bizContentValue":{"a":["abcde"]},"key":"R.tokens[1]")",
            R"("bizContentValue":{"a":["*bcde"]},"key":"R.tokens[1]")"},
           {R"(user Token is null, "token": null)", R"(user Token is null, "token": null)"},
           // What a reader may take for a secret name, and the user part of a URL.
           {"h?sessionKey=abcdefgh&token[]=abcdefgh&token =abcdefgh&tok+en=abcdefgh&Pass_Word+=abcdefgh&n=abcdefgh",
            "h?sessionKey=****efgh&token[]=****efgh&token =****efgh&tok+en=****efgh&Pass_Word+=****efgh&n=abcdefgh"},
           {"h?to/#ken=abcdefgh&%7/#4oken=abcdefgh&a%5Btoken%5D=abcdefgh",
            "h?to/#ken=****efgh&%7/#4oken=****efgh&a%5Btoken%5D=****efgh"},
           {R"({"clientSecret":"abcdefgh","pubKey":"abcdefgh","sessionId":12345678})",
            R"({"clientSecret":"****efgh","pubKey":"abcdefgh","sessionId":****5678})"},
           {"https://alice:Hunter2Secret99@h/?server=bob:Passw0rdZebra@good.test:20443&a+b=1",
            "https://*****************et99@h/?server=*************ebra@good.test:20443&a+b=1"},
           {R"("wss:\/\/tokenuser@h", mail alice@example.com, https://h/@home)",
            R"("wss:\/\/*****user@h", mail alice@example.com, https://h/@home)"},
           {"https%3A%2F%2Fa%3Ap%40ss%40h", "https%3A%2F%2F******40ss%40h"},
           {"GET https://alice:pw(9)Secret@h/", "GET https://*************cret@h/"},
           {"https://alice:a'b!c$d&e=f*g+h,i;j=Secret99@h/?env=test&server=bob:Passw0rd=Zebra@good.test:20443",
            "https://******************************et99@h/?env=test&server=**************ebra@good.test:20443"},
           {"(see alice:Hunter2=Zebra99@h, key=mail(alice@example.com)&b=(c))",
            "(see *****************ra99@h, key=mail(alice@example.com)&b=(c))"},
           // A name is read whole, as IsSecretName reads it.
           {R"({"password1":"hunter22","session_id":"abcdefgh","api_key":"abcdefgh","s_key":"abcdefgh"})",
            R"({"password1":"****er22","session_id":"****efgh","api_key":"****efgh","s_key":"****efgh"})"},
           {R"({"access_key_id":"abcdefgh","private-key":"abcdefgh","aes_key":"abcdefgh","secret2":"abcdefgh"})",
            R"({"access_key_id":"****efgh","private-key":"****efgh","aes_key":"****efgh","secret2":"****efgh"})"},
           {R"({"a[token]":"abcdefgh","my-token-name":"abcdefgh","key2":"abcdefgh","token_count":12345678})",
            R"({"a[token]":"****efgh","my-token-name":"abcdefgh","key2":"abcdefgh","token_count":12345678})"},
           {"[api_key] => abcdefgh\nsession_id: abcdefgh\n[token_count] => 12345678\n",
            "[api_key] => ****efgh\nsession_id: ****efgh\n[token_count] => 12345678\n"},
           {"h?token= abc123&env=test", "h?token=***c123&env=test"},
       }) {
    EXPECT_EQ(MaskSecrets(line), masked);
  }
}

// "name@2x.png" is how games name an asset's sizes: a user without a password stands only after the "//" of an
// authority, while "user:password@" is one wherever it stands.
TEST(Masking, TakesAUserWithoutAPasswordOnlyAfterTheSlashesOfAnAuthority) {
  for (const auto& [line, masked] : {
           std::pair{"LoadAsset failed: Textures/background@2x.png", "LoadAsset failed: Textures/background@2x.png"},
           {"https://cdn.example/ui/button_large@2x.png ui//icon@3x.png",
            "https://cdn.example/ui/button_large@2x.png ui//icon@3x.png"},
           {R"({"url":"https:\/\/cdn.example\/ui\/button@2x.png","a":"Textures%2Fbg%403x.png"})",
            R"({"url":"https:\/\/cdn.example\/ui\/button@2x.png","a":"Textures%2Fbg%403x.png"})"},
           {"https://bob:correct-horse@host.example/", "https://*************orse@host.example/"},
           {"https://alice@h/ (//tokenuser@h/x)", "https://*lice@h/ (//*****user@h/x)"},
           {"server=bob:Passw0rdZebra@good.test:20443", "server=*************ebra@good.test:20443"},
       }) {
    EXPECT_EQ(MaskSecrets(line), masked);
  }
}

// As the names that a launch URL's query holds: with blanks, "+" or "/#" inside, or escaped.
TEST(Masking, ReadsANameWholeInJsonAndInListings) {
  for (const auto& [line, masked] : {
           std::pair{R"({"pass word":"abcdefgh","Pass+Word":"abcdefgh","to/#ken":"abcdefgh","n":"abcdefgh"})",
                     R"({"pass word":"****efgh","Pass+Word":"****efgh","to/#ken":"****efgh","n":"abcdefgh"})"},
           {R"({"user":{"pass word":{"v":["abcdefgh",12345678]}},"n":12345678})",
            R"({"user":{"pass word":{"v":["****efgh",****5678]}},"n":12345678})"},
           {R"({"bizContent":"{\"SE\\u0043RET\":\"abcdefgh\",\"pass%20word\":\"abcdefgh\"}"})",
            R"({"bizContent":"{\"SE\\u0043RET\":\"****efgh\",\"pass%20word\":\"****efgh\"}"})"},
           {"[pass word] => abcdefgh\n[to/#ken] => abcdefgh\n[env] => testing\n",
            "[pass word] => ****efgh\n[to/#ken] => ****efgh\n[env] => testing\n"},
           {"pass word: abcdefgh\nPass+Word: abcdefgh\nenv: testing",
            "pass word: ****efgh\nPass+Word: ****efgh\nenv: testing"},
           // An entry of a listing may be indented, as one within another is.
           {"db:\n  password: abcdefgh\n\tpass word: abcdefgh\n  - token: abcdefgh\n  user: abcdefgh",
            "db:\n  password: ****efgh\n\tpass word: ****efgh\n  - token: ****efgh\n  user: abcdefgh"},
           {R"("bizContentValue":"abcdefgh","key":"R.pass word")",
            R"("bizContentValue":"****efgh","key":"R.pass word")"},
           {R"({"token count":12345678,"my token name":"abcdefgh","note":"a pass word: abcdefgh"})",
            R"({"token count":12345678,"my token name":"abcdefgh","note":"a pass word: abcdefgh"})"},
       }) {
    EXPECT_EQ(MaskSecrets(line), masked);
  }
}

// A sentence before ": " is not a listing's name, though it mentions a token, a session, a secret or a password.
TEST(Masking, LeavesErrorsAndProseThatOnlyMentionASecretBeforeAColon) {
  for (const std::string_view line : {
           "Failed to refresh token: HTTP 503 Service Unavailable",
           "Could not restore the session: the save is from an older version",
           "Lost the session token: reconnecting in 5 s",
           "Secret ending unlocked: the lighthouse keeper",
           "Remember your password: it is written on the wall",
       }) {
    EXPECT_EQ(MaskSecrets(std::string(line)), line);
  }
}

// Each byte that is not part of a valid UTF-8 character counts as a character of its own.
TEST(Masking, HidesSecretBytesThatAreNotUtf8) {
  for (const auto& [line, masked] : {
           std::pair{"{\"token\":\"\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\"}",
                     "{\"token\":\"******\x86\x87\x88\x89\"}"},
           {"password=ab\xbf\xbf\xbf\xbf\xbf\xbf"
            "cd&n=1",
            "password=******\xbf\xbf"
            "cd&n=1"},
           {"token: \xe4\xbb\xa4\xe4\xbb"
            "abc\xf0\x9f\x98\x80",
            "token: ***abc\xf0\x9f\x98\x80"},
       }) {
    EXPECT_EQ(MaskSecrets(line), masked);
  }
}

TEST(Masking, ReachesIntoJsonHeldAsText) {
  const auto wrapped = [](const char* one, const char* other) {
    Json json = {{"list", {{{"token", one}, {"note", "visible"}}}}, {"targetTokens", {other, other}}};
    for (int depth = 0; depth < 3; ++depth) json = {{"bizContent", ToIndented(json)}};
    return ToIndented(json);
  };
  EXPECT_EQ(MaskSecrets(wrapped("abcdefgh", "12345678")), wrapped("****efgh", "****5678"));
}

TEST(Masking, NoDepthOfPercentEncodingShowsASecret) {
  const auto encoded = [](std::string_view text) {
    std::string escaped;
    for (const char c : text) {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        escaped += c;
      } else {
        escaped += {'%', "0123456789ABCDEF"[(c >> 4) & 0xF], "0123456789ABCDEF"[c & 0xF]};
      }
    }
    return escaped;
  };
  std::string line = "h?token=abcdefgh&env=testing";
  for (int depth = 1; depth <= 8; ++depth) {
    line = encoded(line);
    std::string masked = MaskSecrets(line);
    for (int level = 0; level < depth; ++level) masked = PercentDecode(masked);
    EXPECT_EQ(masked, "h?token=****efgh&env=testing") << depth;
  }
}

// In quadratic time these lines would outlast the test's time limit.
TEST(Masking, CopesWithALongLineOfSecretNames) {
  for (const auto& [piece, masked_piece] : {std::pair{"token%3Dabcde%26", "token%3D*bcde%26"},
                                            {"token,", "token,"},
                                            {"\ntoken: abcde", "\ntoken: *bcde"},
                                            {"%22token%22%3A%5B%22abcde%22%5D", "%22token%22%3A%5B%22*bcde%22%5D"},
                                            {"\\", "\\"},
                                            {"%252525", "%252525"},
                                            {"token%252525253Dabcde%2525252526", "token%252525253D*bcde%2525252526"}}) {
    std::string line;
    std::string masked;
    while (line.size() < 1'000'000) {
      line += piece;
      masked += masked_piece;
    }
    EXPECT_TRUE(MaskSecrets(line) == masked) << piece;
  }
}

TEST_F(EngineTest, EveryChannelIsMaskedAndARememberedSecretNeedsNoName) {
  RememberSecret("remembered-0001");
  RememberSecret("remembered/0002");
  EngineLog::Console("bad key remembered-0001");
  LogExceptions([] { throw std::runtime_error("token=abcdefgh"); });
  // Echoed by a server that escapes "/" in JSON, or in a form body.
  EngineLog::Console(R"({"error":"bad key remembered\/0002, remembered%2F0002"})");
  EXPECT_EQ(log->text(),
            "bad key ***********0001\ntoken=****efgh\n"
            R"({"error":"bad key ************0002, *************0002"})"
            "\n");
}

TEST_F(EngineTest, EveryRememberedSecretIsMaskedWithoutItsName) {
  std::string line;
  std::string masked;
  for (std::size_t i = 0; i < kMostRememberedSecrets; ++i) {
    const std::string token = Concat("player-token-", 10'000 + i);
    RememberSecret(token);
    line += token + ' ';
    masked += Mask(token) + ' ';
  }
  EngineLog::Console(line);
  EXPECT_EQ(log->text(), masked + '\n');
}

}  // namespace
}  // namespace storyshell
