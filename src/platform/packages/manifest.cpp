/*
 * Writes and reads the signed list of a package's assets. SignManifest puts a Base64 signature on
 * the first line and compact JSON after it; OpenManifest splits at the first newline, verifies the
 * rest as raw bytes and only then parses those same bytes. ParseManifest alone checks form and not
 * origin. Names and digests are checked strictly because they become parts of file names.
 */
#include "platform/packages/manifest.h"

#include <algorithm>

#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "platform/json/json_record.h"
#include "platform/text/concat.h"

namespace storyshell {
namespace {

// Written and demanded by the same constant: raising it makes ParseManifest refuse each manifest
// written before.
constexpr int kFormat = 1;
constexpr std::size_t kLongestName = 64;
constexpr std::size_t kDigestDigits = 64;

bool IsAlphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

PackageFile ReadEntry(const Json& entry) {
  PackageFile file{FromJson<std::size_t>(Member(entry, "size")), MemberText(entry, "sha256")};
  // PackageFile::FileName puts the digest into a path, so nothing but hexadecimal digits may pass.
  // Digests are compared as text, which is why only one letter case is accepted.
  if (file.sha256.size() != kDigestDigits || file.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
    throw PackageError("a digest is not 64 lower-case hexadecimal digits");
  }
  return file;
}

bool IsSigned(std::string_view json, std::string_view signature_line, ByteView public_key) {
  Bytes signature;
  try {
    signature = DecodeBase64(signature_line);
  } catch (const std::invalid_argument&) {
    // A signature line that is not Base64 counts as a wrong signature, so OpenManifest reports
    // both alike.
    return false;
  }
  return VerifySignature(public_key, AsBytes(json), signature);
}

}  // namespace

PackageFile PackageFile::Of(ByteView content) { return {content.size(), Sha256Hex(content)}; }

std::string CheckedName(std::string_view name, std::string_view what) {
  const auto allowed = [](char c) { return IsAlphanumeric(c) || c == '.' || c == '_' || c == '-'; };
  // The test for an empty name must precede name[0]. "1.2.0" passes, while "../x" already fails on
  // its first character.
  if (name.empty() || name.size() > kLongestName || !IsAlphanumeric(name[0]) || !std::ranges::all_of(name, allowed)) {
    throw PackageError(Concat(what, " must be 1 to ", kLongestName,
                              R"( letters, digits, ".", "_" or "-", and start with a letter or digit)"));
  }
  return std::string(name);
}

std::string VersionFileName(std::string_view package) { return Concat(package, ".version"); }

// The version is checked here since it may come straight from a caller; `package` is taken as
// already checked. As names may hold "_", package "a_b" with version "c" and package "a" with
// "b_c" share one file name, so the content has to tell them apart.
std::string ManifestFileName(std::string_view package, std::string_view version) {
  return Concat(package, '_', CheckedName(version, "the version"), ".manifest");
}

std::string SignManifest(const Manifest& manifest, const SigningKey& key) {
  // Made an object explicitly, so that a package without assets still writes one for ParseManifest
  // to read.
  Json assets = Json::object();
  for (const auto& [location, file] : manifest.assets)
    assets[location] = {{"size", file.size}, {"sha256", file.sha256}};
  const std::string json = ToCompact(
      {{"format", kFormat}, {"package", manifest.package}, {"version", manifest.version}, {"assets", assets}});
  return Concat(EncodeBase64(key.Sign(AsBytes(json))), '\n', json);
}

Manifest OpenManifest(std::string_view file, ByteView public_key) {
  const std::size_t line_end = file.find('\n');
  if (line_end == std::string_view::npos ||
      !IsSigned(file.substr(line_end + 1), file.substr(0, line_end), public_key)) {
    throw PackageError("the manifest is not signed with the package key");
  }
  return ParseManifest(file.substr(line_end + 1));
}

// The try spans the whole body, so a failure of the JSON reader also leaves as PackageError. Those
// thrown inside are wrapped too: "the manifest is malformed: its format is not 1".
Manifest ParseManifest(std::string_view json) try {
  const Json document = ParseJsonObject(json);
  if (Member(document, "format") != kFormat) throw PackageError(Concat("its format is not ", kFormat));
  Manifest manifest{.package = CheckedName(MemberText(document, "package"), "the package name"),
                    .version = CheckedName(MemberText(document, "version"), "the version")};
  for (const auto& [location, entry] : ObjectMember(document, "assets").items()) {
    manifest.assets.emplace(location, ReadEntry(entry));
  }
  return manifest;
} catch (const std::exception& error) {
  throw PackageError(Concat("the manifest is malformed: ", error.what()));
}

}  // namespace storyshell
