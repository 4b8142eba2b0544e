#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bootstrap/js_msg_data.h"
#include "bootstrap/js_to_u3d_const.h"
#include "bootstrap/singleton_mono.h"
#include "platform/callback.h"
#include "platform/json/json_ref.h"

namespace storyshell {

// Where outgoing messages go in the embedding app; see HostBridge.
inline constexpr std::string_view kHostBridgeClass = "com.qpw.avg.UnityBridge";
inline constexpr std::string_view kHostBridgeMethod = "receiveUnityMessage";

// The shell's end of the bridge to the host app. A message is the JSON text {"name": ..., "data": ...}. Main thread
// only.
class JSToU3DManager : public SingletonMono<JSToU3DManager> {
 public:
  // Takes the payload, which all listeners of a message share: a function, a lambda, or {this, &Type::Method}.
  using Listener = Callback<JsonRef>;

  // Hands one incoming message to its listeners, in the order in which they were added. A response goes to the
  // listeners of its request's name, and a name that the shell does not know is dropped. Throws JsonError for a
  // malformed message; a listener's error ends the call too.
  void OnAppResponse(const std::string& data);

  // A name holds each listener once. Changes made during a message take effect from the next one.
  void AddListener(const std::string& name, Listener action);
  void RemoveListener(const std::string& name, const Listener& action);
  void RemoveAllListener() { msgDic.clear(); }

  // `data` is anything that ToJson takes. An error of the host bridge reaches the caller.
  template <class T = std::nullptr_t>
  void SendMsgToJs(const std::string& name, const T& data = nullptr) {
    Send(name, ToCompact(ToJson(JSMsgObject<const T&>{name, data})));
  }

  // Only logs the record.
  void SendMessageToShareHtml(const ShareHtmlData& data) const;

 protected:
  void OnCreate() override;

 private:
  static void Send(std::string_view name, std::string_view json);

  std::map<std::string, std::vector<Listener>> msgDic;  // by listener name
  std::map<std::string, std::string> msgNameMap;        // from incoming name to listener name
};

}  // namespace storyshell
