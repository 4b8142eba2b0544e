/*
 * Keeps typed models in step with their records. Data comes in through onChange, which parses the
 * record's content into a fresh model, and goes out through the setters, which replace the model
 * first and then write it. Adding and removing tokens works on the list inside the record instead,
 * and leaves the model to be renewed by onChange.
 */
#include "datastore/services.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "bootstrap/logger.h"
#include "platform/log/masking.h"

namespace storyshell {
namespace {

// Each call makes a new object, so code that still holds the previous model keeps it unchanged.
template <class Model>
std::shared_ptr<Model> ModelOf(const JsonRef& record) {
  return std::make_shared<Model>(FromJson<Model>(ContentOf(*record)));
}

// A server that refuses a token may quote it in its error message.
void KeepOutOfTheLog(const TokenInfo& entry) { RememberSecret(entry.token.value_or("")); }

}  // namespace

void ChapterUnlockService::onChange(JsonRef jobject) {
  BaseData::onChange(jobject);
  // Parsing comes before the assignment: when the content does not fit, the exception leaves the
  // previous model in place.
  chapterUnlockData = ModelOf<ChapterUnlockData>(jobject);
}

void RemoveAiMemoryService::onChange(JsonRef jobject) {
  BaseData::onChange(jobject);
  removeAiMemory = ModelOf<RemoveAiMemoryData>(jobject);
}

Task<> RemoveAiMemoryService::SetRemoveAiMemoryData(RemoveAiMemoryData _removeAiMemory) {
  removeAiMemory = std::make_shared<RemoveAiMemoryData>(std::move(_removeAiMemory));
  co_await setData(ToCompact(ToJson(removeAiMemory)));
}

void TokenInfoService::onChange(JsonRef jobject) {
  BaseData::onChange(jobject);
  tokenInfoData = ModelOf<TokenInfoData>(jobject);
}

Task<> TokenInfoService::SetTokenInfoData(TokenInfoData myTokenInfoDatas) {
  tokenInfoData = std::make_shared<TokenInfoData>(std::move(myTokenInfoDatas));
  // The tokens are registered before the request is sent, so that log lines written during it can
  // already mask them.
  std::ranges::for_each(tokenInfoData->tokenInfoList, KeepOutOfTheLog);
  co_await SetProperty(JsonRef(ToJson(tokenInfoData)), key, /*maxRetries=*/3);
}

Task<> TokenInfoService::AddTokenInfoData(TokenInfo tokenInfo) {
  KeepOutOfTheLog(tokenInfo);
  co_await ArrayPush(ListPath(), JsonRef(ToJson(tokenInfo)));
}

Task<> TokenInfoService::RemoveTokenInfoByRoleId(std::int32_t roleId) {
  return RemoveFirst([roleId](const TokenInfo& entry) { return entry.roleId == roleId; });
}

Task<> TokenInfoService::RemoveTokenInfoByToken(std::string token) {
  // An entry without a token never matches, not even when the text searched for is empty.
  return RemoveFirst([token = std::move(token)](const TokenInfo& entry) { return entry.token == token; });
}

// Chooses the entry in the local model, then removes it from the record by content rather than by
// position.
Task<> TokenInfoService::RemoveFirst(std::function<bool(const TokenInfo&)> wanted) {
  if (!tokenInfoData) throw std::logic_error("the token list has not been loaded yet");
  const auto found = std::ranges::find_if(tokenInfoData->tokenInfoList, wanted);
  if (found == tokenInfoData->tokenInfoList.end()) co_return Logger::LogWarning("fail to remove tkList index = ", -1);

  // The token is compared too, since another player may have the same role.
  co_await ArrayRemoveMatching(ListPath(), [wanted, token = found->token](const Json& element) {
    // If the model lists role 5 with token "a" but the record now has role 5 with "b" first, that
    // element is passed over and the search goes on to "a". The token is captured by copy, as the
    // model may be replaced during the wait.
    const auto entry = FromJson<TokenInfo>(element);
    return wanted(entry) && entry.token == token;
  });
}

}  // namespace storyshell
