/*
 * Checks how scene documents and object templates, written as JSON, become live objects: parsing,
 * building, resolving references and assets, binding events and calling the creation hooks in
 * order. The fixture registers the sample component types and points the resources folder at the
 * test content; the tests then load a scene through the engine or parse a text and build it into
 * the active scene. Errors in content go to the engine's log while the rest still loads, so many
 * tests compare the log as well as the objects. The last tests use the type tables directly,
 * without a document.
 */
#include "platform/scene/document.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/assets/resources.h"
#include "platform/assets/text_asset.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"
#include "tests/platform/scene/sample_components.h"

namespace platform::testing {
namespace {

// Holds what the document tests share. The sample components write their hook calls through the
// global sample_journal, which points at this fixture's journal for the length of one test.
class SceneDocuments : public ::testing::Test {
 protected:
  SceneDocuments() {
    // Runs for every test of the fixture, and again in the plain tests below, so registering the
    // same types repeatedly in one process must do no harm.
    RegisterSampleTypes();
    Paths::SetResourcesFolder(SourceContent() / "resources");
    sample_journal = &journal;
  }
  // The body runs before the members are destroyed, so the global no longer points at the journal
  // when that goes away.
  ~SceneDocuments() override { sample_journal = nullptr; }

  // Loads the sample scene and runs frames until it is active.
  void LoadSample() {
    // A failing ASSERT leaves only this function, so the test that called it still runs on.
    h.engine().RegisterSceneDocument("Sample", "Scenes/Sample");
    auto op = h.engine().LoadScene("Sample");
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(h.RunUntil([&] { return op->IsDone(); }, 10));
  }
  GameObject* Find(std::string_view path) { return h.engine().Find(path); }

  Journal journal;  // outlives the engine
  // Members are destroyed in reverse order of declaration, so the engine and its components go
  // first and the journal after them.
  HeadlessEngine h;
};

TEST_F(SceneDocuments, TheSampleSceneLoadsWithReferencesListsAssetsAndATemplateInstance) {
  LoadSample();
  // The message is evaluated only when the expectation fails, that is when there is an entry, so
  // front() is not called on an empty list.
  EXPECT_TRUE(h.log().Entries().empty()) << h.log().Entries().front().text;
  GameObject* stage = Find("Stage");
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->LocalPosition(), (Vec3{1, 2, 0}));
  auto* wheel = Find("Stage/Wheel")->GetComponent<Spinner>();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->speed, 90);
  EXPECT_EQ(wheel->mode, SpinMode::Spin);
  EXPECT_EQ(wheel->tint, (Color{1, 0.5f, 0, 1}));
  GameObject* marker = stage->FindChild("Marker");
  ASSERT_NE(marker, nullptr);
  // The document names the target by a path; here it must have become that very object, although
  // it is inactive.
  EXPECT_EQ(wheel->target.Get(), marker);
  EXPECT_EQ(marker->Tag(), "Finish");
  EXPECT_FALSE(marker->ActiveSelf());
  EXPECT_EQ(wheel->steps, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(wheel->waypoints.size(), 2u);
  EXPECT_EQ(wheel->waypoints[1].name, "end");
  EXPECT_EQ(wheel->waypoints[1].at, (Vec2{3, 4}));
  // Compares the assets themselves, not their content: the scene and a direct load must share one
  // sprite.
  EXPECT_EQ(wheel->icon, Resources::Load<Sprite>("Pictures/star"));
  EXPECT_DOUBLE_EQ(wheel->sound->Length(), 0.25);
  EXPECT_EQ(wheel->note->Text(), "built-in greeting");

  GameObject* badge = Find("Stage/Badge1");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->LocalPosition(), (Vec3{5, 0, 0}));  // overridden
  EXPECT_EQ(badge->LocalScale(), (Vec3{2, 2, 1}));     // from the template
  EXPECT_EQ(badge->GetComponent<Counter>()->count, 7);
  // A path inside the template names its root as the template does, whatever the instance is called.
  EXPECT_EQ(badge->FindChild("Label")->GetComponent<Spinner>()->target.Get(), badge);

  // The counter refers to a component, not to an object, so the path in the document has to end at
  // the Spinner on that object.
  auto* counter = Find("Button")->GetComponent<Counter>();
  EXPECT_EQ(counter->spinner.Get(), wheel);
  EXPECT_TRUE(counter->spinner_seen_at_awake);  // fields are in place before the creation hooks
  // The only registered scene gets the first build index.
  EXPECT_EQ(h.engine().ActiveScene().BuildIndex(), 0);
}

