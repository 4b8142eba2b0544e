// Messages as values: equality, hashing, merging and the diagnostic text.

#include <unordered_set>

#include <gtest/gtest.h>

#include "chat/messages.h"

namespace storyshell::chat {
namespace {

TEST(ChatMessageValue, OrderMattersInAListButNotInAMap) {
  EXPECT_NE((ChatMessage{.MsgId = {1, 2}}), (ChatMessage{.MsgId = {2, 1}}));

  // Lookup in the set relies on hash and equality together, so both must ignore the order of map
  // entries.
  const std::unordered_set<GetDialogKeyResp> known = {{.Entry = {{"a", {.AesKey = "1"}}, {"b", {.AesKey = "2"}}}}};
  EXPECT_TRUE(known.contains({.Entry = {{"b", {.AesKey = "2"}}, {"a", {.AesKey = "1"}}}}));
  EXPECT_EQ(known.begin()->GetHashCode(),
            (GetDialogKeyResp{.Entry = {{"b", {.AesKey = "2"}}, {"a", {.AesKey = "1"}}}}.GetHashCode()));
  // The same keys and the same values, paired differently: equality must compare entry by entry.
  EXPECT_NE(*known.begin(), (GetDialogKeyResp{.Entry = {{"a", {.AesKey = "2"}}, {"b", {.AesKey = "1"}}}}));
  EXPECT_NE(*known.begin(), (GetDialogKeyResp{.Entry = {{"a", {.AesKey = "1"}}, {"c", {.AesKey = "2"}}}}));
}

TEST(ChatMessageValue, NeverEqualsAMessageOfAnotherClass) {
  EXPECT_TRUE(FullDialog{.DestId = 1}.Equals(FullDialog{.DestId = 1}));
  // Both hold the same DestId, so only the class can make the difference.
  EXPECT_FALSE(FullDialog{.DestId = 1}.Equals(BriefDialog{.DestId = 1}));
}

TEST(ChatMessageValue, HashesToOneXorTheFieldsThatAreSet) {
  EXPECT_EQ(SystemCurrentTimeMillisReq{}.GetHashCode(), 1);
  EXPECT_EQ(EnterGroupChatResp{}.GetHashCode(), 1);
  // A 32-bit field goes in as it is: 1 ^ -8 is -7.
  EXPECT_EQ(EnterGroupChatResp{.ErrorCode = -8}.GetHashCode(), 1 ^ -8);
  // A 64-bit field is folded, its high half 0x30 against its low half 0x500. The true flag adds 1,
  // which cancels the starting 1 and leaves 0x530.
  EXPECT_EQ((EnterGroupChatResp{.GroupMessageLifetime = 0x30'0000'0500, .MemberFlag = true}.GetHashCode()),
            1 ^ 0x30 ^ 0x500 ^ 1);
}

TEST(ChatMessageValue, AMergedMapEntryReplacesTheValueAndKeepsItsPlace) {
  GetDialogKeyResp keys{.Entry = {{"b", {.AesKey = "old"}}, {"a", {}}}};
  keys.MergeFrom({.Entry = {{"d", {}}, {"b", {.AesIV = "new"}}, {"c", {}}}});
  // Equality ignores map order, so the text is compared instead. "b" stays first but loses its old
  // aesKey, since the value is replaced and not merged; "d" and "c" follow in order of arrival.
  EXPECT_EQ(keys.ToString(), R"({"entry":{"b":{"aesIV":"new"},"a":{},"d":{},"c":{}}})");
}

TEST(ChatMessageValue, MergingItselfDoublesItsLists) {
  // The long string lives on the heap, so a merge that kept reading the list after its growth had
  // moved the elements would touch freed memory.
  User user{.Uid = 1, .AliasMobile = {"longer than a short string holds in place", "b"}};
  user.MergeFrom(user);
  EXPECT_EQ(user.AliasMobile, (std::vector<std::string>{"longer than a short string holds in place", "b",
                                                        "longer than a short string holds in place", "b"}));
}

TEST(ChatMessageValue, PrintsAsJsonUnderTheSchemasNames) {
  EXPECT_EQ(HeartbeatResp{}.ToString(), "{}");
  // 32-bit numbers print bare, 64-bit ones as strings, and bytes as base64: FF 00 becomes "/wA=".
  EXPECT_EQ((QVNetworkRequest{.CmdId = -1, .Uid = 5, .Body = {0xFF, 0}}.ToString()),
            R"({"cmdId":-1,"uid":"5","body":"/wA="})");
  EXPECT_EQ((WebDialogMessageList{.WebDialogMessage = {{.MsgId = "é\"", .IsOut = true}}}.ToString()),
            R"({"WebDialogMessage":[{"msgId":"é\"","isOut":true}]})");
  // An empty map key is printed like any other, and each element of a 64-bit list is quoted.
  EXPECT_EQ((GetBriefDialogListResp{.NotExistDestId = {7, 8}, .BriefDialog = {{"z", {}}, {"", {}}}}.ToString()),
            R"({"notExistDestId":["7","8"],"briefDialog":{"z":{},"":{}}})");
}

}  // namespace
}  // namespace storyshell::chat
