#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/packages/manifest.h"
#include "platform/packages/remote_addresses.h"
#include "platform/task/task.h"

namespace storyshell {

// Where one package's files come from. Main thread only; files are read, hashed and written on the worker.
struct FileSource : std::enable_shared_from_this<FileSource> {
  struct Request {
    std::string file_name;
    std::string query;  // with its "?"
    std::optional<Duration> timeout;
    std::size_t max_bytes = 0;
  };

  // The file as the asset host sends it, unchecked. Fails with PackageError.
  Task<std::string> Download(Request request) const;

  // The bytes that `file` describes, from the first place that has them intact: the shipped files, the cache, the asset
  // host. Only a download that matches is cached; one that does not fails with PackageError.
  Task<Bytes> Fetch(PackageFile file) const;

  std::optional<std::filesystem::path> shipped_folder;
  std::filesystem::path cache_folder;
  std::shared_ptr<const RemoteAddresses> remote;
};

}  // namespace storyshell
