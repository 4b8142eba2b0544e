#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>

#include "platform/storage/files.h"
#include "platform/text/concat.h"
#include "tests/support/engine_test.h"
#include "tests/support/temp_folder.h"

namespace storyshell {
namespace {

// Told of every fsync of this process while a test looks, before it runs.
std::atomic<const std::function<void(int descriptor)>*> fsync_watcher = nullptr;

class FsyncWatch {
 public:
  explicit FsyncWatch(std::function<void(int descriptor)> watcher) : watcher_(std::move(watcher)) {
    fsync_watcher = &watcher_;
  }
  FsyncWatch(const FsyncWatch&) = delete;
  FsyncWatch& operator=(const FsyncWatch&) = delete;
  ~FsyncWatch() { fsync_watcher = nullptr; }

 private:
  const std::function<void(int descriptor)> watcher_;
};

bool SameEntry(const struct stat& a, const std::filesystem::path& b) {
  struct stat other{};
  return stat(b.c_str(), &other) == 0 && a.st_dev == other.st_dev && a.st_ino == other.st_ino;
}

namespace fs = std::filesystem;

TEST(DurableWrites, SyncTheFileBeforeItsRenameAndThenTheFolderThatHoldsTheNewEntry) {
  const TempFolder folder;
  create_directory(folder / "real");
  create_symlink("real/file", folder / "link");
  WriteFileAtomically(folder / "real/file", AsBytes("old"));
  std::vector<std::string> synced;
  const FsyncWatch watch([&](int descriptor) {
    struct stat status{};
    ASSERT_EQ(fstat(descriptor, &status), 0);
    const std::string held(AsText(ReadFile(folder / "real/file")));
    if (!S_ISDIR(status.st_mode)) {
      synced.push_back(Concat("a file, while the entry holds ", held));
    } else {
      // The folder of the file that the link names.
      synced.push_back(
          Concat(SameEntry(status, folder / "real") ? "its folder" : "another folder", ", which holds ", held));
    }
  });

  WriteFileAtomically(folder / "link", AsBytes("new"));
  EXPECT_THAT(synced, ElementsAre("a file, while the entry holds old", "its folder, which holds new"));

  synced.clear();
  WriteFileAtomically(folder / "link", AsBytes("quick"), Durability::kSurvivesKill);
  EXPECT_THAT(synced, IsEmpty());
}

}  // namespace
}  // namespace storyshell

// Every fsync of the shell passes here, so that a test can see what is synced, and in which order.
extern "C" int fsync(int descriptor) {
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  if (const auto* watcher = storyshell::fsync_watcher.load()) (*watcher)(descriptor);
  return real(descriptor);
}
