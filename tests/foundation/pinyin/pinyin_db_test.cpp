/*
 * Checks PinyinDB's parser, its conversions between numbered and tone-marked pinyin, and its
 * lookup tables against worked syllables. Numbered input such as hao3 and marked input such as hǎo
 * lead to the same split into initial, medial, final and tone, while text that is no syllable
 * gives no value. Some tests convert in a fixed order, since an earlier conversion must not change
 * a later answer.
 */
#include "foundation/pinyin/pinyin_db.h"

#include <gtest/gtest.h>

namespace PinyinDB_1_0 {
namespace {

struct Worked {
  std::string input;
  std::optional<Pinyin> parsed;
  std::optional<std::string> marked;
};

Pinyin P(std::string initial, std::string medial, std::string medial_show, std::string final, std::string final_show,
         std::string tone) {
  // Pinyin takes both stored parts before both shown ones, unlike the parameters here. All are
  // strings, so a swapped pair would still compile.
  return Pinyin{std::move(initial),     std::move(medial),     std::move(final),
                std::move(medial_show), std::move(final_show), std::move(tone)};
}

TEST(PinyinDB, WorkedExamples) {
  // The stored and the shown part differ where ü is spelled u: ju3 and jv3 both store v and show
  // u, while lv3 shows v too, since lu would be another syllable. A missing tone is allowed, but a
  // capital letter or tone 5 is not.
  const Worked rows[] = {
      {"hao3", P("h", "", "", "ao", "ao", "3"), "hǎo"},
      {"liu2", P("l", "", "", "iu", "iu", "2"), "liú"},
      {"gui4", P("g", "", "", "ui", "ui", "4"), "guì"},
      {"guo1", P("g", "u", "u", "o", "o", "1"), "guō"},
      {"zhuang4", P("zh", "u", "u", "ang", "ang", "4"), "zhuàng"},
      {"jiong3", P("j", "i", "i", "ong", "ong", "3"), "jiǒng"},
      {"ju3", P("j", "", "", "v", "u", "3"), "jǔ"},
      {"jv3", P("j", "", "", "v", "u", "3"), "jǔ"},
      {"xue2", P("x", "", "", "ve", "ue", "2"), "xué"},
      {"yuan2", P("y", "v", "u", "an", "an", "2"), "yuán"},
      {"yun2", P("y", "", "", "vn", "un", "2"), "yún"},
      {"lv3", P("l", "", "", "v", "v", "3"), "lǚ"},
      {"lve4", P("l", "", "", "ve", "ve", "4"), "lüè"},
      {"er2", P("", "", "", "er", "er", "2"), "ér"},
      {"ang3", P("", "", "", "ang", "ang", "3"), "ǎng"},
      {"ma", P("m", "", "", "a", "a", ""), "ma"},
      {"hǎo", P("h", "", "", "ao", "ao", "3"), "hǎo"},
      {"Ma1", std::nullopt, std::nullopt},
      {"a5", std::nullopt, std::nullopt},
      {"hm", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PinyinDB::ParsePinyin(row.input), row.parsed) << row.input;
    EXPECT_EQ(PinyinDB::PinyinToUnicode(row.input), row.marked) << row.input;
  }
}

TEST(PinyinDB, UnicodeToPlainMovesTheToneToTheEnd) {
  const std::pair<std::string, std::string> rows[] = {
      {"hǎo", "hao3"}, {"lǜ", "lv4"}, {"nü", "nv"}, {"ā", "a1"}, {"abc", "abc"}, {"", ""}, {"ǎü", "av"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(PinyinDB::UnicodeToPlain(in), out) << in;
}

TEST(PinyinDB, ToneTableAnswersDirectly) {
  EXPECT_EQ(PinyinDB::PinyinToUnicode("v"), "ü");
  EXPECT_EQ(PinyinDB::PinyinToUnicode("a1"), "ā");
  EXPECT_EQ(PinyinDB::PinyinToUnicode("ang3"), "ǎng");  // the claw machine's coin label
}

TEST(PinyinDB, RepeatedConversionGivesTheSameText) {
  const auto first = PinyinDB::PinyinToUnicode("zhuang4");
  EXPECT_EQ(PinyinDB::PinyinToUnicode("zhuang4"), first);
}

TEST(PinyinDB, RememberedToneLessVowelLeavesTheReverseTableAlone) {
  // Runs first, so that whatever it leaves behind is in place when the reverse conversions follow;
  // e must then still come back without a digit.
  EXPECT_EQ(PinyinDB::PinyinToUnicode("e"), "e");
  EXPECT_EQ(PinyinDB::UnicodeToPlain("hǎo"), "hao3");
  EXPECT_EQ(PinyinDB::UnicodeToPlain("e"), "e");
}

TEST(PinyinDB, MarkedAndPlainFormsParseAlike) {
  for (const char* plain : {"hao3", "lv4", "xue2", "yuan2", "zhuang4", "jiong3"}) {
    const auto marked = PinyinDB::PinyinToUnicode(plain);
    ASSERT_TRUE(marked) << plain;
    EXPECT_EQ(PinyinDB::ParsePinyin(*marked), PinyinDB::ParsePinyin(plain)) << plain;
  }
}

TEST(PinyinDB, NoTextGivesNoText) { EXPECT_EQ(PinyinDB::PinyinToUnicode(std::nullopt), std::nullopt); }

TEST(PinyinDB, InvalidInputIsNoSyllable) {
  // The literal is split after \xFF because a1 would otherwise be taken as further hex digits of
  // the escape.
  for (const char* text : {"ZHI1", "zh", "hao0", "xyz1", "hao3x",
                           "b\xFF"
                           "a1"})
    EXPECT_EQ(PinyinDB::PinyinToUnicode(text), std::nullopt) << text;
}

TEST(PinyinDB, TablePredicates) {
  EXPECT_TRUE(PinyinDB::IsInitial("zh"));
  EXPECT_FALSE(PinyinDB::IsInitial("a"));
  EXPECT_TRUE(PinyinDB::IsMedial("v"));
  EXPECT_FALSE(PinyinDB::IsMedial("a"));
  EXPECT_TRUE(PinyinDB::IsFinal("ue"));
  // iong is no final of its own: jiong splits into medial i and final ong.
  EXPECT_FALSE(PinyinDB::IsFinal("iong"));
  EXPECT_TRUE(PinyinDB::IsSingleFinal("v"));
  EXPECT_FALSE(PinyinDB::IsSingleFinal("ai"));
  EXPECT_FALSE(PinyinDB::IsSingleFinal(""));
}

TEST(PinyinDB, BasicDataInTeachingOrder) {
  const auto data = PinyinDB::GetPinyinBasicData();
  // An assertion, because the indexes below would run past a shorter list. The checked positions
  // cut the 47 entries into 6 + 23 + 18, starting at a, b and ai.
  ASSERT_EQ(data.size(), 47u);
  EXPECT_EQ(data.front(), "a");
  EXPECT_EQ(data[6], "b");
  EXPECT_EQ(data[23], "zh");
  EXPECT_EQ(data[29], "ai");
  EXPECT_EQ(data.back(), "ong");
}

}  // namespace
}  // namespace PinyinDB_1_0
