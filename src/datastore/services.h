#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "datastore/base_data.h"
#include "datastore/models.h"

// Data objects that each mirror one record in a model. Every change of the record replaces the model with a new one; a
// content that is not that model's JSON makes onChange throw.
namespace storyshell {

class ChapterUnlockService : public BaseData {
 public:
  static std::string MakeKey(const std::string& Id) { return "ChapterUnlockData" + Id; }
  JsonRef BuildDefaultValue() override { return JsonRef(ToJson(ChapterUnlockData())); }
  void onChange(JsonRef jobject) override;

  std::shared_ptr<ChapterUnlockData> GetChapterUnlockData() const { return chapterUnlockData; }
  // Overwrites the record with the model as the story has edited it.
  Task<NullableText> SetData() { return setData(ToIndented(ToJson(chapterUnlockData))); }

 private:
  std::shared_ptr<ChapterUnlockData> chapterUnlockData = std::make_shared<ChapterUnlockData>();
};

class RemoveAiMemoryService : public BaseData {
 public:
  static std::string MakeKey(const std::string& Id) { return "RemoveAiMemory" + Id; }
  JsonRef BuildDefaultValue() override { return JsonRef(ToJson(RemoveAiMemoryData())); }
  void onChange(JsonRef jobject) override;

  // Null until the record has been seen.
  std::shared_ptr<RemoveAiMemoryData> GetRemoveAiMemoryData() const { return removeAiMemory; }
  Task<> SetRemoveAiMemoryData(RemoveAiMemoryData _removeAiMemory);

 private:
  std::shared_ptr<RemoveAiMemoryData> removeAiMemory;
};

// The players' tokens by role: the address book of notices.
//
// Its writes report no failure, and one that fails leaves its edit in the cache. Call refresh() before you repeat one:
// without that, a second RemoveTokenInfoByRoleId removes a second player of the role.
class TokenInfoService : public BaseData {
 public:
  static std::string MakeKey(const std::string& Id) { return "TokenInfoData" + Id; }
  JsonRef BuildDefaultValue() override { return JsonRef(ToJson(TokenInfoData())); }
  void onChange(JsonRef jobject) override;

  // Null until the record has been seen.
  std::shared_ptr<TokenInfoData> GetTokenInfoData() const { return tokenInfoData; }
  Task<> SetTokenInfoData(TokenInfoData myTokenInfoDatas);
  Task<> AddTokenInfoData(TokenInfo tokenInfo);
  // Each removes the first such entry of the model, and never another one that has taken its place on the server. They
  // warn when the model has none, and fail when there is no model yet.
  Task<> RemoveTokenInfoByRoleId(std::int32_t roleId);
  Task<> RemoveTokenInfoByToken(std::string token);

 private:
  Task<> RemoveFirst(std::function<bool(const TokenInfo&)> wanted);
  std::string ListPath() const { return key + ".tokenInfoList"; }

  std::shared_ptr<TokenInfoData> tokenInfoData;
};

}  // namespace storyshell
