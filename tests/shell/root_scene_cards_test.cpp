// The selection scene's tables and unit cards: building the unit list and the lesson table, the cards' progress and
// what a click on each kind of card does.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <fmt/format.h>

#include "foundation/json_mapper/json_mapper.h"
#include "tests/shell/selection_fixture.h"

namespace shell_test {
namespace {

using Unit = SelectionScene::UnitInfo;

// Creates the folders on the way if needed. Binary mode keeps line ends as given, and the
// temporary stream closes at the end of its statement, so the file is complete when the function
// returns.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Tables read from a resources folder of the test's own.
struct Tables : ::testing::Test {
  // The unit list and the lesson table are static and outlive a test, so both are emptied first.
  // The resource cache and the loader are reset after the folder has changed, so that nothing
  // loaded from an earlier folder is served.
  Tables() {
    Navigator::Reset();
    SelectionScene::unitinfos.clear();
    platform::Paths::SetResourcesFolder(h.folder() / "resources");
    platform::Resources::Reset();
    CorvixEngine::Tools::ResetLoader();
  }
  ~Tables() override {
    Navigator::Reset();
    SelectionScene::unitinfos.clear();
  }
  // The cache is reset after the files are written, otherwise a table loaded earlier could hide
  // the new text.
  void Write(const std::string& units, const std::string& lessons) {
    WriteFile(h.folder() / "resources/Json/data_fuxikeyuansubiao.json", units);
    WriteFile(h.folder() / "resources/Json/data_lessoninfo.json", lessons);
    platform::Resources::Reset();
  }
  // Builds a JSON list of teaching units numbered from 1, with a comma before each entry but the
  // first. The doubled braces are fmt's way to write a single one, so a count of 2 gives entries
  // with lesson 1, title U1 and lesson 2, title U2.
  static std::string UnitList(int count) {
    std::string text = "[";
    for (int n = 1; n <= count; ++n)
      text += (n > 1 ? "," : "") + fmt::format(R"({{"lesson":{},"type":"教学课","title":"U{}","items":[]}})", n, n);
    return text + "]";
  }
  platform::testing::HeadlessEngine h;
};

TEST_F(Tables, UnitsMissingFromTheLessonFilePlayUnitOnesPartsUnderTheirOwnNumber) {
  // Units 1 and 2 are in the file and units 3 to 5 are not. Unit 2 carries the odd number 7 so
  // that a value kept from the file can be told from one derived from the position.
  Write(UnitList(5), R"({"1": [{"unit":1,"section":1,"ID":"A1","title":"one"},{"unit":1,"section":2,"ID":"A2"}],
                         "2": [{"unit":7,"section":1,"ID":"B1"}]})");
  SelectionScene::PrepareData();
  ASSERT_EQ(SelectionScene::unitinfos.size(), 5u);
  ASSERT_TRUE(Navigator::LessonInfo);
  const auto& table = *Navigator::LessonInfo;
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[1][0].unit, 7) << "a listed unit keeps the file's values";
  // The table counts from 0, so indexes 2 to 4 are units 3 to 5. Their rows repeat the two parts
  // of unit 1 with the unit number rewritten: index 2 holds A1 and A2 with unit 3.
  for (int u = 2; u < 5; ++u) {
    ASSERT_EQ(table[u].size(), 2u) << u;
    EXPECT_EQ(table[u][0].ID, "A1");
    EXPECT_EQ(table[u][0].title, "one");
    EXPECT_EQ(table[u][1].ID, "A2");
    for (const auto& part : table[u]) EXPECT_EQ(part.unit, u + 1) << "the copy has its own unit";
  }
  EXPECT_EQ(table[0][0].unit, 1);
}

TEST_F(Tables, ALessonFileWithoutUnitOneCannotBeBuilt) {
  // Unit 1 is the source for units that the file leaves out. Without it there is nothing to copy
  // from, so building throws and the lesson table stays unset.
  Write(UnitList(2), R"({"2": [{"unit":2,"ID":"B1"}]})");
  EXPECT_THROW(SelectionScene::PrepareData(), std::runtime_error);
  EXPECT_FALSE(Navigator::LessonInfo);
}