TEST_F(SceneDocuments, EventBindingsCallMethodsFromTheTypeTables) {
  LoadSample();
  auto* clicker = Find("Button")->GetComponent<Clicker>();
  // One click runs all three bindings. The count, the selected object and the marker, which starts
  // inactive, each show the effect of one of them.
  ASSERT_EQ(clicker->onClick.Count(), 3u);
  EXPECT_EQ(clicker->onClick.MethodName(1), "Select");
  clicker->Click();
  auto* counter = Find("Button")->GetComponent<Counter>();
  EXPECT_EQ(counter->count, 2);
  EXPECT_EQ(counter->selected.Get(), Find("Stage/Badge1"));
  EXPECT_TRUE(Find("Stage/Marker") != nullptr);  // SetActive(true) on the object itself
}

TEST_F(SceneDocuments, CreationHooksOfTheWholeDocumentRunBeforeCompletionAndStarts) {
  h.engine().RegisterSceneDocument("Sample", "Scenes/Sample");
  auto op = h.engine().LoadScene("Sample");
  // Registered before any frame runs, and written into the same journal as the hooks, so the
  // completion gets its place in their order.
  op->OnCompleted([&](SceneLoadOperation&) { journal.push_back("completed"); });
  h.RunUntil([&] { return op->IsDone(); }, 10);
  // The load is done before the Start calls are made, so one more frame brings them into the
  // journal.
  h.RunFrames(1);
  // Each phase runs over the whole document before the next begins: all Awake calls, then all
  // OnEnable calls, then the completion, then all Start calls. Code in OnEnable may therefore
  // count on every Awake, and a completion callback on both, but not on Start.
  EXPECT_EQ(journal, (Journal{"Wheel.Spinner.Awake", "Badge1.Counter.Awake", "Label.Spinner.Awake",
                              "Button.Counter.Awake", "Wheel.Spinner.OnEnable", "Badge1.Counter.OnEnable",
                              "Label.Spinner.OnEnable", "Button.Counter.OnEnable", "completed", "Wheel.Spinner.Start",
                              "Badge1.Counter.Start", "Label.Spinner.Start", "Button.Counter.Start"}));
}

TEST_F(SceneDocuments, AsynchronousLoadProgressAdvancesByFrames) {
  h.engine().RegisterSceneDocument("Sample", "Scenes/Sample");
  h.engine().RegisterScene("Code", [](Scene& s) { s.CreateObject("x"); });
  auto op = h.engine().LoadScene("Sample");
  std::vector<float> progress{op->Progress()};
  // The limit of 10 entries ends the loop if the load gets stuck; the comparison below then fails.
  while (!op->IsDone() && progress.size() < 10) {
    h.RunFrames(1);
    progress.push_back(op->Progress());
  }
  // Preparation reaches 0.9 in two frames of 0.45 each, and the third frame activates the scene,
  // which gives 1.
  EXPECT_EQ(progress, (std::vector<float>{0, 0.45f, 0.9f, 1}));
  // A scene built by code has nothing to prepare.
  auto code = h.engine().LoadScene("Code");
  h.RunFrames(1);
  EXPECT_TRUE(code->IsDone());
}

TEST_F(SceneDocuments, HeldBackActivationStopsAtNinetyPercentUntilAllowed) {
  h.engine().RegisterSceneDocument("Sample", "Scenes/Sample");
  // The scene is named by its build index here, which is 0 for the first one registered.
  auto op = h.engine().LoadScene(0);
  // Set before the first frame runs, since a prepared scene would otherwise be activated as soon
  // as its turn comes.
  op->SetAllowSceneActivation(false);
  std::vector<float> progress;
  // Two frames prepare the scene and the other three show that it stays at 0.9, neither advancing
  // nor finishing.
  for (int i = 0; i < 5; ++i) {
    h.RunFrames(1);
    progress.push_back(op->Progress());
  }
  EXPECT_EQ(progress, (std::vector<float>{0.45f, 0.9f, 0.9f, 0.9f, 0.9f}));
  EXPECT_FALSE(op->IsDone());
  // While activation is held back none of the scene's objects can be found.
  EXPECT_EQ(Find("Stage"), nullptr);
  op->SetAllowSceneActivation(true);
  h.RunFrames(1);
  EXPECT_TRUE(op->IsDone());
  EXPECT_EQ(op->Progress(), 1.0f);
  EXPECT_NE(Find("Stage"), nullptr);
}

TEST_F(SceneDocuments, ThePlainLoadIsPreparedAtOnceAndActiveAtTheNextScenePhase) {
  h.engine().RegisterSceneDocument("Sample", "Scenes/Sample");
  auto op = h.engine().LoadSceneImmediate("Sample");
  ASSERT_NE(op, nullptr);
  // The value is 0.9 before any frame has run: preparation happened inside the call, and only
  // activation is left.
  EXPECT_EQ(op->Progress(), 0.9f);
  h.RunFrames(1);
  EXPECT_TRUE(op->IsDone());
  EXPECT_NE(Find("Stage"), nullptr);
  // A name that is not registered gives null at once, not an operation that fails later, so
  // callers must check the result.
  EXPECT_EQ(h.engine().LoadSceneImmediate("Absent"), nullptr);
}

