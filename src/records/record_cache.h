#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/json/json_ref.h"
#include "platform/text/text.h"
#include "platform/text/text_hash.h"

namespace storyshell {

// What the cache and the SDK need of a data object. Stories derive from BaseData, which is one.
class RecordObserver {
 public:
  virtual ~RecordObserver() = default;

  // A record has been cached under this object's key.
  virtual void onChange(JsonRef jobject) = 0;
  // A versioned write of that record has used its last try without being confirmed.
  virtual void onError() = 0;
};

// The client's memory of the server: records, session values, data objects and announced versions, each by key.
// Nothing expires and nothing is saved. Main thread only.
class RecordCache {
 public:
  static constexpr std::string_view GLOBAL_STORAGE_PREFIX = "global";
  static constexpr std::string_view ROLE_STORAGE_PREFIX = "role";

  // The cached object itself, or null.
  JsonRef Get(const std::string& key) const;
  // Stores `obj` and tells the data object registered under `key`, if any; an error of its onChange passes through.
  // The cache keeps the object itself: later edits through the handle show in it.
  void Add(const std::string& key, JsonRef obj);
  // The same without telling anyone.
  void LocalDataAdd(const std::string& key, JsonRef obj);
  void Remove(const std::string& key);

  void AddKeyValue(const std::string& key, NullableText value);
  // The empty text for a key that was never set.
  NullableText GetKeyValue(const std::string& key) const;

  // The first object registered under a key stays for good; later ones are ignored.
  void AddBaseData(const std::string& key, std::shared_ptr<RecordObserver> data);
  std::shared_ptr<RecordObserver> GetBaseData(const std::string& key) const;

  // The version that the server last announced for each record.
  TextHashMap<std::int64_t> baseDataVersion;

 private:
  // Keys come from the server and from other players, so each map hashes them with a secret.
  TextHashMap<JsonRef> m_jobects;
  TextHashMap<NullableText> keyValues;
  TextHashMap<std::shared_ptr<RecordObserver>> m_baseDatas;
};

// The cache of the DataManager, which defines this. Good until the end of the frame: ask again after a wait.
RecordCache& Records();

// The session value that identifies the player to the game server.
inline constexpr const char* kRoleTokenKey = "VOR_TOKEN";
// Empty until initSdk has stored one.
std::string RoleToken();

}  // namespace storyshell
