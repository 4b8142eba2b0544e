/*
 * Tests the data objects that mirror one server record each, from the factory that creates or
 * finds them to edits by path and calls passed on to the server. A test starts tasks, awaits them,
 * and then compares four places: the requests sent, the record on the server, the cached record,
 * and the contents that the object was told of. Scripted mishaps delay or refuse requests, which
 * keeps one call pending while another starts. The store of registered objects decides which
 * object later callers share, so many tests check it separately from the returned object.
 */
#include "tests/datastore/open_data.h"
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

// The content that the factory sends for an OpenData record when it is given no starting data.
constexpr const char* kDefault = R"({"n":0,"list":[]})";

class DataObjects : public GameTest {
 protected:
  template <class T = OpenData>
  std::shared_ptr<T> Get() {
    // The id "1" becomes the record key "R1".
    return Await(BaseData::GetBaseDataByKey<T>("1"));
  }
};

TEST_F(DataObjects, TheFactoryCreatesTheRecordOnceAndReusesTheObject) {
  const auto data = Get();
  EXPECT_EQ(sent.at(0).text, R"({"bizFields":"R1","bizContent":{"n":0,"list":[]},"sKey":"role-token-0001"})");
  EXPECT_TRUE(data->IsInited());
  EXPECT_THAT(data->contents, ElementsAre(kDefault));
  EXPECT_EQ(Store().GetBaseData("R1"), data);
  // Version 1 does not count as news for the object just created, so the second call returns it
  // without a request.
  Records().baseDataVersion["R1"] = 1;
  EXPECT_EQ(Get(), data);
  EXPECT_THAT(sent, SizeIs(1));
}

TEST_F(DataObjects, AnAnnouncedVersionMakesTheFactoryFetchAgain) {
  UseWebSocket();
  const auto first = Get();
  WriteOnServer("R1", R"({"n":5})");
  // Lets the announcement of the new version arrive; the write alone does not reach the client.
  Frame();
  // The Http variant still returns the registered object after the announcement.
  EXPECT_EQ(Await(BaseData::GetBaseDataByKeyHttp<OpenData>("1")), first);
  // One failed fetch uses up three refusals, because a request is tried three times.
  mishaps.assign(3, {kRefuse});
  // A failed fetch in place of a stale object yields a new object that is not initialised, whereas
  // a failed first creation yields null.
  EXPECT_FALSE(Get()->IsInited());

  const auto second = Get();
  EXPECT_NE(second, first);
  // The replacement is not registered. The first object keeps its place in the store and is still
  // told of the new content.
  EXPECT_EQ(Store().GetBaseData("R1"), first);
  EXPECT_EQ(first->contents.back(), R"({"n":5})");
  EXPECT_THAT(second->contents, ElementsAre(R"({"n":5})"));
}

TEST_F(DataObjects, ACallThatWaitedForACreationInPlaceOfAStaleObjectDoesNotTakeTheStaleOne) {
  UseWebSocket();
  const auto stale = Get();
  WriteOnServer("R1", R"({"n":5})");
  Frame();

  // The creation of the same class fails: both calls yield the new object, not initialised.
  mishaps.assign(3, {kRefuse, "", 1s});
  Task<std::shared_ptr<OpenData>> a = BaseData::GetBaseDataByKey<OpenData>("1");
  Task<std::shared_ptr<OpenData>> b = BaseData::GetBaseDataByKey<OpenData>("1");
  for (const auto& object : {Await(std::move(a)), Await(std::move(b))}) {
    ASSERT_TRUE(object);
    EXPECT_NE(object, stale);
    EXPECT_FALSE(object->IsInited());
  }

  // The creation of another class fails: the call then creates in place of the stale object itself.
  struct Other : OpenData {};
  sent.clear();
  mishaps.assign(3, {kRefuse, "", 1s});
  Task<std::shared_ptr<Other>> other = BaseData::GetBaseDataByKey<Other>("1");
  Task<std::shared_ptr<OpenData>> own = BaseData::GetBaseDataByKey<OpenData>("1");
  EXPECT_EQ(Await(std::move(other)), nullptr);
  const auto created = Await(std::move(own));
  ASSERT_TRUE(created);
  EXPECT_NE(created, stale);
  EXPECT_TRUE(created->IsInited());
  EXPECT_THAT(created->contents, ElementsAre(R"({"n":5})"));
  // Three refused tries for Other, then one successful request by the waiting call.
  EXPECT_THAT(sent, SizeIs(4));
  EXPECT_EQ(Store().GetBaseData("R1"), stale);
}

