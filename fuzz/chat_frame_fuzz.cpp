// The input is taken for a server frame; and then its first byte chooses a message class, and the rest is that body.

#include <tuple>
#include <vector>

#include "chat/frame_codec.h"
#include "chat/messages.h"
#include "fuzz/harness.h"
#include "tests/support/rig.h"

namespace storyshell {
namespace {

using namespace chat;

// Bytes that the parser refuses with a ParseError end the check quietly; any other exception
// escapes as a finding. The message is compared with its own re-encoding and not with the input
// bytes, since different bytes may parse to equal messages.
template <class T>
void CheckBody(ByteView body) {
  T message;
  if (!fuzz::Completes<proto::ParseError>([&] { message = T::Parser.ParseFrom(body); })) return;
  const T again = T::Parser.ParseFrom(message.ToByteArray());
  fuzz::Check(again == message && again.GetHashCode() == message.GetHashCode(), "a message survives the wire");
  fuzz::Check(T::Parser.ParseJson(message.ToString()) == message, "a message survives its JSON mapping");
}

// The pointer only carries the type list for deduction and is not read, so Run can pass null.
template <class... T>
std::vector<void (*)(ByteView)> BodyChecks(const std::tuple<T...>* /*classes*/) {
  return {&CheckBody<T>...};
}

// Joins the holders' tuples into one type. It is used only inside decltype, so no tuple is ever
// built.
template <class... Holder>
using MessagesOf = decltype(std::tuple_cat(std::declval<typename Holder::Messages>()...));

}  // namespace

void fuzz::Run(std::string_view input) {
  using Classes = MessagesOf<QvrpcBaseReflection, QvrpcGlobalStructureReflection, QvrpcNetworkMessageReflection,
                             QvrpcPrivatechatReflection, QvrpcGroupchatReflection>;
  static const auto body_checks = BodyChecks(static_cast<const Classes*>(nullptr));
  const ByteView bytes = AsBytes(input);

  Rig rig;
  rig.UseTestEnvironment();
  const auto envelope = BinaryWebSocketFrameDecoder::Decode(bytes);
  // This tests both directions: a refused frame must log an error, and an accepted one must log
  // none.
  Check(envelope.has_value() == rig.log->errors().empty(), "a frame gives an envelope or an error line");
  if (envelope) CheckBody<QVNetworkResponse>(envelope->ToByteArray());

  // An empty input has no byte to choose with. The remainder keeps the index in range: with 10
  // checks, a first byte of 23 would choose index 3.
  if (!bytes.empty()) body_checks[bytes[0] % body_checks.size()](bytes.subspan(1));
}

}  // namespace storyshell
