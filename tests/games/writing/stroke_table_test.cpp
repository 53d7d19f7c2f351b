/*
 * Checks the stroke data for the writing game's keys and the trimming applied to it. The tables
 * are first held against one another: key sets, stroke counts per letter, and the letter counts of
 * longer keys. Geometry follows, with point spacing, dots, the common frame and some sample
 * coordinates. The last tests copy table strokes into drawable form, run CutLetterPath on the copy
 * in place and compare it with the untouched original. The tables are shared and only read here,
 * so the tests need no particular order.
 */
#include "games/writing/stroke_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace PY_Jiayouzhan {
namespace {

// Makes one drawable stroke per table path, in the same order and with the same number of points.
// Coordinates narrow from double to float here, so trimming results should be compared with
// another converted copy, not with the table.
std::vector<DrawStroke> AsDrawn(const KeyStrokes& strokes) {
  std::vector<DrawStroke> out;
  for (const StrokePath& stroke : strokes) {
    DrawStroke& points = out.emplace_back();
    for (const StrokePoint& p : stroke) points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  }
  return out;
}

// An unknown letter makes at() throw, which fails the test rather than giving a count of zero.
int StrokesOfLetter(char c) { return LetterTable().at(std::string(1, c)).strokcount; }

TEST(StrokeTable, HoldsTheKeysOfItsThreeTables) {
  EXPECT_EQ(StrokeKeys().size(), 63u);
  EXPECT_EQ(StrokeTable().size(), 63u);
  EXPECT_EQ(LetterTable().size(), 26u);
  // The 26 letters and 37 longer keys together make up the 63 keys above.
  EXPECT_EQ(MoreCutTable().size(), 37u);
  for (const std::string& key : StrokeKeys()) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(StrokeTable().contains(key));
    // Comparing the two flags for inequality is an exclusive or: a key that is both kinds, or
    // neither, fails.
    EXPECT_NE(IsSingleLetter(key), IsMultiLetterKey(key)) << "every key is exactly one of the two kinds";
  }
  size_t strokes = 0;
  for (const auto& [key, paths] : StrokeTable()) strokes += paths.size();
  EXPECT_EQ(strokes, 209u);
}

TEST(StrokeTable, StrokeCountsAgreeAcrossTheTables) {
  for (const std::string& key : StrokeKeys()) {
    SCOPED_TRACE(key);
    const KeyStrokes& paths = StrokeTable().at(key);
    if (IsSingleLetter(key)) {
      EXPECT_EQ(static_cast<int>(paths.size()), LetterTable().at(key).strokcount);
      continue;
    }
    // Holds one stroke count per letter of the key. For "zhi" it is 1, 2, 2, so the key must have
    // five paths.
    const std::vector<int>& per_letter = MoreCutTable().at(key);
    // Must stop the test on a mismatch, since the loop below indexes per_letter by position in the
    // key.
    ASSERT_EQ(per_letter.size(), key.size());
    EXPECT_EQ(static_cast<int>(paths.size()), std::accumulate(per_letter.begin(), per_letter.end(), 0));
    for (size_t i = 0; i < key.size(); ++i) EXPECT_EQ(per_letter[i], StrokesOfLetter(key[i])) << "letter " << i;
  }
}

TEST(StrokeTable, PointsAreAboutOneUnitApartAndDotsAreTwoPoints) {
  double sum = 0;
  size_t gaps = 0;
  for (const auto& [key, paths] : StrokeTable())
    for (size_t s = 0; s < paths.size(); ++s) {
      SCOPED_TRACE(key + " stroke " + std::to_string(s));
      const StrokePath& stroke = paths[s];
      ASSERT_GE(stroke.size(), 2u);
      // A two-point stroke is a dot, its second point 0.1 below the first. It is left out of the
      // spacing check, where a gap of 0.1 would fail the lower bound of 0.5.
      if (stroke.size() == 2) {
        EXPECT_NEAR(stroke[0].y - stroke[1].y, 0.1, 1e-9) << "a dot";
        EXPECT_DOUBLE_EQ(stroke[0].x, stroke[1].x);
        continue;
      }
      for (size_t i = 1; i < stroke.size(); ++i) {
        const double gap = std::hypot(stroke[i].x - stroke[i - 1].x, stroke[i].y - stroke[i - 1].y);
        EXPECT_LE(gap, 1.05);
        EXPECT_GT(gap, 0.5);
        sum += gap;
        ++gaps;
      }
    }
  // The mean runs over the gaps of all keys together, so a long stroke weighs more than a short
  // one; single gaps may still vary between 0.5 and 1.05.
  EXPECT_NEAR(sum / gaps, 1.0, 0.01);
}

