#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/text/text_hash.h"

namespace storyshell {

// What a publisher knows of the content files in its output folder: for each, its size, inode, modification time and
// change time as they were once its bytes were known to be what its name says. A file that still has all four is
// trusted without being read. No write leaves them in place, nor does anything that sets a file's times, since each
// sets the change time to the present, which nothing sets back; so the evidence is that of a version-control index.
// As there, a file changed in the same tick of the file system's clock as the index was written is not trusted, since
// a later change in that tick would leave its times as they were. The index is a file of the folder that is no part of
// any package, and whatever it holds that does not fit the files is only a reason to read them. One thread at a time.
class ContentIndex {
 public:
  // Reads the index of `folder`, if there is one that can be read.
  explicit ContentIndex(std::filesystem::path folder);

  // Whether the index vouches for the content file `name` of the folder, which has `status`.
  bool Vouches(const std::string& name, const struct stat& status);
  // Vouches from now on for the content file `name` as it has `status` now, once its bytes are known to be right.
  void Record(const std::string& name, const struct stat& status);

  // Whether a file that had `before` and now has `after` is unchanged, as far as an index can tell.
  static bool Unchanged(const struct stat& before, const struct stat& after);

  // Writes the index, if something has been recorded since it was read. It keeps what it vouched for that is still in
  // place. Throws std::system_error.
  void Save();

  static constexpr char kFileName[] = ".publish-index";

 private:
  struct Entry {
    static Entry Of(const struct stat& status);
    bool Fits(const struct stat& status) const;

    std::uintmax_t size = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    bool confirmed = false;  // found in place, or recorded, since the index was read
  };

  std::filesystem::path folder_;
  TextHashMap<Entry> entries_;  // by the file's name
  bool recorded_ = false;
};

}  // namespace storyshell
