#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/json/json.h"

namespace storyshell::demo {

// What a game server knows and decides, in memory and with no wire: versioned records, a list of notices for each
// token, and one purse of coins. It takes any role token that is not empty.
class GameModel {
 public:
  struct Record {
    std::string content;
    std::int64_t version = 0;
  };
  // For the players with that token; for all of them when it is empty.
  using Push = std::function<void(const std::string& token, const Json& message)>;

  GameModel(std::shared_ptr<const Clock> clock, Push push) : clock_(std::move(clock)), push_(std::move(push)) {}

  // The reply to a request. Never throws: a malformed request gets an error code.
  Json Answer(std::string_view path, const Json& request);
  // A reply that turns the request down, with the current copy of the record that it names, if any.
  Json Refusal(std::int32_t code, const Json& request) const;

  // Gives the record its next version and announces that.
  void Write(const std::string& key, std::string content);
  std::int64_t NowMs() const;

  std::map<std::string, Record> records;
  std::map<std::string, std::vector<Json>> notices;
  std::int64_t coins = 100;

 private:
  // Each gives the "response".
  Json Get(const Json& request);
  Json Init(const Json& request);
  Json Overwrite(const Json& request);
  Json UpdateVersioned(const Json& request);
  Json Count(const Json& request);
  Json UpdateParameters(const Json& request);
  Json BatchGet(const Json& request);
  Json BatchInit(const Json& request);
  Json BatchOverwrite(const Json& request);
  Json AllRecords(const Json& request);
  Json Clear(const Json& request);
  Json Notify(const Json& request);
  Json Messages(const Json& request);
  Json GenerateIds(const Json& request);
  Json Balance(const Json& request);
  Json Deduct(const Json& request);
  Json Now(const Json& request);

  Json Respond(std::string_view path, const Json& request);
  Json CopyOf(const std::string& key) const;
  Json ForEachParam(const Json& request, Json (GameModel::*operation)(const Json&));

  std::shared_ptr<const Clock> clock_;
  Push push_;
  std::int64_t last_id_ = 0;
};

}  // namespace storyshell::demo