TEST(StrokeTable, DotsAreWhereTheLettersHaveThem) {
  // Indexes count through the whole key. In "zhi", z has stroke 0, h has 1 and 2, and i has 3 and
  // 4, so the dot of i is stroke 4.
  const std::map<std::string, std::vector<size_t>> dots{{"i", {1}},     {"j", {1}},    {"v", {2, 3}}, {"zhi", {4}},
                                                        {"vn", {2, 3}}, {"ying", {3}}, {"b", {}},     {"yuan", {}}};
  for (const auto& [key, expected] : dots) {
    SCOPED_TRACE(key);
    std::vector<size_t> found;
    const KeyStrokes& paths = StrokeTable().at(key);
    for (size_t s = 0; s < paths.size(); ++s)
      if (paths[s].size() == 2) found.push_back(s);
    EXPECT_EQ(found, expected);
  }
}

TEST(StrokeTable, EveryKeyIsCentredInTheLetterFrame) {
  for (const auto& [key, paths] : StrokeTable()) {
    SCOPED_TRACE(key);
    // The limits start far outside the frame, so the first point replaces all four.
    double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
    for (const StrokePath& stroke : paths)
      for (const StrokePoint& p : stroke) {
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
      }
    // The two extremes cancel out only when the middle of the key lies at x = 0.
    EXPECT_NEAR(min_x + max_x, 0, 1e-6);
    EXPECT_GE(min_y, -50);
    EXPECT_LE(max_y, 134);
    EXPECT_GE(max_y, 75) << "every key reaches the height of the small letters";
  }
  for (const char* tall : {"b", "d", "f", "h", "k", "l"}) {
    double top = -1e9;
    for (const StrokePath& stroke : StrokeTable().at(tall))
      for (const StrokePoint& p : stroke) top = std::max(top, p.y);
    EXPECT_NEAR(top, 133, 1.5) << tall;
  }
  double bottom = 1e9;
  for (const StrokePath& stroke : StrokeTable().at("q"))
    for (const StrokePoint& p : stroke) bottom = std::min(bottom, p.y);
  EXPECT_NEAR(bottom, -49, 0.5);
}

TEST(StrokeTable, TellingRowsAreAsTheLetterFormsHaveThem) {
  struct Row {
    const char* key;
    size_t stroke;
    size_t points;  // 0: not checked
    StrokePoint first, last;
  };
  const Row rows[] = {
      {"i", 0, 81, {0.0127, 80.3903}, {-0.0127, 0.7041}},   {"i", 1, 2, {0.0127, 106.5664}, {0.0127, 106.4664}},
      {"l", 0, 132, {-0.0446, 133.0717}, {0.0444, 2.3574}}, {"o", 0, 259, {-0.1693, 81.2985}, {-0.1693, 81.2985}},
      {"t", 0, 0, {-4.7603, 109.1557}, {22.8229, 7.2478}},  {"t", 1, 37, {-22.8229, 78.7272}, {13.1619, 78.8751}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " stroke " + std::to_string(row.stroke));
    const StrokePath& stroke = StrokeTable().at(row.key).at(row.stroke);
    // The first stroke of "t" has 0 here, so only its end points are compared.
    if (row.points) {
      EXPECT_EQ(stroke.size(), row.points);
    }
    EXPECT_NEAR(stroke.front().x, row.first.x, 0.01);
    EXPECT_NEAR(stroke.front().y, row.first.y, 0.01);
    EXPECT_NEAR(stroke.back().x, row.last.x, 0.01);
    EXPECT_NEAR(stroke.back().y, row.last.y, 0.01);
  }
  const StrokePath& o = StrokeTable().at("o")[0];
  EXPECT_LT(o[1].x, o[0].x) << "the circle of o runs to the left from its top";
  EXPECT_NEAR(o[1].x, -1.1661, 0.01);

  // "ri" is "r" and "i" moved sideways, nothing else.
  const KeyStrokes& ri = StrokeTable().at("ri");
  const KeyStrokes& r = StrokeTable().at("r");
  const KeyStrokes& i = StrokeTable().at("i");
  ASSERT_EQ(ri.size(), 4u);
  for (size_t s = 0; s < 4; ++s) {
    const StrokePath& copy = ri[s];
    // The first two strokes of "ri" come from r, the other two from i, whose own numbering starts
    // again at 0.
    const StrokePath& original = s < 2 ? r[s] : i[s - 2];
    ASSERT_EQ(copy.size(), original.size());
    // The shift is read from the first point and must then fit the rest of the stroke to 1e-9,
    // which rules out scaling or reshaping; y has to stay the same.
    const double dx = copy[0].x - original[0].x;
    EXPECT_NEAR(dx, s < 2 ? -12.513 : 34.238, 0.05);
    for (size_t p = 0; p < copy.size(); ++p) {
      EXPECT_NEAR(copy[p].x - original[p].x, dx, 1e-9);
      EXPECT_DOUBLE_EQ(copy[p].y, original[p].y);
    }
  }
}

