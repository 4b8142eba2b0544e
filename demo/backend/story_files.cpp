#include "demo/backend/story_files.h"

#include "bootstrap/resource_manager.h"
#include "platform/json/json.h"
#include "platform/packages/package_builder.h"
#include "platform/storage/files.h"

namespace storyshell::demo {

StoryFiles StoryFiles::Sample() {
  return {.module = ReadFile(SAMPLE_STORY_MODULE), .asset_folder = SAMPLE_STORY_ASSETS};
}

void StoryFiles::Publish(std::string_view version, const std::filesystem::path& folder, const SigningKey& key) const {
  PackageBuilder builder(kDefaultPackageName, version, folder);
  Json list = Json::array({kCodeModuleName});
  builder.Add(kCodeModuleName, module);
  for (const auto& [name, image] : support_libraries) {
    builder.Add(name, image);
    list.push_back(name);
  }
  builder.Add(kModuleListName, AsBytes(ToCompact(list)));
  if (!asset_folder.empty()) builder.AddFolder(asset_folder);
  builder.Publish(key);
}

}  // namespace storyshell::demo
