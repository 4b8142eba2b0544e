#pragma once

#include <cstdint>

#include "platform/json/json_ref.h"
#include "platform/text/text.h"

namespace storyshell {

// A parsed game message.
struct MsgData {
  virtual ~MsgData() = default;
  virtual void Dispose() {}
  // Throws when a member is missing or of the wrong kind. "content" may be null.
  virtual void Deserialize(JsonRef jObj);

  std::int32_t msgType = 0;
  JsonRef content;
};

// Message types and a content record that are offered to stories.
struct NetMessage {
  static constexpr std::int32_t MSG_JumpNode = 10001;
  static constexpr std::int32_t MSG_VRNL_ZHUAZHUA = 20001;
};

struct JumpNodeData {
  virtual ~JumpNodeData() = default;
  // An absent text is null; an absent number throws.
  virtual void Deserialize(JsonRef jObj);

  NullableText sendType;
  std::int32_t goodId = 0;
  std::int32_t sendId = 0;
  NullableText content;
};

}  // namespace storyshell
