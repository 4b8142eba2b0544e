#include "platform/packages/package_builder.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/assets/asset_formats.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/private_keys.h"
#include "platform/crypto/sha256.h"
#include "platform/storage/files.h"
#include "platform/text/concat.h"

namespace storyshell {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kEd25519KeyBytes = 32;
// Files no longer than this are read whole; longer ones are written to the folder as they are read.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// Room for a PEM block and its armour lines; the kept key's forms are all shorter.
constexpr std::size_t kLongestKeyText = kLongestPemPrivateKey + 256;

// The modification time of a content file whose bytes are known to be what its name says: the start of 2000, which
// every file system and archive can hold. As a content file never changes, it is a fair time for a web server to give
// it. It is no evidence of the bytes: anyone can set it.
constexpr timespec kCheckedTime{.tv_sec = 946684800, .tv_nsec = 0};

void MarkChecked(const fs::path& content_file) {
  const std::array times{kCheckedTime, kCheckedTime};
  utimensat(AT_FDCWD, content_file.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
}

bool Contains(ByteView content, ByteView part) {
  return memmem(content.data(), content.size(), part.data(), part.size()) != nullptr;
}

void RefuseSigningKey(const std::vector<Bytes>& secret_forms, std::string_view location, ByteView content) {
  if (std::ranges::any_of(secret_forms, [&](const Bytes& form) { return Contains(content, form); })) {
    throw PackageError(Concat('"', location, "\" holds the signing key, which must not be published"));
  }
}

[[noreturn]] void RefusePemKey(std::string_view location) {
  throw PackageError(Concat('"', location, "\" holds a private key, which must not be published"));
}

void RefuseKeys(const std::vector<Bytes>& secret_forms, std::string_view location, ByteView content) {
  RefuseSigningKey(secret_forms, location, content);
  if (HoldsPemPrivateKey(content)) RefusePemKey(location);
}

// RefuseKeys for content that arrives in pieces: each is searched together with the end of the one before, so that a
// key that spans two is found.
class KeyFinder {
 public:
  KeyFinder(const std::vector<Bytes>& secret_forms, std::string_view location)
      : secret_forms_(secret_forms), location_(location) {}

  void Search(ByteView piece) {
    window_.insert(window_.end(), piece.begin(), piece.end());
    RefuseSigningKey(secret_forms_, location_, window_);
    if (pem_keys_.Search(piece)) RefusePemKey(location_);
    if (window_.size() > kLongestKeyText) window_.erase(window_.begin(), window_.end() - kLongestKeyText);
  }

 private:
  const std::vector<Bytes>& secret_forms_;
  std::string_view location_;
  Bytes window_;
  PemPrivateKeyFinder pem_keys_;
};

// A failure to write the output folder, which is the publish's and no source file's: it ends the publish at once.
class OutputError : public PackageError {
 public:
  OutputError(const fs::path& file, const std::system_error& error)
      : PackageError(Concat("cannot write ", file.string(), ": ", error.code().message())) {}
};

// Runs `write`, which writes `file` of the output folder, and turns its failure into an OutputError.
template <class Write>
decltype(auto) Writing(const fs::path& file, Write&& write) {
  try {
    return std::forward<Write>(write)();
  } catch (const std::system_error& error) {
    throw OutputError(file, error);
  }
}

// What a refused file or folder is told by.
std::string ReasonOf(const std::exception& error, const fs::directory_entry& entry, std::string_view location) {
  if (std::error_code status; entry.is_symlink(status)) {
    // Whatever went wrong, the link is the reason: where it leads is not a file that can be published.
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    if (system && (system->code() == std::errc::no_such_file_or_directory ||
                   system->code() == std::errc::too_many_symbolic_link_levels)) {
      std::error_code unreadable;
      return Concat('"', location, "\" is a link to \"", fs::read_symlink(entry.path(), unreadable).string(),
                    "\", which cannot be followed: ", system->code().message());
    }
  }
  if (const auto* file_system = dynamic_cast<const fs::filesystem_error*>(&error)) {
    return Concat(file_system->path1().string(), ": ", file_system->code().message());
  }
  if (dynamic_cast<const std::bad_alloc*>(&error)) {
    return Concat('"', location, "\" needs more memory than there is");
  }
  return error.what();
}

}  // namespace

struct PackageBuilder::Walk {
  fs::path source;
  std::vector<fs::path> folders;  // from `source` down to the one being read
  std::vector<std::string> refusals;
};

PackageBuilder::PackageBuilder(std::string_view package, std::string_view version, fs::path folder)
    : manifest_{CheckedName(package, "the package name"), CheckedName(version, "the version")},
      folder_(std::move(folder)),
      index_(Writing(folder_, [this] {
        fs::create_directories(folder_);
        RemoveAbandonedDrafts(folder_);
        return ContentIndex(folder_);
      })) {}

void PackageBuilder::KeepSecret(const SigningKey& key) {
  // The PEM form is one line of Base64 between two armour lines; the DER ends in the key's own bytes.
  std::string base64;
  std::ranges::copy_if(key.ToPem(), std::back_inserter(base64), [](char c) { return c != '\n'; });
  constexpr std::string_view kDash = "-----";
  base64 = base64.substr(base64.find(kDash, kDash.size()) + kDash.size());
  base64.resize(base64.find(kDash));
  Bytes der = DecodeBase64(base64);
  Bytes raw(der.end() - kEd25519KeyBytes, der.end());
  secret_forms_ = {ToBytes(base64), std::move(der)};
  // The key's own bytes, also as text: Base64 with or without padding, its URL-safe form, and hexadecimal.
  std::string raw64 = EncodeBase64(raw);
  raw64.resize(raw64.find_last_not_of('=') + 1);
  std::string raw64url = raw64;
  std::ranges::replace(raw64url, '+', '-');
  std::ranges::replace(raw64url, '/', '_');
  std::string hex;
  std::string upper_hex;
  for (const std::uint8_t byte : raw) {
    hex += fmt::format("{:02x}", byte);
    upper_hex += fmt::format("{:02X}", byte);
  }
  for (const std::string& text : {raw64, raw64url, hex, upper_hex}) secret_forms_.push_back(ToBytes(text));
  secret_forms_.push_back(std::move(raw));
  // The PEM as UTF-16, in either byte order, which some editors and shells write.
  for (const bool big_endian : {false, true}) {
    Bytes wide;
    for (const char c : base64) {
      const std::array pair{static_cast<std::uint8_t>(c), std::uint8_t{0}};
      wide.push_back(pair[big_endian ? 1 : 0]);
      wide.push_back(pair[big_endian ? 0 : 1]);
    }
    secret_forms_.push_back(std::move(wide));
  }
}

void PackageBuilder::Add(const std::string& location, ByteView content) {
  CheckLocation(location);
  RefuseKeys(secret_forms_, location, content);
  const std::vector<std::string> links = CheckAsset(location, content);
  const PackageFile file = PackageFile::Of(content);
  if (!Holds(file)) {
    const fs::path content_file = folder_ / file.FileName();
    Writing(content_file, [&] { ReplaceEntryAtomically(content_file, content, Durability::kSurvivesKill); });
    Written(file);
  }
  Enter(location, file, links);
}

void PackageBuilder::AddFolder(const fs::path& source) {
  if (equivalent(source, folder_)) throw PackageError("the output must lie outside the source folder");
  Walk walk{.source = source, .folders = {source}};
  AddEntries(walk, source);
  // What the walk has checked and written is known, also when nothing is published.
  SaveIndex();
  if (walk.refusals.empty()) return;
  const std::size_t count = walk.refusals.size();
  std::string message = count == 1 ? std::string("nothing is published, since 1 of the files is refused:")
                                   : Concat("nothing is published, since ", count, " of the files are refused:");
  for (const std::string& refusal : walk.refusals) message += Concat("\n  ", refusal);
  throw PackageError(message);
}

const Manifest& PackageBuilder::Publish(const SigningKey& key) {
  for (const std::string& location : linked_) {
    if (!manifest_.assets.contains(location)) throw PackageError(Concat("the texture \"", location, "\" is missing"));
  }
  const std::string manifest_file = SignManifest(manifest_, key);
  if (manifest_file.size() > kMostManifestBytes) {
    throw PackageError(Concat("the manifest would take ", manifest_file.size(),
                              " bytes, and a player reads no more than ", kMostManifestBytes,
                              ": the package has too many assets"));
  }
  SaveIndex();
  const fs::path manifest_path = folder_ / ManifestFileName(manifest_.package, manifest_.version);
  Writing(manifest_path, [&] {
    ReplaceEntryAtomically(manifest_path, AsBytes(manifest_file), Durability::kSurvivesKill);
    MakeDurable(folder_);
  });
  const fs::path version_path = folder_ / VersionFileName(manifest_.package);
  Writing(version_path, [&] {
    ReplaceEntryAtomically(version_path, AsBytes(manifest_.version), Durability::kSurvivesPowerLoss);
    MakeDurable(folder_);
  });
  return manifest_;
}

void PackageBuilder::AddFile(const fs::path& path, const std::string& location) {
  if (HoldsAnyBytes(location)) return AddStreamed(path, location);
  Add(location, ReadSteadyFile(path));
}

// A file longer than a piece goes to a draft as it is read, unless the output holds a content file of its size: then
// it is only read and hashed, and read again into a draft only if none of them has its bytes. So a file that the output
// holds costs no write, and one that it does not hold costs no second read, as long as their sizes differ.
void PackageBuilder::AddStreamed(const fs::path& path, const std::string& location) {
  CheckLocation(location);
  KeyFinder keys(secret_forms_, location);
  Sha256 digest;
  std::size_t size = 0;
  Bytes start;                     // while the content fits in one piece
  std::optional<bool> hash_first;  // once it does not
  std::optional<DraftFile> draft;
  ReadSteadyFileInPieces(path, kPieceBytes, [&](ByteView piece) {
    keys.Search(piece);
    digest.Update(piece);
    size += piece.size();
    if (size <= kPieceBytes) {
      start.insert(start.end(), piece.begin(), piece.end());
      return;
    }
    if (!hash_first) {
      std::error_code unknown;
      const std::uintmax_t whole = fs::file_size(path, unknown);
      hash_first = !unknown && MayHold(whole);
    }
    if (*hash_first) return;
    Writing(folder_, [&] {
      if (!draft) draft.emplace(folder_).Write(std::exchange(start, {}));
      draft->Write(piece);
    });
  });
  const PackageFile file{size, digest.Hex()};
  if (!Holds(file)) {
    const fs::path content_file = folder_ / file.FileName();
    if (size <= kPieceBytes) {
      Writing(content_file, [&] { ReplaceEntryAtomically(content_file, start, Durability::kSurvivesKill); });
    } else if (draft) {
      Writing(content_file, [&] { draft->Replace(content_file, Durability::kSurvivesKill); });
    } else {
      CopyIn(path, file);
    }
    Written(file);
  }
  Enter(location, file, {});
}

void PackageBuilder::CopyIn(const fs::path& path, const PackageFile& file) {
  const fs::path content_file = folder_ / file.FileName();
  DraftFile draft = Writing(content_file, [this] { return DraftFile(folder_); });
  Sha256 digest;
  std::size_t size = 0;
  ReadSteadyFileInPieces(path, kPieceBytes, [&](ByteView piece) {
    digest.Update(piece);
    size += piece.size();
    Writing(content_file, [&] { draft.Write(piece); });
  });
  if (PackageFile{size, digest.Hex()} != file) throw PackageError(Concat(path.string(), " changed while it was read"));
  Writing(content_file, [&] { draft.Replace(content_file, Durability::kSurvivesKill); });
}

void PackageBuilder::AddEntries(Walk& walk, const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entry(folder, error);
  for (; !error && entry != end(entry); entry.increment(error)) {
    const fs::path& path = entry->path();
    if (path.filename().native().starts_with('.')) continue;
    const std::string location = path.lexically_relative(walk.source).generic_string();
    try {
      if (!entry->is_directory()) {  // through a link too
        AddFile(path, location);
      } else if (equivalent(path, folder_)) {
        walk.refusals.push_back(
            Concat("the output must lie outside the source folder, and \"", location, "\" is the output"));
      } else if (std::ranges::any_of(walk.folders, [&](const fs::path& above) { return equivalent(path, above); })) {
        walk.refusals.push_back(Concat('"', location, "\" is a link to a folder that holds it"));
      } else {
        walk.folders.push_back(path);
        AddEntries(walk, path);
        walk.folders.pop_back();
      }
    } catch (const OutputError&) {
      throw;
    } catch (const std::exception& refusal) {
      walk.refusals.push_back(ReasonOf(refusal, *entry, location));
    }
  }
  if (error) walk.refusals.push_back(Concat("cannot read the folder ", folder.string(), ": ", error.message()));
}

void PackageBuilder::CheckLocation(const std::string& location) const {
  if (!IsValidUtf8(location)) throw PackageError(Concat("the location \"", ToValidUtf8(location), "\" is not UTF-8"));
  if (manifest_.assets.contains(location)) throw PackageError(Concat("the location \"", location, "\" is repeated"));
}

void PackageBuilder::Enter(const std::string& location, const PackageFile& file,
                           const std::vector<std::string>& links) {
  linked_.insert(links.begin(), links.end());
  manifest_.assets.emplace(location, file);
}

// A content file of the right name and size is kept when the index vouches for it, and else once it is read and its
// bytes match. Hashing every content file would make a republish read all of the package twice, and a republish of many
// small files takes most of three times the time of reading and hashing the source once already.
bool PackageBuilder::Holds(const PackageFile& file) {
  const std::string name = file.FileName();
  const fs::path path = folder_ / name;
  struct stat before{};
  if (lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) || std::cmp_not_equal(before.st_size, file.size)) {
    return false;
  }
  if (index_.Vouches(name, before)) return true;
  Sha256 digest;
  try {
    ReadSteadyFileInPieces(path, kPieceBytes, [&](ByteView piece) { digest.Update(piece); });
  } catch (const std::system_error&) {
    return false;  // and replaced: one that cannot be read is of no use either
  }
  if (digest.Hex() != file.sha256) return false;
  // The index vouches only for what was read: a file that changed meanwhile is read again at the next publish.
  struct stat after{};
  if (lstat(path.c_str(), &after) == 0 && ContentIndex::Unchanged(before, after)) {
    if (after.st_mtim.tv_sec != kCheckedTime.tv_sec || after.st_mtim.tv_nsec != kCheckedTime.tv_nsec) MarkChecked(path);
    Record(name);
  }
  return true;
}

bool PackageBuilder::MayHold(std::size_t size) {
  if (!content_sizes_) {
    content_sizes_.emplace();
    std::error_code error;
    for (fs::directory_iterator entry(folder_, error); !error && entry != end(entry); entry.increment(error)) {
      std::error_code unknown;
      if (entry->path().extension() == ".asset" && entry->is_regular_file(unknown)) {
        content_sizes_->insert(entry->file_size(unknown));
      }
    }
  }
  return content_sizes_->contains(size);
}

void PackageBuilder::Written(const PackageFile& file) {
  MarkChecked(folder_ / file.FileName());
  Record(file.FileName());
  if (content_sizes_) content_sizes_->insert(file.size);
}

void PackageBuilder::Record(const std::string& name) {
  struct stat status{};
  if (lstat((folder_ / name).c_str(), &status) == 0) index_.Record(name, status);
}

void PackageBuilder::SaveIndex() {
  Writing(folder_ / ContentIndex::kFileName, [this] { index_.Save(); });
}

}  // namespace storyshell
