/*
 * Supplies the stroke points of every key and the tables that say how a key is split into steps
 * and trimmed. StrokeBuilder turns lines and arcs into evenly spaced points, Letters builds the
 * single letters from them, and Compose sets letters side by side for longer keys; StrokeTable
 * does this once and keeps the result. LetterTable and MoreCutTable hold stroke counts that must
 * agree with the strokes in Letters, because CutLetterPath and the animation find a letter's
 * strokes by adding up these counts.
 */
#include "games/writing/stroke_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace PY_Jiayouzhan {
namespace {

// A stroke authored as a chain of straight and circular pieces, flattened finely and then resampled at equal
// steps of at most one unit along its length.
class StrokeBuilder {
 public:
  // Pieces are chained by their end points: a piece that starts where the last one ended adds that
  // point only once, and one that starts elsewhere is joined to it by a straight segment.
  StrokeBuilder& Line(double x0, double y0, double x1, double y1) {
    Add({x0, y0});
    Add({x1, y1});
    return *this;
  }
  // A circular arc around (cx, cy) from angle a0 to a1 in degrees (counter-clockwise when a1 > a0).
  StrokeBuilder& Arc(double cx, double cy, double r, double a0, double a1) {
    // Four steps per degree, and at least two: an arc from 30 to 330 degrees gets 1200.
    const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(a1 - a0) * 4)));
    for (int i = 0; i <= steps; ++i) {
      const double a = (a0 + (a1 - a0) * i / steps) * std::numbers::pi / 180;
      Add({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return *this;
  }
  // Needs at least one piece. The result has at least two points, both ends included, and
  // neighbours at most one unit apart along the stroke.
  StrokePath Build() const {
    double length = 0;
    for (size_t i = 1; i < fine_.size(); ++i) length += Distance(fine_[i - 1], fine_[i]);
    // The small allowance keeps rounding from adding an interval: a length a hair above 80 still
    // gives 80 intervals and 81 points, while 78.4 gives 79 intervals.
    const int intervals = std::max(1, static_cast<int>(std::ceil(length - 1e-9)));
    const double step = length / intervals;
    StrokePath out{fine_.front()};
    double walked = 0;  // along the fine polyline up to fine_[i - 1]
    size_t i = 1;
    for (int k = 1; k < intervals; ++k) {
      const double target = step * k;
      // Targets only grow, so one pass over the fine points is enough. As k stays below intervals,
      // the target falls a full step short of the end and i remains a valid index.
      while (i < fine_.size() && walked + Distance(fine_[i - 1], fine_[i]) < target) {
        walked += Distance(fine_[i - 1], fine_[i]);
        ++i;
      }
      const double piece = Distance(fine_[i - 1], fine_[i]);
      // The share of the current piece that lies before the target. On a straight stem of 80 the
      // only piece is the whole stem, so k = 20 gives t = 0.25.
      const double t = piece > 0 ? (target - walked) / piece : 0;
      out.push_back(
          {fine_[i - 1].x + (fine_[i].x - fine_[i - 1].x) * t, fine_[i - 1].y + (fine_[i].y - fine_[i - 1].y) * t});
    }
    // The end is copied instead of computed, so it is exact.
    out.push_back(fine_.back());
    return out;
  }

 private:
  static double Distance(StrokePoint a, StrokePoint b) { return std::hypot(b.x - a.x, b.y - a.y); }
  void Add(StrokePoint p) {
    // Leaves out repeated points, which would give pieces of no length.
    if (fine_.empty() || Distance(fine_.back(), p) > 1e-9) fine_.push_back(p);
  }
  std::vector<StrokePoint> fine_;
};

// Exactly two points, by which DrawLineRender::Refresh recognises a stroke to be shown whole at
// once.
StrokePath Dot(double x, double y) { return {{x, y}, {x, y - 0.1}}; }

struct Box {
  double min_x = 0, max_x = 0;
  double Width() const { return max_x - min_x; }
};

// Covers x only. It starts from the first point, since a box starting at 0 would wrongly include 0
// for strokes that lie to one side. The first stroke must have a point.
Box BoxOf(const KeyStrokes& strokes) {
  Box box{strokes.front().front().x, strokes.front().front().x};
  for (const StrokePath& stroke : strokes)
    for (const StrokePoint& p : stroke) {
      box.min_x = std::min(box.min_x, p.x);
      box.max_x = std::max(box.max_x, p.x);
    }
  return box;
}

void Shift(KeyStrokes& strokes, double dx) {
  for (StrokePath& stroke : strokes)
    for (StrokePoint& p : stroke) p.x += dx;
}

// Strokes reaching from x = 0 to 52, as in "n", are moved by -26 and then reach from -26 to 26.
KeyStrokes Centred(KeyStrokes strokes) {
  const Box box = BoxOf(strokes);
  Shift(strokes, -(box.min_x + box.max_x) / 2);
  return strokes;
}

// Round parts shared by several letters: a bowl of radius 40 around (0, 40) written counter-clockwise from its
// upper right, and the hump of "n", "h" and "m" from the stem over to its right leg.
StrokePath LeftBowl(double x, double from, double to) { return StrokeBuilder().Arc(x, 40, 40, from, to).Build(); }
// Runs clockwise from the upper left over the right side to the lower left, leaving the side
// towards the stem open.
StrokePath RightBowl(double stem) { return StrokeBuilder().Arc(stem + 40, 40, 40, 150, -150).Build(); }
// With r = 26 the stroke starts at (stem, 54), peaks at (stem + 26, 80) and comes down at stem +
// 52 to 0.
StrokePath Hump(double stem, double r) {
  return StrokeBuilder().Arc(stem + r, 54, r, 180, 0).Line(stem + 2 * r, 54, stem + 2 * r, 0).Build();
}
StrokePath Stem(double x, double top, double bottom) { return StrokeBuilder().Line(x, top, x, bottom).Build(); }
// Goes straight down to -25, then curves left through its lowest point at (x - 20, -45) and a
// little way up again.
StrokePath HookedStem(double x) { return StrokeBuilder().Line(x, 80, x, -25).Arc(x - 20, -25, 20, 0, -150).Build(); }
// Goes down to 26, turns through the lowest point at height 0 and ends at (stem + 52, 26), where
// the letter's second stem passes.
StrokePath UBowl(double stem) {
  return StrokeBuilder().Line(stem, 80, stem, 26).Arc(stem + 26, 26, 26, 180, 360).Build();
}

// The school forms of the 26 letters, each centred on x = 0.
std::map<char, KeyStrokes> Letters() {
  // The order of the strokes in each entry is the order in which they are animated, and the cut
  // index in LetterTable refers to it.
  std::map<char, KeyStrokes> l;
  l['a'] = {LeftBowl(0, 30, 330), Stem(40, 80, 0)};
  l['b'] = {Stem(-40, 133, 0), RightBowl(-40)};
  l['c'] = {LeftBowl(0, 50, 310)};
  l['d'] = {LeftBowl(0, 30, 330), Stem(40, 133, 0)};
  l['e'] = {StrokeBuilder().Line(-38, 40, 38, 40).Arc(0, 40, 38, 0, 320).Build()};
  l['f'] = {StrokeBuilder().Arc(16, 117, 16, 30, 180).Line(0, 117, 0, 0).Build(),
            StrokeBuilder().Line(-25, 80, 36, 80).Build()};
  l['g'] = {LeftBowl(0, 30, 330), HookedStem(40)};
  l['h'] = {Stem(0, 133, 0), Hump(0, 26)};
  l['i'] = {StrokeBuilder().Line(0.0127, 80.3903, -0.0127, 0.7041).Build(), Dot(0.0127, 106.5664)};
  l['j'] = {HookedStem(0), Dot(0, 106.5664)};
  l['k'] = {Stem(0, 133, 0), StrokeBuilder().Line(45, 80, 3, 35).Line(3, 35, 48, 0).Build()};
  l['l'] = {StrokeBuilder().Line(-0.0446, 133.0717, 0.0444, 2.3574).Build()};
  l['m'] = {Stem(0, 80, 0), Hump(0, 22), Hump(44, 22)};
  l['n'] = {Stem(0, 80, 0), Hump(0, 26)};
  // The circle of "o" starts just left of its top and runs counter-clockwise back to its start.
  const double o_r = 40.95, o_top = 81.2985, o_start = std::asin(0.1693 / o_r) * 180 / std::numbers::pi;
  // The centre lies below o_top by the other leg of a right triangle with sides 0.1693 and o_r, so
  // the stroke starts exactly at (-0.1693, o_top). The end angle is 360 degrees further on, which
  // closes the circle.
  l['o'] = {
      StrokeBuilder().Arc(0, o_top - std::sqrt(o_r * o_r - 0.1693 * 0.1693), o_r, 90 + o_start, 450 + o_start).Build()};
  l['p'] = {Stem(0, 80, -41), RightBowl(0)};
  l['q'] = {LeftBowl(0, 30, 330), Stem(40, 80, -49)};
  l['r'] = {Stem(0, 80, 0), StrokeBuilder().Arc(23.3, 50, 23.3, 180, 30).Build()};
  l['s'] = {StrokeBuilder().Arc(0, 60, 20, 30, 270).Arc(0, 20, 20, 90, -150).Build()};
  // The stem of "t" bends into a short tail to the right; the cross-bar is written after it.
  l['t'] = {StrokeBuilder().Line(-4.7603, 109.1557, -4.7603, 23.17).Arc(13.63, 23.17, 18.39, 180, 300).Build(),
            StrokeBuilder().Line(-22.8229, 78.7272, 13.1619, 78.8751).Build()};
  l['u'] = {UBowl(0), Stem(52, 80, 0)};
  // Drawn as "u" with two dots, hence four strokes.
  l['v'] = {UBowl(0), Stem(52, 80, 0), Dot(14, 106.5664), Dot(38, 106.5664)};
  l['w'] = {StrokeBuilder().Line(-44, 80, -22, 0).Line(-22, 0, 0, 80).Build(),
            StrokeBuilder().Line(0, 80, 22, 0).Line(22, 0, 44, 80).Build()};
  l['x'] = {StrokeBuilder().Line(-32, 80, 32, 0).Build(), StrokeBuilder().Line(32, 80, -32, 0).Build()};
  l['y'] = {StrokeBuilder().Line(-34, 80, 0, 0).Build(), StrokeBuilder().Line(34, 80, -16, -42).Build()};
  l['z'] = {StrokeBuilder().Line(-30, 80, 30, 80).Line(30, 80, -30, 0).Line(-30, 0, 30, 0).Build()};
  for (auto& [letter, strokes] : l) strokes = Centred(std::move(strokes));
  return l;
}

// Space between the bounding boxes of neighbouring letters of a multi-letter key.
constexpr double kLetterGap = 25;

// Sets the letters of a key in a row and centres the whole. The key must not be empty and may hold
// only the letters from a to z, as at() throws for others.
KeyStrokes Compose(const std::map<char, KeyStrokes>& letters, std::string_view key) {
  KeyStrokes out;
  double right = 0;
  for (size_t i = 0; i < key.size(); ++i) {
    KeyStrokes copy = letters.at(key[i]);
    const Box box = BoxOf(copy);
    // For "an", "a" (80 wide) goes to 0 to 80 and "n" (52 wide) to 105 to 157; centring then moves
    // everything by about -78.5.
    Shift(copy, (i == 0 ? 0 : right + kLetterGap) - box.min_x);
    right = BoxOf(copy).max_x;
    out.insert(out.end(), copy.begin(), copy.end());
  }
  return Centred(std::move(out));
}

}  // namespace