TEST_F(SceneDocuments, AMissingBuiltInDocumentLoadsAnEmptySceneAfterAnError) {
  // Registering does not look for the document, so its absence shows only when the scene is
  // loaded. The operation still finishes, so code waiting for it does not wait for ever.
  h.engine().RegisterSceneDocument("Lost", "Scenes/Lost");
  auto op = h.engine().LoadScene("Lost");
  h.RunUntil([&] { return op->IsDone(); }, 10);
  EXPECT_TRUE(op->IsDone());
  EXPECT_EQ(h.engine().ActiveScene().Name(), "Lost");
  EXPECT_EQ(h.engine().ActiveScene().RootCount(), 0u);
  EXPECT_TRUE(h.log().Contains("scene document \"Scenes/Lost\" not found among the built-in resources"));
}

TEST_F(SceneDocuments, AScenePackedInABundleLoadsByNameWithTheBundlesAssets) {
  // The scene becomes known by name through the open bundle; nothing is registered for it.
  auto bundle = AssetBundle::OpenFile(BuiltBundle("QEV2/v1.0.3/py01.ab"));
  ASSERT_NE(bundle, nullptr);
  auto op = h.engine().LoadScene("bundlelesson");  // scene names in bundles match case-free
  ASSERT_NE(op, nullptr);
  ASSERT_TRUE(h.RunUntil([&] { return op->IsDone(); }, 10));
  EXPECT_TRUE(h.log().Entries().empty()) << h.log().Entries().front().text;
  // The index is -1 because the scene comes from a bundle and has no place among the registered
  // ones.
  EXPECT_EQ(h.engine().ActiveScene().BuildIndex(), -1);
  auto* lesson = Find("Lesson")->GetComponent<Spinner>();
  EXPECT_EQ(lesson->icon, bundle->Load<Sprite>("Pictures/card.png"));
  EXPECT_DOUBLE_EQ(lesson->sound->Length(), 0.5);
  // The bundle holds a text of the same name; the built-in resource wins.
  EXPECT_EQ(bundle->Load<TextAsset>("Texts/greeting.txt")->Text(), "bundle greeting");
  EXPECT_EQ(lesson->note->Text(), "built-in greeting");
  // Two objects naming one sprite must hold the same asset.
  EXPECT_EQ(Find("Lesson/Card")->GetComponent<Spinner>()->icon, lesson->icon);

  bundle->Unload(false);
  // The scene's name goes with the bundle. This time it is written in its exact case, so the
  // failure is not a matter of spelling.
  EXPECT_EQ(h.engine().LoadScene("BundleLesson"), nullptr);
  EXPECT_TRUE(h.log().Contains("Scene 'BundleLesson' couldn't be loaded"));
}

