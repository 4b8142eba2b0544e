#pragma once

#include <cstdint>

#include "platform/task/task.h"
#include "platform/text/text.h"

namespace storyshell {

struct NotifyUtils {
  // Sends the notice to each token that the TokenInfoService lists for the role, one after another. An error ends the
  // task and the sending; a notice that the server does not take is only logged.
  static Task<> SendNotify(std::int32_t targetRoleId, NullableText noticeContent);
};

}  // namespace storyshell