TEST(StrokeTable, GetStepStepGivesTheLettersOfAMultiLetterKeyOnly) {
  EXPECT_EQ(GetStepStep("b"), std::vector<int>());
  EXPECT_EQ(GetStepStep("not a key"), std::vector<int>());
  EXPECT_EQ(GetStepStep(""), std::vector<int>());
  EXPECT_EQ(GetStepStep("yuan"), (std::vector<int>{2, 2, 2, 2}));
  EXPECT_EQ(GetStepStep("zhi"), (std::vector<int>{1, 2, 2}));
  // Compares addresses, so both calls must return a reference to the same object.
  EXPECT_EQ(&MoreCutTable(), &MoreCutTable()) << "built once";
  EXPECT_EQ(&StrokeTable(), &StrokeTable());
}

// Which points of which stroke the trimming takes away: stroke index -> (from the start, from the end).
struct Trim {
  // Strokes absent from the map must come through unchanged. In "yuan" the letters start at
  // strokes 0, 2, 4 and 6, so the entry for 4 belongs to the a.
  const char* key;
  std::map<size_t, std::pair<int, int>> removed;
};

TEST(CutLetterPath, TrimsTheMarkedStrokeOfEachLetter) {
  const Trim cases[] = {
      {"i", {}},
      {"a", {{0, {10, 10}}}},
      {"ang", {{0, {10, 10}}, {4, {10, 10}}}},
      {"e", {{0, {10, 0}}}},
      {"ve", {{0, {0, 10}}, {4, {10, 0}}}},
      {"yuan", {{0, {0, 10}}, {2, {0, 10}}, {4, {10, 10}}}},
      {"q", {{0, {15, 10}}}},
      {"b", {}},
  };
  for (const Trim& c : cases) {
    SCOPED_TRACE(c.key);
    const std::vector<DrawStroke> original = AsDrawn(StrokeTable().at(c.key));
    std::vector<DrawStroke> trimmed = original;
    CutLetterPath(c.key, trimmed);
    ASSERT_EQ(trimmed.size(), original.size());
    for (size_t s = 0; s < original.size(); ++s) {
      const auto it = c.removed.find(s);
      const auto [front, back] = it == c.removed.end() ? std::pair(0, 0) : it->second;
      // Cuts the expected range out of the original. This needs at least front + back points in
      // the stroke, or the iterators would cross.
      const DrawStroke expected(original[s].begin() + front, original[s].end() - back);
      EXPECT_TRUE(trimmed[s] == expected)
          << "stroke " << s << ": " << trimmed[s].size() << " points, expected " << expected.size();
    }
  }
}

TEST(CutLetterPath, AStrokeShorterThanItsTrimKeepsTwoPoints) {
  // The start is trimmed ahead of the end, and both stop at two points. With 22 points, 10 go from
  // each side and 2 stay. With 21, the start still loses 10 but the end only 9. With 11, the start
  // stops after 9 and the end loses nothing.
  struct Case {
    size_t points;
    size_t kept;
    platform::Vec2 first;  // of the kept points
  };
  // "a" takes 10 from each end of its first stroke.
  const Case cases[] = {{30, 10, {10, 0}}, {22, 2, {10, 0}}, {21, 2, {10, 0}}, {12, 2, {10, 0}},
                        {11, 2, {9, 0}},   {3, 2, {1, 0}},   {2, 2, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    std::vector<DrawStroke> strokes(2);
    // Each x equals the point's index, so the x of the first kept point tells how many were taken
    // from the start.
    for (size_t i = 0; i < c.points; ++i) strokes[0].push_back({static_cast<float>(i), 0});
    // The second stroke of "a" has no trim and must keep both its points.
    strokes[1] = {{0, 0}, {0, 1}};
    CutLetterPath("a", strokes);
    ASSERT_EQ(strokes[0].size(), c.kept);
    EXPECT_EQ(strokes[0].front().x, c.first.x);
    EXPECT_EQ(strokes[1].size(), 2u);
  }
  std::vector<DrawStroke> none;
  CutLetterPath("yuan", none);  // a key given without its strokes trims nothing
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace PY_Jiayouzhan