TEST_F(DataObjects, TheFactoryRegistersNothingWhenItFailsOrTheKeyIsTaken) {
  mishaps.assign(3, {kRefuse});
  EXPECT_EQ(Get(), nullptr);
  EXPECT_EQ(Store().GetBaseData("R1"), nullptr);

  struct Other : OpenData {};
  const auto first = Get();
  // A class that does not match the registered object gets an initialised object of its own, but
  // the key stays with the first.
  EXPECT_TRUE(Get<Other>()->IsInited());
  EXPECT_EQ(Store().GetBaseData("R1"), first);
}

// Starting data that differs from the default content: n is 4 and there is no list.
struct Start {
  int n = 4;
  STORYSHELL_JSON_FIELDS(n)
};

TEST_F(DataObjects, CallsWhileTheRecordIsCreatedShareTheOneObject) {
  using Factory = std::function<Task<std::shared_ptr<OpenData>>(std::string id)>;
  const Factory plain = [](std::string id) { return BaseData::GetBaseDataByKey<OpenData>(std::move(id)); };
  const Factory http = [](std::string id) { return BaseData::GetBaseDataByKeyHttp<OpenData>(std::move(id)); };
  const Factory from_data = [](std::string id) { return BaseData::GetBaseDataByKey<OpenData>(std::move(id), Start()); };
  int id = 0;
  // Covers a plain call behind a plain one, a plain call behind an Http one, and an Http call
  // behind one with starting data.
  for (const auto& [first, second] : {std::pair{plain, plain}, {http, plain}, {from_data, http}}) {
    const std::string key = "R" + std::to_string(++id);
    sent.clear();
    // A delay alone does not fail the request; it only holds the creation open until the second
    // call has joined.
    mishaps = {{.delay = 1s}};
    Task<std::shared_ptr<OpenData>> a = first(std::to_string(id));
    Task<std::shared_ptr<OpenData>> b = second(std::to_string(id));
    const auto object = Await(std::move(a));
    EXPECT_EQ(Await(std::move(b)), object) << key;
    EXPECT_EQ(Store().GetBaseData(key), object) << key;
    EXPECT_THAT(sent, SizeIs(1)) << key;
  }

  sent.clear();
  mishaps.assign(3, {kRefuse, "", 1s});
  Task<std::shared_ptr<OpenData>> a = plain("9");
  Task<std::shared_ptr<OpenData>> b = plain("9");
  EXPECT_EQ(Await(std::move(a)), nullptr);
  EXPECT_EQ(Await(std::move(b)), nullptr);
  // Three requests are the tries of a single creation: the second caller shares the failure
  // instead of trying again.
  EXPECT_THAT(sent, SizeIs(3));
}

TEST_F(DataObjects, CallsOfARelatedClassWhileTheRecordIsCreatedShareItToo) {
  struct Derived : OpenData {};
  // A call for the base class while a subclass is created: that subclass is what the base call would find next.
  mishaps = {{.delay = 1s}};
  Task<std::shared_ptr<Derived>> derived = BaseData::GetBaseDataByKey<Derived>("1");
  Task<std::shared_ptr<OpenData>> base = BaseData::GetBaseDataByKey<OpenData>("1");
  const std::shared_ptr<OpenData> object = Await(std::move(derived));
  EXPECT_EQ(Await(std::move(base)), object);
  // The base call got the Derived object, which is also the one registered.
  EXPECT_EQ(Store().GetBaseData("R1"), object);
  EXPECT_THAT(sent, SizeIs(1));

  // A subclass call while the base class is created must not split the base class's callers.
  mishaps = {{.delay = 1s}};
  Task<std::shared_ptr<OpenData>> a = BaseData::GetBaseDataByKey<OpenData>("2");
  Task<std::shared_ptr<OpenData>> b = BaseData::GetBaseDataByKey<OpenData>("2");
  Task<std::shared_ptr<Derived>> c = BaseData::GetBaseDataByKey<Derived>("2");
  const auto first = Await(std::move(a));
  EXPECT_EQ(Await(std::move(b)), first);
  EXPECT_EQ(Store().GetBaseData("R2"), first);
  // Awaited only so that the task ends within the test; its result may differ from the shared
  // object.
  Await(std::move(c));
}