TEST_F(SceneDocuments, BadContentIsOneErrorNamingTheDocumentAndThePlaceAndTheRestLoads) {
  // Each case puts one mistake into the object "Bad" and gives a part of the message it must
  // cause. The expected texts show how a place is described, from the outside in: document,
  // object, component, field, list index, and then what was expected and what was found.
  const struct {
    const char* what;
    const char* bad;  // the members of the object "Bad"
    const char* expected;
  } cases[] = {
      {"unknown type", R"("components": [{"type": "sample.Nope"}])",
       R"(doc "bad": object "Bad": unknown component type "sample.Nope")"},
      {"unknown field", R"("components": [{"type": "Spinner", "fields": {"sped": 1}}])",
       R"(object "Bad", component "sample.Spinner": unknown field "sped")"},
      {"dangling reference", R"("components": [{"type": "Spinner", "fields": {"target": "Good/Nowhere"}}])",
       R"(field "target": no object at path "Good/Nowhere")"},
      {"wrong value type", R"("components": [{"type": "Spinner", "fields": {"speed": "fast"}}])",
       R"(field "speed": expected a number, found "fast")"},
      {"wrong list element", R"("components": [{"type": "Spinner", "fields": {"steps": [1, "two", 3]}}])",
       R"(field "steps", [1]: expected a whole number, found "two")"},
      {"unknown enum name", R"("components": [{"type": "Spinner", "fields": {"mode": "Fly"}}])",
       R"(field "mode": expected the name of a value, found "Fly")"},
      {"record field", R"("components": [{"type": "Spinner", "fields": {"waypoints": [{"name": "a", "at": [1]}]}}])",
       R"(field "waypoints", [0], field "at": expected [x, y], found a list)"},
      {"missing asset", R"("components": [{"type": "Spinner", "fields": {"icon": "Pictures/none.png"}}])",
       R"(field "icon": sprite "Pictures/none.png" not found)"},
      {"component of the wrong type", R"("components": [{"type": "sample.Counter", "fields": {"spinner": "Good"}}])",
       R"(field "spinner": object "Good" has no component of the field's type)"},
      {"unknown object member", R"("colour": [1, 0, 0])", R"(object "Bad": unknown field "colour")"},
      {"wrong transform", R"("position": "left")",
       R"(object "Bad", field "position": expected [x, y, z], found "left")"},
      {"unknown method",
       R"("components": [{"type": "sample.Clicker", "fields": {"onClick": [{"target": "Good", "component": "sample.Counter", "method": "Explode"}]}}])",
       R"(binding 0: type "sample.Counter" offers no method "Explode")"},
      {"argument of the wrong kind",
       R"("components": [{"type": "sample.Clicker", "fields": {"onClick": [{"target": "Good", "component": "sample.Counter", "method": "Add", "argument": "two"}]}}])",
       R"(binding 0: method "Add" takes an int, not a text)"},
      {"binding to an absent component",
       R"("components": [{"type": "sample.Clicker", "fields": {"onClick": [{"target": "Good", "component": "sample.Spinner", "method": "Add"}]}}])",
       R"(binding 0: object "Good" has no sample.Spinner)"},
      {"missing template", R"("children": [{"template": "Prefabs/None.prefab", "name": "T"}])",
       R"(object "Bad/T": object template "Prefabs/None.prefab" not found)"},
      {"rect of the wrong kind", R"("rect": {"size": true})",
       R"(component "sample.Rect", field "size": expected [x, y], found true)"},
  };
  for (const auto& c : cases) {
    // A new engine for each case keeps the log and the objects of one from counting in another.
    HeadlessEngine run;
    // The members are spliced in after the name: the case with "colour" gives {"name": "Bad",
    // "colour": [1, 0, 0]}. The object "Good" comes second, so it is complete only if building
    // goes on after the mistake.
    const std::string text =
        std::string(R"({"objects": [{"name": "Bad", )") + c.bad +
        R"(}, {"name": "Good", "components": [{"type": "sample.Counter", "fields": {"count": 4}}]}]})";
    std::string error;
    // These mistakes do not stop the parser; they are found while building. The second member of
    // the source is the text that messages begin with, here doc "bad".
    auto doc = SceneDocument::Parse({"bad", "doc \"bad\"", Bytes(text.begin(), text.end()), {}}, error);
    ASSERT_NE(doc, nullptr) << c.what << ": " << error;
    doc->Build(run.engine().ActiveScene());
    const auto errors = run.log().Lines(LogLevel::Error);
    // Exactly one: a mistake must not be reported twice or draw further errors after it.
    EXPECT_EQ(errors.size(), 1u) << c.what;
    EXPECT_TRUE(run.log().Contains(c.expected)) << c.what << "\n  got: " << (errors.empty() ? "" : errors[0]);
    GameObject* good = run.engine().Find("Good");
    ASSERT_NE(good, nullptr) << c.what;
    EXPECT_EQ(good->GetComponent<Counter>()->count, 4) << c.what;
    // The faulty object itself is still made; only the wrong part is left out.
    EXPECT_NE(run.engine().Find("Bad"), nullptr) << c.what;
  }
}

TEST_F(SceneDocuments, ObjectPathsTryRootsOfOneNameInOrderAndTheFirstOfEqualSiblingsBelow) {
  // Several objects share a name, so each carries a tag of its own that tells which one a path has
  // found.
  const std::string objects = R"({"name": "A", "tag": "a1", "children": [{"name": "B", "tag": "b1"},
      {"name": "B", "tag": "b2", "children": [{"name": "C", "tag": "c2"}]}]},
    {"name": "A", "tag": "a2", "children": [{"name": "D", "tag": "d2"},
      {"name": "B", "tag": "b3", "children": [{"name": "C", "tag": "c3"}]}]})";
  // "A/D" fails under the first A, which has no D, and is found under the second: d2. "A/B/C"
  // takes the first B of the first A, b1, which has no C; its sibling b2 is not tried, so the
  // search moves to the second A and finds c3. "A/" asks for a child with an empty name, and "B"
  // is no root, so neither finds anything.
  const struct {
    const char* path;
    const char* tag;  // of the object found; nullptr: none, an error
  } cases[] = {
      {"A", "a1"},      {"A/B", "b1"},   {"A/D", "d2"},
      {"A/B/C", "c3"},  // the second B of the first root is never reached
      {"A/X", nullptr}, {"A/", nullptr}, {"B", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HeadlessEngine run;
    // Adds a third root, "Ref", whose Spinner has the path as its target, so the path is resolved
    // the way a reference in a document is.
    const std::string text = R"({"objects": [)" + objects +
                             R"(, {"name": "Ref", "components": [{"type": "Spinner",
        "fields": {"target": ")" +
                             c.path + R"("}}]}]})";
    std::string error;
    auto doc = SceneDocument::Parse({"paths", "paths", Bytes(text.begin(), text.end()), {}}, error);
    ASSERT_NE(doc, nullptr) << error;
    doc->Build(run.engine().ActiveScene());
    GameObject* target = run.engine().Find("Ref")->GetComponent<Spinner>()->target.Get();
    if (c.tag) {
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(target->Tag(), c.tag);
      EXPECT_TRUE(run.log().Lines(LogLevel::Error).empty());
    } else {
      // A path that leads nowhere leaves the reference empty and puts the path into the error.
      EXPECT_EQ(target, nullptr);
      EXPECT_TRUE(run.log().Contains("no object at path \"" + std::string(c.path) + "\""));
    }
  }
}

