#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bootstrap/singleton_mono.h"
#include "net/game_server_api.h"
#include "records/record_cache.h"
#include "records/sdk_utils.h"

namespace storyshell {

class BaseData;

// The data store: the record cache, and the requests that fill and change it. What it holds is gone with the
// component. Requests are completed in place, and no `callback` is ever called. Main thread only.
class DataManager : public SingletonMono<DataManager>, public RecordCache {
 public:
  // For GetStorageDataAsync and the server-side add and subtract. All else follows GameServerSdk::UseWebSocket.
  static inline bool UseWebSocket = false;

  std::shared_ptr<BaseData> GetBaseData(const std::string& key) const;

  // The cached record, however old; else the server's, which is then cached. Null when none can be had.
  Task<JsonRef> GetStorageDataAsync(NullableText key);
  // Creates the record on the server, with `json` as its content.
  Task<NullableText> InitData(std::string key, JsonRef json);
  Task<NullableText> InitDataHttp(std::string key, JsonRef json);

  // Forwards to GameServerSdk.
  Task<NullableText> InitGlobalData(JsonRef json);
  Task<JsonRef> RefreshGlobalData(JsonRef json);
  Task<NullableText> SubmitGlobalData(JsonRef json);
  Task<NullableText> SetGlobalData(JsonRef json, int max);
  Task<NullableText> SetGlobalDataHttp(JsonRef json, int max);
  Task<NullableText> BatchGetGlobalParam(JsonRef json, HttpCallBack callback = {});
  Task<NullableText> BatchInitGlobalDataAsync(JsonRef json, HttpCallBack callback = {});
  Task<NullableText> BatchUpdateGlobalParamAsync(JsonRef json, HttpCallBack callback = {});
  Task<bool> DeductGoldCoinAsync(JsonRef json);
  Task<std::int32_t> GetGoldCoinAsync(JsonRef json);

  // Versioned edits of the place that the request's "key" names ("Record.path"), with its "bizContentValue". The edited
  // copy is cached at once, and its text is yielded whatever the server answers: the verdict reaches the record's data
  // object. Null when no record can be had, and after an error, which goes to the console.
  Task<NullableText> SetGlobalValue(JsonRef json, int maxRetries, HttpCallBack callback = {});
  Task<NullableText> SetGlobalObjectValue(JsonRef json, int maxRetries, HttpCallBack callback = {});
  // These three always get three tries.
  Task<NullableText> AddArrayGlobalData(JsonRef json, std::int32_t index, int maxRetries = 3);
  Task<NullableText> RemoveArrayGlobalData(JsonRef json, std::int32_t index, int maxRetries = 3);
  Task<NullableText> DeleteGlobalValue(JsonRef json, HttpCallBack callback = {});
  // RemoveArrayGlobalData of the first element that `match` accepts, looked for afresh after every conflict.
  Task<NullableText> RemoveMatchingGlobalData(JsonRef json, ElementMatch match);

  // Several edits of one record in one versioned write; `json` is {"Record.path": value, ...}. These yield the edited
  // text only when the server has confirmed it. The second writes no log lines.
  Task<NullableText> BatchSetGlobalValue(JsonRef json, int maxRetries, HttpCallBack callback = {});
  Task<NullableText> BatchSetGlobalValueNew(JsonRef json, int maxRetries, HttpCallBack callback = {});

  // The text of the value at "key", or null. A failed check fails the task.
  Task<NullableText> GetGlobalValue(JsonRef json);

  // The server changes the number at "key" by "value", within "limitValue": one try, and no version. These yield the
  // text of the new record, or null. A failed check fails the task.
  Task<NullableText> SetGlobalValueAdd(JsonRef json, HttpCallBack callback = {});
  Task<NullableText> SetGlobalValueSub(JsonRef json, HttpCallBack callback = {});
  // The same for parameter lists (see GameServerReqParam). An error is logged and yields null.
  Task<NullableText> BatchSetGlobalValueWithCondition(JsonRef json, HttpCallBack callback = {});
  // Adds 1 to a fixed test counter.
  void test();
};

}  // namespace storyshell
