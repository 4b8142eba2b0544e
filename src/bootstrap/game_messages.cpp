/*
 * Fills the message records from parsed JSON, member by member, so a throw can leave the earlier
 * members already changed.
 */
#include "bootstrap/game_messages.h"

#include "platform/json/json_record.h"

namespace storyshell {

void MsgData::Deserialize(JsonRef jObj) {
  msgType = ToInt32(Member(*jObj, "msgType"));
  const Json& body = Member(*jObj, "content");
  // JSON null becomes a null reference; AsObject handles whatever else is there.
  content = body.is_null() ? nullptr : JsonRef(AsObject(body, "content"));
}

void JumpNodeData::Deserialize(JsonRef jObj) {
  sendType = FromJson<NullableText>(MemberOrNull(*jObj, "sendType"));
  goodId = ToInt32(Member(*jObj, "goodId"));
  sendId = ToInt32(Member(*jObj, "sendId"));
  content = FromJson<NullableText>(MemberOrNull(*jObj, "content"));
}

}  // namespace storyshell
