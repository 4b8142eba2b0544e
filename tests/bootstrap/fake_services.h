#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bootstrap/resource_manager.h"
#include "platform/http/http_client.h"
#include "tests/support/engine_test.h"
#include "tests/support/packages.h"

namespace storyshell {

// A version service that names build 42, and an asset host that serves one folder under every path.
class FakeServices : public HttpClient {
 public:
  std::filesystem::path served;
  std::vector<HttpRequest> requests;

  // Replies to the requests whose URL contains `part` are changed by `change`. An empty function ends that.
  void Tamper(std::string part, std::function<void(HttpResponse&)> change);
  void Fail(std::string part);
  // Replies to such requests wait until Release.
  void Hold(std::string part) { held_part_ = std::move(part); }
  std::size_t held() const { return held_.size(); }
  void Release();
  void ReleaseFirst();

  std::size_t CountOf(std::string_view part) const;

  Task<HttpResponse> Send(HttpRequest request) override;

 private:
  HttpResponse Answer(const HttpRequest& request) const;

  std::string tampered_part_;
  std::function<void(HttpResponse&)> change_;
  std::optional<std::string> held_part_;
  std::vector<TaskSource<>> held_;
};

class DownloadTest : public EngineTest {
 protected:
  static constexpr char kHost[] = "https://assets.example/build";

  DownloadTest();

  static ResourceManager& resources() { return ResourceManager::instance(); }
  static std::string FileNameOf(std::string_view content) { return PackageFile::Of(AsBytes(content)).FileName(); }
  static std::string ModuleNamed(std::string_view name);

  // Publishes `files`, with an empty module list unless they have one.
  void Serve(PackageFiles files, std::string_view version = "v1", std::string_view package = kDefaultPackageName);
  // Clears the log, runs StartHotUpdate and all that follows from it, and returns whether it called back.
  bool Prepare();
  // The asset's text, "(null)" or the load's error.
  std::string TextAt(const std::string& path);

  const std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
};

}  // namespace storyshell