TEST_F(SceneDocuments, RectsAndDisabledComponentsAreBuiltAsWritten) {
  const std::string text = R"({"objects": [{"name": "Panel", "rect": {"size": [200, 50]},
      "components": [{"type": "sample.Counter", "enabled": false}, {"type": "sample.Spinner"}]}]})";
  std::string error;
  auto doc = SceneDocument::Parse({"panel", "panel", Bytes(text.begin(), text.end()), {}}, error);
  ASSERT_NE(doc, nullptr) << error;
  doc->Build(h.engine().ActiveScene());
  GameObject* panel = Find("Panel");
  ASSERT_NE(panel, nullptr);
  const auto components = panel->AllComponents();
  // The rect counts as a component, so with the two from the list there are three.
  ASSERT_EQ(components.size(), 3u);
  auto* rect = dynamic_cast<SampleRect*>(components[0]);  // the rect comes first
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->size, (Vec2{200, 50}));
  EXPECT_FALSE(panel->GetComponent<Counter>()->Enabled());
  // A disabled component still gets its Awake call but no OnEnable, so the Counter appears once
  // and the Spinner twice.
  EXPECT_EQ(journal, (Journal{"Panel.Counter.Awake", "Panel.Spinner.Awake", "Panel.Spinner.OnEnable"}));
}

TEST_F(SceneDocuments, OptionalValuesSharedRecordsAndEventsTakingBindings) {
  // "Given" sets every optional member, "Null" sets them to null explicitly, and "Wrong" uses
  // values of the wrong kind. Only the last may cause errors.
  const std::string text = R"({"objects": [
    {"name": "Given", "components": [{"type": "sample.Counter"}, {"type": "sample.Shaped", "fields": {
      "limit": 2.5, "home": {"name": "home", "at": [1, 2]},
      "changed": [{"target": "Given", "component": "sample.Counter", "method": "Add", "argument": 3},
                  {"target": "Given", "method": "SetActive", "argument": false}]}}]},
    {"name": "Null", "components": [{"type": "sample.Shaped", "fields": {"limit": null, "home": null}}]},
    {"name": "Wrong", "components": [{"type": "sample.Shaped", "fields": {"limit": "high", "home": 4}}]}]})";
  std::string error;
  auto doc = SceneDocument::Parse({"shapes", "shapes", Bytes(text.begin(), text.end()), {}}, error);
  ASSERT_NE(doc, nullptr) << error;
  doc->Build(h.engine().ActiveScene());
  GameObject* given = Find("Given");
  auto* shaped = given->GetComponent<Shaped>();
  EXPECT_EQ(shaped->limit, 2.5f);
  ASSERT_NE(shaped->home, nullptr);
  EXPECT_EQ(shaped->home->at, (Vec2{1, 2}));
  // The event takes its bindings as a whole EventList, and the sample type keeps what it was given
  // in this vector.
  ASSERT_EQ(shaped->changed.given.size(), 1u);
  const EventList& calls = shaped->changed.given[0];
  ASSERT_EQ(calls.Count(), 2u);
  EXPECT_EQ(calls.BindingName(0), "sample.Counter.Add");
  // A binding that names no component is aimed at the object itself.
  EXPECT_EQ(calls.BindingName(1), "GameObject.SetActive");
  // Runs the first binding alone: Add with 3 takes the count from 0 to 3, while the second, which
  // would switch the object off, must not run.
  calls.Invoke(0);
  EXPECT_EQ(given->GetComponent<Counter>()->count, 3);
  EXPECT_TRUE(given->ActiveSelf());  // only the binding asked for ran
  // An explicit null is a valid value here: it gives an empty optional and a null pointer, without
  // an error.
  auto* null = Find("Null")->GetComponent<Shaped>();
  EXPECT_FALSE(null->limit.has_value());
  EXPECT_EQ(null->home, nullptr);
  const auto errors = h.log().Lines(LogLevel::Error);
  // One error for each of the two wrong fields, in the order in which they are written: the first
  // does not stop the second from being read.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("field \"limit\": expected a number, found \"high\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("field \"home\": expected a record, found 4"), std::string::npos) << errors[1];
}

