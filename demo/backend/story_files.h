#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/crypto/ed25519.h"

namespace storyshell::demo {

// What a story's default package is made of.
struct StoryFiles {
  // The sample story, as this build made it.
  static StoryFiles Sample();

  // Publishes the files in `folder`, together with their module list.
  void Publish(std::string_view version, const std::filesystem::path& folder, const SigningKey& key) const;

  Bytes module;
  std::map<std::string, Bytes> support_libraries;  // by name, which is also the order in the list
  std::filesystem::path asset_folder;              // may be empty
};

}  // namespace storyshell::demo
