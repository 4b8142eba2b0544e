#pragma once

#include <string_view>

namespace storyshell {

// The way out to the app that embeds the shell, which implements this.
class HostBridge {
 public:
  virtual ~HostBridge() = default;

  // Calls `method` of the app's class `class_name` with one text, on the main thread. An exception, say for a class
  // that the app lacks, reaches whoever sent the message.
  virtual void Call(std::string_view class_name, std::string_view method, std::string_view text) = 0;
};

}  // namespace storyshell
