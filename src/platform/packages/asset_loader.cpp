#include "platform/packages/asset_loader.h"

#include <chrono>
#include <optional>

#include "platform/packages/download_queue.h"
#include "platform/task/waits.h"
#include "platform/task/worker.h"

namespace storyshell {
namespace {

constexpr Duration kStallTimeout = std::chrono::seconds(60);

}  // namespace

Task<std::shared_ptr<Asset>> AssetLoader::Load(std::string location) {
  if (closed_) std::rethrow_exception(closed_);
  if (!manifest_.assets.contains(location)) co_return nullptr;
  if (const auto found = loaded_.find(location); found != loaded_.end()) co_return found->second;

  const bool first = !waiting_.contains(location);
  Task<std::shared_ptr<Asset>> load = waiting_[location].emplace_back().task();
  if (first) Serve(location).Forget();
  co_return co_await load;
}

void AssetLoader::UnloadUnused() {
  // Unloading a material may leave its textures unused.
  while (std::erase_if(loaded_, [](const auto& entry) { return entry.second.use_count() == 1; }) > 0) {
  }
}

Task<> AssetLoader::Close(std::exception_ptr error) {
  closed_ = error;
  loaded_.clear();
  co_await Delay(Duration::zero());
  for (const auto& [location, waiters] : std::exchange(waiting_, {})) {
    for (const auto& waiter : waiters) waiter.Reject(error);
  }
}

Task<> AssetLoader::Serve(std::string location) {
  std::shared_ptr<Asset> asset;
  std::exception_ptr error;
  try {
    asset = co_await Read(location);
  } catch (...) {
    error = std::current_exception();
  }
  if (closed_) co_return;
  if (asset) loaded_[location] = asset;
  const auto served = waiting_.extract(location);
  for (const auto& waiter : served.mapped()) asset ? waiter.Resolve(asset) : waiter.Reject(error);
}

Task<std::shared_ptr<Asset>> AssetLoader::Read(std::string location) {
  const DecodedAsset decoded = co_await Fetch(std::move(location));

  std::vector<Task<std::shared_ptr<Asset>>> loads;
  loads.reserve(decoded.links.size());
  for (const auto& link : decoded.links) loads.push_back(Load(link.location));
  const auto textures = co_await WhenAll(std::move(loads));
  for (std::size_t i = 0; i < textures.size(); ++i) {
    *decoded.links[i].slot = std::dynamic_pointer_cast<Texture>(textures[i]);
  }
  co_return decoded.asset;
}

// Each trip to the worker costs a frame, so decoding goes along with the file work.
Task<DecodedAsset> AssetLoader::Fetch(std::string location) {
  const PackageFile file = manifest_.assets.at(location);
  std::optional<DecodedAsset> local = co_await RunOffThread([location, file, source = source_] {
    std::optional<Bytes> bytes = source->ReadLocal(file);
    return bytes ? std::optional(DecodeAsset(location, std::move(*bytes))) : std::nullopt;
  });
  if (local) co_return std::move(*local);

  Bytes bytes = co_await DownloadQueue::instance().Run([this, file] {
    if (closed_) std::rethrow_exception(closed_);
    return source_->Download(file.FileName(),
                             {.stall_timeout = kStallTimeout, .max_reply_bytes = file.size, .expects_file = true});
  });
  co_return co_await RunOffThread([location, file, source = source_, bytes = std::move(bytes)]() mutable {
    source->Accept(file, bytes);
    return DecodeAsset(location, std::move(bytes));
  });
}

}  // namespace storyshell