TEST_F(Tables, ASecondVisitReadsNeitherFile) {
  Write(UnitList(3), R"({"1": [{"unit":1,"ID":"A1"}]})");
  SelectionScene::PrepareData();
  // With the files deleted and the cache dropped, another read would have to fail and log an
  // error. The unchanged sizes and the empty error log show that the second call uses the tables
  // in memory.
  std::filesystem::remove_all(h.folder() / "resources/Json");
  platform::Resources::Reset();
  h.log().Clear();
  SelectionScene::PrepareData();
  EXPECT_EQ(SelectionScene::unitinfos.size(), 3u);
  EXPECT_EQ(Navigator::LessonInfo->size(), 3u);
  EXPECT_TRUE(h.log().Lines(platform::LogLevel::Error).empty()) << "nothing was looked for";
}

// The course's own tables: 21 units with reviews at 4, 10, 15 and 20 and the general review at 21.
TEST(CourseTables, TheSampleCourseHasTwentyOneUnitsWithAPlayablePartListEach) {
  platform::testing::HeadlessEngine h;
  Navigator::Reset();
  SelectionScene::unitinfos.clear();
  platform::Paths::SetResourcesFolder(platform::testing::SourceContent() / "resources");
  platform::Resources::Reset();
  CorvixEngine::Tools::ResetLoader();
  SelectionScene::PrepareData();
  const auto& units = SelectionScene::unitinfos;
  ASSERT_EQ(units.size(), 21u);
  // Collects the scene names of the whole course to find one that is used twice.
  std::set<std::string> scenes;
  for (size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(units[i].lesson, static_cast<int>(i) + 1);
    const bool review = i + 1 == 4 || i + 1 == 10 || i + 1 == 15 || i + 1 == 20;
    EXPECT_EQ(units[i].type, i + 1 == 21 ? SelectionScene::kGeneralReview
                             : review    ? SelectionScene::kUnitReview
                                         : SelectionScene::kTeachingUnit)
        << i;
    if (review) {
      EXPECT_TRUE(units[i].items.size() == 2 || units[i].items.size() == 3) << i;
    }
    const auto& parts = (*Navigator::LessonInfo)[i];
    // Teaching units have three to five parts, and both kinds of review have exactly two.
    if (units[i].type == SelectionScene::kTeachingUnit) EXPECT_TRUE(parts.size() >= 3 && parts.size() <= 5) << i;
    else EXPECT_EQ(parts.size(), 2u) << i;
    for (const auto& part : parts) {
      EXPECT_EQ(part.unit, units[i].lesson);
      // The common parts (the retry page, the extension page) are one scene of the shared bundle for every unit.
      if (part.ID == "CommonGame" || part.ID == "ExpandingPart") continue;
      // The uniqueness check comes before the test for common names, so a common part such as LPC
      // may also appear just once in the course. The two IDs skipped above are the exceptions.
      EXPECT_TRUE(scenes.insert(part.ID).second) << part.ID << " is not unique";
      // A unit's own scenes, or the shell's common parts of the shared bundle.
      const bool common = part.ID == "LPC" || part.ID == "TYCC" || part.ID == "NextEpisode" || part.ID == "SingleVideo";
      // The prefix is five characters long: unit 3 gives "PY03_", which is why the first five
      // characters of the ID are compared.
      EXPECT_TRUE(common || part.ID.substr(0, 5) == fmt::format("PY{:02d}_", units[i].lesson)) << part.ID;
    }
  }
  // The tables are static, so they are emptied again for the tests that follow.
  Navigator::Reset();
  SelectionScene::unitinfos.clear();
}

