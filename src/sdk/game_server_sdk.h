#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "bootstrap/singleton_mono.h"
#include "net/game_server_api.h"
#include "records/sdk_utils.h"

namespace storyshell {

// A story's interface to the game server. Main thread only.
//
// An operation completes the request object in place ("sKey", and for a write its version and content), and owns it
// until it ends. A missing role token or member fails the task before anything is sent, as does a reply that is not an
// object with an "errorCode". A request without a usable reply ends in null, 0 or false.
//
// `maxRetries` counts tries; each failed try is followed by a wait of 100 ms. A request whose reply is lost is sent
// again, so the server may apply it twice.
class GameServerSdk : public SingletonMono<GameServerSdk> {
 public:
  static inline std::int32_t MESSAGE_ROWS = 128;  // messages asked for in one page of a poll
  // Read at every try. DataManager has a switch of its own for the requests that it sends itself.
  static inline bool UseWebSocket = false;
  static inline bool IsSingle = false;  // for stories

  // Stores the role token that every request carries.
  void initSdk(NullableText token, NullableText env);

  // Versioned writes. The request has "bizFields", the edited "bizContent" and, to redo the edit on the server's copy
  // after a conflict, "bizContentKey" and "bizContentValue". On success the server's record is cached and its text
  // yielded. When the last try meets a conflict or gets no reply, the data object's onError is called.
  Task<NullableText> UpdateGlobalDataWithDataVersionAsync(JsonRef json, int maxRetries);
  Task<NullableText> UpdateGlobalDataWithDataVersionHttpAsync(JsonRef json, int maxRetries);
  // `req` has the edits, in order: {"Record.path": value, ...}.
  Task<NullableText> BatchUpdateGlobalDataWithDataVersionAsync(JsonRef json, JsonRef req, int maxRetries);
  Task<NullableText> DeleteGlobalDataWithDataVersionAsync(JsonRef json, int maxRetries);
  Task<NullableText> AddArrayGlobalDataWithDataVersionAsync(JsonRef json, std::int32_t index, int maxRetries);
  // With `match`, a conflict removes the element that it finds in the server's copy, not the one at `index`.
  Task<NullableText> RemoveArrayGlobalDataWithDataVersionAsync(JsonRef json, std::int32_t index, int maxRetries,
                                                               ElementMatch match = {});
  // Overwrites whatever the server has. Failed checks are only logged.
  Task<NullableText> UpdateGlobalDataWithoutDataVersionAsync(JsonRef json, int maxRetries);
  // Sends `json` as it is, and handles a conflict as `url`, one of UrlData, suggests. Over HTTP it goes to the
  // versioned-update endpoint whatever `url` is. A success on a path that is no write caches nothing.
  Task<NullableText> SendReq(JsonRef json, JsonRef req, std::int32_t index, std::string url, int maxRetries,
                             HttpCallBack callback = {});

  // Reads and initialisations. Each caches the records of its reply; a "response" of the wrong shape goes to the
  // exception log and yields null.
  // The cached record if there is one; else the server's whole reply.
  Task<JsonRef> GetGlobalDataAsync(JsonRef json);
  Task<JsonRef> RefreshGlobalDataAsync(JsonRef json, int maxRetries);
  // These yield the text of "response"; BatchInitGlobalDataAsync, that of the whole reply.
  Task<NullableText> InitGlobalDataAsync(JsonRef json);
  Task<NullableText> InitGlobalDataHttpAsync(JsonRef json);
  Task<NullableText> BatchInitGlobalDataAsync(JsonRef json);
  Task<NullableText> BatchGetGlobalParamAsync(JsonRef json);
  Task<NullableText> BatchUpdateGlobalParamAsync(JsonRef json);
  Task<NullableText> BatchUpdateGlobalIntegerParamAsync(JsonRef json);  // a single try

  // Other services, with three tries. Each yields the whole reply.
  Task<JsonRef> GetDataVersionAsync(JsonRef json);
  Task<JsonRef> GetGenerateIdAsync(JsonRef json);
  Task<NullableText> SendNotifyAsync(JsonRef json);
  Task<NullableText> getServerTimeAsync();

  // Other services, with a single try. Their `maxRetries` and `callback` are not used.
  void getServerTime(HttpCallBack callback = {});      // does not read the reply
  Task<std::int32_t> GetGoldCoinAsync(JsonRef json);   // the caller sets "sKey"
  Task<bool> DeductGoldCoinAsync(JsonRef json);        // the caller sets "sKey"
  Task<NullableText> GetAllDataAsync(JsonRef json);    // the caller sets "sKey"; the reply as it came
  Task<JsonRef> GetSdkPlayerList(int maxRetries = 1);  // {"simulateFlag", "sdkPlayerList"}
  // Drops the server's records from the cache, and then asks the server to clear them.
  Task<NullableText> ClearAllAsync(int maxRetries = 1);
  // Fetches the object-storage settings and uploads nothing: null when they are complete, the reply when refused.
  Task<NullableText> PostFileAsync(std::string fileName, std::string text, int maxRetries = 1);
  // These always go over HTTP.
  static Task<NullableText> getSdkTokenAsync(JsonRef json, HttpCallBack callback = {});
  static Task<std::int32_t> JoinRoom(HttpCallBack callback = {});  // 1 when joined, else 0
  Task<NullableText> AddErrorMsgAsync(std::string errorMsg);
  void test();  // reports a test error

  // Fetches the messages after the last one seen and hands each notice to `callback`, with the code 1, and then to
  // MessageHandler::OnUpdatePage. After a full page it goes on with the next, unless an overlapping poll already has.
  // Returns at once; failures are only logged.
  void GetNewMessage(JsonRef json, HttpCallBack callback = {});

 private:
  // Polls every ten seconds.
  Routine GetNewMessageTimer(JsonRef json);
  // Reports the error to the server and returns it, unthrown.
  std::runtime_error ErrorFn(std::int32_t code, const std::string& methodName);
};

}  // namespace storyshell
