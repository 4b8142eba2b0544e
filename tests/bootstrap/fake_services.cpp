/*
 * Answers HTTP requests without a network: a POST gets the version reply, and other requests get a
 * file from the served folder or "not found". Send records the request, waits if it is held,
 * builds the answer and only then applies the change. A held request therefore gets the files and
 * the tampering in force at its release.
 */
#include "tests/bootstrap/fake_services.h"

#include <algorithm>
#include <utility>

#include "platform/storage/files.h"

namespace storyshell {
namespace {

const HttpResponse kNotFound{.verdict = HttpResponse::Verdict::kErrorStatus, .error = "not found"};

bool Mentions(const HttpRequest& request, std::string_view part) { return request.url.find(part) != std::string::npos; }

}  // namespace

void FakeServices::Tamper(std::string part, std::function<void(HttpResponse&)> change) {
  // There is one change at a time: a new call, also one through Fail, replaces the one before.
  tampered_part_ = std::move(part);
  change_ = std::move(change);
}

void FakeServices::Fail(std::string part) {
  Tamper(std::move(part), [](HttpResponse& reply) { reply = kNotFound; });
}

void FakeServices::Release() {
  // The hold ends first, so requests made by the resumed launches pass. The list is emptied before
  // the loop, so that resumed code cannot change it underneath.
  held_part_.reset();
  for (const TaskSource<>& wait : std::exchange(held_, {})) wait.Resolve();
}

void FakeServices::ReleaseFirst() {
  // Needs at least one held request. The source is copied out before its entry is erased, and the
  // hold itself stays in force.
  const TaskSource<> first = held_.front();
  held_.erase(held_.begin());
  first.Resolve();
}

std::size_t FakeServices::CountOf(std::string_view part) const {
  return std::ranges::count_if(requests, [part](const HttpRequest& request) { return Mentions(request, part); });
}

Task<HttpResponse> FakeServices::Send(HttpRequest request) {
  requests.push_back(request);
  // The hold is looked at once, on arrival; a later Hold for another part does not free this
  // request.
  if (held_part_ && Mentions(request, *held_part_)) co_await held_.emplace_back().task();
  HttpResponse reply = Answer(request);
  if (change_ && Mentions(request, tampered_part_)) change_(reply);
  co_return reply;
}

HttpResponse FakeServices::Answer(const HttpRequest& request) const {
  if (request.method == HttpRequest::Method::kPost) return {.body = R"({"response":{"dataVersion":42}})"};
  const auto file = served / std::filesystem::path(Split(request.url, '?')[0]).filename();
  return exists(file) ? HttpResponse{.body = std::string(AsText(ReadFile(file)))} : kNotFound;
}

DownloadTest::DownloadTest() {
  services->served = folder / "served";
  options.http = services;
  options.settings.version_host_test = "test.example";
  options.settings.version_host_prod = "prod.example";
  options.settings.asset_host = "assets.example";
  Restart();
}

std::string DownloadTest::ModuleNamed(std::string_view name) {
  return std::string(AsText(ReadFile(Concat(TEST_MODULES, '/', name, ".so"))));
}

void DownloadTest::Serve(PackageFiles files, std::string_view version, std::string_view package) {
  // emplace leaves an existing entry alone, so a module list in files wins.
  files.emplace(kModuleListName, "[]");
  Publish(files, package, version, services->served, package_key);
}

bool DownloadTest::Prepare() {
  log->Clear();
  // The callback is let go of once it has been called, or once it never will be.
  bool completed = false;
  auto token = std::make_shared<int>();
  const std::weak_ptr pending = token;
  // The token is moved in, so the callback holds the sole reference to it. The wait below also
  // keeps completed alive for as long as the callback can write to it.
  resources().StartHotUpdate(kHost, [&completed, token = std::move(token)] { completed = true; }, true, true).Forget();
  SpinUntil([&pending] { return pending.expired(); });
  return completed;
}

std::string DownloadTest::TextAt(const std::string& path) try {
  const auto asset = AwaitThreads(resources().LoadAsset<TextAsset>(path));
  return asset ? asset->text() : "(null)";
} catch (const PackageError& error) {
  return error.what();
}

}  // namespace storyshell
