#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <google/protobuf/io/coded_stream.h>

#include "platform/proto/wire_format.h"

// Two sinks with one interface, so that a message's size and its bytes come from the same code and cannot disagree.
namespace storyshell::proto {

// Counts the bytes that a WireWriter would write.
class WireCounter {
 public:
  void Varint(std::uint64_t value) { size_ += google::protobuf::io::CodedOutputStream::VarintSize64(value); }
  void Raw(const auto& bytes) { size_ += bytes.size(); }
  void Fields(const auto& message) { size_ += static_cast<std::size_t>(message.CalculateSize()); }

  void Record(std::uint32_t number, const auto& write_content) {
    const std::size_t length = Measure(write_content);
    Varint(Tag{number, WireType::kRecord}.Encode());
    Varint(length);
    size_ += length;
  }

  // The number of bytes that `write` puts into the sink that it is called with.
  static std::size_t Measure(const auto& write) {
    WireCounter counter;
    write(counter);
    return counter.size_;
  }

 private:
  std::size_t size_ = 0;
};

// Writes into memory that a WireCounter has sized; it checks no bounds.
class WireWriter {
 public:
  explicit WireWriter(std::uint8_t* out) : out_(out) {}

  void Varint(std::uint64_t value) {
    out_ = google::protobuf::io::CodedOutputStream::WriteVarint64ToArray(value, out_);
  }
  void Raw(const auto& bytes) {
    out_ = std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out_);
  }
  void Fields(const auto& message) { out_ = message.WriteToArray(out_); }

  // Writes a length-delimited field. `write_content` is called twice: with a counter, then with this writer.
  void Record(std::uint32_t number, const auto& write_content) {
    Varint(Tag{number, WireType::kRecord}.Encode());
    Varint(WireCounter::Measure(write_content));
    write_content(*this);
  }

  [[nodiscard]] std::uint8_t* end() const { return out_; }

 private:
  std::uint8_t* out_;
};

}  // namespace storyshell::proto
