/*
 * Runs the resource manager against fake services whose requests a test can fail, hold back and
 * release by a part of their address. Most tests first publish files as a package, then call
 * Prepare to bring up the default package, and then compare loaded texts, log lines and the
 * requests made. The default and the UI package are set up separately, and both belong to the one
 * PackageManager, whose Reset ends them.
 */
#include "bootstrap/resource_manager.h"

#include "bootstrap/load_dll.h"
#include "platform/modules/module_runtime.h"
#include "platform/task/worker.h"
#include "tests/bootstrap/fake_services.h"

namespace storyshell {
namespace {

class Resources : public DownloadTest {
 protected:
  // Publishes as "v0", so shipped files differ in version from the served ones, which are "v1".
  void Ship(const PackageFiles& files) {
    Publish(files, kDefaultPackageName, "v0", folder / "shipped" / kDefaultPackageName, package_key);
  }
  std::shared_ptr<TextAsset> UiText() { return AwaitThreads(resources().UiPackageLoadAsset<TextAsset>("title")); }
};

TEST_F(Resources, WithoutShippedFilesComeFromTheAssetHostAlone) {
  // TextAt gives the message of a failed load as its text, so failures can be compared like
  // contents.
  EXPECT_EQ(TextAt("a"), "there is no default package");
  Serve({{"a", "A"}});
  ASSERT_TRUE(Prepare());
  EXPECT_THAT(log->infos(),
              ElementsAre("StreamingAssets路径: " + (folder / "shipped").string(),
                          Concat("配置本地buildin资源，优先使用本地资源，缺失时从远程服务器 ", kHost, " 下载"),
                          Concat("使用远程资源服务器 ", kHost, "，不加载本地buildin资源"),
                          "资源包初始化成功（纯远程模式）！", "资源包初始化成功！"));
  EXPECT_THAT(log->warnings(), ElementsAre(StartsWith("使用buildin资源初始化失败，将fallback到纯远程模式: ")));
  // The query is the engine's time at the request, so this holds only while that clock stands
  // still.
  EXPECT_EQ(services->requests[0].url, Concat(kHost, "/DefaultPackage.version?", engine().time().UnixMilliseconds()));
  EXPECT_EQ(services->requests[1].url, Concat(kHost, "/DefaultPackage_v1.manifest"));
  EXPECT_EQ(services->requests[0].timeout, 60s);
  EXPECT_EQ(services->requests[1].timeout, 60s);
  EXPECT_EQ(TextAt("a"), "A");
  // An asset that the package lacks loads as null and is no error.
  EXPECT_EQ(TextAt("b"), "(null)");
  // Version and manifest have a limit of 60 seconds, an asset has none.
  EXPECT_EQ(services->requests.back().timeout, std::nullopt);

  // Without a folder the setup already fails at the parameters of the shipped file system, one
  // step earlier than above, hence the other warning.
  options.settings.shipped_folder.clear();
  Restart();
  ASSERT_TRUE(Prepare());
  EXPECT_THAT(log->warnings(), ElementsAre(StartsWith("创建buildin文件系统参数失败，将使用纯远程模式: ")));
}

TEST_F(Resources, ShippedFilesSpareDownloadsAndStandInForAMissingManifest) {
  // Ship adds no module list of its own, and the second Prepare below needs one once it runs on
  // the shipped files alone.
  Ship({{kModuleListName, "[]"}, {"same", "kept"}, {"changed", "old"}});
  Serve({{"same", "kept"}, {"changed", "new"}});
  ASSERT_TRUE(Prepare());
  EXPECT_THAT(log->infos(), Contains("资源包初始化成功（使用buildin资源）！"));
  EXPECT_EQ(TextAt("same"), "kept");
  EXPECT_EQ(TextAt("changed"), "new");
  // Just "changed" was fetched, since the shipped copy of "same" has the content that the manifest
  // asks for.
  EXPECT_EQ(services->CountOf(".asset"), 1);

  // The version still arrives but its manifest does not, so Prepare falls back to the shipped one,
  // in which "changed" is "old".
  services->Fail(".manifest");
  ASSERT_TRUE(Prepare());
  EXPECT_THAT(log->errors(), ElementsAre(AllOf(StartsWith("项目资源包初始化失败："), EndsWith("not found"))));
  EXPECT_EQ(TextAt("changed"), "old");
}

TEST_F(Resources, NeverCallBackWithoutAVersionOrAUsableList) {
  // With nothing served there is no version to go on with.
  EXPECT_FALSE(Prepare());
  EXPECT_THAT(log->errors(), ElementsAre("项目资源包初始化失败：为空"));
  EXPECT_THAT(log->warnings(), Contains(EndsWith("not found")));

  // Publishes version and manifest but no module list, so Prepare gets one step further before it
  // fails.
  Publish({}, kDefaultPackageName, "v1", services->served, package_key);
  EXPECT_FALSE(Prepare());
  EXPECT_THAT(log->errors(), ElementsAre(HasSubstr(kModuleListName)));

  // Text that is no JSON, JSON that is no array, and an array whose element is no string.
  for (const char* list : {"no JSON", "{}", "[[]]"}) {
    Serve({{kModuleListName, list}});
    EXPECT_FALSE(Prepare()) << list;
    EXPECT_THAT(log->errors(), SizeIs(1)) << list;
  }
}

TEST_F(Resources, ListedAssetsAreRequestedTogetherAndOnce) {
  // Names "a" twice, and "absent", which the package does not contain.
  Serve({{kModuleListName, R"(["a", "b", "a", "absent"])"}, {"a", "A"}, {"b", "B"}});
  services->Hold(FileNameOf("A"));
  bool completed = false;
  resources().StartHotUpdate(kHost, [&completed] { completed = true; }, true, true).Forget();
  // B is requested while A is still held, which could not happen if the assets were fetched one
  // after the other.
  SpinUntil([&] { return services->held() == 1 && services->CountOf(FileNameOf("B")) == 1; });
  EXPECT_FALSE(completed);
  services->Release();
  SpinUntil([&completed] { return completed; });

  // A listed asset gives its bytes, an unlisted one gives none, and a listed one that could not be
  // loaded throws.
  EXPECT_EQ(resources().ReadBytesFromStreamingAssets("b"), ToBytes("B"));
  EXPECT_THAT(resources().ReadBytesFromStreamingAssets("unlisted"), IsEmpty());
  EXPECT_THROW(resources().ReadBytesFromStreamingAssets("absent"), PackageError);

  ASSERT_TRUE(Prepare());
  EXPECT_THAT(resources().AOTMetaAssemblyFiles, SizeIs(8));
  // The three are the list, "a" and "b". Neither the repeated name nor the second Prepare adds a
  // request.
  EXPECT_EQ(services->CountOf(".asset"), 3);
}

TEST_F(Resources, DownloadsTakeTurnsInOrderHoldUpNothingElseAndEndWithTheirPackage) {
  constexpr int kAssets = 100;
  constexpr std::size_t kAtOnce = 48;
  PackageFiles files;
  // Name and content are the same, so FileNameOf, which takes a content, finds the file by its
  // number.
  for (int i = 0; i < kAssets; ++i) files[Concat(i)] = Concat(i);
  Serve(files);
  Serve({}, "u1", kUiPackageName);
  ASSERT_TRUE(Prepare());
  // The counts below start from here, without the requests that Prepare made.
  services->requests.clear();
  services->Hold(".asset");
  for (int i = 0; i < kAssets; ++i) resources().LoadAsset<TextAsset>(Concat(i)).ForgetQuietly();
  AwaitThreads(RunOffThread([] {}));
  // Checked once without spinning, so all 48 requests must be out by the end of the empty job
  // above.
  EXPECT_EQ(services->held(), kAtOnce);

  // Download 0 ends in failure and must still hand on its turn. Releasing it starts asset 48, the
  // 49th request, and releasing the next starts asset 49.
  services->Fail(FileNameOf("0"));
  for (const std::size_t next : {kAtOnce, kAtOnce + 1}) {
    services->ReleaseFirst();
    // The worker takes the download, and this client starts the next from the main thread.
    SpinUntil([&] { return services->CountOf(".asset") == next + 1; });
    EXPECT_THAT(services->requests.back().url, EndsWith(FileNameOf(Concat(next))));
  }
  // Version and manifest take no turn, so this update completes while 48 assets are held.
  Await(resources().UpdateUiPackage(kHost));
  EXPECT_TRUE(resources().GetUiPackageState());

  // Once the packages are gone, releasing the held downloads must start none of the waiting ones,
  // and the count stays at 50.
  PackageManager::instance().Reset();
  services->Release();
  EXPECT_EQ(services->CountOf(".asset"), kAtOnce + 2);
  // A new package can download again, so the ended one has not kept its turns.
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(TextAt("99"), "99");
}

TEST_F(Resources, AFailedAddressIsFollowedByTheFallback) {
  Serve({});
  // Matches the first address alone, so the same request succeeds at "//spare".
  services->Fail("//main");
  const auto package = PackageManager::instance().FindOrCreate(kDefaultPackageName);
  Await(package->Initialize({.remote = std::make_shared<ResourceManager::RemoteServices>("//main", "//spare")}));
  EXPECT_EQ(Await(package->RequestVersion(1s)), "v1");
  EXPECT_THAT(services->requests.back().url, StartsWith("//spare/DefaultPackage.version?"));
}

TEST_F(Resources, ATemplateIsCopiedWithComponentsFromTheLoadedModule) {
  ModuleRuntime::LoadModule(AsBytes(ModuleNamed("probe")));
  // "Door" is found without its namespace, while AppInit exists in two and is named in full. The
  // console below shows that components are created in the listed order.
  InstallDefaultPackage(*this, {{"door.template", R"({"scale": [2, 2, 2], "components": ["Door", "one::AppInit"]})"},
                                {"odd.template", R"({"components": ["Door", "Unknown"]})"}});
  const auto door = AwaitThreads(resources().LoadAndInstantiate<Component>("door.template"));
  EXPECT_EQ(door->object().local_scale, glm::vec3(2));
  EXPECT_THAT(log->console(), ElementsAre("two::Door on door.template", "one::AppInit on door.template"));
  // The template has no LoadDll, which gives an empty handle and no exception.
  EXPECT_FALSE(AwaitThreads(resources().LoadAndInstantiate<LoadDll>("door.template")));

  EXPECT_THROW(AwaitThreads(resources().LoadAndInstantiate<Component>("absent.template")), PackageError);
  EXPECT_THROW(AwaitThreads(resources().LoadAndInstantiate<Component>("odd.template")), ModuleError);
  // A template with one unknown component must leave no half-built object in the scene.
  EXPECT_FALSE(scene().FindObject("odd.template"));
}

TEST_F(Resources, TheUiPackageIsReadyOnlyWithAManifestAndNeverFailsALoad) {
  UseTestEnvironment();
  Await(resources().UpdateUiPackage(kHost));
  EXPECT_THAT(log->errors(), ElementsAre("ui资源包初始化失败packageVersion：为空"));

  Serve({{"title", "T"}}, "u1", kUiPackageName);
  services->Fail(".manifest");
  Await(resources().UpdateUiPackage(kHost));
  EXPECT_THAT(log->errors().back(), StartsWith("ui资源包初始化失败：cannot download"));
  EXPECT_THAT(log->infos(), Not(Contains("Download : Succeed")));
  EXPECT_FALSE(resources().GetUiPackageState());
  // A UI load without a usable package gives null, where the default package reports an error.
  EXPECT_EQ(UiText(), nullptr);

  // Lets the manifest through again, which the next update needs.
  services->Tamper("", {});
  Await(resources().UpdateUiPackage(kHost));
  EXPECT_EQ(log->infos().back(), "Download : Succeed");
  EXPECT_EQ(UiText()->text(), "T");
  EXPECT_EQ(TextAt("title"), "there is no default package");

  Prepare();
  // The state still tells of the last successful update, although the load after it finds nothing.
  EXPECT_TRUE(resources().GetUiPackageState());
  EXPECT_EQ(UiText(), nullptr);
}

TEST_F(Resources, ALoadOnAnEarlierManifestEndsWithItsPackageToo) {
  Serve({{"title", "T"}}, "u1", kUiPackageName);
  Await(resources().UpdateUiPackage(kHost));
  services->Hold(".asset");
  auto load = resources().UiPackageLoadAsset<TextAsset>("title");
  // Replaces the manifest on which the held load was started. Reset must end that load as well, or
  // the Await below would never return.
  Await(resources().UpdateUiPackage(kHost));
  PackageManager::instance().Reset();
  EXPECT_EQ(Await(std::move(load)), nullptr);
}

TEST_F(Resources, TheDefaultPackageEndsWithTheManagerButNotWithADuplicate) {
  Serve({{"a", "A"}, {"slow", "S"}});
  ASSERT_TRUE(Prepare());
  // The second manager destroys itself, and must not take the default package with it.
  EXPECT_FALSE(AddToNewObject<ResourceManager>());
  EXPECT_EQ(TextAt("a"), "A");

  services->Hold(".asset");
  auto stalled = resources().LoadAsset<TextAsset>("slow");
  SpinUntil([&] { return services->held() == 1; });
  // Loading a scene destroys the manager and thereby its package, so the stalled download has to
  // end with an error.
  scene().Load();
  EXPECT_THAT(ErrorOf([&] { Await(std::move(stalled)); }), HasSubstr("has been destroyed"));
  EXPECT_EQ(log->infos().back(), "已销毁资源包: DefaultPackage");
  EXPECT_EQ(TextAt("a"), "there is no default package");
}

TEST_F(Resources, ManyQueuedDownloadsOfADestroyedPackageEndWithoutDeepening) {
  // Each download that its turn finds called off hands the turn on from inside the one before it.
  constexpr int kAssets = 20000;
  PackageFiles files;
  for (int i = 0; i < kAssets; ++i) files[Concat(i)] = Concat(i);
  Serve(files);
  ASSERT_TRUE(Prepare());
  services->requests.clear();
  services->Hold(".asset");
  for (int i = 0; i < kAssets; ++i) resources().LoadAsset<TextAsset>(Concat(i)).ForgetQuietly();
  AwaitThreads(RunOffThread([] {}));
  PackageManager::instance().Reset();
  services->Release();
  Frame();
  // None of the other 19,952 downloads was requested: they ended in the queue, without using up
  // the stack.
  EXPECT_EQ(services->CountOf(".asset"), 48);
}

}  // namespace
}  // namespace storyshell