TEST_F(DataObjects, ACallOfAnotherClassCreatesItsOwnAfterTheCreationItWaitedForFails) {
  // Here the request succeeds but the object throws when it is told of its content, so creation
  // fails after the server has answered.
  struct Refusing : OpenData {
    void onChange(JsonRef /*jobject*/) override { throw std::runtime_error("refused"); }
  };
  struct Other : OpenData {};
  // The failing task is an argument and so has already started when the body begins, which makes
  // the Other call the one that waits.
  const auto other_creates_its_own = [&](const std::string& id, auto failing) {
    Task<std::shared_ptr<Other>> other = BaseData::GetBaseDataByKey<Other>(id);
    EXPECT_THAT(ErrorOf([&] { Await(std::move(failing)); }), Not(IsEmpty())) << id;
    const auto object = Await(std::move(other));
    EXPECT_TRUE(object && object->IsInited()) << id;
    EXPECT_EQ(Store().GetBaseData("R" + id), object) << id;
    // One request from the failed creation and one from the call that waited. An answer that is
    // not JSON is therefore not tried again.
    EXPECT_THAT(sent, SizeIs(2)) << id;
    sent.clear();
  };
  mishaps = {{kAnswer, "not JSON", 1s}};
  other_creates_its_own("1", BaseData::GetBaseDataByKey<OpenData>("1"));
  mishaps = {{.delay = 1s}};
  other_creates_its_own("2", BaseData::GetBaseDataByKey<Refusing>("2"));
}

TEST_F(DataObjects, MayStartFromGivenData) {
  const auto data = Await(BaseData::GetBaseDataByKey<OpenData>("1", Start()));
  // Starting from given data tells the object of the same content twice.
  EXPECT_THAT(data->contents, ElementsAre(R"({"n":4})", R"({"n":4})"));
  // The object already exists, so the new starting value 5 is ignored.
  EXPECT_EQ(Await(BaseData::GetBaseDataByKey<OpenData>("1", Start{5})), data);
  // A bare number cannot serve as a record's content.
  EXPECT_THROW(Await(BaseData::GetBaseDataByKey<OpenData>("2", 5)), JsonError);
}

TEST_F(DataObjects, OneBoundByKeyWritesItsWholeRecord) {
  // Create binds the object to a key without fetching anything, so it stays uninitialised until a
  // record is there.
  const auto data = BaseData::Create<OpenData>("R1");
  EXPECT_FALSE(data->IsInited());
  EXPECT_TRUE(Await(data->initData(Parsed(R"({"n":1})"))));
  EXPECT_EQ(sent.at(0).request["bizContent"], R"({"n":1})");
  // A second initData is turned down without a request, as the total of three at the end confirms.
  EXPECT_EQ(Await(data->initData(Parsed("{}"))), std::nullopt);
  // A new object on the same key counts as initialised at once, because the record is already
  // cached.
  EXPECT_TRUE(BaseData::Create<OpenData>("R1")->IsInited());

  WriteOnServer("R1", R"({"n":2})");
  EXPECT_TRUE(Await(data->refresh()));
  WriteOnServer("R1", R"({"n":3})");
  // The write replaces the whole record without reading it first, so the object is never told of n
  // = 3.
  EXPECT_TRUE(Await(data->setData(R"({"n":4})")));
  EXPECT_THAT(data->contents, ElementsAre(R"({"n":1})", R"({"n":2})", R"({"n":4})"));
  // An object without a key has no record to write, so the call yields nullopt and sends nothing.
  EXPECT_EQ(Await(std::make_shared<OpenData>()->setData("{}")), std::nullopt);
  EXPECT_THAT(sent, SizeIs(3));
}

