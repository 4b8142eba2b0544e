#pragma once

#include <cstdint>
#include <optional>

#include "chat/schema/qvrpc.network.message.h"
#include "platform/bytes.h"

// The frame around an envelope on a binary WebSocket message. It is neither compressed nor encrypted:
//
//   APP_STX or SERVER_STX | STX_PADDING | total length (int32, little-endian) | envelope | ETX
//
// Both directions go through the ProtoBufUtils singleton, so they belong on the main thread.
namespace storyshell::chat {

struct QVConstant {
  static constexpr std::uint8_t APP_STX = 'C';
  static constexpr std::uint8_t SERVER_STX = 'S';
  static constexpr std::uint8_t STX_PADDING = 0xFF;
  static constexpr std::uint8_t ETX = 0;

  // The bytes that a frame adds around its envelope, the end byte among them.
  static constexpr std::int32_t NETWORK_REQUEST_HEADER_SIZE = 7;
  static constexpr std::int32_t NETWORK_RESPONSE_HEADER_SIZE = 7;
};

struct BinaryWebSocketFrameEncoder {
  // The client frame around `request`. Throws std::length_error if its length would not fit the length field.
  [[nodiscard]] static Bytes Encode(const QVNetworkRequest& request);
};

struct BinaryWebSocketFrameDecoder {
  // The largest total length that is accepted.
  static constexpr std::int32_t DATAGRAM_MAX_LEN = 0x80000;

  // The envelope of the server frame at the start of `buffer`. The end byte may be missing, and neither it nor anything
  // after it is read. A frame that is refused is logged as an error and gives nothing; no exception leaves.
  [[nodiscard]] static std::optional<QVNetworkResponse> Decode(ByteView buffer);
};

}  // namespace storyshell::chat
