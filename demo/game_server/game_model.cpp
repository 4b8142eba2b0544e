#include "demo/game_server/game_model.h"

#include <algorithm>
#include <utility>

#include "net/endpoints.h"
#include "net/error_code.h"
#include "net/message_str.h"
#include "records/content_path.h"
#include "sdk/game_server_req_param.h"

namespace storyshell::demo {
namespace {

constexpr std::int32_t kNoToken = 10003;
constexpr std::int32_t kConflict = 10010;
constexpr std::int32_t kNoSuchRecord = 10017;
constexpr std::int32_t kOtherError = 99999;

// Thrown to turn a request down.
struct Refused {
  std::int32_t code;
};

std::string KeyOf(const Json& request) { return ToText(Member(request, "bizFields")); }

Json Notification(const Json& notice) {
  return {{"mediaConstructor", MessageStr::CustomNotification},
          {"msgPreContent", ToCompact({{"noticeContent", notice}})}};
}

Json& PlaceFor(Json& document, const Json& parameter) {
  const std::string path = ToText(Member(parameter, "bizContentKey"));
  Json* place = ContentPath(path).Select(document);
  return place ? *place : document[path];
}

void ApplyCount(Json& document, const Json& parameter) {
  Json& place = PlaceFor(document, parameter);
  const std::int64_t before = place.is_null() ? 0 : ToInt32(place);
  const std::int64_t amount = ToInt32(Member(parameter, "value"));
  const std::int64_t limit = ToInt32(Member(parameter, "limitValue"));
  const bool adds = ToInt32(Member(parameter, "type")) == GameServerReqParam::kAdd;
  place = adds ? std::min(before + amount, limit) : std::max(before - amount, limit);
}

// The responses that depend on nothing.
const std::map<std::string_view, Json>& FixedResponses() {
  static const std::map<std::string_view, Json> responses{
      {endpoint::kGetAllData.path, Json::array()},
      {endpoint::kGetSdkPlayerList.path, {{"simulateFlag", true}, {"sdkPlayerList", Json::array()}}},
      {endpoint::kGetSdkToken.path, "sample-role-token"},
      {endpoint::kJoinRoom.path, 1},
      {endpoint::kAddErrorMsg.path, "recorded"},
      {endpoint::kGetAliyun.path,
       {{"errorCode", 0},
        {"resultMap",
         {{"endpoint", "storage.example.com"},
          {"accessKeyId", "sample-key-id"},
          {"accessKeySecret", "sample-key-secret"},
          {"bucketName", "stories"},
          {"uploadPath", "uploads/"},
          {"securityToken", "sample-security-token"}}}}},
  };
  return responses;
}

}  // namespace

Json GameModel::Answer(std::string_view path, const Json& request) {
  try {
    return {{"errorCode", 0}, {"errorMessage", ErrorCode::Messages.at(0)}, {"response", Respond(path, request)}};
  } catch (const Refused& refused) {
    return Refusal(refused.code, request);
  } catch (const std::exception&) {
    return Refusal(kOtherError, request);
  }
}

Json GameModel::Refusal(std::int32_t code, const Json& request) const {
  Json reply = {{"errorCode", code}, {"errorMessage", ErrorCode::Messages.at(code)}};
  if (request.contains("bizFields")) reply["response"] = CopyOf(KeyOf(request));
  return reply;
}

void GameModel::Write(const std::string& key, std::string content) {
  Record& record = records[key];
  record = {std::move(content), record.version + 1};
  push_("", Notification({{"type", "update"}, {"num", 1}, {"bizFields", key}, {"dataVersion", record.version}}));
}

std::int64_t GameModel::NowMs() const {
  return std::chrono::floor<std::chrono::milliseconds>(clock_->Wall()).time_since_epoch().count();
}

Json GameModel::Respond(std::string_view path, const Json& request) {
  static const std::map<std::string_view, Json (GameModel::*)(const Json&)> operations{
      {endpoint::kGetGlobalParam.path, &GameModel::Get},
      {endpoint::kInitGlobalData.path, &GameModel::Init},
      {endpoint::kUpdateGlobal.path, &GameModel::Overwrite},
      {endpoint::kUpdateGlobalWithDataVersion.path, &GameModel::UpdateVersioned},
      {endpoint::kUpdateGlobalInt.path, &GameModel::Count},
      {endpoint::kBatchUpdateGlobalIntegerParam.path, &GameModel::UpdateParameters},
      {endpoint::kBatchGetGlobal.path, &GameModel::BatchGet},
      {endpoint::kBatchInitGlobal.path, &GameModel::BatchInit},
      {endpoint::kBatchUpdateGlobal.path, &GameModel::BatchOverwrite},
      {endpoint::kGetDataVersion.path, &GameModel::AllRecords},
      {endpoint::kClearAll.path, &GameModel::Clear},
      {endpoint::kSendNotify.path, &GameModel::Notify},
      {endpoint::kGetMessage.path, &GameModel::Messages},
      {endpoint::kGetGenerateId.path, &GameModel::GenerateIds},
      {endpoint::kGetGoldCoin.path, &GameModel::Balance},
      {endpoint::kGetGoldCoin.socket_path, &GameModel::Balance},
      {endpoint::kDeductGoldCoin.path, &GameModel::Deduct},
      {endpoint::kGetServerTime.path, &GameModel::Now},
  };
  if (FixedResponses().contains(path)) return FixedResponses().at(path);
  const auto operation = operations.at(path);
  if (MemberText(request, "sKey").empty()) throw Refused{kNoToken};
  return (this->*operation)(request);
}

// A record that does not exist is empty, at version 0.
Json GameModel::CopyOf(const std::string& key) const {
  const Record record = records.contains(key) ? records.at(key) : Record{"{}"};
  return {{"bizFields", key}, {"bizContent", record.content}, {"dataVersion", record.version}};
}

Json GameModel::Get(const Json& request) {
  return records.contains(KeyOf(request)) ? Json::array({CopyOf(KeyOf(request))}) : Json::array();
}

Json GameModel::Init(const Json& request) {
  return records.contains(KeyOf(request)) ? CopyOf(KeyOf(request)) : Overwrite(request);
}

Json GameModel::Overwrite(const Json& request) {
  Write(KeyOf(request), ToText(Member(request, "bizContent")));
  return CopyOf(KeyOf(request));
}

Json GameModel::UpdateVersioned(const Json& request) {
  if (MemberText(request, "dataVersion") != MemberText(CopyOf(KeyOf(request)), "dataVersion")) throw Refused{kConflict};
  return Overwrite(request);
}

Json GameModel::Count(const Json& request) {
  return UpdateParameters({{"bizFields", KeyOf(request)}, {"longParamList", Json::array({request})}});
}

Json GameModel::UpdateParameters(const Json& request) {
  const std::string key = KeyOf(request);
  if (!records.contains(key)) throw Refused{kNoSuchRecord};
  Json document = ParseJson(records.at(key).content);
  for (const Json& text : MemberOrNull(request, "stringParamList")) {
    PlaceFor(document, text) = Member(text, "bizContentValue");
  }
  for (const Json& number : MemberOrNull(request, "setIntegerParamList")) {
    PlaceFor(document, number) = ToInt64(Member(number, "bizContentValue"));
  }
  for (const Json& count : MemberOrNull(request, "longParamList")) ApplyCount(document, count);
  Write(key, ToCompact(document));
  return CopyOf(key);
}

Json GameModel::ForEachParam(const Json& request, Json (GameModel::*operation)(const Json&)) {
  Json results = Json::array();
  for (const Json& parameter : ArrayMember(request, "paramList")) results.push_back((this->*operation)(parameter));
  return results;
}

Json GameModel::BatchGet(const Json& request) {
  Json found = Json::array();
  for (const Json& list : ForEachParam(request, &GameModel::Get)) found.insert(found.end(), list.begin(), list.end());
  return found;
}

Json GameModel::BatchInit(const Json& request) { return ForEachParam(request, &GameModel::Init); }

Json GameModel::BatchOverwrite(const Json& request) { return ForEachParam(request, &GameModel::Overwrite); }

Json GameModel::AllRecords(const Json& /*request*/) {
  Json versions = Json::array();
  for (const auto& [key, record] : records) versions.push_back({{"bizFields", key}, {"dataVersion", record.version}});
  return versions;
}

Json GameModel::Clear(const Json& /*request*/) {
  records.clear();
  return true;
}

Json GameModel::Notify(const Json& request) {
  const std::string token = ToText(Member(request, "targetTokens"));
  Json item = Notification(Member(request, "noticeContent"));
  item["msgSendTime"] = NowMs();
  notices[token].push_back(item);
  push_(token, item);
  return true;
}

// Notices are numbered from 1.
Json GameModel::Messages(const Json& request) {
  const std::vector<Json>& all = notices[MemberText(request, "sKey")];
  const std::int64_t count = std::ssize(all);
  const std::int64_t first = std::clamp<std::int64_t>(ToInt64(Member(request, "offset")), 1, count + 1) - 1;
  const std::int64_t last = std::clamp(first + ToInt32(Member(request, "rows")), first, count);
  return {{"seqno", last}, {"dialogMessageList", Json::array_t(all.begin() + first, all.begin() + last)}};
}

Json GameModel::GenerateIds(const Json& request) {
  constexpr std::int32_t kMostAtOnce = 1000;
  Json ids = Json::array();
  for (auto left = std::min(ToInt32(Member(request, "generateCount")), kMostAtOnce); left > 0; --left)
    ids.push_back(++last_id_);
  return ids;
}

Json GameModel::Balance(const Json& /*request*/) { return coins; }

Json GameModel::Deduct(const Json& request) {
  const std::int64_t number = ToInt64(Member(request, "number"));
  const bool affordable = number >= 0 && number <= coins;
  if (affordable) coins -= number;
  return affordable;
}

Json GameModel::Now(const Json& /*request*/) { return NowMs(); }

}  // namespace storyshell::demo
