#include "platform/storage/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/random.h"
#include "platform/text/concat.h"

namespace storyshell {
namespace {

// Repeats a system call that a signal interrupted, and throws if it fails.
auto Checked(const std::filesystem::path& path, auto call) {
  while (true) {
    const auto result = call();
    if (result >= 0) return result;
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), path.string());
  }
}

class Descriptor {
 public:
  explicit Descriptor(int number) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (number_ >= 0) close(number_);
  }

  int get() const { return number_; }

 private:
  int number_;
};

// Where the links that start at `path` end. There need be no file yet.
std::filesystem::path RegularFileNamedBy(std::filesystem::path path) {
  const std::filesystem::file_status target = status(path);  // throws for a loop of links
  if (exists(target) && !is_regular_file(target)) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            path.string() + " is not a regular file");
  }
  while (is_symlink(path)) path = path.parent_path() / read_symlink(path);
  return path;
}

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

struct stat StatusOf(const Descriptor& file, const std::filesystem::path& path) {
  struct stat status{};
  Checked(path, [&] { return fstat(file.get(), &status); });
  return status;
}

// Whether `name` is still the entry of the open `file`.
bool Names(const std::filesystem::path& name, const Descriptor& file) {
  struct stat named{};
  if (lstat(name.c_str(), &named) != 0) return false;
  const struct stat opened = StatusOf(file, name);
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

Bytes Read(const std::filesystem::path& path, bool steady) {
  // Without waiting, so that a pipe that nobody writes is refused rather than waited for.
  const Descriptor file(Checked(path, [&] { return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
  const struct stat before = StatusOf(file, path);
  if (!S_ISREG(before.st_mode)) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            path.string() + " is not a regular file");
  }

  // One byte to spare, so that the read that finds the end needs no larger buffer.
  Bytes content(static_cast<std::size_t>(before.st_size) + 1);
  std::size_t size = 0;
  while (const auto count = Checked(path, [&] { return read(file.get(), &content[size], content.size() - size); })) {
    size += static_cast<std::size_t>(count);
    if (size == content.size()) content.resize(2 * size);
  }
  content.resize(size);

  if (steady) {
    const struct stat after = StatusOf(file, path);
    if (std::cmp_not_equal(after.st_size, size) || !(after.st_mtim == before.st_mtim) ||
        !(after.st_ctim == before.st_ctim)) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              path.string() + " changed while it was read");
    }
  }
  return content;
}

constexpr std::string_view kDraftPrefix = ".draft-";

// What NewDraft names a draft: the prefix, the writer's process id, a dash and a number.
bool IsDraftName(std::string_view name) {
  if (!name.starts_with(kDraftPrefix)) return false;
  name.remove_prefix(kDraftPrefix.size());
  const auto number = [](std::string_view digits) {
    return !digits.empty() && std::ranges::all_of(digits, [](unsigned char c) { return std::isdigit(c) != 0; });
  };
  const auto dash = name.find('-');
  return dash != std::string_view::npos && number(name.substr(0, dash)) && number(name.substr(dash + 1));
}

struct Draft {
  std::filesystem::path name;
  Descriptor file;
};

// A new draft next to `path`. Its writer holds a lock on it until the draft is gone, and the lock ends with the
// writer's process, however that ends: so a draft whose lock can be taken is one that nobody will finish.
Draft NewDraft(const std::filesystem::path& path) {
  while (true) {
    std::filesystem::path name = path.parent_path() / Concat(kDraftPrefix, getpid(), '-', RandomInt(0, INT_MAX));
    Descriptor file(Checked(path, [&] { return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
    Checked(path, [&] { return flock(file.get(), LOCK_EX); });
    // Before the lock, RemoveAbandonedDrafts may have taken the draft for abandoned; then it is gone, and we start
    // over.
    if (Names(name, file)) return {std::move(name), std::move(file)};
  }
}

void RemoveIfAbandoned(const std::filesystem::path& name) {
  const int number = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (number < 0) return;
  const Descriptor file(number);
  struct stat status{};
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  // Taken, the lock keeps a writer that has just made the draft from using it (see NewDraft); and a draft that was
  // finished meanwhile has a new name, so that this name is no longer its own.
  if (flock(file.get(), LOCK_EX | LOCK_NB) == 0 && Names(name, file)) unlink(name.c_str());
}

}  // namespace

Bytes ReadFile(const std::filesystem::path& path) { return Read(path, false); }

Bytes ReadSteadyFile(const std::filesystem::path& path) { return Read(path, true); }

void WriteAll(int descriptor, ByteView content, const std::filesystem::path& name) {
  while (!content.empty()) {
    const auto count = Checked(name, [&] { return write(descriptor, content.data(), content.size()); });
    content = content.subspan(static_cast<std::size_t>(count));
  }
}

void WriteFileAtomically(const std::filesystem::path& path, ByteView content, Durability durability) {
  ReplaceEntryAtomically(RegularFileNamedBy(path), content, durability);
}

void ReplaceEntryAtomically(const std::filesystem::path& path, ByteView content, Durability durability) {
  const auto [draft, file] = NewDraft(path);
  try {
    if (struct stat old{}; stat(path.c_str(), &old) == 0) {
      Checked(path, [&] { return fchmod(file.get(), old.st_mode & ACCESSPERMS); });
    }
    WriteAll(file.get(), content, path);
    if (durability == Durability::kSurvivesPowerLoss) Checked(path, [&] { return fsync(file.get()); });
    Checked(path, [&] { return std::rename(draft.c_str(), path.c_str()); });
  } catch (...) {
    unlink(draft.c_str());
    throw;
  }
}

void RemoveAbandonedDrafts(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::recursive_directory_iterator entry(
      folder, std::filesystem::directory_options::skip_permission_denied, error);
  for (; !error && entry != end(entry); entry.increment(error)) {
    if (IsDraftName(entry->path().filename().native())) RemoveIfAbandoned(entry->path());
  }
}

}  // namespace storyshell
