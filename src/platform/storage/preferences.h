#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/json/ordered_map.h"

namespace storyshell {

// Texts by key that last across runs, kept in one JSON file. Main thread only.
class Preferences {
 public:
  // A file that cannot be read is logged and taken as empty.
  explicit Preferences(std::filesystem::path file);

  // The empty text for a key that was never set.
  std::string Get(std::string_view key) const;
  // Saves at once. If that fails, it is logged, the file stays as it was and the value lasts for this run.
  void Set(std::string key, std::string value);

 private:
  std::filesystem::path file_;
  OrderedMap<std::string, std::string> values_;
};

}  // namespace storyshell
