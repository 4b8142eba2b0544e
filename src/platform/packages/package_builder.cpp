#include "platform/packages/package_builder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "platform/assets/asset_formats.h"
#include "platform/crypto/base64.h"
#include "platform/storage/files.h"
#include "platform/text/concat.h"

namespace storyshell {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kEd25519KeyBytes = 32;

bool Contains(ByteView content, ByteView part) { return AsText(content).find(AsText(part)) != std::string_view::npos; }

// Whether `content` holds a PEM block of a private key of any kind, such as "-----BEGIN PRIVATE KEY-----" or
// "-----BEGIN RSA PRIVATE KEY-----".
bool HoldsPemPrivateKey(std::string_view content) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::size_t kLongestLabel = 64;
  for (auto at = content.find(kBegin); at != std::string_view::npos; at = content.find(kBegin, at + 1)) {
    const std::string_view label = content.substr(at + kBegin.size(), kLongestLabel);
    const auto end = label.find("-----");
    if (end != std::string_view::npos && label.substr(0, end).ends_with("PRIVATE KEY")) return true;
  }
  return false;
}

}  // namespace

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
  if (!IsValidUtf8(location)) throw PackageError(Concat("the location \"", ToValidUtf8(location), "\" is not UTF-8"));
  if (manifest_.assets.contains(location)) throw PackageError(Concat("the location \"", location, "\" is repeated"));
  if (std::ranges::any_of(secret_forms_, [&](const Bytes& form) { return Contains(content, form); })) {
    throw PackageError(Concat('"', location, "\" holds the signing key, which must not be published"));
  }
  if (HoldsPemPrivateKey(AsText(content))) {
    throw PackageError(Concat('"', location, "\" holds a private key, which must not be published"));
  }
  for (const auto& link : DecodeAsset(location, {content.begin(), content.end()}).links) linked_.insert(link.location);
  const PackageFile file = PackageFile::Of(content);
  WriteFileAtomically(folder_ / file.FileName(), content);
  manifest_.assets.emplace(location, file);
}

void PackageBuilder::AddFolder(const fs::path& source) {
  const auto refuse_output = [this](const fs::path& folder, std::string_view location) {
    if (equivalent(folder, folder_)) {
      throw PackageError(Concat("the output must lie outside the source folder, and \"", location, "\" is the output"));
    }
  };
  refuse_output(source, ".");
  fs::recursive_directory_iterator entry(source, fs::directory_options::follow_directory_symlink);
  for (; entry != end(entry); ++entry) {
    const std::string location = entry->path().lexically_relative(source).generic_string();
    if (entry->path().filename().native().starts_with('.')) {
      entry.disable_recursion_pending();
    } else if (entry->is_directory()) {
      refuse_output(entry->path(), location);
    } else {
      Add(location, ReadSteadyFile(entry->path()));
    }
  }
}

const Manifest& PackageBuilder::Publish(const SigningKey& key) const {
  for (const std::string& location : linked_) {
    if (!manifest_.assets.contains(location)) throw PackageError(Concat("the texture \"", location, "\" is missing"));
  }
  WriteFileAtomically(folder_ / ManifestFileName(manifest_.package, manifest_.version),
                      AsBytes(SignManifest(manifest_, key)));
  WriteFileAtomically(folder_ / VersionFileName(manifest_.package), AsBytes(manifest_.version));
  return manifest_;
}

}  // namespace storyshell
