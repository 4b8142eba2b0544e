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
// every file system and archive can hold. As a content file never changes, it is also a fair time for a web server
// to give it.
constexpr timespec kCheckedTime{.tv_sec = 946684800, .tv_nsec = 0};

// A file that keeps its time is only hashed at the next publish.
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

// What a refused file or folder is told by.
std::string ReasonOf(const std::exception& error, std::string_view location) {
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
      folder_(std::move(folder)) {
  fs::create_directories(folder_);
  RemoveAbandonedDrafts(folder_);
}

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
    ReplaceEntryAtomically(folder_ / file.FileName(), content, Durability::kSurvivesKill);
    MarkChecked(folder_ / file.FileName());
  }
  Enter(location, file, links);
}

void PackageBuilder::AddFolder(const fs::path& source) {
  if (equivalent(source, folder_)) throw PackageError("the output must lie outside the source folder");
  Walk walk{.source = source, .folders = {source}};
  AddEntries(walk, source);
  if (walk.refusals.empty()) return;
  std::string message = Concat("nothing is published, since ", walk.refusals.size(), " of the files are refused:");
  for (const std::string& refusal : walk.refusals) message += Concat("\n  ", refusal);
  throw PackageError(message);
}

const Manifest& PackageBuilder::Publish(const SigningKey& key) const {
  for (const std::string& location : linked_) {
    if (!manifest_.assets.contains(location)) throw PackageError(Concat("the texture \"", location, "\" is missing"));
  }
  const std::string manifest_file = SignManifest(manifest_, key);
  if (manifest_file.size() > kMostManifestBytes) {
    throw PackageError(Concat("the manifest would take ", manifest_file.size(),
                              " bytes, and a player reads no more than ", kMostManifestBytes,
                              ": the package has too many assets"));
  }
  ReplaceEntryAtomically(folder_ / ManifestFileName(manifest_.package, manifest_.version), AsBytes(manifest_file),
                         Durability::kSurvivesKill);
  MakeDurable(folder_);
  ReplaceEntryAtomically(folder_ / VersionFileName(manifest_.package), AsBytes(manifest_.version),
                         Durability::kSurvivesPowerLoss);
  MakeDurable(folder_);
  return manifest_;
}

void PackageBuilder::AddFile(const fs::path& path, const std::string& location) {
  if (HoldsAnyBytes(location)) return AddStreamed(path, location);
  Add(location, ReadSteadyFile(path));
}

void PackageBuilder::AddStreamed(const fs::path& path, const std::string& location) {
  CheckLocation(location);
  KeyFinder keys(secret_forms_, location);
  Sha256 digest;
  std::size_t size = 0;
  Bytes start;  // until there is a draft
  std::optional<DraftFile> draft;
  ReadSteadyFileInPieces(path, kPieceBytes, [&](ByteView piece) {
    keys.Search(piece);
    digest.Update(piece);
    size += piece.size();
    if (!draft && start.size() + piece.size() <= kPieceBytes) {
      start.insert(start.end(), piece.begin(), piece.end());
      return;
    }
    if (!draft) draft.emplace(folder_).Write(std::exchange(start, {}));
    draft->Write(piece);
  });
  const PackageFile file{size, digest.Hex()};
  if (!Holds(file)) {
    const fs::path content_file = folder_ / file.FileName();
    draft ? draft->Replace(content_file, Durability::kSurvivesKill)
          : ReplaceEntryAtomically(content_file, start, Durability::kSurvivesKill);
    MarkChecked(content_file);
  }
  Enter(location, file, {});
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
    } catch (const std::exception& refusal) {
      walk.refusals.push_back(ReasonOf(refusal, location));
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

// A content file of the right name and size is kept when it has the time stamp that it is given here once its bytes
// are known to be what its name says: any later write gives it another time, so it is read and hashed again. Hashing
// every content file would make a republish read all of the package twice, and a republish of many small files takes
// most of three times the time of reading and hashing the source once already. An older file whose bytes match gets
// the stamp, so that it is hashed once.
bool PackageBuilder::Holds(const PackageFile& file) const {
  const fs::path path = folder_ / file.FileName();
  struct stat status{};
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || std::cmp_not_equal(status.st_size, file.size)) {
    return false;
  }
  if (status.st_mtim.tv_sec == kCheckedTime.tv_sec && status.st_mtim.tv_nsec == kCheckedTime.tv_nsec) return true;
  Sha256 digest;
  try {
    ReadSteadyFileInPieces(path, kPieceBytes, [&](ByteView piece) { digest.Update(piece); });
  } catch (const std::system_error&) {
    return false;  // and replaced: one that cannot be read is of no use either
  }
  if (digest.Hex() != file.sha256) return false;
  MarkChecked(path);
  return true;
}

}  // namespace storyshell