TEST_F(SceneDocuments, TextsThatAreNoDocumentAreRefusedWhenParsed) {
  // Here single_root chooses the parser: a scene may hold any number of root objects, a template
  // exactly one, so none and two are both refused.
  const struct {
    const char* text;
    const char* expected;
    bool single_root;
  } cases[] = {
      {"{\"objects\": [", "not JSON", false},
      {"[1, 2]", "no \"objects\" list", false},
      {"{\"objects\": 3}", "no \"objects\" list", false},
      {"{\"objects\": [], \"extra\": 1}", "unknown member \"extra\"", false},
      {"{\"objects\": [{}, {}]}", "a template holds exactly one object, not 2", true},
      {"{\"objects\": []}", "a template holds exactly one object, not 0", true},
  };
  // 300 nested lists go past the limit of 256, so the text must be refused with a message instead
  // of being followed all the way down.
  const std::string deep = "{\"objects\": [" + std::string(300, '[') + std::string(300, ']') + "]}";
  std::string error;
  EXPECT_EQ(SceneDocument::Parse({"deep", "deep", Bytes(deep.begin(), deep.end()), {}}, error), nullptr);
  EXPECT_EQ(error, "nested deeper than 256 levels");
  for (const auto& c : cases) {
    AssetSource source{"x", "x", Bytes(c.text, c.text + std::strlen(c.text)), {}};
    const bool parsed = c.single_root ? ObjectTemplate::Parse(source, error) != nullptr
                                      : SceneDocument::Parse(source, error) != nullptr;
    EXPECT_FALSE(parsed) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << ": " << error;
  }
}

// Parses a text that must be valid. ASSERT needs a function returning void, so a failure is
// recorded with EXPECT and the null pointer is returned as it is.
std::shared_ptr<SceneDocument> ParseScene(const std::string& text) {
  std::string error;
  auto doc = SceneDocument::Parse({"doc", "doc", Bytes(text.begin(), text.end()), {}}, error);
  EXPECT_NE(doc, nullptr) << error;
  return doc;
}

TEST_F(SceneDocuments, AnInstalledAssetLocatorFindsWhatDocumentsName) {
  // The template contains an instance of itself, which would go on without end if nothing stopped
  // it.
  const std::string loop = R"({"objects": [{"name": "Loop", "children": [{"template": "Loop.prefab"}]}]})";
  std::string error;
  auto looping = ObjectTemplate::Parse({"Loop", "loop template", Bytes(loop.begin(), loop.end()), {}}, error);
  auto note = std::make_shared<TextAsset>("note", Bytes{'o', 'k'});
  std::vector<std::string> asked;
  // Kinds are compared by address, as each kind is a single object. The return type is written out
  // because the two returns yield pointers to different asset types. Each request is noted first,
  // so that the order can be checked below.
  SetDocumentAssetLocator([&](const AssetKind& kind, std::string_view path, AssetBundle*) -> std::shared_ptr<Asset> {
    asked.push_back(std::string(kind.name) + ":" + std::string(path));
    if (&kind == &ObjectTemplate::Kind()) return looping;
    return &kind == &TextAsset::Kind() ? note : nullptr;
  });
  // "A" comes first in the text, yet its note is asked for last; this order separates making the
  // objects from reading their fields.
  ParseScene(R"({"objects": [{"name": "A", "components": [{"type": "Spinner", "fields": {"note": "any/where.txt"}}]},
                             {"template": "Loop.prefab", "name": "L"}]})")
      ->Build(h.engine().ActiveScene());
  // The locator refers to local variables of this test and is installed globally, so it must be
  // removed before they go.
  SetDocumentAssetLocator(nullptr);
  EXPECT_EQ(Find("A")->GetComponent<Spinner>()->note, note);
  // Templates are found while the objects are made; fields are read once all exist.
  EXPECT_EQ(asked, (std::vector<std::string>{"object template:Loop.prefab", "object template:Loop.prefab",
                                             "text:any/where.txt"}));
  // A template that instantiates itself stops at the first repetition.
  EXPECT_NE(Find("L"), nullptr);
  EXPECT_TRUE(
      h.log().Contains("loop template: object \"Loop/(template)\": template \"loop template\" instantiates itself"));
  // Only the repetition is an error. The template was asked for twice: once for "L", and once for
  // the child inside it, where the build stopped.
  EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 1u);
}

