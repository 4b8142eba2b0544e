#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/bytes.h"
#include "platform/http/http_client.h"
#include "platform/packages/manifest.h"
#include "platform/packages/remote_addresses.h"
#include "platform/task/task.h"

namespace storyshell {

// Where one package's files come from. It does not change once it is in use.
struct FileSource : std::enable_shared_from_this<FileSource> {
  // The file as the asset host sends it, unchecked. The `url` of `request` is only what follows the file's address.
  // Fails with PackageError. Main thread only.
  Task<Bytes> Download(std::string file_name, HttpRequest request) const;
  // The same through HttpClient::Fetch: any thread, and `arrived` is called on the worker, with the file or the
  // PackageError.
  using Arrival = std::function<void(Bytes file, std::exception_ptr error)>;
  void Fetch(HttpClient& http, std::string file_name, HttpRequest request, Arrival arrived) const;

  // These two read, hash and write, and so belong on the worker.
  // The bytes that `file` describes, if the shipped files or else the cache have them intact.
  std::optional<Bytes> ReadLocal(const PackageFile& file) const;
  // Caches a download of `file`. Throws PackageError instead if it does not match.
  void Accept(const PackageFile& file, ByteView download) const;

  std::optional<std::filesystem::path> shipped_folder;
  std::filesystem::path cache_folder;
  std::shared_ptr<const RemoteAddresses> remote;
};

}  // namespace storyshell
