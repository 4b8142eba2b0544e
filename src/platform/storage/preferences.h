#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/json/ordered_map.h"

namespace storyshell {

// Texts by key that last across runs, kept in one JSON file. Main thread only, but for the jobs of TakeSave.
//
// A change is seen at once by Get, and reaches the file with the next save: the engine takes one at the end of every
// frame that changed something, at quit and at shutdown, and runs it on its worker, so that no frame waits on the disk
// and shutdown waits for the last write. Values whose write failed, as on a full disk, are written with the next
// change, and at quit.
class Preferences {
 public:
  // A file that cannot be read is logged and taken as empty.
  explicit Preferences(std::filesystem::path file);

  // The empty text for a key that was never set.
  std::string Get(std::string_view key) const;
  // Changes whenever the key's value is set or edited, and is 0 only for a key that never had one.
  std::uint64_t Version(std::string_view key) const;

  void Set(std::string key, std::string value);
  // Changes the value in place, as Set would, so that a long text can grow without being copied.
  void Edit(std::string key, const std::function<void(std::string& value)>& edit);

  enum class Unsaved {
    kWaitForAChange,
    kTryAgain,  // values whose write failed are written even if nothing changed since
  };
  // What writes every value as it is now, or null when there is nothing to write or when a job that is yet to run will
  // write it too. Jobs must run one at a time, in the order taken. A failed write is logged, the file stays as it was,
  // and the values wait for a later save.
  std::function<void()> TakeSave(Unsaved unsaved = Unsaved::kWaitForAChange);

 private:
  struct Value {
    std::string text;
    std::uint64_t version;
  };
  struct Outbox;

  std::filesystem::path file_;
  OrderedMap<std::string, Value> values_;
  std::uint64_t last_version_ = 0;
  bool changed_ = false;
  std::shared_ptr<Outbox> outbox_;
};

}  // namespace storyshell