TEST_F(DataObjects, AConstructorCannotHandItsObjectOut) {
  struct Eager : OpenData {
    // While a constructor runs, no shared_ptr owns the object yet, so neither a write nor a
    // binding can hold on to it.
    explicit Eager(bool writes) { writes ? setData("{}").Forget() : InitKey("R1"); }
  };
  for (const bool writes : {false, true}) {
    EXPECT_THAT(ErrorOf([&] { BaseData::Create<Eager>("R1", writes); }), HasSubstr("constructor"));
  }
}

TEST_F(DataObjects, ReadTheCachedRecordFromItsRoot) {
  const auto data = BaseData::Create<OpenData>("R1");
  // -1 stands for a record that is not cached.
  EXPECT_EQ(data->GetIntProperty("dataVersion"), -1);
  // Here the content is stored as text and the version as a string. The version is still read as a
  // number, but a path cannot reach inside the content.
  Records().Add("R1", MakeRecord(kDefault, "12"));
  EXPECT_EQ(data->GetIntProperty("dataVersion"), 12);
  EXPECT_EQ(data->GetStrProperty("bizContent"), kDefault);
  EXPECT_FALSE(data->GetProperty("bizContent") || data->GetStrProperty("bizContent.n"));

  Records().Add("R1", MakeRecord(ParseJson(kDefault), 13));
  // The array returned is the cached one and not a copy, so the push shows up in the cache.
  data->GetArrayProperty("bizContent.list")->push_back(1);
  EXPECT_EQ(InCache("R1"), R"({"n":0,"list":[1]})");
  // A value of the wrong kind throws, while one that cannot be reached comes back empty.
  EXPECT_THROW(data->GetArrayProperty("bizContent"), JsonError);
  EXPECT_THROW(data->GetIntProperty("bizContent"), JsonError);
}

TEST_F(DataObjects, EditByPath) {
  const auto data = Get();
  Await(data->ArrayPush("R1.list", Parsed(R"({"a":1})")));
  Await(data->ArrayPush("R1.list", Parsed(R"({"b":1})")));
  Await(data->ArrayUnshift("R1.list", Parsed(R"({"c":1})")));
  // The list is now c, a, b, so index 1 removes a. The next line empties the object that held c,
  // which leaves [{},{"b":1}].
  Await(data->ArrayRemove("R1.list", 1));
  Await(data->RemoveProperty("R1.list.0.c"));
  Await(data->SetProperty("R1.n", Parsed("[1,2,3]")));
  // An index may be written in brackets or after a dot, as in list.0 above.
  Await(data->SetPropertyValue("R1.n[0]", "one"));
  Await(data->SetMulProperty(Parsed(R"({"R1.n[1]":"two"})")));
  // The record key is given separately here, so the paths in the object are relative to it.
  Await(data->SetProperty(Parsed(R"({"n[2]":"three"})"), "R1", 1));
  EXPECT_EQ(OnServer("R1"), R"({"n":["one","two","three"],"list":[{},{"b":1}]})");
  EXPECT_EQ(data->contents.back(), OnServer("R1"));
}