// A course of our own: a teaching unit, a general review, a unit review of items a and b, a general review and a
// unit review without items; every unit has one part.
struct Cards : SelectionFixture, ::testing::Test {
  static constexpr const char* kA = "zuanshi01";
  static constexpr const char* kB = "zuanshi02";
  // Cards are addressed by position from 0, so card 2 is unit 3, the review with two items.
  // General reviews stand both before and after it, at cards 1 and 3, so that a test can tell
  // which of them the review locks.
  Cards() {
    SelectionScene::unitinfos = {{1, SelectionScene::kTeachingUnit, "b p m f", {}},
                                 {2, SelectionScene::kGeneralReview, "总复习", {}},
                                 {3, SelectionScene::kUnitReview, "复习一", {kA, kB}},
                                 {4, SelectionScene::kGeneralReview, "总复习", {}},
                                 {5, SelectionScene::kUnitReview, "空复习", {}}};
    std::vector<std::vector<Navigator::GameParam>> table;
    for (int u = 1; u <= 5; ++u) table.push_back({Navigator::GameParam{u, 1, fmt::format("Fixture_U{}", u)}});
    Navigator::LessonInfo = table;
  }
  GameObject* Lock(size_t card) { return Body(card)->FindChild("bg/lock"); }
  GameObject* Slot(size_t card, size_t k) { return Body(card)->FindChild("bg/items")->GetChild(k); }
  // A slot has two pictures: child 0 for a missing item and child 1 for a collected one. Both are
  // checked, so a slot that shows both or neither does not count as collected.
  bool Collected(size_t card, size_t k) {
    return !Slot(card, k)->GetChild(0)->ActiveSelf() && Slot(card, k)->GetChild(1)->ActiveSelf();
  }
  // The unit whose part a jump began to load since the last click ("M3"); a jump that fails its download returns
  // to the selection and empties the location soon after, but this stays.
  static bool Opened(const char* unit_id) { return Navigator::Param == unit_id; }
  static bool OpenedAny() { return Navigator::Param.has_value(); }
  // Clears the last jump's parameter, the trace mark and the audio record before the press, so
  // that Opened, Traces and Played speak about this click alone.
  void Click(size_t card) {
    Navigator::Param.reset();
    MarkTraces();
    h.audio().Clear();
    CardButton(card)->Press();
  }
  // The whole line has to match, including the object that plays it, so the same clip from another
  // source does not count.
  bool Played(const std::string& clip) {
    for (const std::string& line : Plays())
      if (line == "play " + clip + " on Stacker") return true;
    return false;
  }
};

TEST_F(Cards, StarsOfATeachingCardFollowTheStoredBest) {
  struct Case {
    const char* stars;
    int lit;
  };
  // The stored text maps a card's position to its stars, and the test looks at card 0. A value of
  // 5 lights the three stars there are, an entry for card 2 lights none here, and a value that is
  // no number or a text that is no JSON counts as 0.
  const Case cases[] = {{R"({"0": 3})", 3},
                        {R"({"0": 2, "1": 3})", 2},
                        {R"({"0": 5})", 3},
                        {R"({"2": 3})", 0},
                        {R"({"0": "three"})", 0},
                        {"not json", 0},
                        {"", 0}};
  for (const Case& c : cases) {
    SelectionFixture::StoreValues(c.stars, "[]");
    Visit();
    int lit = 0;
    for (GameObject* star : Body(0)->FindChild("frame/stars")->Children())
      lit += star->GetComponent<platform::Button>()->Interactable();
    EXPECT_EQ(lit, c.lit) << c.stars;
    EXPECT_TRUE(h.log().Contains(std::string("stars: ") + c.stars)) << c.stars;
  }
}

