// storyshell-pack: makes signing keys, and signed packages from folders.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <system_error>

#include <CLI/CLI.hpp>

#include "bootstrap/resource_manager.h"
#include "platform/crypto/base64.h"
#include "platform/packages/package_builder.h"
#include "platform/storage/files.h"

namespace storyshell {
namespace {

struct Arguments {
  std::string key_file;
  std::string source;
  std::string output;
  std::string package = kDefaultPackageName;
  std::string version;
};

bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
  return *relative(absolute(path), folder).begin() != "..";
}

// Unbuffered, so that a failure is an error.
void PrintLine(const auto&... parts) { WriteAll(STDOUT_FILENO, AsBytes(Concat(parts..., '\n')), "standard output"); }

// The file is its owner's alone from the start, and an existing key is never overwritten. A failure leaves no file:
// without its public half the key is of no use, and it would stand in the way of the next try.
void NewKey(const std::string& key_file) {
  const SigningKey key = SigningKey::Generate();
  const int file = open(key_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file < 0) throw std::system_error(errno, std::generic_category(), key_file);
  try {
    WriteAll(file, AsBytes(key.ToPem()), key_file);
    if (fsync(file) != 0 || close(file) != 0) throw std::system_error(errno, std::generic_category(), key_file);
    PrintLine(EncodeBase64(key.PublicKey()));
  } catch (...) {
    unlink(key_file.c_str());
    throw;
  }
}

void Publish(const Arguments& arguments) {
  const Bytes pem = ReadFile(arguments.key_file);
  const SigningKey key = SigningKey::FromPem(AsText(pem));
  if (IsWithin(arguments.output, arguments.source)) throw PackageError("the output must lie outside the source folder");

  PackageBuilder builder(arguments.package, arguments.version, arguments.output);
  builder.KeepSecret(key);
  builder.AddFolder(arguments.source);
  if (arguments.package == kDefaultPackageName) {
    try {
      // The source's bytes, and only those that were published: the output may hold a content file that is damaged.
      RefuseUnlaunchable(builder.manifest(), [&](const std::string& location) {
        const std::filesystem::path path = std::filesystem::path(arguments.source) / location;
        Bytes content = ReadSteadyFile(path);
        if (!builder.manifest().assets.at(location).Matches(content)) {
          throw PackageError(Concat(path.string(), " changed while it was read"));
        }
        return content;
      });
    } catch (const PackageError& error) {
      throw PackageError(Concat("no player could launch the package: ", error.what()));
    }
  }
  const Manifest& manifest = builder.Publish(key);
  // The version is current now, and the exit status says so even if this line cannot be written.
  try {
    PrintLine("Published ", manifest.package, ' ', manifest.version, " with ", manifest.assets.size(), " asset(s) in ",
              arguments.output);
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "storyshell-pack: published, but %s\n", error.what());
  }
}

}  // namespace
}  // namespace storyshell

int main(int argc, char** argv) try {
  std::signal(SIGPIPE, SIG_IGN);  // a closed output is an error like any other
  storyshell::Arguments arguments;
  CLI::App app("Makes signed asset packages.", "storyshell-pack");
  app.require_subcommand(1);

  CLI::App& new_key = *app.add_subcommand("new-key", "Write a new private key; print the setting packagePublicKey");
  new_key.add_option("FILE", arguments.key_file, "Where to write the key")->required();
  new_key.callback([&] { storyshell::NewKey(arguments.key_file); });

  CLI::App& publish = *app.add_subcommand("publish", "Turn a folder of assets into files for a web server");
  publish.add_option("SOURCE", arguments.source, "The assets")->required()->check(CLI::ExistingDirectory);
  publish.add_option("OUTPUT", arguments.output, "The folder to publish in")->required();
  publish.add_option("--key", arguments.key_file, "The private key")->required()->type_name("FILE");
  publish.add_option("--version", arguments.version, "A name for this version")->required();
  publish.add_option("--package", arguments.package, "The package's name")->capture_default_str();
  publish.callback([&] { storyshell::Publish(arguments); });

  CLI11_PARSE(app, argc, argv);
  return 0;
} catch (const std::bad_alloc&) {
  std::fputs("storyshell-pack: there is not the memory for this\n", stderr);
  return 1;
} catch (const std::exception& error) {
  std::fprintf(stderr, "storyshell-pack: %s\n", error.what());
  return 1;
}
