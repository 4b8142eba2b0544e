/*
 * Plain data structures that are converted to and from the JSON content of records. Each lists its
 * members in STORYSHELL_JSON_FIELDS, so a new member has to be added there as well as declared.
 * Services such as TokenInfoService hold one of them as their model and use a default-constructed
 * one as the default content of the record.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/json/json_record.h"

// What the data services and stories keep in record contents.
namespace storyshell {

// These are ids, not whole record keys: a service's MakeKey puts its own prefix in front, so
// TokenInfoService makes "TokenInfoData100" of the first.
struct AvgKeys {
  static constexpr const char* TokenInfo = "100";  // the id of the TokenInfoService that notices use
  static constexpr const char* GlobalVariable = "100";
};

// Neither member is unique by itself, so TokenInfoService compares both when it removes an entry.
struct TokenInfo {
  std::int32_t roleId = 0;
  NullableText token;
  STORYSHELL_JSON_FIELDS(roleId, token)
};

struct TokenInfoData {
  std::vector<TokenInfo> tokenInfoList;
  STORYSHELL_JSON_FIELDS(tokenInfoList)
};

struct ChapterUnlockData {
  std::vector<std::int32_t> chapterIds;
  std::int32_t currentChapterId = 0;
  STORYSHELL_JSON_FIELDS(chapterIds, currentChapterId)
};

struct RemoveAiMemoryData {
  bool removeFlag = false;
  std::vector<std::int32_t> roleIdList;
  STORYSHELL_JSON_FIELDS(removeFlag, roleIdList)
};

struct ArraysGoods {
  std::int32_t goodId = 0;
  std::int32_t initialValue = 0;
  // Zero marks an entry that AddGoodsToArrays added with a value other than 1.
  std::int64_t updateTime = 0;  // see Time::LocalTicks
  STORYSHELL_JSON_FIELDS(goodId, initialValue, updateTime)
};

struct TidyArrays {
  std::int32_t id = 0;
  NullableText name;
  // Absent differs from empty: AddGoodsToArrays can append to an empty list but throws when there
  // is none.
  std::optional<std::vector<ArraysGoods>> goods;
  STORYSHELL_JSON_FIELDS(id, name, goods)

  // The first such entry, good until the list changes; or null.
  ArraysGoods* GetArraysGoodsById(std::int32_t goodId);
  // Only a `value` of 1 gets the current time. Throws when `goods` is absent.
  void AddGoodsToArrays(std::int32_t goodsId, std::int32_t value);
};

struct TidyGood {
  std::int32_t goodId = 0;
  NullableText goodName;
  STORYSHELL_JSON_FIELDS(goodId, goodName)
};

struct TidyRoleGoodsData {
  std::optional<TidyGood> good;
  std::int32_t total = 0;
  STORYSHELL_JSON_FIELDS(good, total)
};

struct TidyVariable {
  std::int32_t varId = 0;
  NullableText varName;
  NullableText value;
  NullableText varValueType;
  std::int64_t lastUpdateTime = 0;
  STORYSHELL_JSON_FIELDS(varId, varName, value, varValueType, lastUpdateTime)
};

struct RolePortraitData {
  NullableText style;
  NullableText roleAvatar;
  NullableText roleAvatarType;
  std::int32_t roleGameResourceId = 0;
  NullableText roleActionName;
  bool leaveAtTheEnd = false;
  bool isNone = false;
  STORYSHELL_JSON_FIELDS(style, roleAvatar, roleAvatarType, roleGameResourceId, roleActionName, leaveAtTheEnd, isNone)
};

struct UserData {
  std::int32_t roleId = 0;
  // Starts as empty text, whereas the other nullable text here starts as null.
  NullableText userToken = "";
  std::int32_t curId = 0;
  NullableText popType;
  std::int32_t currentNodeIDBeforePop = 0;
  STORYSHELL_JSON_FIELDS(roleId, userToken, curId, popType, currentNodeIDBeforePop)
};

}  // namespace storyshell
