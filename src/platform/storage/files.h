#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

#include "platform/bytes.h"

// Files, from any thread. Failures throw std::system_error, whose message names the file.
namespace storyshell {

// Regular files only: anything else, such as a pipe or a device, is refused at once.
Bytes ReadFile(const std::filesystem::path& path);
// The same for a file that must hold still: one that is written while it is read, as when it is rewritten in place, is
// refused, since the bytes read may be a mix that it never held. A change within the file system's time resolution
// that leaves the size as it was can pass unseen. So can a rewrite in several writes that makes none of them while the
// file is read: what is read is then what the file held between two of them.
Bytes ReadSteadyFile(const std::filesystem::path& path);
// The same in pieces: hands `take` the file's bytes in order, at most `piece_size` at a time, and after the last piece
// refuses the file if it changed meanwhile. Holds one piece in memory.
void ReadSteadyFileInPieces(const std::filesystem::path& path, std::size_t piece_size,
                            const std::function<void(ByteView)>& take);

// Writes to an open file, pipe or socket, which errors call `name`.
void WriteAll(int descriptor, ByteView content, const std::filesystem::path& name);

enum class Durability {
  kSurvivesPowerLoss,  // the file is synced before it takes its name, and its folder after
  kSurvivesKill,       // quicker; for content that is checked when it is read
};

// Replaces the file in one step: a reader, also after a failed or interrupted write, finds the old content or the
// new, never a part. The folder must exist. A symbolic link stands for the file that it names, and whatever is not a
// regular file is refused.
void WriteFileAtomically(const std::filesystem::path& path, ByteView content,
                         Durability durability = Durability::kSurvivesPowerLoss);
// The same, but the new file takes the place of a link, so that no other player of a shared folder can steer the write.
void ReplaceEntryAtomically(const std::filesystem::path& path, ByteView content, Durability durability);

// A file written piece by piece, which then replaces an entry as ReplaceEntryAtomically does. Until then it is a draft,
// which goes when the object does. One thread at a time.
class DraftFile {
 public:
  // In `folder`, which must exist. Errors name `file`, the file that the draft is to become, or the draft itself when
  // that is not known yet.
  explicit DraftFile(std::filesystem::path folder, std::filesystem::path file = {});
  DraftFile(const DraftFile&) = delete;
  DraftFile& operator=(const DraftFile&) = delete;
  ~DraftFile();

  void Write(ByteView piece);
  // Takes the place of the entry at `path`, which lies in the draft's folder. Once only.
  void Replace(const std::filesystem::path& path, Durability durability);

 private:
  std::filesystem::path folder_;
  std::filesystem::path named_;  // in errors
  std::filesystem::path draft_;  // empty once it has replaced the entry
  int file_;
};

// Makes what has been written to the file system that holds `folder` survive power loss, the folder's own entries
// included: one step for any number of files written with Durability::kSurvivesKill.
void MakeDurable(const std::filesystem::path& folder);

// Removes, anywhere under `folder`, the drafts that the two above left when their process ended in the middle of a
// write. A draft that is being written, by this process or by any other, stays. Whatever cannot be read or removed is
// left as it is, without an error.
void RemoveAbandonedDrafts(const std::filesystem::path& folder);

}  // namespace storyshell