const std::vector<std::string>& StrokeKeys() {
  static const std::vector<std::string> keys{
      "a",   "ai",  "an", "ang", "ao",  "b",  "c",  "ch", "d",  "e",  "ei",  "en",   "eng", "er",  "f",   "g",
      "h",   "i",   "ie", "in",  "ing", "iu", "j",  "k",  "l",  "m",  "n",   "o",    "ong", "ou",  "p",   "q",
      "r",   "s",   "sh", "t",   "u",   "ui", "un", "v",  "ve", "vn", "w",   "x",    "y",   "z",   "zh",  "zhi",
      "chi", "shi", "ri", "zi",  "ci",  "si", "yi", "wu", "yu", "ye", "yue", "yuan", "yin", "yun", "ying"};
  return keys;
}

// Built at the first call and shared from then on, so the reference that each animator keeps in
// PointData stays valid.
const StrokePaths& StrokeTable() {
  static const StrokePaths table = [] {
    const std::map<char, KeyStrokes> letters = Letters();
    StrokePaths out;
    for (const std::string& key : StrokeKeys()) out.emplace(key, Compose(letters, key));
    return out;
  }();
  return table;
}

// Each entry begins with the letter's stroke count and the number, from 1, of the stroke to trim,
// or -1 for none. The entry of "a" trims its first stroke by 10 points at each end.
const PathdataTable& LetterTable() {
  static const PathdataTable table{
      {"q", {2, 1, 15, 10}},  {"w", {2, -1, -1, -1}}, {"e", {1, 1, 10, 0}},   {"r", {2, -1, -1, -1}},
      {"t", {2, -1, -1, -1}}, {"y", {2, 1, 0, 10}},   {"u", {2, 1, 0, 10}},   {"i", {2, -1, -1, -1}},
      {"o", {1, -1, -1, -1}}, {"p", {2, -1, -1, -1}}, {"a", {2, 1, 10, 10}},  {"s", {1, -1, -1, -1}},
      {"d", {2, 1, 10, 10}},  {"f", {2, -1, -1, -1}}, {"g", {2, 1, 10, 10}},  {"h", {2, -1, -1, -1}},
      {"j", {2, -1, -1, -1}}, {"k", {2, -1, -1, -1}}, {"l", {1, -1, -1, -1}}, {"z", {1, -1, -1, -1}},
      {"x", {2, -1, -1, -1}}, {"c", {1, -1, -1, -1}}, {"v", {4, 1, 0, 10}},   {"b", {2, -1, -1, -1}},
      {"n", {2, -1, -1, -1}}, {"m", {3, -1, -1, -1}},
  };
  return table;
}