TEST_F(DataObjects, OneWhoseKeyHoldsADotRefusesPathEditsButReads) {
  const auto data = Await(BaseData::GetBaseDataByKey<OpenData>("1.5"));
  // A path such as R1.5.n could also be read as a path into record R1. Caching an R1 shows that no
  // edit lands there by mistake.
  Records().Add("R1", MakeRecord(ParseJson(kDefault), 1));
  // One entry for each form of edit, with dotted paths first and then paths that put a bracket
  // right after the key.
  const std::vector<std::function<Task<NullableText>()>> edits = {
      [&] { return data->SetPropertyValue("R1.5.n", 7); },
      [&] { return data->SetProperty("R1.5.n", Parsed("[7]")); },
      [&] { return data->RemoveProperty("R1.5.n"); },
      [&] { return data->ArrayPush("R1.5.list", Parsed("7")); },
      [&] { return data->ArrayUnshift("R1.5.list", Parsed("7")); },
      [&] { return data->ArrayRemove("R1.5.list", 0); },
      [&] { return data->ArrayRemoveMatching("R1.5.list", [](const Json&) { return true; }); },
      [&] { return data->SetMulProperty(Parsed(R"({"R1.5.n":7})")); },
      [&] { return data->SetProperty(Parsed(R"({"R1.5.n":7})"), 3); },
      [&] { return data->SetProperty(Parsed(R"({"n":7})"), data->key, 3); },
      [&] { return data->SetProperty("R1.5.n", "7"); },
      [&] { return data->SetProperty("R1.5.n", 7); },
      [&] { return data->incProperty("R1.5.n", 7, 99); },
      [&] { return data->subProperty("R1.5.n", 7, 0); },
      [&] { return data->SetPropertyValue("R1.5[0].n", 7); },
      [&] { return data->ArrayPush("R1.5[0]", Parsed("7")); },
      [&] { return data->SetMulProperty(Parsed(R"({"R1.5[0]":7})")); },
      [&] { return data->incProperty("R1.5[0]", 7, 99); },
  };
  // Drops the creation request, so that the check for no requests covers the edits alone.
  sent.clear();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    Task<NullableText> edit = edits[i]();  // fails in its task, not here
    EXPECT_THAT(ErrorOf([&] { Await(std::move(edit)); }), HasSubstr(R"("R1.5")")) << i;
  }
  EXPECT_THAT(sent, IsEmpty());
  EXPECT_EQ(InCache("R1"), R"({"n":0,"list":[]})");
  EXPECT_EQ(ParseJson(*data->GetStrProperty("bizContent")), ParseJson(kDefault));
  // Refreshing works on the whole record and needs no path, so a dot in the key does not matter.
  EXPECT_TRUE(Await(data->refresh()));
}

TEST_F(DataObjects, OneWhoseKeyHoldsADotWritesOtherRecordsAndUpdatesItsOwn) {
  const auto data = Await(BaseData::GetBaseDataByKey<OpenData>("1.5"));
  WriteOnServer("R2", kDefault);
  // The other record's key has no dot, so its paths can be split without doubt even though this
  // object's own key has one.
  EXPECT_TRUE(Await(data->SetMulProperty(Parsed(R"({"R2.n":7})"))));
  EXPECT_TRUE(Await(data->SetProperty(Parsed(R"({"R2.list":[8]})"), 3)));
  EXPECT_TRUE(Await(data->SetProperty(Parsed(R"({"a":9})"), "R2", 3)));
  EXPECT_TRUE(Await(data->SetPropertyValue("R2.b", 10)));
  EXPECT_EQ(OnServer("R2"), R"({"n":7,"list":[8],"a":9,"b":10})");

  // The server takes the path after the first dot, within this object's own record.
  EXPECT_TRUE(Await(data->incProperty("R2.n", 5, 100)));
  // A name without a dot is used whole as the property of the object's own record.
  EXPECT_TRUE(Await(data->SetProperty("m", 6)));
  EXPECT_EQ(OnServer("R1.5"), R"({"n":5,"list":[],"m":6})");
}

TEST_F(DataObjects, AskTheServerToUpdateTheirOwnRecord) {
  const auto data = Get();
  // Awaits an update, checks that it went to R1, and returns the name of the request's first
  // member followed by its value, so one string shows both the parameter list chosen and its
  // content.
  const auto list_of = [&](Task<NullableText> update) {
    EXPECT_TRUE(Await(std::move(update)));
    EXPECT_EQ(sent.back().request["bizFields"], "R1");
    return sent.back().request.begin().key() + ToCompact(sent.back().request.front());
  };
  EXPECT_EQ(list_of(data->SetProperty("other.a.b", "x")),
            R"(stringParamList[{"bizContentKey":"a.b","bizContentValue":"x"}])");
  EXPECT_EQ(list_of(data->SetProperty(std::string("n"), 0)),
            R"(setIntegerParamList[{"bizContentKey":"n","bizContentValue":"0"}])");
  EXPECT_EQ(list_of(data->incProperty("R1.n", 5, 100)),
            R"(longParamList[{"bizContentKey":"n","value":5,"type":1,"limitValue":100}])");
  // Type 2 subtracts and takes the limit as a floor, where type 1 above adds up to a ceiling.
  EXPECT_EQ(list_of(data->subProperty("R1.n", 9, 2)),
            R"(longParamList[{"bizContentKey":"n","value":9,"type":2,"limitValue":2}])");
  // n went from 0 to 5, and taking 9 away would give -4, so it stops at the limit 2. "a.b" is
  // stored as a single key and not as nested objects.
  EXPECT_EQ(data->contents.back(), R"({"n":2,"list":[],"a.b":"x"})");

  Sdk().initSdk("", "test");
  // An update that cannot get a token yields nullopt and logs an error; it does not throw.
  EXPECT_EQ(Await(data->incProperty("R1.n", 1, 9)), std::nullopt);
  EXPECT_THAT(log->errors(), ElementsAre("An error occurred: Error: getToken returned null or empty."));
}

