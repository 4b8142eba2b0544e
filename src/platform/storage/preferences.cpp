#include "platform/storage/preferences.h"

#include <utility>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/storage/files.h"

namespace storyshell {

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
  try {
    if (!std::filesystem::exists(file_)) return;
    const Json stored = ParseJsonObject(AsText(ReadFile(file_)));
    for (const auto& [key, value] : stored.items()) values_[key] = value.get<std::string>();
  } catch (const std::exception& error) {
    values_.clear();
    EngineLog::Error("ignoring the preferences in ", file_.string(), ": ", error.what());
  }
}

std::string Preferences::Get(std::string_view key) const {
  const auto found = values_.find(key);
  return found == values_.end() ? "" : found->second;
}

void Preferences::Set(std::string key, std::string value) {
  values_[std::move(key)] = std::move(value);
  try {
    WriteFileAtomically(file_, AsBytes(ToIndented(Json(values_))));
  } catch (const std::exception& error) {
    EngineLog::Error("the preferences were not saved: ", error.what());
  }
}

}  // namespace storyshell
