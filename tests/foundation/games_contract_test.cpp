// What the games rely on of the foundation, exercised as the games use it: media of a unit bundle and built-in
// tables by path, children emptied and refilled in one frame, the mapper on the games' records and per-user
// values, and the syllables the letter games put together.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/corvix/resource_loader.h"
#include "foundation/corvix/tools.h"
#include "foundation/json_mapper/json_mapper.h"
#include "foundation/json_mapper/ordered_map.h"
#include "foundation/pinyin/pinyin_db.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/text_asset.h"
#include "platform/assets/texture.h"
#include "platform/scene/document.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"
#include "tests/foundation/json_mapper/mapper_fixture.h"
#include "tools/bundle_packer/packer.h"

namespace {

namespace fs = std::filesystem;
namespace Tools = CorvixEngine::Tools;
using JsonMapper_1_0::JsonMapper;
using platform::LogLevel;
using Strings = std::vector<std::string>;

// An ofstream does not create folders, and opening a file in a missing one fails without an
// exception, so the parents are made first. Binary mode keeps the bytes exactly as given.
void WriteFile(const fs::path& file, std::string_view content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// The target can have another name than the source. copy_file without options throws when the
// target exists, so a test may write each target once.
void CopyContent(const std::string& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(platform::testing::SourceContent() / "resources" / from, to);
}

// A headless engine whose built-in resources and unit bundle the test writes.
class LoaderForGames : public ::testing::Test {
 protected:
  // The resources folder, the built-in resources and the loader are set through static calls, so
  // they outlive a single test. The folder is set before the two resets, so whatever is loaded
  // afterwards comes from this test's own files. h is a member and is therefore already built when
  // this body runs.
  LoaderForGames() {
    platform::Paths::SetResourcesFolder(h.folder() / "resources");
    fs::create_directories(h.folder() / "resources");
    platform::Resources::Reset();
    Tools::ResetLoader();
  }
  // This body runs before h is destroyed, so the loader lets go of its state while the engine
  // still exists.
  ~LoaderForGames() override { Tools::ResetLoader(); }

  // Unit 3's bundle, as a download leaves it in the cache folder.
  void InstallUnit3(const fs::path& folder) {
    // An ASSERT in a helper returns from the helper alone. If packing fails, the test is marked as
    // failed but goes on to its lookups.
    std::string error;
    ASSERT_TRUE(tools::PackFolder(folder, platform::Paths::CacheFolder() / "QEV2/v1.0.3/py03.ab", error)) << error;
  }

  platform::testing::HeadlessEngine h;
};

TEST_F(LoaderForGames, UnitMediaAreOneObjectPerPathNamedAfterTheirFile) {
  const fs::path unit = h.folder() / "py03";
  // The source is star.png and the entry is apple_3.png, so the expected name "apple_3" can come
  // from the path in the bundle alone.
  CopyContent("Pictures/star.png", unit / "shuxue/Sprites/apple_3.png");
  CopyContent("Sounds/tone.wav", unit / "shuxue/Audios/tigan_1.wav");
  WriteFile(unit / "shuxue/Prefabs/Card.prefab", R"({"objects": [{"name": "Card"}]})");
  InstallUnit3(unit);
  // other_spelling differs from path only in the case of the first segment, such as "PY03" against
  // "py03". The prefab row repeats its path unchanged. The picture appears twice, once as a sprite
  // and once as a texture, so the kind asked for must decide what a path gives.
  struct Row {
    const platform::AssetKind& kind;
    std::string path, other_spelling, name;
  };
  const Row rows[] = {
      {platform::Sprite::Kind(), "PY03/shuxue/Sprites/apple_3.png", "py03/shuxue/Sprites/apple_3.png", "apple_3"},
      {platform::Texture::Kind(), "PY03/shuxue/Sprites/apple_3.png", "Py03/shuxue/Sprites/apple_3.png", "apple_3"},
      {platform::AudioClip::Kind(), "PY03/shuxue/Audios/tigan_1.wav", "py03/shuxue/Audios/tigan_1.wav", "tigan_1"},
      {platform::ObjectTemplate::Kind(), "PY03/shuxue/Prefabs/Card.prefab", "PY03/shuxue/Prefabs/Card.prefab", "Card"},
  };
  for (const Row& row : rows) {
    // The first lookup gives the object that the later ones are compared with. The ASSERT must
    // stop the test on null, since the next line calls a method on the result.
    const auto first = Tools::LoadResourceByPath(row.kind, row.path);
    ASSERT_NE(first, nullptr) << row.path;
    EXPECT_EQ(first->Name(), row.name) << row.path;
    EXPECT_EQ(Tools::LoadResourceByPath(row.kind, row.path), first) << row.path;
    // The other spelling must lead to the same object, not to an equal second one.
    EXPECT_EQ(Tools::LoadResourceByPath(row.kind, row.other_spelling), first) << row.other_spelling;
  }
  EXPECT_TRUE(h.log().Lines(LogLevel::Error).empty());
}

TEST_F(LoaderForGames, AMissingPictureIsNothingEveryTimeAndEachLookupIsLogged) {
  const fs::path unit = h.folder() / "py03";
  // The bundle holds one other picture, so it can be installed and searched, and the miss concerns
  // the entry rather than the bundle.
  CopyContent("Pictures/star.png", unit / "shuxue/Sprites/apple_3.png");
  InstallUnit3(unit);
  // The second round would show a miss that is remembered and then answered silently: it must
  // return null again and log again.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(Tools::LoadResourceByPath<platform::Sprite>("PY03/shuxue/Sprites/pear_9.png"), nullptr);
  // The message repeats the path as it was asked for, but names the bundle in lower case, "py03/".
  const std::string in_bundle = "Resource \"PY03/shuxue/Sprites/pear_9.png\" not found in bundle \"py03/\"";
  const std::string nowhere = "Resource \"PY03/shuxue/Sprites/pear_9.png\" not found";
  // Each lookup logs the miss in the bundle first and the overall miss second, so two lookups give
  // four lines in this order.
  EXPECT_EQ(h.log().Lines(LogLevel::Error), (Strings{in_bundle, nowhere, in_bundle, nowhere}));
}

TEST_F(LoaderForGames, BuiltInTablesAreOneTextReadDirectlyOrThroughTheLoader) {
  // The file on disk has the extension .json. The direct load leaves it out, while the loader must
  // accept the path with and without it and return the same object.
  WriteFile(h.folder() / "resources/Json/data_theme.json", R"({"M4": ["ba", "pa"]})");
  const auto direct = platform::Resources::Load<platform::TextAsset>("Json/data_theme");
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(direct->Text(), R"({"M4": ["ba", "pa"]})");
  EXPECT_EQ(Tools::LoadResourceByPath<platform::TextAsset>("Json/data_theme"), direct);
  EXPECT_EQ(Tools::LoadResourceByPath<platform::TextAsset>("Json/data_theme.json"), direct);
  // Entries are checked at every level, so a built-in path must not leave even a warning behind.
  EXPECT_TRUE(h.log().Entries().empty());
}

TEST(ChildrenForGames, APanelEmptiedAndRefilledInOneFrameKeepsOnlyTheNewChildren) {
  platform::testing::HeadlessEngine h;
  platform::GameObject* panel = h.engine().CreateObject("CardPanel");
  for (const char* card : {"old_1", "old_2"}) h.engine().CreateObject(card, panel);
  // Removal takes effect later: the two old cards still count until a frame has run. Code that
  // reads the child count or an index right after this call still meets them.
  Tools::RemoveAllChildren(*panel);
  for (const char* card : {"new_1", "new_2", "new_3"}) h.engine().CreateObject(card, panel);
  // Two old cards and three new ones.
  EXPECT_EQ(panel->ChildCount(), 5u) << "the old cards go only at the end of the frame";
  h.RunFrames(1);
  Strings left;
  // Reading by index also checks the order: the new cards move up to 0, 1 and 2 once the old ones
  // are gone.
  for (size_t i = 0; i < panel->ChildCount(); ++i) left.push_back(panel->GetChild(i)->Name());
  EXPECT_EQ(left, (Strings{"new_1", "new_2", "new_3"}));
}

// Records shaped as the games' are: parallel lists, nested lists, numbers of both kinds.
struct QuizRecord {
  std::vector<std::string> tigan_str_list;
  // The elements of a vector<bool> are proxies and not real bool objects, so the mapper cannot
  // bind a bool& to them as it could with other lists.
  std::vector<bool> answer_YesOrNo_list;
  std::vector<std::vector<std::string>> rounds;
  float jishi_time = 0;
  int32_t stars = 0;
  // One description serves reading and writing. The strings are the JSON names, and the order of
  // the calls is the order in which members are written.
  template <typename V>
  void Describe(V& v) {
    v.Field("tigan_str_list", tigan_str_list);
    v.Field("answer_YesOrNo_list", answer_YesOrNo_list);
    v.Field("rounds", rounds);
    v.Field("jishi_time", jishi_time);
    v.Field("stars", stars);
  }
};

using MapperForGames = JsonMapper_1_0::testing::MapperTest;

TEST_F(MapperForGames, ValuesAreWrittenCompactInTheirOrderWithUpperCaseEscapes) {
  JsonMapper_1_0::OrderedSet<std::string> cards;
  // The second "ni" is dropped and the first keeps its place, which leaves three entries.
  for (const char* word : {"ni", "hao", "ni", "妈妈"}) cards.Add(word);
  JsonMapper_1_0::OrderedMap<std::string, int32_t> stars;
  // "3" is added before "0", so sorted output would be noticed.
  stars.Add("3", 2);
  stars.Add("0", 3);
  QuizRecord record{{"一共有几个苹果？"}, {true, false}, {{"b", "p"}, {}}, 5.5f, 3};
  EXPECT_EQ(JsonMapper::ToJson(std::vector<std::string>{"b", "p", "m"}), R"(["b","p","m"])");
  EXPECT_EQ(JsonMapper::ToJson(cards), R"(["ni","hao","\u5988\u5988"])");
  EXPECT_EQ(JsonMapper::ToJson(stars), R"({"3":2,"0":3})");
  EXPECT_EQ(
      JsonMapper::ToJson(record),
      R"({"tigan_str_list":["\u4E00\u5171\u6709\u51E0\u4E2A\u82F9\u679C\uFF1F"],"answer_YesOrNo_list":[true,false],)"
      R"("rounds":[["b","p"],[]],"jishi_time":5.5,"stars":3})");
}

TEST_F(MapperForGames, RecordsReadNestedListsEscapesAndIntegersIntoFloatFields) {
  // The escapes are in lower case here, 5 has no fraction although its field is a float, and the
  // unknown member holds a nested value that must be skipped whole for "stars" to be reached.
  const auto record = JsonMapper::ToObject<QuizRecord>(
      R"({"tigan_str_list":["\u4e00\u5171", "b"], "rounds": [["zh", "ch"], ["a"]], "jishi_time": 5,)"
      R"( "unknown": {"x": [1]}, "stars": 2})");
  EXPECT_EQ(record.tigan_str_list, (Strings{"一共", "b"}));
  EXPECT_EQ(record.rounds, (std::vector<Strings>{{"zh", "ch"}, {"a"}}));
  EXPECT_EQ(record.jishi_time, 5.0f);
  EXPECT_EQ(JsonMapper::ToObject<QuizRecord>(R"({"jishi_time": 100000000000000000000})").jishi_time, 1e20f)
      << "an integer beyond 64 bits";
  EXPECT_EQ(record.stars, 2);
  EXPECT_EQ(log_->Lines(LogLevel::Warning), Strings{"field \"unknown\" not found"});
  const auto stars = JsonMapper::ToObject<JsonMapper_1_0::OrderedMap<std::string, int32_t>>(R"({"3":2,"12":1})");
  ASSERT_NE(stars.Find("12"), nullptr);
  EXPECT_EQ(*stars.Find("12"), 1);
}

TEST_F(MapperForGames, StoredValuesThatBreakTheirFormFailWithTheMappersTexts) {
  using Stars = JsonMapper_1_0::OrderedMap<std::string, int32_t>;
  struct Row {
    std::string what, message;
  };
  // The failures happen while this table is built; what holds the text each one gave. 2.5 is no
  // int32 at all, whereas 99999999999 is an integer above 2147483647 and gets the range message.
  const Row rows[] = {
      {ReadFailure<Stars>(""), "failed to parse map<string,int32>"},
      {ReadFailure<Stars>(R"({"3":"two"})"), "failed to parse int32"},
      {ReadFailure<Stars>(R"({"3":2.5})"), "failed to parse int32"},
      {ReadFailure<Stars>(R"({"3":99999999999})"), "value 99999999999 is outside the range of int32"},
      {ReadFailure<Strings>(R"(["ni",1])"), "failed to parse string"},
      {ReadFailure<Strings>(R"({"ni":1})"), "failed to parse list<string>"},
      {ReadFailure<QuizRecord>("[]"), "failed to parse " + JsonMapper_1_0::TypeOf<QuizRecord>().name},
  };
  // Only the start is compared, so a message may go on after the expected text.
  for (const Row& row : rows) EXPECT_EQ(row.what.substr(0, row.message.size()), row.message);
  // The array is never closed. Any std::exception will do here, as the text is not checked.
  EXPECT_THROW(JsonMapper::ToObject<Strings>(R"(["ni")"), std::exception);
}

TEST(PinyinForGames, TheShownPartsOfASyllablePutTogetherGiveItsPlainLetters) {
  using PinyinDB_1_0::PinyinDB;
  struct Row {
    std::string syllable, letters, tone, marked;
  };
  // The plain letter for ü is v after l, so "lǚ" gives "lv", but u after j, so "jǔ" gives "ju". A
  // syllable without a mark has an empty tone, and "zhuang4" shows that a digit is accepted in
  // place of the mark.
  const Row rows[] = {
      {"xué", "xue", "2", "xué"},           {"lǚ", "lv", "3", "lǚ"}, {"jǔ", "ju", "3", "jǔ"},
      {"yuán", "yuan", "2", "yuán"},        {"ma", "ma", "", "ma"},  {"ǎng", "ang", "3", "ǎng"},
      {"zhuang4", "zhuang", "4", "zhuàng"},
  };
  for (const Row& row : rows) {
    const auto parsed = PinyinDB::ParsePinyin(row.syllable);
    ASSERT_TRUE(parsed) << row.syllable;
    // The shown parts joined in this order must spell the syllable with nothing lost or doubled.
    EXPECT_EQ(parsed->initial + parsed->medial_show + parsed->final_show, row.letters) << row.syllable;
    EXPECT_EQ(parsed->tone, row.tone) << row.syllable;
    // This is the way back: "lv" and "3" become "lv3", which must turn into "lǚ" again.
    EXPECT_EQ(PinyinDB::PinyinToUnicode(row.letters + row.tone), row.marked) << row.syllable;
  }
  // An upper-case letter is refused, not converted.
  EXPECT_EQ(PinyinDB::ParsePinyin("Xue2"), std::nullopt);
}

}  // namespace
