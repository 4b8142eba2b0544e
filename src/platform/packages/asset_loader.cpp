#include "platform/packages/asset_loader.h"

#include <chrono>
#include <functional>
#include <optional>

#include "platform/http/http_client.h"
#include "platform/packages/download_queue.h"
#include "platform/task/waits.h"
#include "platform/task/worker.h"

namespace storyshell {
namespace {

// One asset on its way to the main thread. It travels by moves, so that the main thread is the one to destroy it.
struct Fetching {
  std::string location;
  PackageFile file;
  std::shared_ptr<const FileSource> source;
  std::shared_ptr<const std::atomic<bool>> closing;
  std::shared_ptr<DownloadQueue> queue;
  HttpClient& http;
  MainThreadQueue& main_thread;
  TaskSource<DecodedAsset> result;
};
using Job = std::shared_ptr<Fetching>;

// Hands the main thread the asset that `make` returns, or its error.
void Deliver(Job job, const std::function<DecodedAsset()>& make) {
  std::optional<DecodedAsset> asset;
  std::exception_ptr error;
  try {
    asset.emplace(make());
  } catch (...) {
    error = std::current_exception();
  }
  MainThreadQueue& main_thread = job->main_thread;
  main_thread.Post([job = std::move(job), asset = std::move(asset), error]() mutable {
    asset ? job->result.Resolve(std::move(*asset)) : job->result.Reject(error);
  });
}

// On the worker, and so is the arrival of the download: its digest is checked before anything uses it, and then it is
// cached, and decoded if its package is still there.
void Download(Job job) {
  const Fetching& fetching = *job;
  if (*fetching.closing) {
    fetching.queue->Done();
    return Deliver(std::move(job), []() -> DecodedAsset { throw PackageError("the download was called off"); });
  }
  fetching.source->Fetch(fetching.http, fetching.file.FileName(),
                         {.max_reply_bytes = fetching.file.size, .expects_file = true},
                         [job = std::move(job)](Bytes bytes, const std::exception_ptr& error) mutable {
                           job->queue->Done();
                           const Fetching& fetched = *job;
                           Deliver(std::move(job), [&fetched, &bytes, &error] {
                             if (error) std::rethrow_exception(error);
                             fetched.source->Accept(fetched.file, bytes);
                             if (*fetched.closing) throw PackageError("the download was called off");
                             return DecodeAsset(fetched.location, std::move(bytes));
                           });
                         });
}

// On the worker.
void ReadLocalOrDownload(Job job) {
  std::optional<Bytes> bytes;
  try {
    bytes = job->source->ReadLocal(job->file);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    return Deliver(std::move(job), [&error]() -> DecodedAsset { std::rethrow_exception(error); });
  }
  if (bytes) {
    const Fetching& fetched = *job;
    return Deliver(std::move(job), [&fetched, &bytes] { return DecodeAsset(fetched.location, std::move(*bytes)); });
  }
  const std::shared_ptr<DownloadQueue> queue = job->queue;
  queue->Run([job = std::move(job)]() mutable { Download(std::move(job)); });
}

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
  *closing_ = true;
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

Task<DecodedAsset> AssetLoader::Fetch(std::string location) {
  Engine& engine = Engine::Current();
  auto job = std::make_shared<Fetching>(Fetching{.location = location,
                                                 .file = manifest_.assets.at(location),
                                                 .source = source_,
                                                 .closing = closing_,
                                                 .queue = DownloadQueue::instance(),
                                                 .http = engine.http(),
                                                 .main_thread = engine.main_thread()});
  Task<DecodedAsset> fetched = job->result.task();
  engine.Service<Worker>().Run([job = std::move(job)]() mutable { ReadLocalOrDownload(std::move(job)); });
  co_return co_await fetched;
}

}  // namespace storyshell
