#pragma once

#include <string_view>
#include <typeinfo>

#include "bootstrap/logger.h"
#include "bootstrap/singleton_mono.h"
#include "platform/bytes.h"
#include "platform/proto/message.h"
#include "platform/text/text.h"

namespace storyshell {

// Holds no state: once the instance is at hand, any thread may use it.
class ProtoBufUtils : public SingletonMono<ProtoBufUtils> {
 public:
  Bytes SerializeToBytes(const proto::GeneratedMessage auto& message) const { return message.ToByteArray(); }
  proto::ByteString SerializeToByteString(const proto::GeneratedMessage auto& message) const {
    return message.ToByteArray();
  }

  // Each of these logs a failure as an error and passes it on: proto::ParseError for malformed input.
  template <proto::GeneratedMessage T>
  T DeSerializeByBytes(ByteView packct) const {
    return Logged("DeSerializeByBytes", [&] { return T::Parser.ParseFrom(packct); });
  }
  template <proto::GeneratedMessage T>
  T DeSerializeByByteString(const proto::ByteString& packct) const {
    return Logged("DeSerializeByByteString", [&] { return T::Parser.ParseFrom(packct); });
  }
  // `packct` is in the proto3 JSON mapping.
  template <proto::GeneratedMessage T>
  T DeSerializeByString(std::string_view packct) const {
    return Logged("DeSerializeByString", [&] { return T::Parser.ParseJson(packct); });
  }

 private:
  static auto Logged(std::string_view operation, const auto& parse) {
    try {
      return parse();
    } catch (...) {
      Logger::LogError("fail to ", operation, " type is ", FullTypeName(typeid(decltype(parse()))));
      throw;
    }
  }
};

}  // namespace storyshell