// Adds a loaded template and a parent that is moved and scaled. With a parent at the origin and of
// scale 1, local and world values would be equal and the placements could not be told apart.
class Templates : public SceneDocuments {
 protected:
  Templates() {
    // The base class constructor has already registered the types and set the resources folder,
    // which this load needs.
    badge = Resources::Load<ObjectTemplate>("Prefabs/Badge");
    parent = h.engine().CreateObject("Parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 2});
  }
  std::shared_ptr<ObjectTemplate> badge;
  GameObject* parent;
};

TEST_F(Templates, AnInstanceRunsItsCreationHooksOnceAllItsObjectsExist) {
  ASSERT_NE(badge, nullptr);
  GameObject* root = Instantiate(*badge, parent);
  ASSERT_NE(root, nullptr);
  // No frame has run yet: both Awake calls and both OnEnable calls are made inside Instantiate.
  // The label's hooks come after the root's, and Start waits for the next frame.
  EXPECT_EQ(journal, (Journal{"Badge.Counter.Awake", "Label.Spinner.Awake", "Badge.Counter.OnEnable",
                              "Label.Spinner.OnEnable"}));
  h.RunFrames(1);
  EXPECT_EQ(journal.back(), "Label.Spinner.Start");
  EXPECT_EQ(root->Parent(), parent);
  EXPECT_EQ(root->FindChild("Label")->GetComponent<Spinner>()->target.Get(), root);
  GameObject* second = Instantiate(*badge, parent);
  // A reference inside a template is resolved anew for each instance, so the second label points
  // at the second root and not at the first.
  EXPECT_EQ(second->FindChild("Label")->GetComponent<Spinner>()->target.Get(), second);
}

TEST_F(Templates, PlacementKeepsLocalOrWorldValuesOrResetsThem) {
  // The template's scale (2, 2, 1) stays the local one, so under the parent's scale of 2 it
  // becomes (4, 4, 2) in the world.
  GameObject* local = Instantiate(*badge, parent, Placement::KeepLocal);
  EXPECT_EQ(local->LocalScale(), (Vec3{2, 2, 1}));
  EXPECT_EQ(local->LossyScale(), (Vec3{4, 4, 2}));
  // Here the template's values count as world values: the scale stays (2, 2, 1) and the position
  // (0, 0, 0), although the parent stands at x = 10.
  GameObject* world = Instantiate(*badge, parent, Placement::KeepWorld);
  EXPECT_EQ(world->LossyScale(), (Vec3{2, 2, 1}));
  EXPECT_EQ(world->Position(), (Vec3{0, 0, 0}));
  // Drops the template's own placement: a local scale of 1 and the parent's position.
  GameObject* reset = Instantiate(*badge, parent, Placement::Reset);
  EXPECT_EQ(reset->LocalScale(), Vec3::One());
  EXPECT_EQ(reset->Position(), (Vec3{10, 0, 0}));
  // The position and rotation given are world values, so the parent's offset and scale must not
  // show. They are converted to local values and back, hence the tolerance.
  GameObject* placed = Instantiate(*badge, Vec3{3, 4, 0}, Quat::Euler({0, 0, 90}), parent);
  EXPECT_NEAR(placed->Position().x, 3, 1e-5);
  EXPECT_NEAR(placed->Position().y, 4, 1e-5);
  EXPECT_NEAR(placed->EulerAngles().z, 90, 1e-3);
  // Without a parent the instance becomes a root of the active scene.
  GameObject* root = Instantiate(*badge);
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_EQ(root->GetScene(), &h.engine().ActiveScene());
}

TEST_F(Templates, APartOfATemplateMakesMoreOfThatPartAsDesigned) {
  // The two slots share a name and differ in position, 5 and 9, so the test can tell which was
  // taken. The last child of the row is an instance of another template.
  const std::string text = R"({"objects": [{"name": "Card", "children": [
      {"name": "Row", "children": [
        {"name": "Slot", "position": [5, 0, 0], "components": [{"type": "sample.Counter", "fields": {"count": 3}}],
         "children": [{"name": "Mark"}]},
        {"name": "Slot", "position": [9, 0, 0]},
        {"template": "Prefabs/Badge"}]}]}]})";
  std::string error;
  auto card = ObjectTemplate::Parse({"Card", "card.prefab", Bytes(text.begin(), text.end()), {}}, error);
  ASSERT_NE(card, nullptr) << error;

  // The path starts below the template's root, so "Card" is not part of it. The result is a
  // template in its own right and can be instantiated any number of times.
  auto slot = card->Part("Row/Slot");
  ASSERT_NE(slot, nullptr);
  GameObject* copy = Instantiate(*slot, parent);
  EXPECT_EQ(copy->Name(), "Slot");
  EXPECT_EQ(copy->LocalPosition().x, 5) << "the first of equal siblings";
  // The copy carries the values from the text and the children below the part, not just the bare
  // object.
  EXPECT_EQ(copy->GetComponent<Counter>()->count, 3);
  EXPECT_NE(copy->FindChild("Mark"), nullptr);
  // An empty path stands for the whole template.
  EXPECT_EQ(Instantiate(*card->Part(""), parent)->Name(), "Card");

  // A path without a match gives null and logs nothing, as the last check shows, so a caller may
  // ask whether a part exists.
  EXPECT_EQ(card->Part("Row/Missing"), nullptr);
  EXPECT_EQ(card->Part("Row/Slot/Mark/Deeper"), nullptr);
  EXPECT_EQ(card->Part("Row/Badge"), nullptr) << "an instance of another template";
  EXPECT_TRUE(h.log().Lines(LogLevel::Error).empty());
}

