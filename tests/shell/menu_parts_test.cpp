// The menu's parts: the sound queue, the asset providers, the answer part and the two progress bars.
#include <gtest/gtest.h>

#include <memory>

#include "platform/anim/animator.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/rect_transform.h"
#include "shell/asset_manager.h"
#include "shell/game_answer_part.h"
#include "shell/menu_manager.h"
#include "shell/progress_bars.h"
#include "shell/sound_queue.h"
#include "tests/shell/support/menu_fixture.h"

namespace {

using platform::AudioClip;
using platform::GameObject;
using shell_test::MenuFixture;

// Steps the menu's timed parts frame by frame on a headless engine and checks their results
// against the audio log, the message log and the state of the objects. Waits are written as
// multiples of this constant, the number of frames in one simulated second, so no test depends on
// real time. The sound queue is tested on a bare object, while the providers, the answer part and
// the star bar run inside the menu fixture. Which asset provider answers depends on the fixture's
// first scene or on a component the test adds, and this decides whether a part plays its sequence
// or calls back at once.
constexpr int kFps = 64;

// The name is what the audio log reports and the length is what the queue waits for, so silence is
// enough for these tests.
std::shared_ptr<AudioClip> Clip(const std::string& name, double seconds) { return AudioClip::Silent(name, seconds); }

// A queue with its own audio source and no menu around it. The end action only counts its calls,
// so a second call shows up as clearly as a missing one.
struct SoundQueueTest : ::testing::Test {
  SoundQueueTest() {
    GameObject* o = h.engine().CreateObject("queue");
    source = o->AddComponent<platform::AudioSource>();
    queue = o->AddComponent<SoundQueue>();
    queue->audioSource = source->HandleAs<platform::AudioSource>();
    queue->cb = [this] { ++ends; };
  }
  std::vector<std::string> Played() const {
    std::vector<std::string> played;
    // A line such as "play A on queue" gives "A": the name starts after the five characters of
    // "play " and runs to the next space, so clip names here must not contain spaces.
    for (const auto& line : h.audio().Lines())
      if (line.starts_with("play ")) played.push_back(line.substr(5, line.find(' ', 5) - 5));
    return played;
  }
  mutable platform::testing::HeadlessEngine h;
  platform::AudioSource* source = nullptr;
  SoundQueue* queue = nullptr;
  int ends = 0;
};

TEST_F(SoundQueueTest, PlaysTheClipsInOrderSkipsMissingOnesAndEndsOnceOverManyFrames) {
  struct Row {
    const char* name;
    std::vector<std::shared_ptr<AudioClip>> clips;
    int from;
    std::vector<std::string> played;
    bool ends_at_once;
  };
  // The start index is clamped to the list: with two clips, 5 becomes 1 and plays only B, while -1
  // becomes 0 and plays both. Missing clips are passed over, and a list with nothing to play ends
  // inside the call to Play.
  const Row rows[] = {
      {"two clips and a missing one", {Clip("A", 0.25), nullptr, Clip("B", 0.25)}, 0, {"A", "B"}, false},
      {"only a missing one", {nullptr}, 0, {}, true},
      {"an empty list", {}, 0, {}, true},
      {"past the end plays the last", {Clip("A", 0.25), Clip("B", 0.25)}, 5, {"B"}, false},
      {"before the start plays the first", {Clip("A", 0.25), Clip("B", 0.25)}, -1, {"A", "B"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    h.audio().Clear();
    ends = 0;
    queue->audioClips = row.clips;
    queue->Play(row.from);
    // Checked before any frame runs, to tell an end inside Play from one that comes after the
    // clips.
    EXPECT_EQ(ends, row.ends_at_once ? 1 : 0);
    h.RunFrames(kFps * 2);  // long after the last clip
    EXPECT_EQ(Played(), row.played);
    EXPECT_EQ(ends, 1) << "the end action runs once, however many frames pass";
    EXPECT_FALSE(queue->canplay);
  }
}

TEST_F(SoundQueueTest, APausedQueueStaysAndClearForgetsTheEndAction) {
  queue->audioClips = {Clip("A", 0.5), Clip("B", 0.5)};
  queue->Play(0);
  // A quarter of a second, so the pause falls in the middle of clip A, which lasts half a second.
  h.RunFrames(kFps / 4);
  queue->Pause();
  h.RunFrames(kFps * 2);
  EXPECT_EQ(Played(), std::vector<std::string>{"A"});
  EXPECT_EQ(ends, 0);
  // Play works on a paused queue and starts at the index given: B alone takes half a second, so
  // the end action has run within the next one.
  queue->Play(1);
  h.RunFrames(kFps);
  EXPECT_EQ(ends, 1);
  queue->Play(0);
  queue->Clear();
  h.RunFrames(kFps * 2);
  // Clear has emptied the list, and an empty list would run the end action immediately if one were
  // still set.
  queue->Play(0);
  EXPECT_EQ(ends, 1) << "no end action after Clear, not even the old one";
  EXPECT_TRUE(queue->audioClips.empty());
}

TEST(AssetProviders, TheAssetManagerAnswersTheUnitsDialogVoicesOnly) {
  platform::testing::HeadlessEngine h;
  MenuFixture f(h);
  auto* manager = f.Canvas().AddComponent<RootScene::AssetManager>();
  h.RunFrames(1);
  RootScene::MenuManager::unitID = "M3";
  (*Navigator::LessonInfo)[2][1].titleAudio = "t1";
  (*Navigator::LessonInfo)[2][1].dialogAudio = "d1";
  struct Row {
    const char* name;
    std::vector<int> location;
    bool as_picture;
    // Every row returns null, so the result alone cannot show whether the provider looked for a
    // file. The loader's "not found" message tells the two cases apart.
    const char* tried;  // the path the loader was asked for; nullptr: none
  };
  // The folder comes from the unit ID and the file name from the lesson entry at the location, so
  // M3 with {2, 1} gives PY03 and t1. Names are matched with their case here, unlike menu keys. A
  // sprite request, an empty location or one without a matching part stops before the loader is
  // asked.
  const Row rows[] = {
      {"dialog_title", {2, 1}, false, "PY03/Audios/titleAudio/t1.mp3"},
      {"dialog_text", {2, 1}, false, "PY03/Audios/dialogAudio/d1.mp3"},
      {"dialog_title", {2, 1}, true, nullptr},
      {"DIALOG_TITLE", {2, 1}, false, nullptr},
      {"dialog_title", {}, false, nullptr},
      {"dialog_title", {2, 9}, false, nullptr},
      {"error", {2, 1}, false, nullptr},
      {"answer", {2, 1}, true, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + ::testing::PrintToString(row.location));
    Navigator::Location = row.location;
    // Clears the message of the row before, which would otherwise count for this one.
    h.log().Clear();
    const bool given = row.as_picture ? Navigator::RegisterAsset<platform::Sprite>(row.name) != nullptr
                                      : Navigator::RegisterAsset<AudioClip>(row.name) != nullptr;
    EXPECT_FALSE(given) << "the unit folders are in no bundle here";
    EXPECT_EQ(h.log().Contains(row.tried ? std::string("Resource \"") + row.tried + "\" not found" : "Resource \""),
              row.tried != nullptr);
  }
  h.engine().DestroyImmediate(manager);
}

TEST(AssetProviders, TheUnitFolderIsTheUnitIdWithoutItsMsAsTwoDigits) {
  struct Row {
    const char* id;
    std::optional<std::string> folder;
  };
  // Each M is removed and the rest must be a whole number, padded to two digits: "MM7" leaves 7
  // and gives PY07. With nothing left, or any other letter among the digits, there is no folder.
  const Row rows[] = {{"M3", "PY03"},      {"M12", "PY12"},    {"MM7", "PY07"},      {"3", "PY03"},
                      {"M", std::nullopt}, {"", std::nullopt}, {"Mx", std::nullopt}, {"M3a", std::nullopt}};
  for (const Row& row : rows) EXPECT_EQ(RootScene::AssetManager::UnitFolder(row.id), row.folder) << row.id;
}

TEST(AssetProviders, TheDevelopmentProviderGivesThePlaceholderForEveryNameOfTheTwoKinds) {
  platform::testing::HeadlessEngine h;
  // With this first scene the development provider is already in place, so the test sets none
  // itself.
  MenuFixture f(h, MenuFixture::Options{"Fixture_U5_P2"});
  auto error = Navigator::RegisterAsset<AudioClip>("error");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Name(), "develop");
  EXPECT_GT(error->Length(), 1.0);
  // The same pointer, not just an equal clip: every name shares one placeholder.
  EXPECT_EQ(Navigator::RegisterAsset<AudioClip>("answer"), error);
  auto picture = Navigator::RegisterAsset<platform::Sprite>("answer");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetTexture()->Width(), 256);
  EXPECT_EQ(Navigator::RegisterAsset<platform::Texture>("answer"), nullptr) << "only clips and sprites";
}

// The first scene passed to Start selects the behaviour: RootScene has no answer picture,
// Fixture_U5_P2 has the placeholder. Until Start is called, f and part are null.
struct AnswerTest : ::testing::Test {
  void Start(const std::string& first_scene) {
    f = std::make_unique<MenuFixture>(h, MenuFixture::Options{first_scene});
    part = f->Find("answer")->GetComponent<GameAnswerPart>();
  }
  std::vector<bool> ChildrenShown() const {
    std::vector<bool> shown;
    // Reads each child's own flag, which does not depend on whether the answer panel itself is
    // shown.
    for (GameObject* child : f->Find("answer")->Children()) shown.push_back(child->ActiveSelf());
    return shown;
  }
  mutable platform::testing::HeadlessEngine h;
  std::unique_ptr<MenuFixture> f;
  GameAnswerPart* part = nullptr;
};

TEST_F(AnswerTest, WithoutAnAnswerPictureThePartHidesItsChildrenAndCallsBackInTheSameCall) {
  Start("RootScene");
  bool called = false;
  Navigator::Do("answer", [&] { called = true; });
  EXPECT_TRUE(called);
  EXPECT_TRUE(f->Shown("answer"));
  EXPECT_EQ(ChildrenShown(), std::vector<bool>(4, false));
  // Without a picture the part has switched its children off. Hiding restores them, so the next
  // use of the panel starts from a complete one.
  f->Find("answer")->SetActive(false);
  f->Find("answer")->SetActive(true);
  EXPECT_EQ(ChildrenShown(), std::vector<bool>(4, true)) << "hiding shows the children again";
}

TEST_F(AnswerTest, WithThePlaceholderTheVoiceSpeaksThenThreeSecondsPassThenTheCallback) {
  Start("Fixture_U5_P2");
  auto* speaker = f->Find("answer/speaker")->GetComponent<platform::Animator>();
  auto* voice = f->Find("answer")->GetComponent<platform::AudioSource>();
  int called_at = -1;
  std::vector<std::pair<bool, int>> frames;  // voice playing, "speek"
  // Samples both values once per frame in LateUpdate, so each pair describes the same moment. The
  // callback below stores the number of pairs so far, which makes called_at comparable with the
  // frame indices.
  auto watch = h.engine().AddHook(platform::Phase::LateUpdate,
                                  [&] { frames.emplace_back(voice->IsPlaying(), speaker->GetInteger("speek")); });
  Navigator::Do("answer", [&] { called_at = static_cast<int>(frames.size()); });
  EXPECT_EQ(called_at, -1);
  EXPECT_EQ(f->Find("answer/picture")->GetComponent<platform::Image>()->sprite->Name(), "develop");
  // Sixteen seconds cover the opening sound, the voice and the pause after it.
  h.RunFrames(kFps * 16);
  watch.Disconnect();
  ASSERT_GE(called_at, 0);
  int first_spoken = -1, last_spoken = -1;
  for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
    EXPECT_EQ(frames[i].first, frames[i].second == 1) << "speek is 1 exactly while the voice plays, frame " << i;
    if (frames[i].first) {
      if (first_spoken < 0) first_spoken = i;
      last_spoken = i;
    }
  }
  ASSERT_GE(first_spoken, 0);
  // Index 192 is three seconds in, and the voice must begin later than that because the opening
  // sound plays first.
  EXPECT_GT(first_spoken, kFps * 3) << "after the opening sound";
  // Three seconds are 192 frames; a difference of 190 to 194 passes, which leaves room for the
  // frame in which each step notices that the last one ended.
  EXPECT_NEAR(called_at - last_spoken, kFps * 3, 2) << "three seconds after the voice stopped";
}

