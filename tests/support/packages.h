#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/crypto/ed25519.h"
#include "tests/support/rig.h"

namespace storyshell {

// Content by location, such as {{"fx/sheet.material", R"({"shader": "Sprite"})"}}. The extension gives the asset's
// type.
using PackageFiles = std::map<std::string, std::string>;

void Publish(const PackageFiles& files, std::string_view package, std::string_view version,
             const std::filesystem::path& folder, const SigningKey& key);

// Ships `files` as the default package and makes it ready, without any network. An asset's first load runs on the
// worker thread: wait for it with Rig::AwaitThreads or Rig::SpinUntil.
void InstallDefaultPackage(Rig& rig, const PackageFiles& files);

}  // namespace storyshell
