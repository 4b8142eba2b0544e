/*
 * Reads a JSON settings file into a Settings value by way of a table that pairs each key with a
 * member. SettingsFrom looks up every key of the document, and the member's type selects the Read
 * overload that checks and stores the value. A second pass then resolves the paths against the
 * file's folder. Keys that the document leaves out keep their defaults, while unknown ones are
 * errors. LoadSettings puts the file's name before file and JSON errors and rethrows them as
 * SettingsError.
 */
#include "platform/settings.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <variant>

#include "platform/json/json.h"
#include "platform/storage/files.h"
#include "platform/text/concat.h"

namespace storyshell {
namespace {

using Path = std::filesystem::path;

// One row of the table. A new setting of a type listed in `field` needs only another row; a new
// type also needs a Read that accepts it.
struct Key {
  std::string_view name;
  std::variant<std::string Settings::*, Path Settings::*, std::vector<CipherPair> Settings::*> field;
};

constexpr std::array kKeys{
    Key{"versionHostTest", &Settings::version_host_test},
    Key{"versionHostProd", &Settings::version_host_prod},
    Key{"assetHost", &Settings::asset_host},
    Key{"testWebHost", &Settings::test_web_host},
    Key{"cipherPairs", &Settings::cipher_pairs},
    Key{"packagePublicKey", &Settings::package_public_key},
    Key{"caFile", &Settings::ca_file},
    Key{"dataFolder", &Settings::data_folder},
    Key{"cacheFolder", &Settings::cache_folder},
    Key{"shippedFolder", &Settings::shipped_folder},
    Key{"outlineShader", &Settings::outline_shader},
};

std::string TextIn(const Json& value, std::string_view name) {
  if (!value.is_string()) throw JsonError(Concat('"', name, "\" must be a text"));
  return value.get<std::string>();
}

// Serves texts and paths, as both can be assigned from a string. For a list of pairs the overload
// below is chosen, since a plain function wins over an equally good template.
void Read(const Json& value, std::string_view name, auto& text_or_path) { text_or_path = TextIn(value, name); }

void Read(const Json& value, std::string_view name, std::vector<CipherPair>& pairs) {
  for (const Json& pair : AsArray(value, Concat('"', name, '"'))) {
    // The size and the two names together rule out extras: "key", "iv" and a third member make 3,
    // and the entry is refused.
    if (pair.size() != 2 || !pair.contains("key") || !pair.contains("iv")) {
      throw JsonError(Concat("each entry of \"", name, R"(" must have just "key" and "iv")"));
    }
    pairs.push_back({TextIn(pair["key"], "key"), TextIn(pair["iv"], "iv")});
  }
}

Settings SettingsFrom(const Json& document, const Path& folder) {
  Settings settings;
  for (const auto& [name, value] : document.items()) {
    const auto* key = std::ranges::find(kKeys, name, &Key::name);
    if (key == kKeys.end()) throw JsonError(Concat("unknown key \"", name, '"'));
    std::visit([&](auto field) { Read(value, name, settings.*field); }, key->field);
  }
  for (const Key& key : kKeys) {
    const auto* field = std::get_if<Path Settings::*>(&key.field);
    // With the folder /opt/app, "data" becomes /opt/app/data, while the absolute /var/data stays
    // as it is. An empty path is left empty, or an unset folder would turn into /opt/app/ itself.
    if (field && !(settings.**field).empty()) settings.** field = folder / settings.**field;
  }
  return settings;
}

}  // namespace

Settings LoadSettings(const Path& file) {
  try {
    // Made absolute first, because a bare file name has no parent path and would leave the paths
    // relative to the working directory.
    return SettingsFrom(ParseJsonObject(AsText(ReadFile(file))), absolute(file).parent_path());
  } catch (const std::system_error& error) {
    throw SettingsError(Concat("settings file ", file.string(), ": ", error.code().message()));
  } catch (const JsonError& error) {
    throw SettingsError(Concat("settings file ", file.string(), ": ", error.what()));
  }
}

}  // namespace storyshell