TEST_F(AnswerTest, ASceneChangeDuringTheSequenceNeverCallsBack) {
  Start("Fixture_U5_P2");
  bool called = false;
  Navigator::Do("answer", [&] { called = true; });
  h.RunFrames(kFps * 5);  // the voice speaks
  Navigator::JumpToScene("RootScene", false);
  ASSERT_TRUE(f->Settle());
  // Longer than the whole sequence takes, so a callback that was merely late would be seen.
  h.RunFrames(kFps * 20);
  EXPECT_FALSE(called);
  EXPECT_FALSE(f->Shown("answer"));
}

TEST_F(AnswerTest, AFailureOfTheSequenceIsLoggedAndDoesNotCallBack) {
  Start("Fixture_U5_P2");
  // Taken away before the sequence starts. The sequence then stops with a logged message, and
  // whoever waits for the callback does not get it.
  part->anim = nullptr;  // a canvas without the speaking character
  bool called = false;
  Navigator::Do("answer", [&] { called = true; });
  h.RunFrames(kFps * 15);
  EXPECT_FALSE(called);
  EXPECT_TRUE(h.log().Contains("the opening sound, the animator or the picture is not set"));
}

struct BarsTest : ::testing::Test {
  BarsTest() : f(h) {
    // Shows the bar before each test, which is why the tests can call the controller directly.
    Navigator::Register("progressbar");
    bar = f.Find("progressbar")->GetComponent<JindutiaoController>();
  }
  std::vector<bool> Marks() const {
    std::vector<bool> marks;
    // The first child of a star is its mark, so the order of the children in the canvas matters
    // here.
    for (const auto& star : bar->StarList) marks.push_back(star->GetChild(0)->ActiveSelf());
    return marks;
  }
  float BarWidth() const { return bar->Bar->GetComponent<platform::RectTransform>()->Size().x; }
  // Collects one-shot effects, logged as "play once star_fly ..."; the name starts at character
  // 10. Clips played the ordinary way are left out.
  std::vector<std::string> OneShots() const {
    std::vector<std::string> played;
    for (const auto& line : h.audio().Lines())
      if (line.starts_with("play once ")) played.push_back(line.substr(10, line.find(' ', 10) - 10));
    return played;
  }
  mutable platform::testing::HeadlessEngine h;
  MenuFixture f;
  JindutiaoController* bar = nullptr;
};

