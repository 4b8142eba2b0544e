/*
 * Delivers a notice to a role by looking up its tokens in the record of TokenInfoService and
 * sending one message per token. The messages go out in list order, each awaited before the next.
 */
#include "datastore/notify_utils.h"

#include <utility>

#include "bootstrap/net_event_manager.h"
#include "datastore/services.h"

namespace storyshell {

Task<> NotifyUtils::SendNotify(std::int32_t targetRoleId, NullableText noticeContent) {
  const auto service = co_await BaseData::GetBaseDataByKey<TokenInfoService>(AvgKeys::TokenInfo);
  if (!service) co_return;
  if (!service->GetTokenInfoData()) throw std::logic_error("the token list has not been loaded yet");

  // A copy, because the list may change while a notice is on its way.
  const std::vector<TokenInfo> players = service->GetTokenInfoData()->tokenInfoList;
  for (const TokenInfo& player : players) {
    // The loop goes on after a match, because one role may be listed with several tokens.
    if (player.roleId != targetRoleId) continue;
    co_await BaseData::SendMessage(Records().GetKeyValue("token"), player.token, noticeContent);
  }
}

Task<> SendNoticeToRole(std::int32_t role_id, std::string text) {
  return NotifyUtils::SendNotify(role_id, std::move(text));
}

}  // namespace storyshell