// Lists the strokes of each letter of a key, in key order. "yuan" has four letters of 2 strokes
// and so 8 drawn strokes; a wrong count would shift the later steps onto strokes of another
// letter.
const StepTable& MoreCutTable() {
  static const StepTable table{
      {"ch", {1, 2}},     {"sh", {1, 2}},         {"zh", {1, 2}},     {"ai", {2, 2}},         {"an", {2, 2}},
      {"ang", {2, 2, 2}}, {"ao", {2, 1}},         {"ei", {1, 2}},     {"en", {1, 2}},         {"eng", {1, 2, 2}},
      {"er", {1, 2}},     {"ie", {2, 1}},         {"in", {2, 2}},     {"ing", {2, 2, 2}},     {"iu", {2, 2}},
      {"ong", {1, 2, 2}}, {"ou", {1, 2}},         {"ui", {2, 2}},     {"un", {2, 2}},         {"vn", {4, 2}},
      {"ve", {4, 1}},     {"zhi", {1, 2, 2}},     {"chi", {1, 2, 2}}, {"shi", {1, 2, 2}},     {"ri", {2, 2}},
      {"zi", {1, 2}},     {"ci", {1, 2}},         {"si", {1, 2}},     {"yi", {2, 2}},         {"wu", {2, 2}},
      {"yu", {2, 2}},     {"ye", {2, 1}},         {"yue", {2, 2, 1}}, {"yuan", {2, 2, 2, 2}}, {"yin", {2, 2, 2}},
      {"yun", {2, 2, 2}}, {"ying", {2, 2, 2, 2}},
  };
  return table;
}

