#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bench/figure.h"
#include "bench/measure.h"
#include "bootstrap/url_manager.h"
#include "datastore/base_data.h"
#include "net/http_manager.h"
#include "net/message_str.h"
#include "platform/crypto/sha256.h"
#include "platform/storage/preferences.h"
#include "records/record_cache.h"
#include "records/sdk_utils.h"
#include "sdk/message_handler.h"
#include "tests/support/game_rig.h"

namespace storyshell::bench {
namespace {

void Check(bool holds, const char* what) {
  if (!holds) throw std::runtime_error(what);
}

// ---- HTTP over real TLS

// A game server with a record of 1 KB, and an engine that asks for it with a request of 1 KB.
class HttpBench {
 public:
  HttpBench() {
    rig_.options.settings.cipher_pairs = game_.cipher_pairs();
    rig_.options.settings.ca_file = certificate_.WriteCaFile(rig_.folder / "ca.pem");
    rig_.Restart();
    HttpManager::instance().UrlAddress = wire_.Url();
  }

  void ThroughTheShell() {
    Task<Reply> reply = HttpManager::instance().InitGlobalDataAsyncApi(request_);
    while (!reply.done()) rig_.Frame();
    Check(reply.Take().has_value(), "no reply");
  }

  // Posts the form that the shell posted last, over one kept connection.
  Action BareCurl() {
    ThroughTheShell();
    const std::shared_ptr<CURL> curl(curl_easy_init(), curl_easy_cleanup);
    const std::scoped_lock lock(mutex_);
    curl_easy_setopt(curl.get(), CURLOPT_URL, wire_.Url(last_post_.target).c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, rig_.options.settings.ca_file.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_COPYPOSTFIELDS, last_post_.body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION, +[](char*, std::size_t, std::size_t size, void*) { return size; });
    return [curl] { Check(curl_easy_perform(curl.get()) == CURLE_OK, "the bare post failed"); };
  }

  int connections() const { return wire_.connections(); }

 private:
  demo::ServerReply OnPost(const demo::ServerRequest& post) {
    const std::scoped_lock lock(mutex_);
    last_post_ = post;
    return game_.OnPost(post);
  }

  const JsonRef request_ =
      JsonRef::Object({{"sKey", "token"}, {"bizFields", "R"}, {"bizContent", std::string(970, '1')}});
  const demo::Certificate certificate_ = demo::Certificate::ForLoopback();
  std::mutex mutex_;
  demo::ServerRequest last_post_;
  demo::GameServer game_{demo::ThrowawayCipherPairs()};
  demo::LoopbackServer wire_{{.on_request = std::bind_front(&HttpBench::OnPost, this)}, certificate_};
  Rig rig_;
};

const Figure kRoundTrip("http_round_trip_ratio", 2, [] {
  HttpBench bench;
  return TimeRatio([&] { bench.ThroughTheShell(); }, bench.BareCurl());
});

const Figure kConnections("http_connections", 1, [] {
  HttpBench bench;
  for (int i = 0; i < 200; ++i) bench.ThroughTheShell();
  return static_cast<double>(bench.connections());
});

// ---- Edits and writes

// An inventory of 50 KB, as the shell writes it.
std::string LargeContent() {
  Json content = {{"n", 0}, {"items", Json::array()}};
  std::string text;
  for (int i = 0; text.size() < 50'000; ++i, text = ToIndented(content)) {
    content["items"].push_back(
        {{"id", 1000 + i}, {"name", Concat("道具 number ", i)}, {"owned", i % 2 == 0}, {"tags", {"rare", "quest"}}});
  }
  return text;
}

void StockParseAndPrint(const std::string& content) { DoNotOptimize(nlohmann::json::parse(content).dump(2)); }

const Figure kContentEdit("content_edit_ratio", 1.5, [] {
  const std::string content = LargeContent();
  const Json record = {{"bizContent", content}};
  return TimeRatio([&] { DoNotOptimize(SdkUtils::SetDeepObj(record, "items[100].owned", false)); },
                   [&] { StockParseAndPrint(content); });
});

// Writes one record over a transport that answers at once.
class WriteBench {
 public:
  static constexpr const char* kSmall = R"({"n":0})";

  explicit WriteBench(const std::string& content) {
    rig_.server->SetTamper(nullptr);
    http_->inner = std::exchange(rig_.options.http, http_);
    rig_.Restart();
    rig_.SignIn();
    rig_.WriteOnServer("R", content);
    data_ = BaseData::Create<Counter>("R");
  }

