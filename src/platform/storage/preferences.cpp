/*
 * Keeps the values in a map and passes copies of them to save jobs through a shared outbox. An
 * edit only raises the version and sets a flag; TakeSave turns that flag into one JSON copy and
 * returns a job only if none is queued. The job holds the outbox and the path itself, so it can
 * run after this object is gone.
 */
#include "platform/storage/preferences.h"

#include <mutex>
#include <optional>
#include <utility>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/storage/files.h"

namespace storyshell {

// The newest copy of the values that no write has taken yet, or that a write failed to save.
struct Preferences::Outbox {
  std::mutex mutex;
  std::optional<Json> waiting;
  bool job_queued = false;  // that will take `waiting`
};

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)), outbox_(std::make_shared<Outbox>()) {
  try {
    if (!std::filesystem::exists(file_)) return;
    const Json stored = ParseJsonObject(AsText(ReadFile(file_)));
    for (const auto& [key, value] : stored.items()) values_[key] = {value.get<std::string>(), ++last_version_};
  } catch (const std::exception& error) {
    // Entries read before the error go too, so a damaged file is never half loaded. Since changed_
    // stays false, that file is not overwritten until something is edited.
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

std::function<void()> Preferences::TakeSave(Unsaved unsaved) {
  std::optional<Json> copy;
  if (std::exchange(changed_, false)) {
    copy = Json::object();
    for (const auto& [key, value] : values_) (*copy)[key] = value.text;
  }

  const std::scoped_lock lock(outbox_->mutex);
  if (copy) {
    outbox_->waiting = std::move(copy);
  } else if (unsaved == Unsaved::kWaitForAChange || !outbox_->waiting) {
    return nullptr;
  }
  // A queued job writes whatever waits when it runs: two edits, each followed by a TakeSave,
  // before it runs give one job and one write, of the second copy.
  if (std::exchange(outbox_->job_queued, true)) return nullptr;
  return [outbox = outbox_, file = file_] {
    Json values;
    {
      const std::scoped_lock lock(outbox->mutex);
      values = *std::exchange(outbox->waiting, std::nullopt);
      // Cleared under the lock that took the copy, so a later TakeSave queues a new job instead of
      // relying on this one.
      outbox->job_queued = false;
    }
    try {
      WriteFileAtomically(file, AsBytes(ToIndented(values)));
    } catch (const std::exception& error) {
      EngineLog::Error("the preferences were not saved: ", error.what());
      // Unless a newer copy waits already, these wait to be tried again.
      const std::scoped_lock lock(outbox->mutex);
      if (!outbox->waiting) outbox->waiting = std::move(values);
    }
  };
}

}  // namespace storyshell
