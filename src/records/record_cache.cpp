/*
 * Keeps records, session values and data objects in maps by key, and answers a missing key with a
 * default. A session value whose key marks it as secret is also handed to the log masking as it is
 * stored.
 */
#include "records/record_cache.h"

#include <utility>

#include "platform/log/masking.h"

namespace storyshell {
namespace {

template <class Map>
Map::mapped_type ValueOr(const Map& map, const std::string& key, typename Map::mapped_type absent) {
  const auto found = map.find(key);
  return found == map.end() ? std::move(absent) : found->second;
}

}  // namespace

JsonRef RecordCache::Get(const std::string& key) const { return ValueOr(m_jobects, key, nullptr); }

void RecordCache::Add(const std::string& key, JsonRef obj) {
  const std::shared_ptr<RecordObserver> observer = GetBaseData(key);
  LocalDataAdd(key, obj);
  // Comes after the store, so that onChange can already Get the new record, which stays cached
  // even if onChange throws.
  if (observer) observer->onChange(std::move(obj));
}

void RecordCache::LocalDataAdd(const std::string& key, JsonRef obj) { m_jobects[key] = std::move(obj); }

void RecordCache::Remove(const std::string& key) { m_jobects.erase(key); }

void RecordCache::AddKeyValue(const std::string& key, NullableText value) {
  // Must precede the move below, which takes the text out of `value`.
  if (value && IsSecretName(key)) RememberSecret(*value);
  keyValues[key] = std::move(value);
}

NullableText RecordCache::GetKeyValue(const std::string& key) const { return ValueOr(keyValues, key, ""); }

void RecordCache::AddBaseData(const std::string& key, std::shared_ptr<RecordObserver> data) {
  m_baseDatas.try_emplace(key, std::move(data));
}

std::shared_ptr<RecordObserver> RecordCache::GetBaseData(const std::string& key) const {
  return ValueOr(m_baseDatas, key, nullptr);
}

std::string RoleToken() {
  // A missing key already gives the empty text; value_or covers a key that was stored with null.
  std::string token = Records().GetKeyValue(kRoleTokenKey).value_or("");
  RememberSecret(token);  // again, so that other players' tokens never crowd it out
  return token;
}

}  // namespace storyshell
