#include "platform/storage/preferences.h"

#include <mutex>
#include <optional>
#include <utility>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/storage/files.h"

namespace storyshell {

// The newest copy of the values that no job has taken yet. While there is one, a job that will take it is on its way.
struct Preferences::Outbox {
  std::mutex mutex;
  std::optional<Json> waiting;
};

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)), outbox_(std::make_shared<Outbox>()) {
  try {
    if (!std::filesystem::exists(file_)) return;
    const Json stored = ParseJsonObject(AsText(ReadFile(file_)));
    for (const auto& [key, value] : stored.items()) values_[key] = {value.get<std::string>(), ++last_version_};
  } catch (const std::exception& error) {
    values_.clear();
    EngineLog::Error("ignoring the preferences in ", file_.string(), ": ", error.what());
  }
}

std::string Preferences::Get(std::string_view key) const {
  const auto found = values_.find(key);
  return found == values_.end() ? "" : found->second.text;
}

std::uint64_t Preferences::Version(std::string_view key) const {
  const auto found = values_.find(key);
  return found == values_.end() ? 0 : found->second.version;
}

void Preferences::Set(std::string key, std::string value) {
  Edit(std::move(key), [&value](std::string& text) { text = std::move(value); });
}

void Preferences::Edit(std::string key, const std::function<void(std::string& value)>& edit) {
  Value& value = values_[std::move(key)];
  edit(value.text);
  value.version = ++last_version_;
  changed_ = true;
}

std::function<void()> Preferences::TakeSave() {
  if (!std::exchange(changed_, false)) return nullptr;
  Json copy = Json::object();
  for (const auto& [key, value] : values_) copy[key] = value.text;

  const std::scoped_lock lock(outbox_->mutex);
  const bool a_job_will_take_it = outbox_->waiting.has_value();
  outbox_->waiting = std::move(copy);
  if (a_job_will_take_it) return nullptr;
  return [outbox = outbox_, file = file_] {
    Json values;
    {
      const std::scoped_lock lock(outbox->mutex);
      values = *std::exchange(outbox->waiting, std::nullopt);
    }
    try {
      WriteFileAtomically(file, AsBytes(ToIndented(values)));
    } catch (const std::exception& error) {
      EngineLog::Error("the preferences were not saved: ", error.what());
    }
  };
}

}  // namespace storyshell
