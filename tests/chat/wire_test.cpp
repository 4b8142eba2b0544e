// The exact bytes that messages write, and what they make of unusual and hostile input.

#include <algorithm>
#include <string>

#include <gmock/gmock.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <gtest/gtest.h>
#include <sanitizer/allocator_interface.h>

#include "chat/messages.h"
#include "tests/chat/hex.h"

namespace storyshell::chat {
namespace {

namespace io = google::protobuf::io;
using testing::HasSubstr;
using testing::ThrowsMessage;

// A stream that, like a socket, hands out a byte at a time and does not know its own length.
template <class T>
T ParseByteByByte(const Bytes& wire) {
  io::ArrayInputStream source(wire.data(), static_cast<int>(wire.size()), /*block_size=*/1);
  io::CodedInputStream input(&source);
  return T::Parser.ParseFrom(input);
}

template <class T>
void ExpectReads(const std::string& hex, const T& expected) {
  SCOPED_TRACE(hex);
  EXPECT_EQ(T::Parser.ParseFrom(Hex(hex)).ToByteArray(), expected.ToByteArray());
  EXPECT_EQ(ParseByteByByte<T>(Hex(hex)), expected);
}

template <class T>
void ExpectWrites(const T& message, const std::string& hex) {
  std::string streamed;
  {
    io::StringOutputStream sink(&streamed);
    io::CodedOutputStream output(&sink);
    message.WriteTo(output);
  }
  EXPECT_EQ(ToBytes(streamed), Hex(hex)) << hex;
  EXPECT_EQ(message.CalculateSize(), Hex(hex).size()) << hex;
  ExpectReads(hex, message);
}

TEST(ChatWire, WritesTheBytesThatTheServerExpects) {
  using Invite = GetGroupInvitationListResp::Types::GroupInvite;
  const std::string minus_one = "FF FF FF FF FF FF FF FF FF 01";

  ExpectWrites(SystemCurrentTimeMillisReq{}, "");
  ExpectWrites(HeartbeatResp{.ErrorMessage = "ok", .PingId = 5}, "12 02 6F 6B 18 05");
  ExpectWrites(SignOutNotificationResp{.ErrorCode = 1LL << 40}, "08 80 80 80 80 80 20");
  ExpectWrites(EnterGroupChatReq{.GroupId = 5, .MsgUnreadCount = -1}, "08 05 10 " + minus_one);
  ExpectWrites(EditGroupTitleReq{.GroupId = 5, .Title = "é"}, "08 05 12 02 C3 A9");
  ExpectWrites(UpdatePrivateChatDialogBurnAfterReadingConfigReq{.DestId = 5, .BurnAfterReadingTime = 86400},
               "08 05 18 80 A3 05");

  // Two-byte tags.
  ExpectWrites(DialogMessage{.AtFlag = true, .RoleId = "r"}, "80 01 01 C2 01 01 72");
  ExpectWrites(WebDialogMessage{.RoleId = "r"}, "A2 01 01 72");
  ExpectWrites(ForwardMessageToPrivateChatReq{.MsgGroupIdReferenced = 300}, "90 01 AC 02");
  ExpectWrites(ForwardMessageToGroupChatReq{.MsgGroupFlagReferenced = true, .MsgGroupIdReferenced = 9},
               "90 01 01 98 01 09");

  // Lists. An empty element is written too.
  ExpectWrites(SendGroupChatMessageReq{.GroupId = 5, .At = {1, 300}}, "08 05 42 03 01 AC 02");
  ExpectWrites(SendGroupChatMessageReq{.At = {-1}}, "42 0A " + minus_one);
  ExpectWrites(JoinGroupChatByQrcodeEntryNewResp{.GroupMemberSmallAvatarUrl = {"a", ""}}, "32 01 61 32 00");
  ExpectWrites(SendGroupChatReadAckReq{.GroupChatMessage = {{.GroupId = 1, .UserId = 2, .MsgId = {3, 4}}}},
               "0A 08 08 01 10 02 1A 02 03 04");
  ExpectWrites(GetGroupInvitationListResp{.GroupInvite = {Invite{.InvitationId = 1, .AgreedFlag = true}, Invite{}}},
               "1A 04 08 01 38 01 1A 00");
  ExpectWrites(GetGroupChatDialogDetailNewResp{.AdminId = "7", .GroupMember = {{.MemberUid = 9, .Admin = true}}},
               "22 01 37 AA 01 04 08 09 38 01");
  ExpectWrites(GetGroupChatDialogDetailNewAdminResp{.AdminId = {7, 300}}, "22 03 07 AC 02");

  // Maps: in the order in which the keys were first added, always with the value, never with an empty key.
  ExpectWrites(NewMessagePushResp{.Msg = {{"", {}}}}, "1A 02 12 00");
  GetNewSharingGroupMessageResp shared{.Reference = {{"7", {}}, {"9", {}}, {"1", {}}}, .EndOffset = 300};
  shared.Reference.at("7") = {.MsgId = 7};
  ExpectWrites(shared, "2A 07 0A 01 37 12 02 08 07  2A 05 0A 01 39 12 00  2A 05 0A 01 31 12 00  30 AC 02");
}

TEST(ChatWire, ReadsEveryFormThatAPeerMaySend) {
  ExpectReads("10 05 12 02 07 08 12 00 10 AC 02", ChatMessage{.MsgId = {5, 7, 8, 300}});
  ExpectReads("08 01 12 01 61 08 02 12 01 62", EditGroupTitleReq{.GroupId = 2, .Title = "b"});
  ExpectReads("08 01 12 01 61 08 00 12 00", EditGroupTitleReq{});
  ExpectReads("10 80 80 80 80 80 01", UpdateGroupAuthFlagReq{.GroupAuthFlag = true});

  // Map entries: without a value, without a key, backwards, with a foreign field, with two values, under a known key.
  ExpectReads("2A 03 0A 01 6B", GetDialogKeyResp{.Entry = {{"k", {}}}});
  ExpectReads("2A 05 12 03 0A 01 61", GetDialogKeyResp{.Entry = {{"", {.AesKey = "a"}}}});
  ExpectReads("2A 0A 12 03 0A 01 61 18 01 0A 01 6B", GetDialogKeyResp{.Entry = {{"k", {.AesKey = "a"}}}});
  ExpectReads("2A 0A 12 03 0A 01 61 12 03 12 01 62", GetDialogKeyResp{.Entry = {{"", {.AesIV = "b"}}}});
  ExpectReads("2A 08 0A 01 6B 12 03 0A 01 61  2A 03 0A 01 6A  2A 08 0A 01 6B 12 03 12 01 62",
              GetDialogKeyResp{.Entry = {{"k", {.AesIV = "b"}}, {"j", {}}}});
}

TEST(ChatWire, DropsFieldsThatTheSchemaDoesNotDeclare) {
  for (const std::string foreign : {"18 AC 02", "19 01 02 03 04 05 06 07 08", "1A 02 FF FF", "1D 01 02 03 04",
                                    "1B 08 09 23 24 1C", "0A 01 09", "F8 FF FF FF 0F 01"}) {
    ExpectReads("08 01 " + foreign + " 10 02", HeartbeatReq{.PingId = 1, .DisconnectDelay = 2});
  }
  // Declared numbers under another wire type.
  ExpectReads("08 05 A0 01 01", WebDialogMessage{});
  ExpectReads("1D 01 02 03 04 28 01", GetBriefDialogListResp{});
  ExpectReads("08 01", DialogMessageList{});
}

TEST(ChatWire, RefusesMalformedInput) {
  std::string endless_groups;
  for (int i = 0; i < 200'000; ++i) endless_groups += "7B ";

  const struct {
    std::string hex;
    std::string error;
  } cases[] = {
      {"08", "varint"},
      {"08 80", "varint"},
      {"08 80 80 80 80 80 80 80 80 80 80 01", "varint"},
      {"80", "tag is zero or cut short"},
      {"00", "tag is zero"},
      {"2A 01 00", "tag is zero"},
      {"02 00", "field number 0"},
      {"0E", "invalid wire type"},
      {"0F", "invalid wire type"},
      {"79 01 02", "cut short"},
      {"7D 01 02", "cut short"},
      // A length past the end: of a text, a foreign field, a packed list, an entry, and of an entry's key and value.
      {"12 03 61", "cut short"},
      {"7A 03 61", "cut short"},
      {"22 03 01", "cut short"},
      {"2A 05 0A 00", "cut short"},
      {"2A 02 0A 02 08 01", "cut short"},
      {"2A 02 12 02 08 01", "cut short"},
      {"22 01 80 01", "varint"},
      // The largest length, and ones that would pass for 1 if cut to 32 bits.
      {"22 FF FF FF FF 07 01", "cut short"},
      {"12 81 80 80 80 10 61", "longer than 2 GiB"},
      {"7A 81 80 80 80 10 61", "longer than 2 GiB"},
      {"7B 08 01", "never closed"},
      {"7C", "not open"},
      {"7B 74", "not open"},
      {endless_groups, "nested too deeply"},
      // A stray byte, an overlong form, a surrogate, a cut character after a run of ASCII, and a bad map key.
      {"12 01 FF", "not UTF-8"},
      {"12 02 C0 80", "not UTF-8"},
      {"12 03 ED A0 80", "not UTF-8"},
      {"12 0A 61 61 61 61 61 61 61 61 E6 B1", "not UTF-8"},
      {"2A 03 0A 01 80", "not UTF-8"},
  };
  for (const auto& [hex, error] : cases) {
    SCOPED_TRACE(hex.substr(0, 40));
    const Bytes wire = Hex(hex);
    EXPECT_THAT([&] { return GetDialogKeyResp::Parser.ParseFrom(wire); },
                ThrowsMessage<proto::ParseError>(HasSubstr(error)));
    EXPECT_THROW(ParseByteByByte<GetDialogKeyResp>(wire), proto::ParseError);
  }
}

#if __has_feature(address_sanitizer)
TEST(ChatWire, AllocatesNothingOnTheWordOfALength) {
  static thread_local std::size_t largest = 0;
  ASSERT_TRUE(__sanitizer_install_malloc_and_free_hooks(
      [](const volatile void*, std::size_t size) { largest = std::max(largest, size); }, [](const volatile void*) {}));

  // A text, a packed list, and a key whose entry vouches for it; each claims some 256 MiB.
  for (const std::string hex : {"12 80 80 80 7F 61", "22 80 80 80 7F 01", "2A 80 80 80 7F 0A 80 80 80 7E 61"}) {
    EXPECT_THROW(static_cast<void>(GetDialogKeyResp::Parser.ParseFrom(Hex(hex))), proto::ParseError);
    EXPECT_THROW(ParseByteByByte<GetDialogKeyResp>(Hex(hex)), proto::ParseError);
    EXPECT_LT(largest, 4096) << hex;
  }
}
#endif

TEST(ChatWire, KeepsWhatWasReadWholeBeforeAnError) {
  // The error pair and one invitation, then a text or an invitation that is malformed.
  for (const std::string rest : {"12 01 FF", "12 05 61", "1A 03 08 02 10"}) {
    const Bytes wire = Hex("08 07 12 02 6F 6B 1A 02 08 01 " + rest);
    io::CodedInputStream input(wire.data(), static_cast<int>(wire.size()));
    GetGroupInvitationListResp message;
    EXPECT_THROW(message.MergeFrom(input), proto::ParseError);
    EXPECT_EQ(message,
              (GetGroupInvitationListResp{.ErrorCode = 7, .ErrorMessage = "ok", .GroupInvite = {{.InvitationId = 1}}}));
  }
}

}  // namespace
}  // namespace storyshell::chat
