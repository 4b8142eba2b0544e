/*
 * Sends messages through the binary, byte string and JSON forms of ProtoBufUtils and back. Good
 * input must come back equal and leave the log empty. Bad input must end in proto::ParseError,
 * with a log line that names the operation and the message type.
 */
#include "bootstrap/proto_buf_utils.h"

#include "chat/schema/qvrpc.privatechat.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

using chat::GetDialogKeyResp;

class ProtoBuf : public EngineTest {
 protected:
  const ProtoBufUtils& utils = ProtoBufUtils::instance();
};

TEST_F(ProtoBuf, ReadsBackEachFormWithoutLogging) {
  const GetDialogKeyResp keys{.ErrorCode = -2, .RetryUid = {7, 1LL << 60}, .Entry = {{"z", {.AesIV = "é"}}, {"a", {}}}};
  EXPECT_EQ(utils.DeSerializeByBytes<GetDialogKeyResp>(utils.SerializeToBytes(keys)), keys);
  EXPECT_EQ(utils.DeSerializeByByteString<GetDialogKeyResp>(utils.SerializeToByteString(keys)), keys);
  // No bytes at all are a valid encoding, that of a message with only default values.
  EXPECT_EQ(utils.DeSerializeByBytes<GetDialogKeyResp>({}), GetDialogKeyResp{});

  // Compared as bytes, in which the order of the map shows.
  const auto from_json = utils.DeSerializeByString<GetDialogKeyResp>(R"({
    "entry": {"z": {"aesIV": "\u00e9"}, "a": {}}, "errorCode": -2, "serverSign": null,
    "retryUid": [7, "1152921504606846976"]})");
  // A null serverSign counts as unset, and the quoted number is 1 << 60, so both sides encode
  // alike.
  EXPECT_EQ(from_json.ToByteArray(), keys.ToByteArray());
  EXPECT_EQ(log->text(), "");
}

TEST_F(ProtoBuf, LogsAFailureUnderItsOperationAndPassesItOn) {
  // 0x12 announces field 2 with a length, and 0x05 promises five bytes that never come.
  const Bytes truncated = {0x12, 0x05};
  EXPECT_THROW(utils.DeSerializeByBytes<GetDialogKeyResp>(truncated), proto::ParseError);
  EXPECT_THROW(utils.DeSerializeByByteString<chat::User>(truncated), proto::ParseError);
  EXPECT_THROW(utils.DeSerializeByString<chat::User>("{"), proto::ParseError);
  EXPECT_THAT(log->errors(), ElementsAre("fail to DeSerializeByBytes type is storyshell::chat::GetDialogKeyResp",
                                         "fail to DeSerializeByByteString type is storyshell::chat::User",
                                         "fail to DeSerializeByString type is storyshell::chat::User"));
}

TEST_F(ProtoBuf, RefusesJsonThatIsNotTheMessage) {
  // 2147483648 is one more than an int32 holds, and the byte 0xFF occurs in no UTF-8 text. The
  // 200,000 open brackets must be refused without using up the stack.
  const std::string cases[] = {"",
                               "null",
                               "7",
                               "[]",
                               "[{}]",
                               "{} {}",
                               R"({"other": 1})",
                               R"({"errorCode": "many"})",
                               R"({"errorCode": 2147483648})",
                               R"({"errorMessage": {}})",
                               "{errorCode: 1,}",
                               R"({"entry": [1]})",
                               "{\"errorMessage\": \"\xFF\"}",
                               R"({"retryUid": )" + std::string(200'000, '[')};
  for (const std::string& json : cases) {
    // Shows 40 characters at most, because the last case is huge.
    EXPECT_THROW(utils.DeSerializeByString<GetDialogKeyResp>(json), proto::ParseError) << json.substr(0, 40);
  }
}

}  // namespace
}  // namespace storyshell