TEST_F(BarsTest, TheDotRowFillsTheDotsBeforeTheCurrentOne) {
  GameObject* row = h.engine().CreateObject("dots");
  for (int d = 0; d < 5; ++d) {
    // The order of creation counts: child 0 of a dot is the filled picture and child 1 the current
    // one, and state() below reads them by index.
    GameObject* dot = h.engine().CreateObject("dot", row);
    h.engine().CreateObject("filled", dot);
    h.engine().CreateObject("current", dot);
  }
  auto* dots = row->AddComponent<JinDuTiao_Controller>();
  dots->jindu_dian = row->SelfHandle();
  auto state = [&] {
    std::string s;
    for (GameObject* dot : row->Children())
      s += dot->GetChild(0)->ActiveSelf() ? 'F' : dot->GetChild(1)->ActiveSelf() ? 'C' : '.';
    return s;
  };
  struct Row {
    std::function<void()> step;
    const char* shows;
  };
  // The steps build on each other: DoAddStar moves from 2 to 3. The dot at the given number is the
  // current one, so 5 of 5 fills the row and leaves no current dot. DoShowStar(0) still marks the
  // first dot, while DoClearAll marks none.
  const Row rows[] = {{[&] { dots->DoShowStar(2); }, "FFC.."},
                      {[&] { dots->DoAddStar(); }, "FFFC."},
                      {[&] { dots->DoClearAll(); }, "....."},
                      {[&] { dots->DoShowStar(5); }, "FFFFF"},
                      {[&] { dots->DoShowStar(0); }, "C...."}};
  for (const Row& row_case : rows) {
    row_case.step();
    EXPECT_EQ(state(), row_case.shows);
  }
}

