#pragma once

#include <cstdint>

#include "platform/json/json_record.h"

namespace storyshell {

// The elements of the lists in batch requests.
struct GameServerReqParam {
  // The values of "type".
  static constexpr std::int32_t kAdd = 1;
  static constexpr std::int32_t kSubtract = 2;

  // In "paramList".
  struct FreshParamVo {
    NullableText bizFields;
    NullableText bizContent;
    STORYSHELL_JSON_FIELDS(bizFields, bizContent)
  };

  // In "stringParamList", and in "setIntegerParamList" with the integer as decimal text.
  struct FreshSdkStringParamPo {
    NullableText bizContentKey;
    NullableText bizContentValue;
    STORYSHELL_JSON_FIELDS(bizContentKey, bizContentValue)
  };

  // In "longParamList".
  struct FreshSdkLongParamPo {
    NullableText bizContentKey;
    std::int64_t value = 0;
    std::int64_t type = 0;
    std::int64_t limitValue = 0;
    STORYSHELL_JSON_FIELDS(bizContentKey, value, type, limitValue)
  };

  // These two are only offered to stories.
  struct FreshSdkIntegerParamPo {
    NullableText bizContentKey;
    std::int32_t value = 0;
    std::int32_t type = 0;
    std::int64_t limitValue = 0;
    STORYSHELL_JSON_FIELDS(bizContentKey, value, type, limitValue)
  };

  struct FreshSdkObjectParamPo {
    NullableText bizContentKey;
    JsonRef bizContentValue;
    STORYSHELL_JSON_FIELDS(bizContentKey, bizContentValue)
  };
};

}  // namespace storyshell
