#pragma once

#include <cstdint>
#include <optional>

#include "platform/json/json_record.h"
#include "platform/text/text.h"

namespace storyshell {

// The host app's launch message.
struct GamePlayData {
  bool isFirstPlay = false;  // true for the first launch in the process only
  NullableText url;
  STORYSHELL_JSON_FIELDS(isFirstPlay, url)
};

// The request to the version service.
struct RequestData {
  std::int32_t type = 0;
  STORYSHELL_JSON_FIELDS(type)
};

struct Response {
  std::int32_t dataVersion = 0;  // the build of the story to run
  std::int32_t id = 0;
  std::int32_t type = 0;
  STORYSHELL_JSON_FIELDS(dataVersion, id, type)
};

// The version service's reply.
struct ApiResponse {
  std::optional<Response> response;
  NullableText errorMessage;
  std::int32_t errorCode = 0;
  STORYSHELL_JSON_FIELDS(response, errorMessage, errorCode)
};

}  // namespace storyshell