// Returns nothing for a single letter or an unknown key, which PlayAnimationStep takes as one
// stroke per step.
std::vector<int> GetStepStep(std::string_view key) {
  const auto it = MoreCutTable().find(key);
  return it == MoreCutTable().end() ? std::vector<int>() : it->second;
}

bool IsSingleLetter(std::string_view key) { return LetterTable().contains(key); }
bool IsMultiLetterKey(std::string_view key) { return MoreCutTable().contains(key); }

void CutLetterPath(std::string_view word, std::vector<DrawStroke>& data) {
  const PathdataTable& letters = LetterTable();
  int before = 0;  // strokes of the key's letters before the current one
  for (char c : word) {
    const auto it = letters.find(std::string_view(&c, 1));
    if (it == letters.end()) continue;
    const Pathdata& record = it->second;
    // In "ang" the letters "a" and "n" account for 4 strokes, so the first stroke of "g" is 4 + 1
    // - 1 = 4, counted from 0.
    const int stroke = before + record.cutindex - 1;
    // Has to come before the test below, as letters without a cut also move the following ones
    // along.
    before += record.strokcount;
    if (record.cutindex == -1 || stroke < 0 || stroke >= static_cast<int>(data.size())) continue;
    DrawStroke& points = data[stroke];
    // At least two points must remain, and the size is read anew at each call. A stroke of 15
    // points with cuts of 10 and 10 loses 10 in front, then only 3 of its last 5.
    const auto keepable = [&points] { return std::max(0, static_cast<int>(points.size()) - 2); };
    const int front = std::min(std::max(record.font, 0), keepable());
    points.erase(points.begin(), points.begin() + front);
    const int back = std::min(std::max(record.back, 0), keepable());
    points.erase(points.end() - back, points.end());
  }
}

}  // namespace PY_Jiayouzhan
