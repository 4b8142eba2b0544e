#include "platform/packages/file_source.h"

#include <system_error>
#include <utility>

#include "platform/engine.h"
#include "platform/http/http_client.h"
#include "platform/log/log.h"
#include "platform/storage/files.h"
#include "platform/task/worker.h"

namespace storyshell {
namespace {

using Path = std::filesystem::path;

std::optional<Bytes> ReadIfIntact(const Path& folder, const PackageFile& file) {
  const Path path = folder / file.FileName();
  try {
    if (std::filesystem::file_size(path) != file.size) return std::nullopt;
    Bytes content = ReadFile(path);
    if (file.Matches(content)) return content;
    return std::nullopt;
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

// A cache that cannot be written costs a download next time, and nothing now.
void Cache(const Path& folder, const PackageFile& file, ByteView content) {
  try {
    std::filesystem::create_directories(folder);
    ReplaceEntryAtomically(folder / file.FileName(), content, Durability::kSurvivesKill);
  } catch (const std::system_error& error) {
    EngineLog::Warning("cannot cache a download: ", error.what());
  }
}

}  // namespace

Task<std::string> FileSource::Download(Request request) const {
  const std::string main = remote->MainAddress(request.file_name);
  const std::string fallback = remote->FallbackAddress(request.file_name);
  const auto get = [&request](const std::string& address) {
    return Engine::Current().http().Send(
        {.url = address + request.query, .timeout = request.timeout, .max_reply_bytes = request.max_bytes});
  };
  HttpResponse response = co_await get(main);
  if (!response.ok() && fallback != main) response = co_await get(fallback);
  if (!response.ok()) throw PackageError(Concat("cannot download ", main, ": ", response.error));
  co_return std::move(response.body);
}

Task<Bytes> FileSource::Fetch(PackageFile file) const {
  std::optional<Bytes> local = co_await RunOffThread([file, shipped = shipped_folder, cache = cache_folder] {
    std::optional<Bytes> content = shipped ? ReadIfIntact(*shipped, file) : std::nullopt;
    if (!content) content = ReadIfIntact(cache, file);
    return content;
  });
  if (local) co_return std::move(*local);

  std::string body = co_await Download({.file_name = file.FileName(), .max_bytes = file.size});
  co_return co_await RunOffThread([file, cache = cache_folder, body = std::move(body)] {
    if (!file.Matches(AsBytes(body))) {
      throw PackageError(Concat("the download of ", file.FileName(), " does not match the manifest"));
    }
    Cache(cache, file, AsBytes(body));
    return ToBytes(body);
  });
}

}  // namespace storyshell
