/*
 * Declares the records that are exchanged as bridge messages. JSMsgObject pairs a message name
 * with a payload. Payloads derive from JSMsgData and use STORYSHELL_MESSAGE_FIELDS, so that they
 * are written in full even through a pointer to the base. Records that are only nested in a
 * payload do not derive from it and use STORYSHELL_JSON_FIELDS. A new member must be added to its
 * record's field list as well, or it takes no part in the conversion.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/json/json_record.h"
#include "platform/text/text.h"

// STORYSHELL_JSON_FIELDS for a record derived from JSMsgData, which then keeps its members when it is known only by
// that base.
#define STORYSHELL_MESSAGE_FIELDS(...) \
  STORYSHELL_JSON_FIELDS(__VA_ARGS__)  \
  storyshell::Json ToJson() const override { return storyshell::ToJson(*this); }

// The envelope and the payloads of bridge messages. Write one with ToJson and read one with FromJson.
namespace storyshell {

// T is held by value, so it should be the concrete payload type: a JSMsgData here would slice off
// the members of a derived record.
template <class T>
struct JSMsgObject {
  std::string name;
  T data;
  STORYSHELL_JSON_FIELDS(name, data)
};

// The virtual destructor lets a payload be deleted through this base. Declaring the copy
// constructor removes the implicit default one, so that is declared too.
struct JSMsgData {
  JSMsgData() = default;
  JSMsgData(const JSMsgData&) = default;
  JSMsgData& operator=(const JSMsgData&) = default;
  virtual ~JSMsgData() = default;

  // The base has no members and gives {}. A derived record without an override of its own would
  // also be written as {} when it is held through this base.
  virtual Json ToJson() const { return Json::object(); }
};

struct HttpRequestReqData : JSMsgData {
  NullableText method;
  NullableText parameters;
  STORYSHELL_MESSAGE_FIELDS(method, parameters)
};

// The status code is text here, not a number, so code that compares it numerically must convert it
// first.
struct HttpRequestRspData : JSMsgData {
  NullableText method;
  NullableText status_code;
  NullableText response;
  NullableText error;
  STORYSHELL_MESSAGE_FIELDS(method, status_code, response, error)
};

// Numbers start at 0 and texts at null. An unset number therefore looks the same as a real 0,
// while an unset text can be told from an empty one.
struct AppUrlOpenData : JSMsgData {
  NullableText url;
  std::int32_t feedid = 0;
  NullableText feedsubtype;
  std::int32_t nodeid = 0;
  std::int32_t dialogid = 0;
  NullableText content;
  std::int32_t commentcount = 0;
  STORYSHELL_MESSAGE_FIELDS(url, feedid, feedsubtype, nodeid, dialogid, content, commentcount)
};

// There is no default constructor, so whoever creates one supplies both the type and the payload.
struct ShareHtmlData : JSMsgData {
  ShareHtmlData(NullableText share_type, std::shared_ptr<JSMsgData> share_data)
      : type(std::move(share_type)), data(std::move(share_data)) {}

  NullableText type;
  // Held by pointer to keep the derived payload whole; its virtual ToJson then writes the members
  // of the actual type. Copies of this record share the one payload.
  std::shared_ptr<JSMsgData> data;
  STORYSHELL_MESSAGE_FIELDS(type, data)
};

struct ReportClick : JSMsgData {
  std::int32_t chapter_id = 0;
  std::int32_t chapter_order_no = 0;
  NullableText chapter_name;
  NullableText reportType;
  std::int32_t edit_branch_id = 0;
  NullableText edit_branch_name;
  std::int32_t edit_option_id = 0;
  NullableText edit_option_name;
  STORYSHELL_MESSAGE_FIELDS(chapter_id, chapter_order_no, chapter_name, reportType, edit_branch_id, edit_branch_name,
                            edit_option_id, edit_option_name)
};

// Has the members of ReportClick except the two for the option.
struct ReportExposure : JSMsgData {
  NullableText reportType;
  std::int32_t edit_branch_id = 0;
  NullableText edit_branch_name;
  std::int32_t chapter_id = 0;
  std::int32_t chapter_order_no = 0;
  NullableText chapter_name;
  STORYSHELL_MESSAGE_FIELDS(reportType, edit_branch_id, edit_branch_name, chapter_id, chapter_order_no, chapter_name)
};

struct AppTrackReq : JSMsgData {
  NullableText event_name;
  std::int32_t event_id = 0;
  // This is text, so a structured value has to be serialized before it is stored here.
  // LiteReadNodeExposure nests a record under the same name instead.
  NullableText properties;
  STORYSHELL_MESSAGE_FIELDS(event_name, event_id, properties)
};

struct GameChapterReadStart : JSMsgData {
  std::int32_t chapter_id = 0;
  std::int32_t chapter_order_no = 0;
  NullableText chapter_name;
  STORYSHELL_MESSAGE_FIELDS(chapter_id, chapter_order_no, chapter_name)
};

// Has the same members as GameChapterReadStart. Nothing in the data tells the two apart, so the
// distinction has to come from outside, such as the envelope's name.
struct GameChapterReadEnd : JSMsgData {
  std::int32_t chapter_id = 0;
  std::int32_t chapter_order_no = 0;
  NullableText chapter_name;
  STORYSHELL_MESSAGE_FIELDS(chapter_id, chapter_order_no, chapter_name)
};

struct GameChapterShare : JSMsgData {
  // The constructor below would otherwise remove the default one, which creating an empty record
  // needs.
  GameChapterShare() = default;
  GameChapterShare(std::int32_t id, std::int32_t orderNo, NullableText name)
      : chapter_id(id), chapter_order_no(orderNo), chapter_name(std::move(name)) {}

  std::int32_t chapter_id = 0;
  std::int32_t chapter_order_no = 0;
  NullableText chapter_name;
  STORYSHELL_MESSAGE_FIELDS(chapter_id, chapter_order_no, chapter_name)
};

// Only nested in LiteReadNodeExposure, so it needs no virtual ToJson. The project ids have 64
// bits, while those of chapter and node have 32.
struct LiteReadNodeData {
  NullableText project_type;
  std::int64_t project_id = 0;
  NullableText project_name;
  std::int64_t edit_project_id = 0;
  std::int32_t chapter_id = 0;
  NullableText chapter_name;
  std::int32_t chapter_order_no = 0;
  std::int32_t node_id = 0;
  NullableText node_type;
  NullableText node_name;
  NullableText node_branches;
  STORYSHELL_JSON_FIELDS(project_type, project_id, project_name, edit_project_id, chapter_id, chapter_name,
                         chapter_order_no, node_id, node_type, node_name, node_branches)
};

struct LiteReadNodeExposure : JSMsgData {
  NullableText event_name;
  std::int32_t event_id = 0;
  LiteReadNodeData properties;
  STORYSHELL_MESSAGE_FIELDS(event_name, event_id, properties)
};

// The members that the pay and the default reports share. It is no payload itself and has no
// virtual functions, so it should not be used to hold a derived record.
struct BaseReportedDataProperties {
  NullableText project_type;
  std::int64_t project_id = 0;
  NullableText project_name;
  std::int64_t edit_project_id = 0;
  std::int32_t chapter_id = 0;
  std::int32_t chapter_order_no = 0;
  std::int32_t edit_branch_id = 0;
  NullableText edit_branch_name;
  std::int32_t edit_option_id = 0;
  NullableText edit_option_name;
  std::int32_t amount = 0;
  STORYSHELL_JSON_FIELDS(project_type, project_id, project_name, edit_project_id, chapter_id, chapter_order_no,
                         edit_branch_id, edit_branch_name, edit_option_id, edit_option_name, amount)
};

// Adds no members, so the base's field list is enough. A member added here would need a full list,
// as in DefaultReportedDataProperties.
struct ReportedDataProperties : BaseReportedDataProperties {};

struct DefaultReportedDataProperties : BaseReportedDataProperties {
  // An integer and not a bool, so it is written as a number.
  std::int32_t is_gold_choice = 0;
  // This list replaces the base's and therefore repeats all its names. A member added to
  // BaseReportedDataProperties must be added here too, or default reports will lack it.
  STORYSHELL_JSON_FIELDS(is_gold_choice, project_type, project_id, project_name, edit_project_id, chapter_id,
                         chapter_order_no, edit_branch_id, edit_branch_name, edit_option_id, edit_option_name, amount)
};

struct DefaultReportedData : JSMsgData {
  DefaultReportedDataProperties properties;
  NullableText event_name;
  std::int32_t event_id = 0;
  STORYSHELL_MESSAGE_FIELDS(properties, event_name, event_id)
};

// Differs from DefaultReportedData only in the type of its properties, which have no
// is_gold_choice.
struct PayReportedData : JSMsgData {
  ReportedDataProperties properties;
  NullableText event_name;
  std::int32_t event_id = 0;
  STORYSHELL_MESSAGE_FIELDS(properties, event_name, event_id)
};

// Has the members of LiteReadNodeData except node_branches. The two are separate types, so a
// change to one does not reach the other.
struct AiChatReportedData {
  NullableText project_type;
  std::int64_t project_id = 0;
  NullableText project_name;
  std::int64_t edit_project_id = 0;
  std::int32_t chapter_id = 0;
  NullableText chapter_name;
  std::int32_t chapter_order_no = 0;
  std::int32_t node_id = 0;
  NullableText node_type;
  NullableText node_name;
  STORYSHELL_JSON_FIELDS(project_type, project_id, project_name, edit_project_id, chapter_id, chapter_name,
                         chapter_order_no, node_id, node_type, node_name)
};

// The properties are a nested record held by value, so they are present even when nothing has been
// filled in.
struct ReportedAiData : JSMsgData {
  AiChatReportedData properties;
  NullableText event_name;
  std::int32_t event_id = 0;
  STORYSHELL_MESSAGE_FIELDS(properties, event_name, event_id)
};

}  // namespace storyshell
