#pragma once

#include <utility>

#include "platform/json/json_ref.h"

// A record is a server-side variable as the client holds it: {"bizContent": the text of a JSON document,
// "dataVersion": its version}, cached under a key that requests call "bizFields".
namespace storyshell {

inline JsonRef MakeRecord(Json content, Json version) {
  return JsonRef::Object({{"bizContent", std::move(content)}, {"dataVersion", std::move(version)}});
}

// A new record with the content and version of `source`, a request or the server's copy. What that lacks is null.
inline JsonRef RecordFrom(const Json& source) {
  return MakeRecord(MemberOrNull(source, "bizContent"), MemberOrNull(source, "dataVersion"));
}

// The document in a record's "bizContent", be it held as text or nested. Throws JsonError when there is none.
inline Json ContentOf(const Json& record) { return EmbeddedJson(Member(record, "bizContent")); }

}  // namespace storyshell
