// The quiz's stored results: the answer record on the device under one key rule for writer and reader, and the
// per-user "stars" and "diamonds" updated against the local backend, read within bounds.
#include <gtest/gtest.h>

#include "games/quiz/maths_quiz/answer_record.h"
#include "games/quiz/stored_values.h"
#include "platform/settings/settings.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "shell/root_scene.h"
#include "tests/games/quiz/quiz_fixture.h"
#include "tests/games/support/game_services_test.h"

namespace quiz_test {
namespace {

using Strings = std::vector<std::string>;
namespace Q = QEV_Math_Dati_1_0;

// Two questions, with the right picture on the left in the first and on the right in the second.
// No two of the lists are equal, so a round trip that mixed up two of them would fail the
// comparison.
AnswerRecord Sample() {
  return AnswerRecord{{"一共几个？", "b"},
                      {"PY030401T", "PY030402T"},
                      {"PY030401T", "PY030402F"},
                      {"PY030401F", "PY030402T"},
                      {true, false}};
}

class AnswerRecordTest : public ::testing::Test {
 protected:
  // The unit id and the navigator's state are static and would reach the next test. This body runs
  // before the member h is destroyed, so both are reset while the engine still exists.
  ~AnswerRecordTest() override {
    RootScene::MenuManager::unitID.clear();
    Navigator::Reset();
  }
  platform::testing::HeadlessEngine h;
};

TEST_F(AnswerRecordTest, TheTextFormHoldsTheFiveListsInOrderAndReadsBackWithAnyEscaping) {
  // The writer's form is pinned to the character: no spaces, the five keys in this order, and a
  // non-ASCII character as an escape with upper-case hex digits. The raw literal keeps the
  // backslash, so the escape itself is compared.
  EXPECT_EQ(Q::RecordText(AnswerRecord{{"几"}, {"a"}, {"a"}, {"b"}, {true}}),
            R"({"tigan_str_list":["\u51E0"],"true_name_list":["a"],"left_sprite_name_list":["a"],)"
            R"("right_sprite_name_list":["b"],"answer_YesOrNo_list":[true]})");
  EXPECT_EQ(Q::ParseRecord(Q::RecordText(Sample())), Sample());
  // The reader takes more forms than the writer makes: lower-case hex digits, plain UTF-8, spaces
  // and another set of keys. The three lists left out here do not void the record.
  EXPECT_EQ(
      Q::ParseRecord(R"({"tigan_str_list":["\u51e0", "几"], "answer_YesOrNo_list":[false, true]})").tigan_str_list,
      (Strings{"几", "几"}));
}

TEST_F(AnswerRecordTest, EmptyOrMalformedTextIsAnEmptyRecord) {
  // One bad part voids the whole record: numbers where flags belong, or a string where a list
  // belongs, give the same result as text that is no JSON.
  for (const char* text :
       {"", "not json", "[]", "null", R"({"answer_YesOrNo_list": [1, 2]})", R"({"tigan_str_list": "one"})"})
    EXPECT_EQ(Q::ParseRecord(text), AnswerRecord{}) << text;
  EXPECT_EQ(Q::ParseRecord(std::string(games::quiz::kMaxStoredText + 1, ' ')), AnswerRecord{}) << "over the cap";
}

TEST_F(AnswerRecordTest, WriterAndReaderMeetUnderOneKeyForEveryFormOfTheUnitId) {
  struct Row {
    std::string writer_id;                 // RootScene::MenuManager::unitID ("" none)
    std::optional<std::string> reader_id;  // Navigator::Param
    std::string key;                       // where the record is stored
    bool reader_finds;
  };
  // The key is "M" and the unit's number without leading zeros, so "M03" and "MM12" are stored
  // under "M3" and "M12". An id without a number falls back to "M1", both when it is empty and
  // when it is "Mx".
  const Row rows[] = {
      {"M3", "M3", "M3", true}, {"M03", "M3", "M3", true}, {"MM12", "M12", "M12", true}, {"", std::nullopt, "M1", true},
      {"Mx", "Mx", "M1", true}, {"M5", "M6", "M5", false},  // another unit's record is never read
  };
  for (const Row& row : rows) {
    // Without this a record from an earlier row could answer for the current one: the second row
    // would find the first row's "M3" even if its own had gone elsewhere.
    platform::Settings::Default().DeleteAll();
    RootScene::MenuManager::unitID = row.writer_id;
    Navigator::Param = row.reader_id;
    Q::SaveAnswerRecord(Sample(), 1);
    // The writer's key is checked by name before the reader is asked, so a writer and a reader
    // that agreed on a wrong key would still fail. The number passed to the save has its own
    // entry, the same key with "_True" added.
    EXPECT_EQ(Q::StoredRecord(row.key), Sample()) << row.writer_id;
    EXPECT_EQ(platform::Settings::Default().GetInt(row.key + "_True"), 1) << row.writer_id;
    EXPECT_EQ(Q::LoadAnswerRecord(), row.reader_finds ? Sample() : AnswerRecord{}) << row.writer_id;
  }
  EXPECT_TRUE(h.log().Contains("___json"));
  EXPECT_TRUE(h.log().Contains("2数量"));
}

TEST(StoredValues, StarsAreReadWithinBounds) {
  platform::testing::HeadlessEngine h;
  struct Row {
    std::string text, read;
  };
  // A bad entry is dropped alone and the others stay, in the order of the text: "two" is lost
  // while "4":1 is kept. Unit keys pass up to 98 and fail at 99 and at -1; star counts of 0 and 3
  // pass, 99 and 2.5 do not.
  const Row rows[] = {
      {R"({"3":2,"0":3})", R"({"3":2,"0":3})"},
      {"", "{}"},
      {"not json", "{}"},
      {R"(["3"])", "{}"},
      {R"({"3":"two","4":1})", R"({"4":1})"},
      {R"({"3":99,"-1":2,"x":1,"99":1,"2":2.5})", "{}"},
      {R"({"98":3,"0":0})", R"({"98":3,"0":0})"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(games::quiz::StarsText(games::quiz::ParseStars(row.text)), row.read) << row.text;
}

TEST(StoredValues, ListsAreArraysOfShortStringsUnderTheirCap) {
  platform::testing::HeadlessEngine h;
  struct Row {
    std::string text;
    Strings read;
  };
  // A list is taken whole or not at all, unlike the stars: one number among the strings, or one
  // entry a single character over the cap, leaves it empty, so ["a",1] does not give "a".
  const Row rows[] = {
      {R"(["妈妈","ba"])", {"妈妈", "ba"}},
      {R"(["\u5988\u5988"])", {"妈妈"}},
      {"", {}},
      {R"({"a":1})", {}},
      {R"(["a",1])", {}},
      {"[\"" + std::string(games::quiz::kMaxEntryText + 1, 'a') + "\"]", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(games::quiz::ParseWordList(row.text), row.read) << row.text;
  std::string many = "[";
  // Counting up to and including the cap writes one entry too many, which is enough to refuse the
  // list. The comma goes before every entry but the first.
  for (size_t i = 0; i <= games::quiz::kMaxListEntries; ++i) many += (i ? ",\"w\"" : "\"w\"");
  EXPECT_TRUE(games::quiz::ParseWordList(many + "]").empty());
  EXPECT_EQ(games::quiz::ParseBoundedInt("25", 0, 100), 25);
  // The text must be digits from end to end. "1e2" is refused although 100 would be in range, and
  // "101" fails by one.
  for (const char* text : {"", "-1", "2x", "101", "1e2", " 5"})
    EXPECT_EQ(games::quiz::ParseBoundedInt(text, 0, 100), std::nullopt) << text;
}

class QuizResultsTest : public games_test::GameServicesTest {
 protected:
  void SetUp() override {
    GameServicesTest::SetUp();
    FillUnitInfos();
    // Unit 4 is the one FillUnitInfos gives items, "zuanshi01" being the first. Its location is 3,
    // counted from 0, which is why its stars stand under the key "3".
    EnterUnit(4);
    account_ = LogInNewAccount();
  }
  void TearDown() override {
    RootScene::RootScene::unitinfos.clear();
    RootScene::MenuManager::unitID.clear();
    GameServicesTest::TearDown();
  }
  // Runs the update and waits until the backend holds a value different from before (or nothing changes).
  std::optional<std::string> After(const std::string& key, const std::function<void()>& update, int max_frames = 400) {
    const auto before = backend_->KeyData(account_, key);
    update();
    // An update that leaves the value as it was never meets this condition and uses up max_frames.
    // Tests that expect no change therefore pass a small number such as 30 or 40.
    Pump([&] { return backend_->KeyData(account_, key) != before; }, max_frames);
    Settle();
    return backend_->KeyData(account_, key);
  }
  int32_t account_ = 0;
};

TEST_F(QuizResultsTest, TheBestStarsOfAUnitStayAndAnUnreadableValueStartsAfresh) {
  struct Row {
    std::optional<std::string> stored;
    int stars;
    std::string after;
  };
  // The stored count only goes up: 3 stays 3 after a result of 2, and 1 becomes 3 after a result
  // of 3. Other units' entries are kept if readable; in the last row "x" and unit 400 are dropped,
  // and only the new star is written.
  const Row rows[] = {
      {R"({"3":3})", 2, R"({"3":3})"}, {R"({"3":1})", 3, R"({"3":3})"},       {std::nullopt, 2, R"({"3":2})"},
      {"not json", 2, R"({"3":2})"},   {R"({"0":1})", 2, R"({"0":1,"3":2})"}, {R"({"3":"x","400":2})", 1, R"({"3":1})"},
  };
  for (const Row& row : rows) {
    // The cache and the settings mirror may still hold the previous row's stars. With both
    // cleared, the update has to start from the value put into the backend below.
    CacheHelper::s_key_data_cache.clear();
    platform::Settings::Default().DeleteKey("key_data:stars");
    backend_->SetKeyData(account_, "stars", row.stored.value_or(""));
    // Only the first row expects the value to stay, so it alone gets the short wait.
    const std::optional<std::string> after = After(
        "stars", [&] { Q::SaveBestStars(row.stars); }, row.stored == row.after ? 40 : 400);
    EXPECT_EQ(after, row.after) << row.stored.value_or("(none)") << " + " << row.stars;
  }
}

TEST_F(QuizResultsTest, TheUnitsDiamondIsAddedOnceAndAFailureKeepsTheMirror) {
  backend_->SetKeyData(account_, "diamonds", R"(["zuanshi09"])");
  // The new diamond goes to the end of the list and the one already there keeps its place.
  EXPECT_EQ(After("diamonds", [] { Q::AddDiamond(); }), R"(["zuanshi09","zuanshi01"])");
  EXPECT_TRUE(Engine().log().Contains("diamond: zuanshi01"));
  CacheHelper::s_key_data_cache.clear();
  EXPECT_EQ(After(
                "diamonds", [] { Q::AddDiamond(); }, 30),
            R"(["zuanshi09","zuanshi01"])")
      << "no duplicate";
  CacheHelper::s_key_data_cache.clear();
  // A list that already holds the diamond twice is still written back, with the repeat removed.
  backend_->SetKeyData(account_, "diamonds", R"(["zuanshi01","zuanshi01"])");
  EXPECT_EQ(After("diamonds", [] { Q::AddDiamond(); }), R"(["zuanshi01"])");

  CacheHelper::s_key_data_cache.clear();
  backend_->SetKeyData(account_, "diamonds", "[]");
  // The fault is set after the backend got its "[]", and it answers one request only, the save
  // made by the next update.
  Fault(R"({"path": "/qev/v1/set_key_data", "status": 500, "times": 1})");
  EXPECT_EQ(After(
                "diamonds", [] { Q::AddDiamond(); }, 30),
            "[]");
  EXPECT_TRUE(Engine().log().Contains("diamonds: SaveData"));
  EXPECT_EQ(platform::Settings::Default().GetString("key_data:diamonds"), "[]") << "the mirror keeps its text";
  // A save refused by the backend is logged but does not raise this flag, which marks a diamond
  // whose id could not be found, as the next test shows.
  EXPECT_EQ(platform::Settings::Default().GetInt(Q::kDiamondFailedKey), 0);
}

TEST_F(QuizResultsTest, ADiamondWithoutAnIdSetsTheFailureFlagAndChangesNothing) {
  struct Row {
    std::string what;
    std::function<void()> setup;
  };
  // Each row breaks the way to the id at another step. FillUnitInfos makes four records and gives
  // items to unit 4 alone, so location 2 finds a unit with no items and location 20 finds no unit.
  const Row rows[] = {
      {"no unit records", [] { RootScene::RootScene::unitinfos.clear(); }},
      {"no location", [] { Navigator::Location.clear(); }},
      {"a unit without items",
       [] {
         Navigator::Location = {2, 0};
       }},
      {"a location past the units",
       [] {
         Navigator::Location = {20, 0};
       }},
  };
  for (const Row& row : rows) {
    // Each setup damages the records or the location, and the update raises the flag, so all three
    // are restored before the next row.
    FillUnitInfos();
    EnterUnit(4);
    platform::Settings::Default().DeleteKey(Q::kDiamondFailedKey);
    row.setup();
    // The account is new for this test and has no "diamonds" entry, so nullopt shows that nothing
    // was written, not even an empty list.
    EXPECT_EQ(After(
                  "diamonds", [] { Q::AddDiamond(); }, 30),
              std::nullopt)
        << row.what;
    EXPECT_EQ(platform::Settings::Default().GetInt(Q::kDiamondFailedKey), 1) << row.what;
  }
}

}  // namespace
}  // namespace quiz_test
