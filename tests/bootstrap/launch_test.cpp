/*
 * Runs a launch from the StartGame message to the GamePlay call in a real code module, with
 * FakeServices as the network. A launch asks for the build, then for package version, manifest and
 * assets, loads the support libraries and the code module, and adds the module's entry components
 * to the LoadDll object. It goes on after the message has returned, so the tests wait for lines in
 * the log. The order of plays matters: a first play loads the code module, and later ones reuse
 * it.
 */
#include "bootstrap/load_dll.h"
#include "bootstrap/static_assembly.h"
#include "platform/modules/module_runtime.h"
#include "tests/bootstrap/fake_services.h"

namespace storyshell {
namespace {

class Launch : public DownloadTest {
 protected:
  Launch() {
    // This store is static, so what an earlier test left in it would still be there and a first
    // play would be taken for a second one.
    StaticAssembly::s_assetDatas.clear();
    LoadDll::AddToScene(scene());
    ServeStory(ModuleNamed("probe"));
  }

  void ServeStory(const std::string& module) {
    Serve({{kModuleListName, R"(["AvgDefault.dll"])"}, {kCodeModuleName, module}});
  }

  void Send(const std::string& text) { scene().DeliverHostMessage(LoadDll::kObjectName, "StartGame", text); }
  void Start(std::string_view query = "env=prod", bool first = true) {
    Send(ToCompact(ToJson(GamePlayData{first, Concat("https://h/?", query)})));
  }
  // Until the launch has got to its code module.
  void Finish() {
    // Needs a log cleared since the last launch, or the wait would end at once on that launch's
    // line.
    SpinUntil([&] { return log->text().find("加载元数据完成") != std::string::npos; });
  }
  void Play(std::string_view query = "env=prod", bool first = true) {
    log->Clear();
    services->requests.clear();
    Start(query, first);
    Finish();
  }
};

// The module has two components called NativeCall and both are added; GamePlay goes to the one
// added last.
TEST_F(Launch, AddsEveryEntryComponentAndPlaysTheLastNativeCall) {
  Play();
  EXPECT_THAT(log->console(),
              ElementsAre("one::AppInit on LoadDll", "one::NativeCall on LoadDll", "two::NativeCall on LoadDll",
                          "two::AppInit on LoadDll", "two::NativeCall plays True"));
  EXPECT_THAT(log->text(), StartsWith("APP调用进来了\n"
                                      R"({"isFirstPlay":true,"url":"https://h/?env=prod"})"
                                      "\n解析成功 - isFirstPlay: True, url: https://h/?env=prod\n"));
  EXPECT_THAT(log->text(), HasSubstr("LoadGameData 开始执行\n加载元数据完成\n"));
  EXPECT_THAT(log->errors(), IsEmpty());
  engine().Quit();
  EXPECT_EQ(engine().orientation, ScreenOrientation::kPortrait);
}

TEST_F(Launch, TheEnvironmentChoosesTheVersionHostAndTheAssetPath) {
  // The value has to be exactly test: "Test" or no env at all means prod.
  for (const auto& [query, word] : {std::pair{"env=test", "test"}, {"env=Test", "prod"}, {"id=1", "prod"}}) {
    // The store is empty in the first round alone, so the other rounds are sent as later plays and
    // not refused as a second first one.
    Play(query, StaticAssembly::s_assetDatas.empty());
    EXPECT_EQ(services->requests[0].url, Concat("https://", word, ".example/hotUpdate/get"));
    EXPECT_EQ(services->requests[0].body, "request=%7B%22type%22%3A3%7D");
    EXPECT_EQ(services->requests[0].timeout, std::nullopt);
    EXPECT_THAT(services->requests[1].url,
                StartsWith(Concat("https://assets.example/liteGame/", word,
                                  "/HybridBundle/android/maxVersion_3/build_version_42/StreamingAssets/Default")));
  }
}

TEST_F(Launch, GoesOnWithBuildZeroUnlessTheVersionReplyIsNotJson) {
  services->Fail("/hotUpdate");
  Play();
  EXPECT_THAT(log->errors(), ElementsAre("not found"));
  EXPECT_THAT(services->requests[1].url, HasSubstr("/build_version_0/"));

  services->Tamper("/hotUpdate", [](HttpResponse& reply) { reply.body = R"({"errorCode":7})"; });
  Play("env=prod", false);
  EXPECT_THAT(log->errors(), IsEmpty());
  EXPECT_THAT(services->requests[1].url, HasSubstr("/build_version_0/"));

  services->Tamper("/hotUpdate", [](HttpResponse& reply) {
    // The unusual types of errorCode and id do not keep dataVersion 5 from being read.
    reply.body = R"({"errorCode":"OK","response":{"id":[],"dataVersion":5}})";
  });
  Play("env=prod", false);
  EXPECT_THAT(services->requests[1].url, HasSubstr("/build_version_5/"));

  services->Tamper("/hotUpdate", [](HttpResponse& reply) { reply.body = "<html>"; });
  log->Clear();
  // Start and not Play, because this launch stops at the version reply and Finish would wait for a
  // line that does not come.
  Start();
  EXPECT_THAT(log->errors(), ElementsAre(HasSubstr("malformed JSON")));
  EXPECT_THAT(log->text(), Not(HasSubstr("StreamingAssets")));
}

TEST_F(Launch, ABadMessageOrAMissingHostIsOneErrorAndNoRequest) {
  options.settings.version_host_prod.clear();
  Restart();
  LoadDll::AddToScene(scene());
  for (const auto& [text, error] : {std::pair{"", "FromJson 返回空对象！"},
                                    {"{", "解析JSON失败: malformed JSON"},
                                    {"[]", "解析JSON失败: "},
                                    {"{}", "the launch URL is missing"},
                                    {R"({"url":"https://h/?a"})", "the launch URL has a query piece"},
                                    {R"({"url":""})", "the setting \"versionHostProd\" is missing"}}) {
    log->Clear();
    Send(text);
    EXPECT_THAT(log->errors(), ElementsAre(StartsWith(error))) << text;
  }
  EXPECT_THAT(services->requests, IsEmpty());
}

TEST_F(Launch, ALaterPlayNeedsAndReusesTheFirstOnesModule) {
  Play("env=prod", false);
  EXPECT_THAT(log->errors(), ElementsAre(HasSubstr("no code module")));

  Play();
  ServeStory("bytes that are not read");
  Play("env=prod", false);
  EXPECT_THAT(log->infos(), Contains("第二次加载不需要补充元数据"));
  EXPECT_EQ(log->console().back(), "two::NativeCall plays False");
  // One is LoadDll itself, and the two plays that got through added four each: 1 + 4 + 4.
  EXPECT_THAT(scene().FindObject(LoadDll::kObjectName)->GetComponents<Component>(), SizeIs(9));
}

TEST_F(Launch, ASecondFirstPlayIsRefusedBeforeAnyOfItsCodeIsLoaded) {
  Play();
  const ModuleType* running = &ModuleRuntime::TypeNamed("Door");
  // The list names a library that would log an error of its own if it were tried, so the single
  // error shows that the refusal comes before it.
  Serve({{kModuleListName, R"(["AvgDefault.dll", "junk"])"},
         {kCodeModuleName, ModuleNamed("probe") + "another build"},
         {"junk", "a support library that would be refused"}});
  Play();
  EXPECT_THAT(log->errors(), ElementsAre(HasSubstr("already been loaded")));
  EXPECT_THAT(log->console(), IsEmpty());
  EXPECT_EQ(&ModuleRuntime::TypeNamed("Door"), running);
}

TEST_F(Launch, ALaterPlayStandsInForAFirstOneThatFailed) {
  Serve({{kModuleListName, R"(["AvgDefault.dll", "only in this build"])"}, {kCodeModuleName, "cannot be had"}});
  services->Fail(FileNameOf("cannot be had"));
  Start();
  SpinUntil([&] { return !log->errors().empty(); });
  ServeStory(ModuleNamed("probe"));
  // No code module has been loaded yet, so this play takes the place of the first one and the
  // module is told True; the play after it gets False.
  Play("env=prod", false);
  EXPECT_EQ(log->console().back(), "two::NativeCall plays True");
  Play("env=prod", false);
  EXPECT_EQ(log->console().back(), "two::NativeCall plays False");
}

TEST_F(Launch, ALaterPlayReachesAnEntryComponentThatIsASingleton) {
  ServeStory(ModuleNamed("singleton"));
  Play();
  Play("env=prod", false);
  EXPECT_THAT(log->console(), ElementsAre("plays False"));
}

TEST_F(Launch, AnUnusableModuleIsOneErrorAndLeavesTheShellWorking) {
  const std::string probe = ModuleNamed("probe");
  std::string foreign = probe;
  // Bytes 18 and 19 of an ELF header give the machine, low byte first, so b7 00 is 183. The length
  // is passed because the text holds a zero byte.
  foreign.replace(18, 2, "\xb7\0", 2);  // the machine: AArch64
  for (const auto& [module, error] : std::vector<std::pair<std::string, std::string>>{
           {"", "is empty"},
           {std::string(100, 'x'), "not a whole shared object"},
           {probe.substr(0, 5000), "not a whole shared object"},
           {foreign, "cannot load the code module: it is built for AArch64, and this shell for x86-64"},
           {ModuleNamed("other_version"), Concat("interface version ", kModuleInterfaceVersion + 1)},
           {ModuleNamed("no_native_call"), "无法添加 NativeCall 组件或类型未找到。"},
           {ModuleNamed("no_game_play"), "方法 'GamePlay' 在类型 'NativeCall' 中未找到！"},
           {ModuleNamed("wrong_parameter"), "does not take (bool)"},
           {ModuleNamed("plain"), "no entry point"},
       }) {
    ServeStory(module);
    Play();
    EXPECT_THAT(log->errors(), ElementsAre(HasSubstr(error)));
    // Emptied so that the next round can be a first play again instead of being refused.
    StaticAssembly::s_assetDatas.clear();
  }
  ServeStory(probe);
  Play("throw=1");
  EXPECT_THAT(log->errors(), ElementsAre("调用 GamePlay 方法时发生异常:"));
  EXPECT_THAT(log->exceptions(), IsEmpty());
  Play("env=prod", false);
  EXPECT_EQ(log->console().back(), "two::NativeCall plays False");
}

TEST_F(Launch, SupportLibrariesLoadFirstAndARefusedOneGetsASecondTry) {
  // upper is listed before base, which it needs, so its first try fails to link and the second,
  // with base loaded, succeeds. junk is no library and fails both times.
  Serve({{kModuleListName, R"(["AvgDefault.dll", "upper", "junk", "base"])"},
         {kCodeModuleName, ModuleNamed("supported")},
         {"upper", ModuleNamed("upper")},
         {"junk", "junk"},
         {"base", ModuleNamed("base")}});
  Play("env=test");
  EXPECT_THAT(log->errors(),
              ElementsAre("初次加载失败: upper, 错误代码: LinkFailed", "初次加载失败: junk, 错误代码: BadImage",
                          "补充元数据失败: junk, 错误代码: BadImage"));
  EXPECT_THAT(log->infos(), AllOf(Contains("第一次补充aot"), Contains("成功补充元数据: upper")));
  EXPECT_THAT(log->console(), ElementsAre("value 42"));
}

// The parameter is the URL part at which the first launch is held, so each test runs once for each
// kind of request a launch waits for.
class OvertakenLaunch : public Launch, public testing::WithParamInterface<const char*> {};

TEST_P(OvertakenLaunch, FailsCleanlyAndTheStoryStartsOnce) {
  services->Hold(GetParam());
  Start();
  SpinUntil([&] { return services->held() == 1; });
  // No URL contains this text, so the second launch runs freely while the request already held
  // stays held.
  services->Hold("nothing more");
  Start("env=prod", false);
  Finish();
  services->Release();
  SpinUntil([&] { return !log->errors().empty(); });
  Advance(1s);
  EXPECT_THAT(log->errors(), SizeIs(1));
  EXPECT_THAT(log->infos(), Contains("LoadGameData 开始执行").Times(1));
  EXPECT_THAT(log->console(), Contains("two::NativeCall plays True").Times(1));
}

TEST_P(OvertakenLaunch, GivesWayEvenIfItCouldFinishFirst) {
  services->Hold(GetParam());
  Start();
  SpinUntil([&] { return services->held() == 1; });
  services->Hold("/hotUpdate");
  Start("env=prod", false);
  // Held requests are kept in order of arrival, so this frees the first launch while the second
  // still waits for its version reply.
  services->ReleaseFirst();
  // Waits for either outcome, so a first launch that did finish would fail the checks below
  // instead of hanging the test.
  SpinUntil([&] { return !log->errors().empty() || !log->console().empty(); });
  services->Release();
  Finish();
  EXPECT_THAT(log->errors(), ElementsAre(HasSubstr("overtaken")));
  EXPECT_THAT(log->console(), AllOf(SizeIs(5), Contains("two::NativeCall plays True")));
}

INSTANTIATE_TEST_SUITE_P(WaitingFor, OvertakenLaunch, testing::Values("/hotUpdate", ".version", ".manifest", ".asset"));

TEST_F(Launch, SurvivesABadMessageAndAShutdownInMidDownload) {
  services->Hold(".asset");
  Start();
  SpinUntil([&] { return services->held() == 1; });
  // A message that cannot be read does not overtake the download in progress.
  Send("");
  services->Release();
  Finish();
  EXPECT_EQ(log->console().back(), "two::NativeCall plays True");

  services->Hold(".manifest");
  Start("env=prod", false);
  SpinUntil([&] { return services->held() == 1; });
  // The held reply arrives after the engine has shut down; the launch that waited for it must then
  // end without a word in the log.
  Shutdown();
  log->Clear();
  services->Release();
  EXPECT_EQ(log->text(), "");
}

}  // namespace
}  // namespace storyshell