TEST_F(Cards, AReviewWithOneOfTwoItemsIsLockedAndLocksTheGeneralReviewsAfterIt) {
  // One of the review's two items is stored, so its second slot stays empty and the review is
  // incomplete. That locks the review itself and the general review behind it, but not the one in
  // front.
  StoreValues("{}", R"(["zuanshi01"])");
  Visit();
  EXPECT_TRUE(Collected(2, 0));
  EXPECT_FALSE(Collected(2, 1));
  EXPECT_TRUE(Lock(2)->ActiveSelf());
  EXPECT_FALSE(Lock(1)->ActiveSelf()) << "a general review before it";
  EXPECT_TRUE(Lock(3)->ActiveSelf()) << "a general review after it";

  // A locked card still reports the click, with type 2 where a card that opens reports type 1. The
  // class number counts from 1, so card 2 is class_03.
  Click(2);
  EXPECT_EQ(Traces(), std::vector<std::string>{R"(click_class {"classid":"class_03","type":2})"});
  EXPECT_TRUE(Played("PY_jiesuoguanqia02"));
  EXPECT_FALSE(OpenedAny()) << "nothing opens";

  // The locked general review answers differently from the locked unit review: it shows the tip
  // page and plays another voice.
  Click(3);
  EXPECT_EQ(Traces(), std::vector<std::string>{R"(click_class {"classid":"class_04","type":2})"});
  EXPECT_TRUE(Page("Tip")->ActiveSelf());
  EXPECT_EQ(Page("Tip/Text")->GetComponent<platform::Text>()->GetText(), "请先完成前面的关卡");
  EXPECT_TRUE(Played("PY_tongyong14"));
  EXPECT_TRUE(Navigator::Location.empty());
}

TEST_F(Cards, CollectedItemsThatAreNoListOfNamesCountAsNone) {
  // What is wanted is a flat list of names. The cases include text that does not parse, an object,
  // a bare name, a list inside a list and null, and none of them may collect an item or stop the
  // cards from being built.
  const char* const cases[] = {"not json", R"({"zuanshi01": 1})", R"("zuanshi01")", R"([["zuanshi01"]])", "null", ""};
  for (const char* diamonds : cases) {
    StoreValues("{}", diamonds);
    Visit();
    EXPECT_FALSE(Collected(2, 0)) << diamonds;
    EXPECT_FALSE(Collected(2, 1)) << diamonds;
    EXPECT_TRUE(Lock(2)->ActiveSelf()) << diamonds;
    EXPECT_EQ(Controller()->CardActions().size(), 5u) << diamonds << ": the cards are wired all the same";
  }
}

TEST_F(Cards, ACompleteReviewPlaysItsUnlockVoiceOnceThenOpens) {
  // The order of the stored names and a name that belongs to no slot make no difference: the
  // review needs just its own two items to be there.
  StoreValues("{}", R"(["zuanshi02", "zuanshi01", "other"])");
  Visit();
  EXPECT_FALSE(Lock(2)->ActiveSelf());
  EXPECT_FALSE(Lock(3)->ActiveSelf());
  EXPECT_TRUE(Collected(2, 0) && Collected(2, 1));

  Click(2);
  EXPECT_EQ(Traces(), std::vector<std::string>{R"(click_class {"classid":"class_03","type":1})"});
  EXPECT_TRUE(Played("PY_jiesuoguanqia03"));
  // The note that the voice has played is stored under the card's position. The second visit below
  // finds it and skips the voice.
  EXPECT_EQ(Store().GetInt("tip_audio_2"), 1);
  EXPECT_FALSE(SelectionNavi()->Enabled()) << "the focus holds still while the voice plays";
  EXPECT_TRUE(Navigator::Location.empty());
  const auto voice =
      CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>("common/unitAudio/PY_jiesuoguanqia03.mp3");
  ASSERT_TRUE(voice);
  // The engine runs 64 frames per second here, so a voice of 5 seconds lasts 320 frames. Two
  // fewer, 318, stop just before its end, when the unit must still be closed.
  h.RunFrames(static_cast<int>(voice->Length() * 64) - 2);
  EXPECT_FALSE(OpenedAny()) << "not before the voice has ended";
  ASSERT_TRUE(h.RunUntil([] { return Opened("M3"); }, 10))
      << ::testing::PrintToString(h.log().Lines(platform::LogLevel::Warning))
      << ::testing::PrintToString(h.log().Lines(platform::LogLevel::Error));
  EXPECT_EQ(RootScene::MenuManager::unitID, "M3");

  // The first jump has to finish and its location be emptied before the scene is visited again, so
  // that the second click starts from a clean selection. The stored note stays in place.
  ASSERT_TRUE(SettleJumps());
  Navigator::Location.clear();
  Visit();
  Click(2);
  EXPECT_FALSE(Played("PY_jiesuoguanqia03")) << "the voice plays once per card";
  ASSERT_TRUE(h.RunUntil([] { return Opened("M3"); }, 3)) << "opens after a zero-second wait";
}

