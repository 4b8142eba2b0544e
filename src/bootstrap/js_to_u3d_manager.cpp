#include "bootstrap/js_to_u3d_manager.h"

#include <algorithm>
#include <utility>

#include "platform/host_bridge.h"

namespace storyshell {
namespace {

void LogOutgoing(std::string_view name, std::string_view json) { Logger::Log("SendMsg:", name, '_', json); }

}  // namespace

void JSToU3DManager::OnCreate() {
  SingletonMono::OnCreate();
  using namespace JSToU3DConst;
  msgNameMap = {
      {GamePurchaseRsp, GamePurchaseReq},
      {UpdateUserInfoNTF, GetUserInfoReq},
      {GetPaidBranchNodeIdRsp, GetPaidBranchNodeIdReq},
      {SuccessfullyPurchasedCoinsRep, SuccessfullyPurchasedCoinsRep},
      {GameProjectInfoRsp, GameProjectInfoReq},
      {AppEnterForegroundEvent, AppEnterForegroundEvent},
      {AppViewAppear, AppViewAppear},
      {AppDeviceData, AppDeviceData},
      {HttpRequestRsp, HttpRequestReq},
  };
}

void JSToU3DManager::OnAppResponse(const std::string& data) {
  Logger::Log(data, " 收到宿主发来的数据");
  const Json message = ParseJsonObject(data);
  const auto mapped = msgNameMap.find(ToText(Member(message, "name")));
  if (mapped == msgNameMap.end()) return;
  const JsonRef payload(EmbeddedObject(message, "data"));

  const auto entry = msgDic.find(mapped->second);
  if (entry == msgDic.end()) return;
  if (entry->second.empty()) {
    msgDic.erase(entry);
    return Logger::LogError(mapped->second, "协议对应的方法为空");
  }
  for (const Listener& listener : std::vector(entry->second)) listener(payload);
}

void JSToU3DManager::AddListener(const std::string& name, Listener action) {
  std::vector<Listener>& listeners = msgDic[name];
  if (action && std::ranges::find(listeners, action) == listeners.end()) listeners.push_back(std::move(action));
}

void JSToU3DManager::RemoveListener(const std::string& name, const Listener& action) {
  if (const auto entry = msgDic.find(name); entry != msgDic.end()) std::erase(entry->second, action);
}

void JSToU3DManager::SendMessageToShareHtml(const ShareHtmlData& data) const {
  LogOutgoing(object().name, ToCompact(ToJson(data)));
}

void JSToU3DManager::Send(std::string_view name, std::string_view json) {
  LogOutgoing(name, json);
  Engine::Current().host().Call(kHostBridgeClass, kHostBridgeMethod, json);
}

}  // namespace storyshell
