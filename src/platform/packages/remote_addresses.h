#pragma once

#include <string>
#include <string_view>

namespace storyshell {

// Tells a package where its files are downloaded from. Called from any thread, so an implementation changes nothing.
class RemoteAddresses {
 public:
  virtual ~RemoteAddresses() = default;

  virtual std::string MainAddress(std::string_view file_name) const = 0;
  // Tried when the main address fails, unless the two are the same.
  virtual std::string FallbackAddress(std::string_view file_name) const = 0;
};

}  // namespace storyshell