TEST(EventListInCode, BindingsAreCheckedAgainstTheTablesAndSkipDestroyedTargets) {
  RegisterSampleTypes();
  Journal journal;
  HeadlessEngine h;
  GameObject* object = h.engine().CreateObject("o");
  auto* counter = object->AddComponent<Counter>();
  // Its type is in no table, so no method can be bound to it by name.
  auto* unregistered = object->AddComponent<Recorder>(&journal, "r");
  EventList list;
  // Add checks the method and the kind of its argument at once and tells by its result whether the
  // binding was kept.
  EXPECT_TRUE(list.Add(*counter, "Add", 3));
  EXPECT_FALSE(list.Add(*counter, "Add", 0.5f));  // an int method takes no float
  EXPECT_FALSE(list.Add(*counter, "Explode"));
  EXPECT_FALSE(list.Add(*unregistered, "Anything"));
  EXPECT_TRUE(list.Add(*counter, "Fail"));
  EXPECT_TRUE(list.Add(*counter, "SetLabel", "done"));
  EXPECT_TRUE(list.Add(*object, "SetActive", false));
  // One error for each of the three refused bindings.
  EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 3u);
  // Cleared so that what is found in the log below comes from the call and not from the refused
  // bindings.
  h.log().Clear();
  // Runs the four bindings that were kept, in the order added: Add with 3, Fail, SetLabel,
  // SetActive. The exception from Fail is logged and must not keep the last two from running.
  list.Invoke();
  EXPECT_EQ(counter->count, 3);
  EXPECT_EQ(counter->label, "done");  // runs after the method that threw
  EXPECT_FALSE(object->ActiveSelf());
  EXPECT_TRUE(h.log().Contains("counter failed"));
  h.engine().DestroyImmediate(object);
  list.Invoke();  // targets gone: nothing is called
}

TEST(ComponentMethodsByName, OnlyTableMethodsTakingNothingOrATextAreCalled) {
  RegisterSampleTypes();
  Journal journal;
  HeadlessEngine h;
  GameObject* object = h.engine().CreateObject("o");
  auto* first = object->AddComponent<Counter>();
  // Stands between the two counters, so the search has to pass over it and still reach the second
  // one.
  object->AddComponent<Recorder>(&journal, "r");  // a type without a table
  auto* second = object->AddComponent<Counter>();
  // Starts both at a value other than 0, so that the effect of "Reset" can be seen.
  first->count = second->count = 5;
  struct Case {
    std::string method;
    int called;
    size_t warnings;
  };
  // With two counters on the object, a method that can be called gives 2 calls, and one whose
  // argument does not fit gives 2 warnings. A name that no table knows gives neither. A call that
  // throws still counts as made.
  const std::vector<Case> cases = {
      {"SetLabel", 2, 0},  // takes a text: gets it
      {"Reset", 2, 0},     // takes nothing
      {"Add", 0, 2},       // takes an int: not callable by name
      {"Select", 0, 2},    // takes an object
      {"Explode", 0, 0},   // in no table
      {"Note", 0, 0},      // a member function outside the table
      {"Fail", 2, 0},      // throws: reported, and the second still runs
  };
  for (const Case& c : cases) {
    h.log().Clear();
    EXPECT_EQ(CallComponentMethods(*object, c.method, "hello"), c.called) << c.method;
    EXPECT_EQ(h.log().Lines(LogLevel::Warning).size(), c.warnings) << c.method;
  }
  EXPECT_EQ(first->label, "hello");
  EXPECT_EQ(second->label, "hello");
  EXPECT_EQ(first->count, 0);
  // Relies on "Fail" being the last case, since the log is cleared before each one.
  EXPECT_TRUE(h.log().Contains("counter failed"));
  h.engine().DestroyImmediate(first);
  EXPECT_EQ(CallComponentMethods(*object, "Reset"), 1) << "destroyed components are skipped";
}

TEST(ComponentRegistryTest, NamesAliasesAndTypesFindTheSameEntry) {
  RegisterSampleTypes();
  // The registry is shared by the whole process, so the sample types stay in it for other tests as
  // well.
  ComponentRegistry& r = ComponentRegistry::Shared();
  const ComponentType* spinner = r.Find("sample.Spinner");
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(r.Find("Spinner"), spinner);
  // The name, the alias and the C++ type must lead to one entry, compared by address, so that a
  // lookup of either kind sees the same methods.
  EXPECT_EQ(r.Find(std::type_index(typeid(Spinner))), spinner);
  EXPECT_EQ(r.Find("sample.Absent"), nullptr);
  // An alias needs an existing entry to point at; otherwise it is refused and nothing is added.
  EXPECT_FALSE(r.AddAlias("Nothing", "sample.Absent"));
  EXPECT_NE(r.Find("sample.Counter")->FindMethod("Select"), nullptr);
  EXPECT_EQ(r.Find("sample.Counter")->FindMethod("Select")->argument, ArgumentKind::Object);
}

}  // namespace
}  // namespace platform::testing
