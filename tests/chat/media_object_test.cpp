/*
 * Checks the media attachments of chat messages in their three outward forms: type number, JSON
 * and diagnostic text. Most cases go through one helper, which parses a JSON literal into a kind
 * and then compares all three forms through a reference to the base class. The remaining tests
 * cover fields that were never set and the type number, which is static state that can be
 * reassigned.
 */
#include "chat/media_object.h"

#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace storyshell::chat {
namespace {

using Media = StaticScript::IM::QVMediaObject;

// Fills a Kind from `json`, which it must then write again as it stands.
template <class Kind>
void ExpectKind(std::int32_t constructor, const std::string& json, const std::string& text) {
  const Kind kind = FromJson<Kind>(ParseJson(json));
  // Going through the base proves that the calls reach the kind's own versions.
  const Media& media = kind;
  EXPECT_EQ(media.GetConstructor(), constructor) << text;
  // The comparison is by text, so key order, key spelling, escapes and number formatting all
  // count.
  EXPECT_EQ(media.ToJSONString(), json);
  EXPECT_EQ(media.ToString(), text);
}

TEST(ChatMedia, EachKindHasItsNumberItsJsonAndItsText) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the id must stay an integer all
  // the way. The Chinese character is written unescaped, while the quote, backslash and newline
  // keep their escapes.
  ExpectKind<Media::CommonFile>(4096, R"({"FileId":9007199254740993,"FileName":"汉\"\\\n.txt"})",
                                "storyshell::chat::StaticScript::IM::QVMediaObject::CommonFile");
  ExpectKind<Media::Contact>(
      268439554, R"({"Uid":1,"Nickname":"a","PhoneNumber":"b","Langcode":"c","SmallAvatarUrl":"d","Gender":200})",
      "Contact{uid=1, nickname=a, phoneNumber=b, langcode=c, smallAvatarUrl=d, gender=200}");
  ExpectKind<Media::GroupInvitation>(268439555,
                                     R"({"GroupUin":1,"GroupTitle":"a","GroupAvatarKey":"b","InviteFromUin":2,)"
                                     R"("InviteFromNickName":"c","TotalMemberCount":3,"CreateTime":4})",
                                     "GroupInvitation{groupUin=1, groupTitle=a, groupAvatarKey=b, inviteFromUin=2, "
                                     "inviteFromNickName=c, totalMemberCount=3, createTime=4}");
  ExpectKind<Media::Link>(268439556, R"({"Url":"a","Title":"b","Content":"c","ImageKey":"d"})",
                          "Link{url=a, title=b, content=c, imageKey=d}");
  // 0.30000000000000004 needs all 17 digits to name its double, so a shorter format would fail in
  // both outputs.
  ExpectKind<Media::Location>(
      268439557,
      R"({"ThumbnailObjectKey":"a","Title":"b","Desc":"c","LocationType":1,"Lat":0.30000000000000004,"Lon":-7.5})",
      "Location{thumbnailObjectKey=a, title=b, desc=c, locationType=1, lat=0.30000000000000004, lon=-7.5}");
  // The text has names and an order of its own: VideoObjectKey prints as originalObjectKey, and
  // extension comes before the thumbnail.
  ExpectKind<Media::Video>(268439558, R"({"During":"a","VideoObjectKey":"b","ThumbnailObjectKey":"c","Extension":"d"})",
                           "Video{,during=a, originalObjectKey=b, extension=d, thumbnailObjectKey=c}");
  // Booleans are lower case in the JSON but capitalised in the text.
  ExpectKind<Media::RedPacket>(268439559,
                               R"({"RedPacketId":1,"Category":2,"SenderId":3,"DestId":4,"GroupFlag":true,)"
                               R"("Blessing":"a","AppointedFlag":false,"AppointedId":5,"AppointedName":"b"})",
                               "RedPacket{redPacketId=1, category=2, senderId=3, destId=4, groupFlag=True, "
                               "blessing='a', appointedFlag=False, appointedId=5, appointedName='b'}");
  ExpectKind<Media::Script>(268439586, R"({"ProjectId":1,"FeedSubtype":"a"})", "Script{,projectId=1, feedSubtype=a}");
  ExpectKind<Media::Groupbill>(268439564,
                               R"({"BillId":1,"Category":2,"BillResult":3,"SenderId":4,"GroupId":5,)"
                               R"("DescriptionInfo":"a","ParticipateList":"b","LastRemindTime":6})",
                               "Groupbill{billId=1, category=2, billResult=3, senderId=4, groupId=5, "
                               "descriptionInfo='a', participateList='b', lastRemindTime=6}");
}

TEST(ChatMedia, AnEncryptionKeyIsMaskedInTheTextButNotInTheJson) {
  // The ten-character key prints as six asterisks and its last four characters, under the name
  // dialogKey.
  ExpectKind<Media::Image>(
      268439552,
      R"({"OriginalObjectKey":"a","ThumbnailObjectKey":"b","Extension":"c","Width":1,"Height":2,)"
      R"("EncryptKey":"0123456789"})",
      "Image{, originalObjectKey=a, thumbnailObjectKey=b, extension=c, width=1, height=2, dialogKey=******6789}");
  // Audio's JSON keys begin in lower case, unlike Image's, so the spelling has to be kept for each
  // kind.
  ExpectKind<Media::Audio>(268439553, R"({"audioObjectKey":"a","extension":"b","length":1,"encryptKey":"0123456789"})",
                           "Audio{, audioObjectKey=a, extension=b, length=1, dialogKey=******6789}");
}

TEST(ChatMedia, ATextThatWasNeverSetIsNullInTheJsonAndEmptyInTheText) {
  // null keeps an unset text apart from an empty one in the JSON; the diagnostic text does not
  // show the difference.
  EXPECT_EQ(Media::Audio().ToJSONString(), R"({"audioObjectKey":null,"extension":null,"length":0,"encryptKey":null})");
  EXPECT_EQ(Media::Image().ToString(),
            "Image{, originalObjectKey=, thumbnailObjectKey=, extension=, width=0, height=0, dialogKey=}");
}

TEST(ChatMedia, AnAssignedNumberHoldsForEveryObjectOfTheKind) {
  const Media::Groupbill bill;
  // The object already exists when the number changes, so the getter must read the static at each
  // call rather than a copy made at construction.
  const std::int32_t original = std::exchange(Media::Groupbill::Constructor, 7);
  EXPECT_EQ(bill.GetConstructor(), 7);
  // The static outlives this test, and the test of each kind's number would fail if it ran later
  // and still found 7.
  Media::Groupbill::Constructor = original;
}

}  // namespace
}  // namespace storyshell::chat
