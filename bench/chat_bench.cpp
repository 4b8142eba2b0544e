#include <stdexcept>
#include <string>

#include <qvrpc.privatechat.pb.h>

#include "bench/figure.h"
#include "bench/measure.h"
#include "chat/media_object.h"
#include "chat/schema/qvrpc.privatechat.h"

namespace storyshell::bench {
namespace {

using History = chat::GetPrivateChatHistoryMessageResp;
using StockHistory = ::GetPrivateChatHistoryMessageResp;

// Fifty messages, in English and Chinese by turns, every fifth with a picture.
History SampleHistory() {
  constexpr std::int64_t kFirstId = 7'300'000'000'000;
  chat::QVMediaObject::Image picture;
  picture.OriginalObjectKey = "media/2024/03/0f8fad5b-d9cb-469f-a165-70867728950e";
  picture.Extension = "webp";
  picture.Width = 1080;
  picture.Height = 1920;

  History history{.DestId = 90'210'001, .MinMsgId = kFirstId, .HasNext = true};
  for (int i = 0; i < 50; ++i) {
    chat::DialogMessage message{
        .MsgId = kFirstId + i,
        .LocalId = 1000 + i,
        .MsgStatus = 2,
        .SrcId = 90'210'002,
        .DestId = history.DestId,
        .IsOut = i % 3 == 0,
        .MsgCategory = 1,
        .MsgPreContent = i % 2 == 0 ? "Meet me at the old lighthouse after dark, and bring the second key."
                                    : "天黑以后到旧灯塔来找我，记得带上第二把钥匙。",
        .MsgSendTime = 1'709'629'620'000 + (i * 4000),
        .Seqno = 52'000 + i,
        .RoleId = "role-17"};
    if (i % 5 == 0) {
      message.MergeFrom(
          {.MediaFlag = true, .MediaConstructor = picture.GetConstructor(), .MediaAttribute = picture.ToJSONString()});
    }
    history.DialogMessage.push_back(message);
  }
  return history;
}

StockHistory ParseStock(const Bytes& wire) {
  StockHistory history;
  if (!history.ParseFromArray(wire.data(), static_cast<int>(wire.size()))) throw std::runtime_error("unreadable");
  return history;
}

const Figure kEncode("chat_encode_ratio", 1.0, [] {
  const History history = SampleHistory();
  const StockHistory stock = ParseStock(history.ToByteArray());
  if (stock.SerializeAsString() != AsText(history.ToByteArray())) throw std::runtime_error("the encodings differ");
  return TimeRatio([&] { DoNotOptimize(history.ToByteArray()); }, [&] { DoNotOptimize(stock.SerializeAsString()); });
});

const Figure kDecode("chat_decode_ratio", 1.25, [] {
  const Bytes wire = SampleHistory().ToByteArray();
  return TimeRatio([&] { DoNotOptimize(History::Parser.ParseFrom(wire)); }, [&] { DoNotOptimize(ParseStock(wire)); });
});

}  // namespace
}  // namespace storyshell::bench
