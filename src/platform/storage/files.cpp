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
#include <span>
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
  int release() { return std::exchange(number_, -1); }

 private:
  int number_;
};

// A fault that no system call reported, so that its message is the text alone.
class FileError : public std::system_error {
 public:
  FileError(std::errc code, std::string message)
      : std::system_error(std::make_error_code(code)), message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Where the links that start at `path` end. There need be no file yet.
std::filesystem::path RegularFileNamedBy(std::filesystem::path path) {
  const std::filesystem::file_status target = status(path);  // throws for a loop of links
  if (exists(target) && !is_regular_file(target)) {
    throw FileError(std::errc::invalid_argument, path.string() + " is not a regular file");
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

// A regular file open for reading, which can tell whether it has changed since it was opened.
class OpenedFile {
 public:
  // Without waiting, so that a pipe that nobody writes is refused rather than waited for.
  explicit OpenedFile(std::filesystem::path path)
      : path_(std::move(path)),
        file_(Checked(path_, [&] { return open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); })),
        opened_(StatusOf(file_, path_)) {
    if (!S_ISREG(opened_.st_mode))
      throw FileError(std::errc::invalid_argument, path_.string() + " is not a regular file");
  }

  std::size_t size() const { return static_cast<std::size_t>(opened_.st_size); }

  // Fills `buffer` as far as the file goes; fewer bytes only at its end.
  std::size_t Read(std::span<std::uint8_t> buffer) {
    std::size_t size = 0;
    while (size < buffer.size()) {
      const auto count = Checked(path_, [&] { return read(file_.get(), &buffer[size], buffer.size() - size); });
      if (count == 0) break;
      size += static_cast<std::size_t>(count);
    }
    read_ += size;
    return size;
  }

  // Throws if the file was written while it was read.
  void RefuseChange() const {
    const struct stat now = StatusOf(file_, path_);
    if (std::cmp_not_equal(now.st_size, read_) || !(now.st_mtim == opened_.st_mtim) ||
        !(now.st_ctim == opened_.st_ctim)) {
      throw FileError(std::errc::resource_unavailable_try_again, path_.string() + " changed while it was read");
    }
  }

 private:
  std::filesystem::path path_;
  Descriptor file_;
  struct stat opened_;
  std::size_t read_ = 0;
};

Bytes Read(const std::filesystem::path& path, bool steady) {
  OpenedFile file(path);
  // One byte to spare, so that the read that finds the end needs no larger buffer.
  Bytes content(file.size() + 1);
  std::size_t size = 0;
  while (const std::size_t count = file.Read(std::span(content).subspan(size))) {
    size += count;
    if (size == content.size()) content.resize(2 * size);
  }
  content.resize(size);
  if (steady) file.RefuseChange();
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

// A new draft in `folder`, whose errors name `named`, or the draft itself if that is empty. Its writer holds a lock on
// it until the draft is gone, and the lock ends with the writer's process, however that ends: so a draft whose lock can
// be taken is one that nobody will finish.
Draft NewDraft(const std::filesystem::path& folder, const std::filesystem::path& named) {
  while (true) {
    std::filesystem::path name = folder / Concat(kDraftPrefix, getpid(), '-', RandomInt(0, INT_MAX));
    const std::filesystem::path& in_errors = named.empty() ? name : named;
    Descriptor file(
        Checked(in_errors, [&] { return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
    Checked(in_errors, [&] { return flock(file.get(), LOCK_EX); });
    // Before the lock, RemoveAbandonedDrafts may have taken the draft for abandoned; then it is gone, and we start
    // over.
    if (Names(name, file)) return {std::move(name), std::move(file)};
  }
}

// For fsync; errors name `named`.
Descriptor OpenFolder(const std::filesystem::path& folder, const std::filesystem::path& named) {
  return Descriptor(Checked(named, [&] { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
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

void ReadSteadyFileInPieces(const std::filesystem::path& path, std::size_t piece_size,
                            const std::function<void(ByteView)>& take) {
  OpenedFile file(path);
  // Up to the size it had when it was opened: RefuseChange sees whether it has grown since.
  Bytes piece(std::min(piece_size, file.size()));
  for (std::size_t left = file.size(); left > 0;) {
    const std::size_t count = file.Read(std::span(piece).first(std::min(left, piece.size())));
    if (count == 0) break;
    take(ByteView(piece).first(count));
    left -= count;
  }
  file.RefuseChange();
}

void WriteFileAtomically(const std::filesystem::path& path, ByteView content, Durability durability) {
  ReplaceEntryAtomically(RegularFileNamedBy(path), content, durability);
}

void ReplaceEntryAtomically(const std::filesystem::path& path, ByteView content, Durability durability) {
  DraftFile file(path.parent_path(), path);
  file.Write(content);
  file.Replace(path, durability);
}

DraftFile::DraftFile(std::filesystem::path folder, std::filesystem::path file) : folder_(std::move(folder)) {
  Draft draft = NewDraft(folder_, file);
  draft_ = std::move(draft.name);
  named_ = file.empty() ? draft_ : std::move(file);
  file_ = draft.file.release();
}

DraftFile::~DraftFile() {
  close(file_);
  if (!draft_.empty()) unlink(draft_.c_str());
}

void DraftFile::Write(ByteView piece) { WriteAll(file_, piece, named_); }

void DraftFile::Replace(const std::filesystem::path& path, Durability durability) {
  if (struct stat old{}; stat(path.c_str(), &old) == 0) {
    Checked(path, [&] { return fchmod(file_, old.st_mode & ACCESSPERMS); });
  }
  const bool survives_power_loss = durability == Durability::kSurvivesPowerLoss;
  if (survives_power_loss) Checked(path, [&] { return fsync(file_); });
  Checked(path, [&] { return std::rename(draft_.c_str(), path.c_str()); });
  draft_.clear();
  // Until the folder is synced too, power loss may take the new entry back, and leave the old content.
  if (survives_power_loss) Checked(path, [&, folder = OpenFolder(folder_, path)] { return fsync(folder.get()); });
}

void MakeDurable(const std::filesystem::path& folder) {
  const Descriptor file = OpenFolder(folder, folder);
  Checked(folder, [&] { return syncfs(file.get()); });
  Checked(folder, [&] { return fsync(file.get()); });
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
