/*
 * Pins the chat socket's binary framing in both directions. A frame is two start bytes, a
 * four-byte little-endian length, an envelope message and an end byte, and the length counts the
 * whole frame. Requests start with 43 and responses with 53. A refused frame shows as nullopt plus
 * error lines in the log.
 */
#include "chat/frame_codec.h"

#include <string>

#include "chat/messages.h"
#include "tests/chat/hex.h"
#include "tests/support/engine_test.h"

namespace storyshell::chat {
namespace {

using ChatFrame = EngineTest;
using Encoder = BinaryWebSocketFrameEncoder;
using Decoder = BinaryWebSocketFrameDecoder;

TEST_F(ChatFrame, WrapsARequest) {
  EXPECT_EQ(Encoder::Encode({}), Hex("43 FF 07 00 00 00 00"));
  // 0x11 is 17: 6 bytes before the envelope, 10 of envelope and 1 end byte.
  EXPECT_EQ(Encoder::Encode({.CmdId = CmdId::HeartbeatReqCmdId, .Body = HeartbeatReq{.PingId = 1}.ToByteArray()}),
            Hex("43 FF 11 00 00 00 08 81 A0 80 80 01 42 02 08 01 00"));
}

TEST_F(ChatFrame, UnwrapsAResponseWhateverFollowsItsEnvelope) {
  EXPECT_EQ(Decoder::Decode(Hex("53 FF 07 00 00 00 00")), QVNetworkResponse{});
  // The length alone bounds the envelope, so the end byte may have another value, be missing, or
  // be followed by a second frame.
  for (const std::string end : {"00", "7F", "", "00 53 FF 07 00 00 00 00"}) {
    EXPECT_EQ(Decoder::Decode(Hex("53 FF 13 00 00 00 08 81 80 82 80 01 38 09 42 02 18 05 " + end)),
              (QVNetworkResponse{.CmdId = CmdId::HeartbeatRespCmdId, .SrcId = 9, .Body = {0x18, 0x05}}));
  }
  EXPECT_EQ(log->text(), "");
}

TEST_F(ChatFrame, AcceptsAFrameOfTheLargestLength) {
  // The frame adds 7 bytes, and the body's tag and length 4.
  const Bytes body(524288 - 7 - 4, 0xAB);
  Bytes frame = Encoder::Encode({.Body = body});
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 6), Hex("43 FF 00 00 08 00"));
  // Both envelopes keep the body in field 8, so a new start byte is enough to turn this request
  // into a response.
  frame[0] = QVConstant::SERVER_STX;
  EXPECT_EQ(Decoder::Decode(frame), QVNetworkResponse{.Body = body});
}

TEST_F(ChatFrame, LogsEveryRefusedFrame) {
  const auto undecodable = ElementsAre(testing::MatchesRegex("Error decoding message  [^ ].*"));
  // The lengths probe the edges: 0x80001 is one over the limit, 6 is below the 7 of an empty
  // frame, and FF FF FF FF and 00 00 00 80 are negative as signed 32-bit numbers.
  const struct {
    std::string hex;
    testing::Matcher<RecordingLog::Lines> errors;
  } cases[] = {
      {"", undecodable},
      {"43", undecodable},
      {"43 FF 07 00 00 00 00", ElementsAre("Message format error: stx1={0:67} stx2={1:255}")},
      {"53 00", ElementsAre("Message format error: stx1={0:83} stx2={1:0}")},
      {"53 FF 07 00 00", undecodable},
      {"53 FF 01 00 08 00", ElementsAre("Length of datagram larger than {524288}, ignoring...")},
      {"53 FF 06 00 00 00 00", undecodable},
      {"53 FF FF FF FF FF 00", undecodable},
      {"53 FF 00 00 00 80 00", undecodable},
      {"53 FF 09 00 00 00 08", undecodable},
      {"53 FF 09 00 00 00 42 01 00",
       ElementsAre("fail to DeSerializeByBytes type is storyshell::chat::QVNetworkResponse",
                   testing::MatchesRegex("Failed to parse message  [^ ].*"))},
  };
  for (const auto& [hex, errors] : cases) {
    log->Clear();
    EXPECT_EQ(Decoder::Decode(Hex(hex)), std::nullopt) << hex;
    EXPECT_THAT(log->errors(), errors) << hex;
  }
}

}  // namespace
}  // namespace storyshell::chat
