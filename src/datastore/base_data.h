#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/json/json_record.h"
#include "platform/task/task.h"
#include "records/record.h"
#include "records/record_cache.h"
#include "records/sdk_utils.h"
#include "sdk/game_server_req_param.h"

namespace storyshell {

class BaseData;

// What the factory needs of a subclass: a parameterless constructor, and a MakeKey that turns an id into a record key.
template <class T>
concept KeyedData = std::derived_from<T, BaseData> && std::default_initializable<T> && requires(const std::string& id) {
  { T::MakeKey(id) } -> std::convertible_to<std::string>;
};

// Converts to an Integer without a warning, but not always to the same value. A boolean counts too: it is no number.
template <class T, class Integer>
concept MayNotFit =
    std::convertible_to<const T&, Integer> && (std::same_as<T, bool> || !requires(const T& value) { Integer{value}; });

// The client's face of one server record. A subclass gives the default content and keeps its own model up to date in
// onChange. Objects live in shared pointers; get one from the factory or from Create. Only the first object registered
// under a key hears of changes and errors. A constructor only sets fields: binding a callback to the object, or
// starting one of its tasks, throws there. Main thread only.
//
// A path is "Record.path": the record key, a dot, and a ContentPath. So no path can name a record whose key holds a
// dot: the writes refuse, in their task, a path that begins with such a key, this object's own or a batch's.
class BaseData : public RecordObserver, public std::enable_shared_from_this<BaseData> {
 public:
  struct MySendMessage {
    NullableText sKey;
    NullableText targetTokens;
    NullableText noticeContent;
    STORYSHELL_JSON_FIELDS(sKey, targetTokens, noticeContent)
  };

  // ---- Getting an object

  // The T registered for the id. Failing that, or when the server has announced another version than the cached one,
  // a new T, whose record is created on the server unless it exists. Null when the first creation fails. A new T in
  // place of a stale one is not registered, and is not IsInited() if the server failed. A call while the record is
  // being created, by any of these three and for any class, waits for that creation and takes the registered object
  // by the same test; a call of the same class that finds none takes what the creation yielded, and one of another
  // class creates its own, also after that creation failed.
  template <KeyedData T>
  static Task<std::shared_ptr<T>> GetBaseDataByKey(std::string id) {
    co_return std::static_pointer_cast<T>(co_await Obtain(SubclassOf<T>(), Road::kUnlessStale, std::move(id), nullptr));
  }
  // Always over HTTP, and nothing counts as stale.
  template <KeyedData T>
  static Task<std::shared_ptr<T>> GetBaseDataByKeyHttp(std::string id) {
    co_return std::static_pointer_cast<T>(co_await Obtain(SubclassOf<T>(), Road::kOverHttp, std::move(id), nullptr));
  }
  // With `data`, a JSON record or object, as the first content. Nothing counts as stale.
  template <KeyedData T, class D>
  static Task<std::shared_ptr<T>> GetBaseDataByKey(std::string id, D data) {
    const JsonRef content(AsObject(ToJson(data), "the initial data"));
    co_return std::static_pointer_cast<T>(co_await Obtain(SubclassOf<T>(), Road::kFromData, std::move(id), content));
  }
  // A new T bound to `record_key` by InitKey, which a constructor could not do. Sends nothing.
  template <std::derived_from<BaseData> T, class... Args>
  static std::shared_ptr<T> Create(std::string record_key, Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    object->InitKey(std::move(record_key));
    return object;
  }

  // Sets the key, runs Init and registers the object.
  void InitKey(std::string record_key);

  std::string key;
  // Whether the object has seen its record.
  bool IsInited() const { return isInited; }

  // ---- For subclasses to override

  virtual JsonRef BuildDefaultValue() = 0;
  // An override calls this first, and then reads ContentOf(*jobject).
  void onChange(JsonRef /*jobject*/) override { isInited = true; }
  // The unconfirmed edit is still in the cache: refresh() before writing again.
  void onError() override {}
  virtual void SerializeToNet() {}  // runs at the start of setData
  virtual void DeserializeFromNet(const std::string& data);
  // Creates the record on the server; null, with nothing sent, when IsInited().
  virtual Task<NullableText> initData(JsonRef jobject);
  virtual void Init();

  // ---- The whole record

  // The cached record itself, or null.
  JsonRef getData() const { return Records().Get(key); }
  // Fetches the record again. Yields the server's reply, or null.
  Task<JsonRef> refresh();
  // Overwrite the content whatever the server has. setData does nothing without a key.
  Task<NullableText> setData(std::string bizContent);
  Task<NullableText> submit(std::string value);

  // Several edits of one record in one versioned write: {"Record.path": value, ...}, or {"path": value, ...} and the
  // record's key. These yield the edited content once the server has confirmed it, else null.
  Task<NullableText> SetProperty(JsonRef json, int maxRetries);
  Task<NullableText> SetProperty(JsonRef json, std::string record_key, int maxRetries);
  void test();  // starts a fixed test write

