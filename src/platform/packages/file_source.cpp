/*
 * Finds a package's files in the shipped folder, in the cache or on the asset host. A download
 * asks the main address first and the fallback only after a failure, as a coroutine or through
 * callbacks, and hands over unchecked bytes. Accept then holds them against the manifest's size
 * and digest before it caches them. ReadLocal repeats that check at each read, so a damaged local
 * file counts as absent.
 */
#include "platform/packages/file_source.h"

#include <system_error>
#include <utility>

#include "platform/engine.h"
#include "platform/log/log.h"
#include "platform/storage/files.h"

namespace storyshell {
namespace {

using Path = std::filesystem::path;

// The size is compared first, so that a file cut short is turned down without being read or
// hashed. A missing file makes file_size throw, which ends as nullopt like other read failures.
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

PackageError DownloadError(const std::string& address, const HttpResponse& response) {
  return PackageError(Concat("cannot download ", address, ": ", response.error));
}

}  // namespace

Task<Bytes> FileSource::Download(std::string file_name, HttpRequest request) const {
  // Both addresses are taken before the first co_await; after it the coroutine uses its own frame
  // and no member of this object.
  const std::string main = remote->MainAddress(file_name);
  const std::string fallback = remote->FallbackAddress(file_name);
  const auto get = [&request](const std::string& address) {
    HttpRequest addressed = request;
    addressed.url.insert(0, address);
    return Engine::Current().http().Send(std::move(addressed));
  };
  HttpResponse response = co_await get(main);
  if (!response.ok() && fallback != main) response = co_await get(fallback);
  // Names the main address even when the fallback was asked last, but gives the reason from the
  // last response.
  if (!response.ok()) throw DownloadError(main, response);
  co_return std::move(response).TakeBytes();
}

void FileSource::Fetch(HttpClient& http, std::string file_name, HttpRequest request, Arrival arrived) const {
  const std::string main = remote->MainAddress(file_name);
  const std::string fallback = remote->FallbackAddress(file_name);
  HttpRequest from_main = request;
  from_main.url.insert(0, main);
  request.url.insert(0, fallback);
  const auto deliver = [main, arrived](HttpResponse response) {
    if (!response.ok()) return arrived({}, std::make_exception_ptr(DownloadError(main, response)));
    arrived(std::move(response).TakeBytes(), nullptr);
  };
  if (fallback == main) return http.Fetch(std::move(from_main), deliver);
  // `http` is held by reference and used again for the fallback, so it must outlive the first
  // exchange.
  http.Fetch(std::move(from_main), [&http, deliver, from_fallback = std::move(request)](HttpResponse response) {
    if (!response.ok()) return http.Fetch(from_fallback, deliver);
    deliver(std::move(response));
  });
}

std::optional<Bytes> FileSource::ReadLocal(const PackageFile& file) const {
  std::optional<Bytes> content = shipped_folder ? ReadIfIntact(*shipped_folder, file) : std::nullopt;
  if (!content) content = ReadIfIntact(cache_folder, file);
  return content;
}

void FileSource::Accept(const PackageFile& file, ByteView download) const {
  if (!file.Matches(download)) {
    throw PackageError(Concat("the download of ", file.FileName(), " does not match the manifest"));
  }
  // Only a failure to write is forgiven here; a mismatch has already thrown.
  try {
    std::filesystem::create_directories(cache_folder);
    ReplaceEntryAtomically(cache_folder / file.FileName(), download, Durability::kSurvivesKill);
  } catch (const std::system_error& error) {
    // A cache that cannot be written costs a download next time, and nothing now.
    EngineLog::Warning("cannot cache a download: ", error.what());
  }
}

}  // namespace storyshell