// An empty item list is a case of its own: no lock is drawn, yet the click is reported as type 2
// and does not open the unit.
TEST_F(Cards, AReviewWithoutItemsShowsNoLockButHoldsBackWithTheFirstVoice) {
  StoreValues("{}", "[]");
  Visit();
  EXPECT_FALSE(Lock(4)->ActiveSelf());
  EXPECT_EQ(Body(4)->FindChild("bg/items")->ChildCount(), 1u) << "the template slot only";
  Click(4);
  EXPECT_EQ(Traces(), std::vector<std::string>{R"(click_class {"classid":"class_05","type":2})"});
  EXPECT_TRUE(Played("PY_jiesuoguanqia01"));
  EXPECT_TRUE(Navigator::Location.empty());
}

TEST_F(Cards, ATeachingCardHandsItsUnitToTheMenuAndOpensItsFirstPart) {
  Visit();
  Click(0);
  EXPECT_EQ(Traces().front(), R"(click_class {"classid":"class_01","type":1})");
  EXPECT_EQ(RootScene::MenuManager::unitName, "b p m f");
  EXPECT_EQ(RootScene::MenuManager::unitID, "M1");
  // The jump counts unit and part from 0, while the names handed to the menu count from 1: card 0
  // is "M1" and jumps to {0, 0}.
  EXPECT_EQ(JumpedTo(), (std::vector<int>{0, 0}));
}

TEST_F(Cards, CardsDoNothingUntilTheFirstRefreshHasWiredThem) {
  Visit();
  // Building the cards again drops the actions wired during the visit, and the refresh that wires
  // new ones has not run yet. A click in this gap must leave no trace and open nothing.
  Controller()->InitSelectionContent();
  Click(0);
  EXPECT_TRUE(Traces().empty());
  EXPECT_TRUE(Navigator::Location.empty());
  EXPECT_TRUE(Controller()->CardActions().empty());
}

TEST_F(Cards, EachReviewSlotShowsItsOwnItemAlsoOverASharedMaterial) {
  Visit();
  auto shared = std::make_shared<platform::Material>();
  std::vector<platform::Image*> missing;
  for (size_t k = 0; k < 2; ++k) {
    auto* image = Slot(2, k)->GetChild(0)->GetComponent<platform::Image>();
    // Both pictures get the same material, so a texture written to it would show up in both slots.
    // The checks below ask for a different texture per picture and for the shared material to stay
    // without one.
    image->material = shared;
    missing.push_back(image);
  }
  const auto a = CorvixEngine::Tools::LoadResourceByPath<platform::Texture>("common/zuanshi/zuanshi01.png");
  const auto b = CorvixEngine::Tools::LoadResourceByPath<platform::Texture>("common/zuanshi/zuanshi02.png");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(missing[0]->MaterialTexture(), a);
  EXPECT_EQ(missing[1]->MaterialTexture(), b);
  EXPECT_FALSE(shared->HasTexture(platform::Material::kMainTexture));
  EXPECT_NE(missing[0]->sprite, missing[1]->sprite);
  // The collected picture of a slot uses the same sprite as the missing one.
  EXPECT_EQ(Slot(2, 1)->GetChild(1)->GetComponent<platform::Image>()->sprite, missing[1]->sprite);
}

TEST_F(Cards, MoreItemsThanSlotsGetSlotsMadeFromTheTemplatesFirst) {
  // Four items are more than the two of the ordinary course table here, so slots have to be added.
  // Only the last item is stored, which shows that an added slot follows its own item and not its
  // neighbour's.
  SelectionScene::unitinfos[2].items = {kA, kB, "zuanshi03", "zuanshi04"};
  StoreValues("{}", R"(["zuanshi04"])");
  Visit();
  GameObject* row = Body(2)->FindChild("bg/items");
  ASSERT_EQ(row->ChildCount(), 4u);
  for (GameObject* slot : row->Children()) EXPECT_EQ(slot->ChildCount(), 2u);
  EXPECT_TRUE(Collected(2, 3));
  EXPECT_FALSE(Collected(2, 2));
}

