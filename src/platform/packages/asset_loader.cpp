#include "platform/packages/asset_loader.h"

#include "platform/assets/asset_formats.h"
#include "platform/task/waits.h"
#include "platform/task/worker.h"

namespace storyshell {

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
  Bytes bytes = co_await source_->Fetch(manifest_.assets.at(location));
  const DecodedAsset decoded = co_await RunOffThread(
      [location, bytes = std::move(bytes)]() mutable { return DecodeAsset(location, std::move(bytes)); });

  std::vector<Task<std::shared_ptr<Asset>>> loads;
  loads.reserve(decoded.links.size());
  for (const auto& link : decoded.links) loads.push_back(Load(link.location));
  const auto textures = co_await WhenAll(std::move(loads));
  for (std::size_t i = 0; i < textures.size(); ++i) {
    *decoded.links[i].slot = std::dynamic_pointer_cast<Texture>(textures[i]);
  }
  co_return decoded.asset;
}

}  // namespace storyshell
