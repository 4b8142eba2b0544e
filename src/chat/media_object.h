#pragma once

#include <cstdint>
#include <string>

#include "platform/json/json_record.h"
#include "platform/text/text.h"

// Inline, so that chat::QVMediaObject names the class too.
namespace storyshell::chat::inline StaticScript::inline IM {

// The media that a chat message can carry. GetConstructor() goes into the message's MediaConstructor and
// ToJSONString() into its MediaAttribute. The numbers have nothing to do with the command ids that some of them equal.
class QVMediaObject {
 public:
  struct CommonFile;
  struct Image;
  struct Audio;
  struct Contact;
  struct GroupInvitation;
  struct Link;
  struct Location;
  struct Video;
  struct RedPacket;
  struct Script;
  struct Groupbill;

  virtual ~QVMediaObject() = default;

  // The kind's number as it is now: a story may assign another.
  virtual std::int32_t GetConstructor() const = 0;

  // Every property in the order of declaration, also the null ones, and an encryption key in the clear.
  virtual Json ToJson() const = 0;
  std::string ToJSONString() const { return ToCompact(ToJson()); }

  // For logs: an encryption key is masked. A kind without a text of its own gives the name of its type.
  virtual std::string ToString() const;

 protected:
  QVMediaObject() = default;
  QVMediaObject(const QVMediaObject&) = default;
  QVMediaObject(QVMediaObject&&) = default;
  QVMediaObject& operator=(const QVMediaObject&) = default;
  QVMediaObject& operator=(QVMediaObject&&) = default;

 private:
  template <class Self>
  struct Kind;
};

template <class Self>
struct QVMediaObject::Kind : QVMediaObject {
  Json ToJson() const final { return storyshell::ToJson(static_cast<const Self&>(*this)); }
};

struct QVMediaObject::CommonFile : Kind<CommonFile> {
  static inline std::int32_t Constructor = 0x1000;
  std::int32_t GetConstructor() const override { return Constructor; }

  std::int64_t FileId = 0;
  NullableText FileName;
  STORYSHELL_JSON_FIELDS(FileId, FileName)
};

struct QVMediaObject::Image : Kind<Image> {
  static inline std::int32_t Constructor = 0x10001000;
  std::int32_t GetConstructor() const override { return Constructor; }
  std::string ToString() const override;

  NullableText OriginalObjectKey;
  NullableText ThumbnailObjectKey;
  NullableText Extension;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  NullableText EncryptKey;
  STORYSHELL_JSON_FIELDS(OriginalObjectKey, ThumbnailObjectKey, Extension, Width, Height, EncryptKey)
};

// The one kind whose names, and so its JSON keys, are in lower camel case.
struct QVMediaObject::Audio : Kind<Audio> {
  static inline std::int32_t constructor = 0x10001001;
  std::int32_t GetConstructor() const override { return constructor; }
  std::string ToString() const override;

  NullableText audioObjectKey;
  NullableText extension;
  std::int64_t length = 0;
  NullableText encryptKey;
  STORYSHELL_JSON_FIELDS(audioObjectKey, extension, length, encryptKey)
};

// A contact card.
struct QVMediaObject::Contact : Kind<Contact> {
  static inline std::int32_t Constructor = 0x10001002;
  std::int32_t GetConstructor() const override { return Constructor; }
  std::string ToString() const override;

  std::int64_t Uid = 0;
  NullableText Nickname;
  NullableText PhoneNumber;
  NullableText Langcode;
  NullableText SmallAvatarUrl;
  std::uint8_t Gender = 0;
  STORYSHELL_JSON_FIELDS(Uid, Nickname, PhoneNumber, Langcode, SmallAvatarUrl, Gender)
};

struct QVMediaObject::GroupInvitation : Kind<GroupInvitation> {
  static inline std::int32_t Constructor = 0x10001003;
  std::int32_t GetConstructor() const override { return Constructor; }
  std::string ToString() const override;