TEST_F(BarsTest, ShowingAStarMarksTheStarsUpToItAndTheLastStartsTheCelebration) {
  struct Row {
    int num;
    std::vector<bool> marks;
    float width;
    std::vector<std::string> sounds;
  };
  // The number is a zero-based index, and the bar grows 50 for each marked star: index 1 marks two
  // stars and gives 100. With three stars, -1 and 3 are out of range and clear the row without a
  // sound.
  const Row rows[] = {{0, {true, false, false}, 50, {"star_show"}},
                      {1, {true, true, false}, 100, {"star_show"}},
                      {-1, {false, false, false}, 0, {}},
                      {3, {false, false, false}, 0, {}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.num);
    h.audio().Clear();
    Navigator::Register("progressbar")->Do("DoShowStar", {row.num});
    EXPECT_EQ(Marks(), row.marks);
    EXPECT_FLOAT_EQ(BarWidth(), row.width);
    EXPECT_EQ(OneShots(), row.sounds);
    EXPECT_FALSE(f.Shown("progressbar/big"));
  }
  h.audio().Clear();
  bar->DoShowStar(2);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, true, true}));
  EXPECT_FLOAT_EQ(BarWidth(), 150);
  EXPECT_TRUE(f.Shown("progressbar/endholder/end"));
  EXPECT_TRUE(OneShots().empty()) << "the celebration instead of the star sound";
  // Sixteen frames are 0.25 s, just past the 0.2 s wait: the stars are in flight and the row they
  // came from is hidden.
  h.RunFrames(kFps / 4);  // 0.2 s, then the flight
  EXPECT_EQ(f.Find("progressbar/flying")->ChildCount(), 3u);
  EXPECT_FALSE(f.Shown("progressbar/shown/stars"));
  EXPECT_EQ(OneShots(), std::vector<std::string>{"star_fly"});
  // Kept to check that the big star is back at this place once the celebration is over.
  const platform::Vec3 big = f.Find("progressbar/big")->Position();
  // Now 0.75 s in, just after the flight that starts at 0.2 s and lasts 0.5 s; the landing shows
  // the big star and plays its sound.
  h.RunFrames(kFps / 2);
  EXPECT_TRUE(f.Shown("progressbar/big"));
  EXPECT_EQ(OneShots(), (std::vector<std::string>{"star_fly", "star_show"}));
  h.RunFrames(kFps);
  EXPECT_EQ(f.Find("progressbar/flying")->ChildCount(), 0u) << "the flying stars are gone";
  EXPECT_EQ(f.Find("progressbar/big")->Position(), big);
}

