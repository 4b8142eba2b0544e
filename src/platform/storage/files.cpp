#include "platform/storage/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <system_error>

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
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(number_); }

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

}  // namespace

Bytes ReadFile(const std::filesystem::path& path) {
  const Descriptor file(Checked(path, [&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  struct stat status{};
  Checked(path, [&] { return fstat(file.get(), &status); });

  // One byte to spare, so that the read that finds the end needs no larger buffer.
  Bytes content(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t size = 0;
  while (const auto count = Checked(path, [&] { return read(file.get(), &content[size], content.size() - size); })) {
    size += static_cast<std::size_t>(count);
    if (size == content.size()) content.resize(2 * size);
  }
  content.resize(size);
  return content;
}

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
  const auto draft = path.parent_path() / Concat(".draft-", getpid(), '-', RandomInt(0, INT_MAX));
  const Descriptor file(
      Checked(path, [&] { return open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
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

}  // namespace storyshell