TEST_F(Cards, ARefreshThatFailsWhileLoggedInStillWiresEveryCard) {
  StoreValues(R"({"0": 2})", "[]");
  CacheHelper::s_session_token = "session";  // logged in, but the backend does not answer
  Visit();
  // The wiring comes after the refresh, and that first has to fail, so the test waits for the five
  // actions before it clicks.
  ASSERT_TRUE(WaitFor([&] { return Controller()->CardActions().size() == 5; }));
  int lit = 0;
  for (GameObject* star : Body(0)->FindChild("frame/stars")->Children())
    lit += star->GetComponent<platform::Button>()->Interactable();
  EXPECT_EQ(lit, 2) << "the device copy serves";
  Click(0);
  EXPECT_TRUE(Opened("M1")) << ::testing::PrintToString(h.log().Lines(platform::LogLevel::Warning));
}

TEST_F(Cards, AnUnlockWhoseVoiceIsMissingOpensAtOnceAndOneThatCannotOpenGivesTheFocusBack) {
  StoreValues("{}", R"(["zuanshi01", "zuanshi02"])");
  Visit();
  // The shared bundle is gone: no voice.
  CorvixEngine::Tools::ResetLoader({[] { return std::vector<CorvixEngine::Tools::BundleFilter>{}; }});
  Click(2);
  // The voice is noted as played even though it could not be loaded.
  EXPECT_EQ(Store().GetInt("tip_audio_2"), 1);
  // The voice would take 5 s (320 frames); without it the unit opens at once.
  ASSERT_TRUE(h.RunUntil([] { return OpenedAny(); }, 10)) << "a missing voice takes no time";

  ASSERT_TRUE(SettleJumps());
  Navigator::Location.clear();
  // Removing the note sends the second click through the voice step again, where the focus is
  // held. The unit then has no part to open, so the hold has to be released or the remote would
  // stay dead.
  Store().DeleteKey("tip_audio_2");
  Visit();
  CorvixEngine::Tools::ResetLoader({[] { return std::vector<CorvixEngine::Tools::BundleFilter>{}; }});
  Navigator::LessonInfo->clear();  // the unit names no part
  Click(2);
  h.RunFrames(3);
  EXPECT_FALSE(OpenedAny());
  EXPECT_TRUE(SelectionNavi()->Enabled());
  EXPECT_TRUE(h.log().Contains("unit 3 does not open"));
}

TEST_F(Cards, CourseDataThatDoesNotFitIsLoggedOnceAndNeverReadPastAnEnd) {
  // Card 0 now carries lesson 9, which disagrees with its position. The two extra units make seven
  // cards, and the lesson table is stretched to the same length.
  SelectionScene::unitinfos[0].lesson = 9;
  SelectionScene::unitinfos.push_back({6, SelectionScene::kTeachingUnit, "extra", {}});
  SelectionScene::unitinfos.push_back({7, SelectionScene::kTeachingUnit, "extra", {}});
  Navigator::LessonInfo->resize(7);
  Visit();
  // Two portraits and no number pictures are too few for seven cards, so building them has to stop
  // at the end of each list.
  Controller()->portraits.resize(2);
  Controller()->numbers.clear();
  // The visit already built the cards once and may have logged the same warnings. Clearing the log
  // makes the counts below cover the second build alone.
  h.log().Clear();
  Controller()->InitSelectionContent();
  int position_lines = 0, picture_lines = 0;
  for (const std::string& line : h.log().Lines(platform::LogLevel::Warning)) {
    position_lines += line.find("cards go by position") != std::string::npos;
    picture_lines += line.find("number pictures for 7 cards") != std::string::npos;
  }
  EXPECT_EQ(position_lines, 1);
  EXPECT_EQ(picture_lines, 1);
  // The misfit costs no card: the seven are still built, and the name comes from the lesson
  // number, so card 0 is "M9".
  EXPECT_EQ(Strip()->ChildCount(), 7u);
  EXPECT_EQ(Card(0)->Name(), "M9");
}

}  // namespace
}  // namespace shell_test
