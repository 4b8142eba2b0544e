#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace storyshell {

struct CipherPair {
  std::string key;
  std::string iv;
};

// What differs from one deployment to the next. In the settings file each field goes by the same name in lower camel
// case, and any of them may be left out.
struct Settings {
  // Host names, with a port if need be.
  std::string version_host_test;
  std::string version_host_prod;
  std::string asset_host;
  std::string test_web_host;

  // Shared with the game server.
  std::vector<CipherPair> cipher_pairs;
  // Base64 of the Ed25519 key that signs asset packages. Without it no package is accepted.
  std::string package_public_key;
  // Certificate authorities to trust besides the system's.
  std::filesystem::path ca_file;

  std::filesystem::path data_folder = "data";        // preferences and the story's own files
  std::filesystem::path cache_folder = "cache";      // downloaded packages
  std::filesystem::path shipped_folder = "shipped";  // packages that come with the app

  std::string outline_shader;
};

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a settings file; relative paths in it start at the file's own folder. Throws SettingsError, naming the file
// and the key at fault, when it is missing or malformed or has an unknown key.
Settings LoadSettings(const std::filesystem::path& file);

}  // namespace storyshell
