#include "platform/packages/content_index.h"

#include <charconv>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/storage/files.h"
#include "platform/text/text.h"

namespace storyshell {
namespace {

constexpr std::size_t kDigestDigits = 64;
constexpr std::string_view kContentSuffix = ".asset";

bool operator<(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A name that PackageFile::FileName gives, and so one that leads nowhere outside the folder.
bool IsContentFileName(std::string_view name) {
  return name.size() == kDigestDigits + kContentSuffix.size() && name.ends_with(kContentSuffix) &&
         name.substr(0, kDigestDigits).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

template <class Number>
bool ParseNumber(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

ContentIndex::Entry ContentIndex::Entry::Of(const struct stat& status) {
  return {static_cast<std::uintmax_t>(status.st_size), status.st_ino, status.st_mtim, status.st_ctim};
}

bool ContentIndex::Entry::Fits(const struct stat& status) const {
  const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  return std::cmp_equal(size, status.st_size) && inode == status.st_ino && same(modified, status.st_mtim) &&
         same(changed, status.st_ctim);
}

ContentIndex::ContentIndex(std::filesystem::path folder) : folder_(std::move(folder)) {
  const std::filesystem::path path = folder_ / kFileName;
  // Its time before its content: were it replaced in between, the content would be newer, and more of it not trusted.
  struct stat status{};
  if (stat(path.c_str(), &status) != 0) return;
  std::string text;
  try {
    text = std::string(AsText(ReadFile(path)));
  } catch (const std::system_error&) {
    return;
  }
  // A line: the name, the size, the inode, and the seconds and nanoseconds of the two times.
  for (const std::string_view line : Split(text, '\n')) {
    const std::vector<std::string_view> fields = Split(line, ' ');
    Entry entry;
    if (fields.size() != 7 || !IsContentFileName(fields[0]) || !ParseNumber(fields[1], entry.size) ||
        !ParseNumber(fields[2], entry.inode) || !ParseNumber(fields[3], entry.modified.tv_sec) ||
        !ParseNumber(fields[4], entry.modified.tv_nsec) || !ParseNumber(fields[5], entry.changed.tv_sec) ||
        !ParseNumber(fields[6], entry.changed.tv_nsec)) {
      continue;
    }
    // Changed in the tick in which the index was written, or later: a change in that tick may not show.
    if (entry.changed < status.st_mtim) entries_.insert_or_assign(std::string(fields[0]), entry);
  }
}

bool ContentIndex::Vouches(const std::string& name, const struct stat& status) {
  const auto found = entries_.find(name);
  if (found == entries_.end() || !found->second.Fits(status)) return false;
  found->second.confirmed = true;
  return true;
}

void ContentIndex::Record(const std::string& name, const struct stat& status) {
  Entry entry = Entry::Of(status);
  entry.confirmed = true;
  entries_.insert_or_assign(name, entry);
  recorded_ = true;
}

bool ContentIndex::Unchanged(const struct stat& before, const struct stat& after) {
  return Entry::Of(before).Fits(after);
}

void ContentIndex::Save() {
  if (!recorded_) return;
  std::string text;
  for (const auto& [name, entry] : entries_) {
    struct stat status{};
    if (!entry.confirmed && (lstat((folder_ / name).c_str(), &status) != 0 || !entry.Fits(status))) continue;
    fmt::format_to(std::back_inserter(text), "{} {} {} {} {} {} {}\n", name, entry.size, entry.inode,
                   entry.modified.tv_sec, entry.modified.tv_nsec, entry.changed.tv_sec, entry.changed.tv_nsec);
  }
  ReplaceEntryAtomically(folder_ / kFileName, AsBytes(text), Durability::kSurvivesKill);
  recorded_ = false;
}

}  // namespace storyshell