  // The time of one write, without the transport's and the server's.
  Elapsed Write() {
    return Timed([&] { data_->SetPropertyValue("R.n", data_->changes).Take(); });
  }

  // The same for a batch of `count` new members, on a cached copy that another player's write has made old, so that
  // the batch is applied twice: to the cached copy, and after the conflict to the server's.
  Elapsed WriteMembers(int count) {
    rig_.WriteOnServer("R", kSmall);
    Records().LocalDataAdd("R", JsonRef::Object({{"bizContent", kSmall}, {"dataVersion", "0"}}));
    const JsonRef batch = JsonRef::Object();
    for (int i = 0; i < count; ++i) {
      batch[Concat("member", i)] = {{"id", i}, {"name", Concat("道具 number ", i)}, {"owned", i % 2 == 0}};
    }
    return Timed([&] { rig_.Await(data_->SetProperty(batch, "R", 3)); });
  }

 private:
  struct Counter : BaseData {
    using BaseData::SetPropertyValue;
    JsonRef BuildDefaultValue() override { return JsonRef::Object(); }
    void onChange(JsonRef /*record*/) override { ++changes; }
    int changes = 0;
  };

  Elapsed Timed(const Action& write) {
    http_->spent = {};
    const int changes = data_->changes;
    const Elapsed total = TimeOf(write);
    Check(data_->changes > changes, "the write was not confirmed");
    return total - http_->spent;
  }

  struct TimedHttp : HttpClient {
    Task<HttpResponse> Send(HttpRequest request) override {
      HttpResponse response;
      spent += TimeOf([&] { response = inner->Send(std::move(request)).Take(); });
      co_return response;
    }
    std::shared_ptr<HttpClient> inner;
    Elapsed spent{};
  };

  GameRig rig_;
  const std::shared_ptr<TimedHttp> http_ = std::make_shared<TimedHttp>();
  std::shared_ptr<Counter> data_;
};

const Figure kVersionedWrite("versioned_write_ratio", 4, [] {
  const std::string content = LargeContent();
  WriteBench bench(content);
  return ReportedTimeRatio([&] { return bench.Write(); }, [&] { return TimeOf([&] { StockParseAndPrint(content); }); });
});

// Twice the members against as many: 2 if a batch costs in proportion to its size.
const Figure kBatchWriteGrowth("batch_write_growth_ratio", 2.5, [] {
  constexpr int kMembers = 256;
  WriteBench bench(WriteBench::kSmall);
  return ReportedTimeRatio([&] { return bench.WriteMembers(2 * kMembers); },
                           [&] { return bench.WriteMembers(kMembers); });
});

// ---- Notices

// A player who has seen some notices in the last seconds, and gets a poll page of new ones.
class NoticeBench {
 public:
  NoticeBench() { UrlManager::instance().SetToken("https://h/?project_id=12&project_status=draft"); }

  // The main thread's time for `fresh` notices after `seen`, to the end of their frame.
  Elapsed Page(int seen, int fresh) {
    const std::int64_t now = rig_.engine().time().UnixMilliseconds();
    Json seen_list = Json::array();
    for (int i = 0; i < seen; ++i)
      seen_list.push_back(Concat(now, ':', MessageStr::CustomNotification, ':', Digest(i)));
    rig_.engine().preferences().Set(kSeenKey, ToCompact(seen_list));
    std::vector<std::string> page;
    page.reserve(fresh);
    for (int i = 0; i < fresh; ++i) {
      page.push_back(ToCompact({{"noticeContent", {{"msgType", 7}, {"content", {{"n", Digest(++sent_)}}}}}}));
    }
    return TimeOf([&] {
      for (const std::string& notice : page) MessageHandler::OnMessage(MessageStr::CustomNotification, notice, now);
      rig_.Frame();
    });
  }

 private:
  static constexpr const char* kSeenKey = "project.12user.status.draft";

  static std::string Digest(int n) { return Sha256Hex(AsBytes(std::to_string(n))); }

  Rig rig_;
  int sent_ = 0;
};

// A page of 128 after 4,096 seen, and one twice that: 2 if the cost is in proportion to the notices.
const Figure kNoticePageGrowth("notice_page_growth_ratio", 2.5, [] {
  constexpr int kSeen = 4096;
  constexpr int kFresh = 128;
  NoticeBench bench;
  return ReportedTimeRatio([&] { return bench.Page(2 * kSeen, 2 * kFresh); },
                           [&] { return bench.Page(kSeen, kFresh); });
});

}  // namespace
}  // namespace storyshell::bench
