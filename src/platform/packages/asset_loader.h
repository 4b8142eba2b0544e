#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/assets/asset_formats.h"
#include "platform/packages/file_source.h"
#include "platform/packages/manifest.h"
#include "platform/task/task.h"

namespace storyshell {

// Loads the assets of one manifest and keeps them in memory. Owned through a shared pointer. Main thread only.
class AssetLoader : public std::enable_shared_from_this<AssetLoader> {
 public:
  AssetLoader(Manifest manifest, std::shared_ptr<const FileSource> source)
      : manifest_(std::move(manifest)), source_(std::move(source)) {}

  // Null for a location that the manifest lacks. Loads of one location share one download and one object. A failed load
  // is not remembered.
  Task<std::shared_ptr<Asset>> Load(std::string location);

  void UnloadUnused();

  // Loads that are under way no longer succeed, and their queued downloads are not started. They fail with `error` in
  // the next frame, and then this ends.
  Task<> Close(std::exception_ptr error);

 private:
  using Waiters = std::vector<TaskSource<std::shared_ptr<Asset>>>;

  Task<> Serve(std::string location);
  Task<std::shared_ptr<Asset>> Read(std::string location);
  // From the first place that has it intact: the shipped files, the cache, the asset host. Off the main thread, which
  // it reaches once, ready to use.
  Task<DecodedAsset> Fetch(std::string location);

  Manifest manifest_;
  std::shared_ptr<const FileSource> source_;
  std::map<std::string, std::shared_ptr<Asset>> loaded_;
  std::map<std::string, Waiters> waiting_;
  std::exception_ptr closed_;
  // Read by the downloads when their turn comes.
  const std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace storyshell
