#include "chat/media_object.h"

#include <typeinfo>

#include "platform/log/masking.h"
#include "platform/text/concat.h"

namespace storyshell::chat {

std::string QVMediaObject::ToString() const { return FullTypeName(typeid(*this)); }

std::string QVMediaObject::Image::ToString() const {
  return Concat("Image{, originalObjectKey=", OriginalObjectKey, ", thumbnailObjectKey=", ThumbnailObjectKey,
                ", extension=", Extension, ", width=", Width, ", height=", Height,
                ", dialogKey=", Mask(EncryptKey.value_or("")), "}");
}

std::string QVMediaObject::Audio::ToString() const {
  return Concat("Audio{, audioObjectKey=", audioObjectKey, ", extension=", extension, ", length=", length,
                ", dialogKey=", Mask(encryptKey.value_or("")), "}");
}

std::string QVMediaObject::Contact::ToString() const {
  return Concat("Contact{uid=", Uid, ", nickname=", Nickname, ", phoneNumber=", PhoneNumber, ", langcode=", Langcode,
                ", smallAvatarUrl=", SmallAvatarUrl, ", gender=", Gender, "}");
}

std::string QVMediaObject::GroupInvitation::ToString() const {
  return Concat("GroupInvitation{groupUin=", GroupUin, ", groupTitle=", GroupTitle, ", groupAvatarKey=", GroupAvatarKey,
                ", inviteFromUin=", InviteFromUin, ", inviteFromNickName=", InviteFromNickName,
                ", totalMemberCount=", TotalMemberCount, ", createTime=", CreateTime, "}");
}

std::string QVMediaObject::Link::ToString() const {
  return Concat("Link{url=", Url, ", title=", Title, ", content=", Content, ", imageKey=", ImageKey, "}");
}

std::string QVMediaObject::Location::ToString() const {
  return Concat("Location{thumbnailObjectKey=", ThumbnailObjectKey, ", title=", Title, ", desc=", Desc,
                ", locationType=", LocationType, ", lat=", Lat, ", lon=", Lon, "}");
}

std::string QVMediaObject::Video::ToString() const {
  return Concat("Video{,during=", During, ", originalObjectKey=", VideoObjectKey, ", extension=", Extension,
                ", thumbnailObjectKey=", ThumbnailObjectKey, "}");
}

std::string QVMediaObject::RedPacket::ToString() const {
  return Concat("RedPacket{redPacketId=", RedPacketId, ", category=", Category, ", senderId=", SenderId,
                ", destId=", DestId, ", groupFlag=", GroupFlag, ", blessing='", Blessing,
                "', appointedFlag=", AppointedFlag, ", appointedId=", AppointedId, ", appointedName='", AppointedName,
                "'}");
}

std::string QVMediaObject::Script::ToString() const {
  return Concat("Script{,projectId=", ProjectId, ", feedSubtype=", FeedSubtype, "}");
}

std::string QVMediaObject::Groupbill::ToString() const {
  return Concat("Groupbill{billId=", BillId, ", category=", Category, ", billResult=", BillResult,
                ", senderId=", SenderId, ", groupId=", GroupId, ", descriptionInfo='", DescriptionInfo,
                "', participateList='", ParticipateList, "', lastRemindTime=", LastRemindTime, "}");
}

}  // namespace storyshell::chat