// How many of the five places where a data object takes a number for the server accept an N.
template <class N>
constexpr int kPlacesTaking = int {
  requires(OpenData data, N n) { data.SetProperty("R1.n", n); }  // namespace
}  // namespace storyshell
+ int {
  requires(OpenData data, N n) { data.incProperty("R1.n", n, 9); }
}
+ int {
  requires(OpenData data, N n) { data.incProperty("R1.n", 1, n); }
}
+ int {
  requires(OpenData data, N n) { data.subProperty("R1.n", n, 0); }
}
+ int{requires(OpenData data, N n){data.DeductGoldCoinAsync(n);
}  // namespace
};  // namespace storyshell

TEST_F(DataObjects, TakeNoNumberThatMayNotFit) {
  // An unscoped enum converts to int, so it should be taken wherever an int is.
  enum Level { kFirst };
  // The counts add up compile-time checks, so a type that is refused scores 0 for that place and
  // does not break the build.
  EXPECT_THAT((std::array{kPlacesTaking<int>, kPlacesTaking<std::uint16_t>, kPlacesTaking<Level>}), Each(5));
  EXPECT_THAT((std::array{kPlacesTaking<std::int64_t>, kPlacesTaking<unsigned>}), Each(1));
  // Floating-point values could lose their fraction and size_t could exceed a signed 64-bit
  // number, so overloads must turn these types down and not convert them silently.
  EXPECT_THAT(
      (std::array{kPlacesTaking<double>, kPlacesTaking<float>, kPlacesTaking<std::size_t>, kPlacesTaking<bool>}),
      Each(0));
}

TEST_F(DataObjects, PassBatchListsAndCoinsOn) {
  const auto data = Get();
  Await(data->BatchInitGlobalDataAsync({{"A", "1"}}));
  Await(data->BatchUpdateGlobalParamAsync({{"B", "2"}}));
  // C is written on the server only, so it can reach the cache just through the batch read, while
  // A and B get there by being written.
  WriteOnServer("C", "3");
  Await(data->BatchGetGlobalParam({{"C"}}));
  EXPECT_EQ(InCache("A") + InCache("B") + InCache("C"), "123");
  EXPECT_TRUE(Await(data->DeductGoldCoinAsync(10)));
  // The balance is 90 after 10 were taken, so it starts at 100 here.
  EXPECT_EQ(Await(data->GetGoldCoinAsync()), 90);
}

TEST_F(DataObjects, SendNoNoticeWithoutATargetAndAText) {
  UseTestEnvironment();
  Await(BaseData::SendMessage("", std::nullopt, "text"));
  Await(BaseData::SendMessage("", "", "text"));
  Await(BaseData::SendMessage("", "abcdefgh", ""));
  // A missing target, an empty target and an empty text each have their own message. The last one
  // masks the target down to its final four characters.
  EXPECT_THAT(log->infos(), ElementsAre("对方的token为null", "对方的token为空", "消息内容为空****efgh"));
  // A null text is treated as a caller's error and throws, while an empty one is only logged.
  EXPECT_THROW(Await(BaseData::SendMessage("", "abcdefgh", std::nullopt)), std::invalid_argument);
  EXPECT_THAT(sent, IsEmpty());
}

}  // namespace
}  // namespace storyshell