  std::int64_t GroupUin = 0;
  NullableText GroupTitle;
  NullableText GroupAvatarKey;
  std::int64_t InviteFromUin = 0;
  NullableText InviteFromNickName;
  std::int32_t TotalMemberCount = 0;
  std::int64_t CreateTime = 0;
  STORYSHELL_JSON_FIELDS(GroupUin, GroupTitle, GroupAvatarKey, InviteFromUin, InviteFromNickName, TotalMemberCount,
                         CreateTime)
};

struct QVMediaObject::Link : Kind<Link> {
  static inline std::int32_t Constructor = 0x10001004;
  std::int32_t GetConstructor() const override { return Constructor; }
  std::string ToString() const override;

  NullableText Url;
  NullableText Title;
  NullableText Content;
  NullableText ImageKey;
  STORYSHELL_JSON_FIELDS(Url, Title, Content, ImageKey)
};

struct QVMediaObject::Location : Kind<Location> {
  static inline std::int32_t Constructor = 0x10001005;
  std::int32_t GetConstructor() const override { return Constructor; }
  std::string ToString() const override;

  NullableText ThumbnailObjectKey;
  NullableText Title;
  NullableText Desc;
  std::int32_t LocationType = 0;
  double Lat = 0;
  double Lon = 0;
  STORYSHELL_JSON_FIELDS(ThumbnailObjectKey, Title, Desc, LocationType, Lat, Lon)
};

struct QVMediaObject::Video : Kind<Video> {
  static inline std::int32_t Constructor = 0x10001006;
  std::int32_t GetConstructor() const override { return Constructor; }
  std::string ToString() const override;

  NullableText During;
  NullableText VideoObjectKey;
  NullableText ThumbnailObjectKey;
  NullableText Extension;
  STORYSHELL_JSON_FIELDS(During, VideoObjectKey, ThumbnailObjectKey, Extension)
};

// A gift of money.
struct QVMediaObject::RedPacket : Kind<RedPacket> {
  static inline std::int32_t Constructor = 0x10001007;
  std::int32_t GetConstructor() const override { return Constructor; }
  std::string ToString() const override;

  std::int64_t RedPacketId = 0;
  std::uint8_t Category = 0;
  std::int64_t SenderId = 0;
  std::int64_t DestId = 0;
  bool GroupFlag = false;
  NullableText Blessing;
  bool AppointedFlag = false;
  std::int64_t AppointedId = 0;
  NullableText AppointedName;
  STORYSHELL_JSON_FIELDS(RedPacketId, Category, SenderId, DestId, GroupFlag, Blessing, AppointedFlag, AppointedId,
                         AppointedName)
};

// A story project.
struct QVMediaObject::Script : Kind<Script> {
  static inline std::int32_t Constructor = 0x10001022;
  std::int32_t GetConstructor() const override { return Constructor; }
  std::string ToString() const override;

  std::int64_t ProjectId = 0;
  NullableText FeedSubtype;
  STORYSHELL_JSON_FIELDS(ProjectId, FeedSubtype)
};

struct QVMediaObject::Groupbill : Kind<Groupbill> {
  static inline std::int32_t Constructor = 0x1000100C;
  std::int32_t GetConstructor() const override { return Constructor; }
  std::string ToString() const override;

  std::int64_t BillId = 0;
  std::uint8_t Category = 0;
  std::uint8_t BillResult = 0;
  std::int64_t SenderId = 0;
  std::int64_t GroupId = 0;
  NullableText DescriptionInfo;
  NullableText ParticipateList;
  std::int64_t LastRemindTime = 0;
  STORYSHELL_JSON_FIELDS(BillId, Category, BillResult, SenderId, GroupId, DescriptionInfo, ParticipateList,
                         LastRemindTime)
};

}  // namespace storyshell::chat::inline StaticScript::inline IM