TEST_F(BarsTest, TheFlyingStarsJumpInArcsOfAlternateSidesToTheBigStar) {
  bar->DoShowStar(2);
  // 31 frames are about 0.48 s, so the flight is some 0.28 s old.
  h.RunFrames(kFps / 2 - 1);  // the flight starts at 0.2 s and lasts 0.5 s: about its middle
  GameObject* flying = f.Find("progressbar/flying");
  ASSERT_EQ(flying->ChildCount(), 3u);
  const float target = f.Find("progressbar/big")->Position().y;
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const float from = bar->StarList[k]->Position().y;  // the star row and the big star are level
    const float y = flying->GetChild(k)->Position().y;
    // Stars 0 and 2 pass below and star 1 above. Start and target are level, so a straight flight
    // would fail; near the middle each star must be more than half of StartSpeed away from both.
    if (k % 2 == 1) EXPECT_GT(y, std::max(from, target) + bar->StartSpeed * 0.5f);
    else EXPECT_LT(y, std::min(from, target) - bar->StartSpeed * 0.5f);
  }
}

TEST_F(BarsTest, SettingTheStarCountRebuildsTheRowFromItsFirstStar) {
  bar->DoSetStartCount(5);
  ASSERT_EQ(bar->StarList.size(), 5u);
  // Stars stand 50 apart and the first is at 50, not 0, so five of them run from 50 to 250.
  for (size_t j = 0; j < 5; ++j) EXPECT_FLOAT_EQ(bar->StarList[j]->LocalPosition().x, 50.0f * (j + 1)) << j;
  // The first star is the original object kept in place, so handles to it survive a rebuild.
  EXPECT_EQ(bar->StarList[0].Get(), bar->StarObj.Get());
  EXPECT_EQ(f.Find("progressbar/shown/stars")->ChildCount(), 5u);
  auto* holder = bar->Bar->Parent()->GetComponent<platform::RectTransform>();
  // Five stars of 50 make 250. The holder's position is half its width, 125, and the end piece
  // sits 25 beyond the holder's width, at 275.
  EXPECT_FLOAT_EQ(holder->Size().x, 250);
  EXPECT_FLOAT_EQ(holder->Size().y, JindutiaoController::kBarHeight);
  EXPECT_FLOAT_EQ(holder->AnchoredPosition().x, 125);
  EXPECT_FLOAT_EQ(bar->EndBar->Parent()->GetComponent<platform::RectTransform>()->AnchoredPosition().x, 275);
  // Index 3 was out of range with three stars and is valid now, which shows that the check follows
  // the new count.
  bar->DoShowStar(3);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, true, true, true, false}));
  // A smaller count removes the surplus stars and also clears the marks of those kept, although
  // both were marked a moment ago.
  bar->DoSetStartCount(2);
  EXPECT_EQ(bar->StarList.size(), 2u);
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false}));
}

}  // namespace
