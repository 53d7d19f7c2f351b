#pragma once
// The writing game's built-in stroke tables: the stroke paths of the 63 keys (26 single letters and 37
// multi-letter keys), the 26-letter record table (strokes of each letter and how the first stroke of eight
// letters is trimmed before it is drawn) and the strokes-per-letter table of the multi-letter keys. Constant data
// built in code the first time each table is asked for, shared by every component for the whole run; nothing is
// read from files. Safe to read from any thread once built; built on first use (the main thread in the game).
//
// Frame of the paths: y points up, the baseline is y = 0, small letters reach about y = 80, tall ones ("b", "d",
// "f", "h", "k", "l") about y = 133, descenders about y = -49; every key is centred on x = 0 (the middle of its
// bounding box). Consecutive points of a stroke are about one unit apart (never more than 1.05); a dot (of "i",
// "j" and "v", which stands for ü) is a stroke of exactly 2 points 0.1 apart. A multi-letter key holds copies of
// its letters' strokes laid side by side in key order. Strokes are in writing order.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace PY_Jiayouzhan {

// One point of the stroke table, in table units.
struct StrokePoint {
  double x = 0;
  double y = 0;
  bool operator==(const StrokePoint&) const = default;
};
using StrokePath = std::vector<StrokePoint>;
// A key's strokes in writing order.
using KeyStrokes = std::vector<StrokePath>;
using StrokePaths = std::map<std::string, KeyStrokes, std::less<>>;

// A single letter's record: its stroke count and the trimming of one of its strokes before drawing.
struct Pathdata {
  int strokcount = 0;  // strokes of the letter
  int cutindex = -1;   // 1-based stroke of the letter that is trimmed; -1: none
  int font = -1;       // points removed from the start of that stroke; -1 with no trimming
  int back = -1;       // points removed from its end; -1 with no trimming
  Pathdata(int sc, int ci, int f, int b) : strokcount(sc), cutindex(ci), font(f), back(b) {}
  bool operator==(const Pathdata&) const = default;
};
using PathdataTable = std::map<std::string, Pathdata, std::less<>>;
// Strokes per letter of a multi-letter key, one element per letter in key order.
using StepTable = std::map<std::string, std::vector<int>, std::less<>>;

// The stroke paths of all 63 keys.
const StrokePaths& StrokeTable();
// The 63 keys in the order the table lists them ("a", "ai", "an", ...).
const std::vector<std::string>& StrokeKeys();
// The 26 single letters' records.
const PathdataTable& LetterTable();
// The 37 multi-letter keys' strokes per letter.
const StepTable& MoreCutTable();
// The key's strokes per letter; empty for a single letter or a key that is not in the table.
std::vector<int> GetStepStep(std::string_view key);
// Whether the key is a single letter of the record table ("b"), a multi-letter key ("zh"), either.
bool IsSingleLetter(std::string_view key);
bool IsMultiLetterKey(std::string_view key);

// A stroke as it is drawn: single-precision points in table units.
using DrawStroke = std::vector<platform::Vec2>;

// Trims the strokes of a key, as drawn: for each letter of the key whose record trims a stroke, removes `font`
// points from the start of that stroke (counted over the whole key) and then `back` points from its end. A stroke
// too short for both keeps at least 2 points (its first ones after the trim from the start, or its first two).
// Characters that are not letters of the record table, and strokes the key does not have, trim nothing.
void CutLetterPath(std::string_view word, std::vector<DrawStroke>& data);

}  // namespace PY_Jiayouzhan