  // Sends a notice to the player with the token `target`. Whether it went out is not reported.
  static Task<> SendMessage(NullableText skey, NullableText target, NullableText noticeContent);

 protected:
  using ParamList = std::vector<GameServerReqParam::FreshParamVo>;

  // Reads of the cached record, from its root: "dataVersion", "bizContent". Null, or -1, when there is nothing. A
  // handle refers into the cache.
  JsonRef GetProperty(std::string_view property) const;       // null unless it is an object
  JsonRef GetArrayProperty(std::string_view property) const;  // throws unless it is an array
  NullableText GetStrProperty(std::string_view property) const;
  std::int32_t GetIntProperty(std::string_view property) const;

  // Versioned edits of the record that the path names. Each yields the locally edited content whatever the server
  // answers, and the verdict comes through onChange or onError. Null is a failure too, after which neither may have
  // run. Overlapping writes of one record are not ordered, and each carries the others' unconfirmed edits: while an
  // array edit is in flight, start no other write of its record, not from onChange either.
  Task<NullableText> SetProperty(std::string_view property, JsonRef value);  // an object or an array
  Task<NullableText> SetPropertyValue(std::string property, Json value);
  Task<NullableText> RemoveProperty(std::string property);
  Task<NullableText> ArrayPush(std::string property, JsonRef value);
  Task<NullableText> ArrayUnshift(std::string property, JsonRef value);
  // By index, also after a conflict or a lost reply, when another element stands there. onChange sees the local copy
  // before it is sent. ArrayRemoveMatching follows the element instead.
  Task<NullableText> ArrayRemove(std::string property, std::int32_t index);
  Task<NullableText> ArrayRemoveMatching(std::string property, ElementMatch match);
  Task<NullableText> SetMulProperty(JsonRef json);

  // Updates that the server carries out on this object's own record, whatever record the path names: one try, and no
  // version. Each yields the text of the new record, or null.
  Task<NullableText> SetProperty(std::string_view property, NullableText value);
  Task<NullableText> SetProperty(std::string_view property, std::int32_t value);
  Task<NullableText> incProperty(std::string_view property, std::int32_t value, std::int32_t maxLimit);
  Task<NullableText> subProperty(std::string_view property, std::int32_t value, std::int32_t minLimit);
  Task<NullableText> SetMulPropertyWithCondition(JsonRef json);
  // These take 32-bit integers only, and no other number is cut to fit.
  void SetProperty(std::string_view, const MayNotFit<std::int32_t> auto&) = delete;  // use SetPropertyValue
  template <class Value, class Limit>
    requires MayNotFit<Value, std::int32_t> || MayNotFit<Limit, std::int32_t>
  void incProperty(std::string_view, const Value&, const Limit&) = delete;  // pass std::int32_t
  template <class Value, class Limit>
    requires MayNotFit<Value, std::int32_t> || MayNotFit<Limit, std::int32_t>
  void subProperty(std::string_view, const Value&, const Limit&) = delete;  // pass std::int32_t

  Task<NullableText> BatchGetGlobalParam(const ParamList& paramList);
  Task<NullableText> BatchInitGlobalDataAsync(const ParamList& paramList);
  Task<NullableText> BatchUpdateGlobalParamAsync(const ParamList& paramList);

  Task<bool> DeductGoldCoinAsync(std::int64_t number);
  void DeductGoldCoinAsync(const MayNotFit<std::int64_t> auto&) = delete;  // pass std::int64_t
  Task<std::int32_t> GetGoldCoinAsync();

  bool isInited = false;
  bool onchange = false;  // for subclasses to use as they like

 private:
  enum class Road { kUnlessStale, kOverHttp, kFromData };

  struct Subclass {
    const std::type_info* type;
    std::string (*make_key)(const std::string& id);
    std::shared_ptr<BaseData> (*create)();
    bool (*includes)(const BaseData* object);
  };

  template <class T>
  static Subclass SubclassOf() {
    return {&typeid(T), [](const std::string& id) -> std::string { return T::MakeKey(id); },
            []() -> std::shared_ptr<BaseData> { return std::make_shared<T>(); },
            [](const BaseData* object) { return dynamic_cast<const T*>(object) != nullptr; }};
  }
  static Task<std::shared_ptr<BaseData>> Obtain(Subclass subclass, Road road, std::string id, JsonRef content);
  static Task<std::shared_ptr<BaseData>> Create(Subclass subclass, Road road, std::string record_key, JsonRef content,
                                                bool replaces_stale);

  // {"bizFields", "sKey"} and then `more`.
  JsonRef Request(Json::initializer_list_t more = {}) const;
  // The same with {"key": property} before `more`, for an edit by path.
  JsonRef PathEdit(std::string_view property, Json::initializer_list_t more = {}) const;
  JsonRef Select(std::string_view property) const;
};

}  // namespace storyshell
