// The input is taken for a manifest file, and then for the JSON text in one.

#include "fuzz/harness.h"
#include "platform/packages/manifest.h"

namespace storyshell {

void fuzz::Run(std::string_view input) {
  // Generated once per process, since the key need not differ between inputs. No input is signed
  // with it, so OpenManifest must refuse each one.
  static const SigningKey key = SigningKey::Generate();
  Check(!Completes<PackageError>([&] { OpenManifest(input, key.PublicKey()); }), "a forged manifest is refused");

  Manifest manifest;
  if (!Completes<PackageError>([&] { manifest = ParseManifest(input); })) return;
  std::string file_names = ManifestFileName(manifest.package, manifest.version);
  for (const auto& [location, file] : manifest.assets) file_names += file.FileName();
  // The names can be searched as one joined string because each forbidden character is looked for
  // on its own.
  Check(file_names.find_first_of("/\\?#%") == std::string::npos, "no file name leads out of its folder");

  // What ParseManifest accepted must also pass signing, verification and a second parse.
  const Manifest again = OpenManifest(SignManifest(manifest, key), key.PublicKey());
  Check(again.package == manifest.package && again.version == manifest.version && again.assets == manifest.assets,
        "a manifest survives a round trip");
}

}  // namespace storyshell
