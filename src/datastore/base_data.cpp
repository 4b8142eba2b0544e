// How a data object comes to be, and how it reads and writes its record as a whole.

#include "datastore/base_data.h"

#include <exception>
#include <vector>

#include "datastore/data_manager.h"
#include "platform/text/text_hash.h"
#include "records/content_path.h"
#include "sdk/request_checks.h"

namespace storyshell {
namespace {

// The server has announced another version than the one cached under `key`.
bool IsStale(const BaseData& object, const std::string& key) {
  const JsonRef record = Records().Get(key);
  const auto& announced = Records().baseDataVersion;
  const auto version = announced.find(object.key);
  if (!record || !HasText(*record, "dataVersion") || version == announced.end()) return false;
  return version->second != ToInt64(record["dataVersion"]);
}

using Created = std::shared_ptr<BaseData>;

// The creations in flight, by record key. A call for the key meanwhile, of any class, waits for the one creation: the
// registry then holds what that call would otherwise have created, or an object of another class. Only a call of the
// same class shares the creation's failure.
struct Creations : EngineService {
  struct Creation {
    const std::type_info* type;
    std::vector<TaskSource<Created>> waiting;
  };
  TextHashMap<Creation> by_key;
};

// Ends the creation under `key` and passes what it yields, or its error, to those who wait for it.
void Finish(const std::string& key, const Created& created, const std::exception_ptr& error) {
  auto& creations = Engine::Current().Service<Creations>().by_key;
  const auto found = creations.find(key);
  const std::vector<TaskSource<Created>> waiting = std::move(found->second.waiting);
  creations.erase(found);
  for (const TaskSource<Created>& waiter : waiting) error ? waiter.Reject(error) : waiter.Resolve(created);
}

}  // namespace

Task<std::shared_ptr<BaseData>> BaseData::Obtain(Subclass subclass, Road road, std::string id, JsonRef content) {
  const std::string record_key = subclass.make_key(id);
  if (road != Road::kUnlessStale) {
    Logger::Log([&] { return FullTypeName(*subclass.type); }, "::MakeKey(std::string)", "methodInfo");
  }
  const auto registered = [&] {
    std::shared_ptr<BaseData> known = DataManager::instance().GetBaseData(record_key);
    return subclass.includes(known.get()) ? known : nullptr;
  };
  // The registered T, unless this road takes a stale one for none.
  const auto usable = [&](const std::shared_ptr<BaseData>& known) {
    return known && (road != Road::kUnlessStale || !IsStale(*known, record_key));
  };
  const std::shared_ptr<BaseData> known = registered();
  if (usable(known)) co_return known;

  // After a creation of another class, this call creates in its turn, also when that one failed. The object registered
  // meanwhile is taken by the same test as at the start.
  while (true) {
    auto& creations = Engine::Current().Service<Creations>().by_key;
    const auto [creation, first] = creations.try_emplace(record_key, Creations::Creation{subclass.type, {}});
    if (first) break;
    const bool same_class = *creation->second.type == *subclass.type;
    Created created;
    try {
      created = co_await creation->second.waiting.emplace_back().task();
    } catch (...) {
      if (same_class) throw;
    }
    if (const std::shared_ptr<BaseData> now = registered(); usable(now)) co_return now;
    if (same_class) co_return created;
  }

  Created created;
  std::exception_ptr error;
  try {
    created = co_await Create(subclass, road, record_key, std::move(content), known != nullptr);
  } catch (...) {
    error = std::current_exception();
  }
  Finish(record_key, created, error);
  if (error) std::rethrow_exception(error);
  co_return created;
}

Task<std::shared_ptr<BaseData>> BaseData::Create(Subclass subclass, Road road, std::string record_key, JsonRef content,
                                                 bool replaces_stale) {
  std::shared_ptr<BaseData> object = subclass.create();
  if (road == Road::kFromData) object->onChange(JsonRef::Object({{"bizContent", ToText(content)}}));
  object->key = record_key;
  if (road != Road::kFromData) content = object->BuildDefaultValue();

  const auto init = road == Road::kOverHttp ? &DataManager::InitDataHttp : &DataManager::InitData;
  const NullableText record = co_await (DataManager::instance().*init)(record_key, content);
  if (!record) co_return replaces_stale ? object : nullptr;

  object->isInited = true;
  object->onChange(JsonRef(ParseJsonObject(*record)));
  Records().AddBaseData(record_key, object);
  co_return object;
}

void BaseData::InitKey(std::string record_key) {
  const std::shared_ptr<BaseData> self(OwnerOf(*this).lock(), this);
  key = std::move(record_key);
  Init();
  Records().AddBaseData(key, self);
}

void BaseData::Init() {
  if (getData()) isInited = true;
}

void BaseData::DeserializeFromNet(const std::string& data) {
  LogExceptions([&] { ParseJsonObject(data); });
}

Task<NullableText> BaseData::initData(JsonRef jobject) {
  if (isInited) co_return std::nullopt;
  co_return co_await DataManager::instance().InitGlobalData(Request({{"bizContent", ToCompact(*jobject)}}));
}

Task<JsonRef> BaseData::refresh() { return DataManager::instance().RefreshGlobalData(Request()); }

Task<NullableText> BaseData::setData(std::string bizContent) {
  if (key.empty()) co_return std::nullopt;
  SerializeToNet();
  Logger::LogWarning("set data", key);
  co_return co_await submit(std::move(bizContent));
}

Task<NullableText> BaseData::submit(std::string value) {
  return DataManager::instance().SubmitGlobalData(Request({{"bizContent", std::move(value)}}));
}

JsonRef BaseData::GetProperty(std::string_view property) const {
  const JsonRef value = Select(property);
  return value && value->is_object() ? value : nullptr;
}

JsonRef BaseData::GetArrayProperty(std::string_view property) const {
  JsonRef value = Select(property);
  if (value) AsArray(*value, property);
  return value;
}

NullableText BaseData::GetStrProperty(std::string_view property) const {
  const JsonRef value = Select(property);
  return value ? NullableText(ToText(value)) : std::nullopt;
}

std::int32_t BaseData::GetIntProperty(std::string_view property) const {
  const JsonRef value = Select(property);
  return value ? ToInt32(*value) : -1;
}

JsonRef BaseData::Request(Json::initializer_list_t more) const {
  JsonRef request = JsonRef::Object({{"bizFields", key}, {"sKey", RoleToken()}});
  request->update(Json::object(more));
  return request;
}

JsonRef BaseData::Select(std::string_view property) const {
  const JsonRef record = getData();
  if (!record) return nullptr;
  const ContentPath path(property);
  return path.Select(*record) ? record.Inner(path.ToPointer()) : nullptr;
}

}  // namespace storyshell
