// The input is taken for a launch URL, and then for a launch message. No host is set, so a launch ends before it sends.

#include "bootstrap/load_dll.h"
#include "bootstrap/url_manager.h"
#include "fuzz/harness.h"
#include "tests/support/rig.h"

namespace storyshell {

void fuzz::Run(std::string_view input) {
  Rig rig;
  rig.UseTestEnvironment();
  UrlManager& launch = UrlManager::instance();
  const auto before = launch.Token;
  if (Completes<std::invalid_argument>([&] { launch.SetToken(std::string(input)); })) {
    for (const auto& [key, value] : *launch.Token) {
      Check(launch.GetToken(ToLowerAscii(key)) == value, "a parameter is found under its lower-cased key");
      Check(Concat(key, value).find_first_of("&=#") == std::string::npos, "a parameter holds no separator");
    }
  } else {
    Check(launch.Token == before, "a refused URL changes nothing");
  }

  LoadDll::AddToScene(rig.scene());
  rig.scene().DeliverHostMessage(LoadDll::kObjectName, "StartGame", std::string(input));
  rig.Frame();
  CheckLoggedErrors(*rig.log, input);

  // Only where the input has the secret once, under a name that is spelled out.
  constexpr std::string_view kSecret = "0123secret4567";
  const bool named = ReplaceAll(input, "\\u003d", "=").find(Concat("token=", kSecret)) != std::string::npos;
  if (named && input.find(kSecret) == input.rfind(kSecret) && launch.GetToken("token") == kSecret) {
    Check(rig.log->text().find(kSecret) == std::string::npos, "the token stays out of the log");
  }
}

}  // namespace storyshell
