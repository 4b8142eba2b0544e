// The rules that the protocol keeps across its schemas, which an edit to one of them could break unnoticed.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "chat/messages.h"

namespace storyshell::chat {
namespace {

namespace pb = google::protobuf;

// Gathers the messages that the schema-wide checks below walk through. A file descriptor lists
// only its top-level messages, so the nested GroupInvite is put in by hand.
std::vector<const pb::Descriptor*> AllMessages() {
  std::vector messages = {GetGroupInvitationListResp::Types::GroupInvite::Descriptor()};
  for (const pb::FileDescriptor* file :
       {QvrpcBaseReflection::Descriptor(), QvrpcGlobalStructureReflection::Descriptor(),
        QvrpcNetworkMessageReflection::Descriptor(), QvrpcPrivatechatReflection::Descriptor(),
        QvrpcGroupchatReflection::Descriptor()}) {
    for (int i = 0; i < file->message_type_count(); ++i) messages.push_back(file->message_type(i));
  }
  return messages;
}

TEST(ChatSchema, HasTheFieldsThatTheServerKnows) {
  std::map<std::string, int> counts;
  for (const pb::Descriptor* message : AllMessages()) {
    for (int i = 0; i < message->field_count(); ++i) {
      const pb::FieldDescriptor& field = *message->field(i);
      // The map test must come first, because protobuf also reports a map field as a repeated
      // message.
      ++counts[field.is_map() ? "map" : std::string(field.is_repeated() ? "repeated " : "") + field.type_name()];
      // The response envelope skips number 4: its fields at index 0 to 2 have numbers 1 to 3, and
      // index 3 has number 5.
      const bool after_the_gap = message == QVNetworkResponse::Descriptor() && i >= 3;
      // Elsewhere numbers run from 1 without a gap in order of declaration, so a removed or
      // inserted field shows up here.
      EXPECT_EQ(field.number(), i + (after_the_gap ? 2 : 1)) << field.full_name();
    }
  }
  // These are totals over all the messages. A field of a type not listed here adds a new key and
  // fails the comparison too.
  const std::map<std::string, int> expected = {{"int32", 134},         {"int64", 217}, {"bool", 94},
                                               {"string", 247},        {"bytes", 2},   {"repeated int64", 15},
                                               {"repeated string", 7}, {"map", 8},     {"repeated message", 15}};
  EXPECT_EQ(counts, expected);
}

TEST(ChatSchema, ClassesShareTheDescriptorsOfTheirFiles) {
  const pb::FileDescriptor* private_chat = QvrpcPrivatechatReflection::Descriptor();
  EXPECT_EQ(private_chat->name(), "qvrpc.privatechat.proto");
  EXPECT_EQ(private_chat->dependency(0), QvrpcGlobalStructureReflection::Descriptor());
  // Indexes are zero-based places in the file, so a message inserted earlier in the schema shifts
  // them.
  EXPECT_EQ(private_chat->message_type(20), ChatMessage::Descriptor());
  EXPECT_EQ(private_chat->message_type(72), SendPrivateChatArrivalAckResp::Descriptor());

  using Invite = GetGroupInvitationListResp::Types::GroupInvite;
  EXPECT_EQ(QvrpcGroupchatReflection::Descriptor()->message_type(32)->nested_type(0), Invite::Descriptor());
  // The full name has no package in front, which is why it could clash with a message defined
  // elsewhere.
  EXPECT_EQ(Invite::Descriptor()->full_name(), "GetGroupInvitationListResp.GroupInvite");
  EXPECT_EQ(Invite::Descriptor()->FindFieldByNumber(Invite::CreateTimeFieldNumber)->name(), "createTime");

  // A story is free to have a message of the same name.
  EXPECT_EQ(pb::DescriptorPool::generated_pool()->FindMessageTypeByName(User::Descriptor()->full_name()), nullptr);
}

TEST(ChatSchema, EveryRequestAndResponseHasACommandIdOfItsDirection) {
  const pb::EnumDescriptor& ids = *QvrpcCmdIdReflection::Descriptor()->enum_type(0);
  std::set<int> values;
  for (int i = 0; i < ids.value_count(); ++i) values.insert(ids.value(i)->number());
  // The set drops duplicates, so two commands that share a number would lower the count.
  EXPECT_EQ(values.size(), 320);

  // Index 0 is the placeholder with value 0, which has no direction.
  for (int i = 1; i < ids.value_count(); ++i) {
    const std::string& name = ids.value(i)->name();
    const int id = ids.value(i)->number();
    const bool request = name.ends_with("ReqCmdId");
    // The fourth hex digit from the right gives the direction: 0x30111024 is a request and
    // 0x30118024 a response. A name that does not end in ReqCmdId is held to the response digit.
    EXPECT_EQ(id & 0xF000, request ? 0x1000 : 0x8000) << name;
    if (request && !name.starts_with("SharingGroup")) {
      // 0x30111024 + 0x7000 is 0x30118024. The check runs from request to response only, so a
      // pushed response needs no request.
      const pb::EnumValueDescriptor* response = ids.FindValueByNumber(id + 0x7000);
      ASSERT_NE(response, nullptr) << name;
      // Cutting at the last "Req" turns ClickOKReqCmdId into ClickOK, to which the response ending
      // is added.
      EXPECT_EQ(response->name(), name.substr(0, name.rfind("Req")) + "RespCmdId");
    }
  }
  for (const pb::Descriptor* message : AllMessages()) {
    const std::string& name = message->name();
    // This works both ways: a message named as a request or response needs an id, and one with
    // another ending, such as QVNetworkRequest, must have none.
    EXPECT_EQ(ids.FindValueByName(name + "CmdId") != nullptr, name.ends_with("Req") || name.ends_with("Resp")) << name;
  }
}

TEST(ChatSchema, CommandIdsKeepTheirValuesWhereTheyAreRespelled) {
  const pb::EnumDescriptor& ids = *QvrpcCmdIdReflection::Descriptor()->enum_type(0);
  const struct {
    CmdId id;
    int value;
    const char* schema_name;
  } cases[] = {
      {CmdId::ShouldNeverUsedCmdId, 0, "Should_Never_Used_CmdId"},
      {CmdId::ClickOkreqCmdId, 0x30111024, "ClickOKReqCmdId"},
      {CmdId::ClickOkrespCmdId, 0x30118024, "ClickOKRespCmdId"},
      {CmdId::ClickOktoWebRespCmdId, 0x30118026, "ClickOKToWebRespCmdId"},
      {CmdId::AuthSignIn2ReqCmdId, 0x30011011, "AuthSignIn2ReqCmdId"},
      {CmdId::NewMessagePushRespCmdId, 0x60018FFF, "NewMessagePushRespCmdId"},
  };
  for (const auto& [id, value, schema_name] : cases) {
    EXPECT_EQ(id, value);
    // The enumerators are spelled differently in C++, as in ClickOkreqCmdId, but looking the
    // number up must still give the schema's own name.
    EXPECT_EQ(ids.FindValueByNumber(id)->name(), schema_name);
  }
}

}  // namespace
}  // namespace storyshell::chat
