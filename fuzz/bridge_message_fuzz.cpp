// The input is a message from the host app.

#include "bootstrap/js_to_u3d_manager.h"
#include "fuzz/harness.h"
#include "tests/support/rig.h"

namespace storyshell {

void fuzz::Run(std::string_view input) {
  Rig rig;
  rig.UseTestEnvironment();
  JSToU3DManager& bridge = JSToU3DManager::instance();
  int heard = 0;
  for (const char* name : {JSToU3DConst::AppDeviceData, JSToU3DConst::HttpRequestReq}) {
    bridge.AddListener(name, [&heard](JsonRef payload) {
      ++heard;
      Check(payload->is_object(), "a payload is an object");
      CheckRecords<HttpRequestRspData, GameChapterShare, ReportedAiData>(*payload);
    });
  }
  const bool accepted = Completes<JsonError>([&] { bridge.OnAppResponse(std::string(input)); });
  Check(heard <= (accepted ? 1 : 0), "a message is heard at most once, and a refused one never");

  heard = 0;
  bridge.OnAppResponse(R"({"name":"AppDeviceData","data":{}})");
  Check(heard == 1, "the next message still arrives");
}

}  // namespace storyshell
