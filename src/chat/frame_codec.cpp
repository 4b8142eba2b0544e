#include "chat/frame_codec.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include <google/protobuf/io/coded_stream.h>

#include "bootstrap/logger.h"
#include "bootstrap/proto_buf_utils.h"
#include "platform/text/concat.h"

namespace storyshell::chat {
namespace {

constexpr std::size_t kLengthOffset = 2;
constexpr std::size_t kEnvelopeOffset = kLengthOffset + sizeof(std::int32_t);

// Throws if the buffer ends before those bytes do.
ByteView Slice(ByteView buffer, std::size_t offset, std::size_t count) {
  if (buffer.size() < offset + count) {
    throw std::out_of_range(Concat("The frame has ", buffer.size(), " bytes and needs ", offset + count));
  }
  return buffer.subspan(offset, count);
}

std::int32_t TotalLength(ByteView buffer) {
  std::uint32_t length = 0;
  google::protobuf::io::CodedInputStream::ReadLittleEndian32FromArray(
      Slice(buffer, kLengthOffset, sizeof length).data(), &length);
  return static_cast<std::int32_t>(length);
}

ByteView Envelope(ByteView buffer, std::int32_t total_length) {
  if (total_length < QVConstant::NETWORK_RESPONSE_HEADER_SIZE) {
    throw std::out_of_range(Concat("The total length ", total_length, " is less than that of an empty frame"));
  }
  return Slice(buffer, kEnvelopeOffset,
               static_cast<std::size_t>(total_length - QVConstant::NETWORK_RESPONSE_HEADER_SIZE));
}

}  // namespace

Bytes BinaryWebSocketFrameEncoder::Encode(const QVNetworkRequest& request) {
  const Bytes envelope = ProtoBufUtils::instance().SerializeToBytes(request);
  const std::size_t total_length = envelope.size() + QVConstant::NETWORK_REQUEST_HEADER_SIZE;
  if (!std::in_range<std::int32_t>(total_length)) throw std::length_error("A frame cannot be longer than 2 GiB");

  Bytes frame(total_length);
  frame[0] = QVConstant::APP_STX;
  frame[1] = QVConstant::STX_PADDING;
  google::protobuf::io::CodedOutputStream::WriteLittleEndian32ToArray(static_cast<std::uint32_t>(total_length),
                                                                      &frame[kLengthOffset]);
  std::ranges::copy(envelope, &frame[kEnvelopeOffset]);
  frame.back() = QVConstant::ETX;
  return frame;
}

std::optional<QVNetworkResponse> BinaryWebSocketFrameDecoder::Decode(ByteView buffer) {
  try {
    const ByteView start = Slice(buffer, 0, kLengthOffset);
    if (start[0] != QVConstant::SERVER_STX || start[1] != QVConstant::STX_PADDING) {
      Logger::LogError("Message format error: stx1={0:", start[0], "} stx2={1:", start[1], "}");
      return std::nullopt;
    }
    const std::int32_t total_length = TotalLength(buffer);
    if (total_length > DATAGRAM_MAX_LEN) {
      Logger::LogError("Length of datagram larger than {", DATAGRAM_MAX_LEN, "}, ignoring...");
      return std::nullopt;
    }
    const ByteView envelope = Envelope(buffer, total_length);
    return ProtoBufUtils::instance().DeSerializeByBytes<QVNetworkResponse>(envelope);
  } catch (const proto::ParseError& error) {
    Logger::LogError("Failed to parse message  ", error.what());
  } catch (const std::exception& error) {
    Logger::LogError("Error decoding message  ", error.what());
  }
  return std::nullopt;
}

}  // namespace storyshell::chat
