/*
 * Checks the conversion of plain structs to JSON text and back, with no engine involved. A struct
 * lists its fields once in a Describe template, which serves both directions and fixes the order
 * of the written keys. Failures are reported by an empty or false result together with a message
 * in the caller's error string. The tests cover exact output, round trips, partial input, rejected
 * input and the limits on size and depth.
 */
#include "platform/scene/json_utility.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform {
namespace {

struct Point {
  float x = 0, y = 0;
  template <typename V>
  void Describe(V& v) {
    v.Field("x", x);
    v.Field("y", y);
  }
};

// The scalar defaults are neither zero nor empty, so a read that wiped an absent field would show,
// as with ratio staying 0.5 in the test of absent keys.
struct Record {
  int32_t count = 7;
  std::string label = "start";
  double ratio = 0.5;
  bool on = true;
  // A vector of bool hands out proxies instead of bool references, so this list needs handling
  // that the other lists do not.
  std::vector<bool> flags;
  std::vector<float> values;
  std::vector<Point> points;
  Point origin;
  template <typename V>
  void Describe(V& v) {
    v.Field("count", count);
    v.Field("label", label);
    v.Field("ratio", ratio);
    v.Field("on", on);
    v.Field("flags", flags);
    v.Field("values", values);
    v.Field("points", points);
    v.Field("origin", origin);
  }
};

// A failed write marks the test as failed and yields an empty text, so the caller can go on
// without touching an empty optional.
std::string Write(const Record& r) {
  std::string error;
  std::optional<std::string> text = JsonUtility::ToJson(r, error);
  EXPECT_TRUE(text) << error;
  return text.value_or("");
}

TEST(JsonUtility, WritesCompactTextInFieldOrder) {
  Record r;
  r.count = -3;
  r.label = "say \"拼音\"\n\x01";
  r.ratio = 0.1;
  r.flags = {true, false};
  // As a double, 0.1f is about 0.100000001490116, so the expected 0.1 shows that floats are
  // written with float precision. Whole values such as 1.0f lose their fraction.
  r.values = {1.0f, 2.5f, 0.1f};
  r.points = {{1, 2}};
  EXPECT_EQ(Write(r),
            "{\"count\":-3,\"label\":\"say "
            "\\\"拼音\\\"\\n\\u0001\",\"ratio\":0.1,\"on\":true,\"flags\":[true,false],"
            "\"values\":[1,2.5,0.1],\"points\":[{\"x\":1,\"y\":2}],\"origin\":{\"x\":0,\"y\":0}}");
}

TEST(JsonUtility, WhatItWritesReadsBackTheSame) {
  Record r;
  // The lowest int32, -2147483648, has no positive counterpart in the type, which catches a reader
  // that parses the digits first and negates them later.
  r.count = std::numeric_limits<int32_t>::min();
  r.label = "文字 \\ \t";
  r.ratio = 1e-300;
  r.on = false;
  r.values = {3.4e38f, -2.5f, 1.0f / 3};
  r.flags = {false, true, true};
  r.points = {{0.1f, 0.2f}, {-5, 7}};
  r.origin = {9, 9};
  std::string error;
  std::optional<Record> back = JsonUtility::FromJson<Record>(Write(r), error);
  ASSERT_TRUE(back) << error;
  // Record has no comparison operator, so equal texts stand in for equal fields.
  EXPECT_EQ(Write(*back), Write(r));
}

TEST(JsonUtility, AbsentKeysKeepTheTargetsValuesAndExtraKeysAreIgnored) {
  Record r;
  r.label = "kept";
  std::string error;
  // Origin is given only in part: y becomes 4, x keeps its 0, and the unknown z is ignored inside
  // the nested object just as "unknown" is outside it.
  ASSERT_TRUE(JsonUtility::FromJsonOverwrite(R"({"count":2,"unknown":{"deep":[1,2,{"x":"y"}]},"origin":{"y":4,"z":5}})",
                                             r, error))
      << error;
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.label, "kept");
  EXPECT_EQ(r.ratio, 0.5);
  EXPECT_EQ(r.origin.x, 0);
  EXPECT_EQ(r.origin.y, 4);
}

TEST(JsonUtility, ValuesOfTheWrongKindFailTheWholeReadAndLeaveTheTarget) {
  // Each reason is matched as a part of the message. Paths read from the outside in, with list
  // positions in brackets, so the second of the values is reported as [1]. The number 3000000000
  // is whole but above the int32 maximum of 2147483647.
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {R"({"count":"2"})", "field \"count\": expected a whole number"},
      {R"({"count":1.5})", "field \"count\": expected a whole number"},
      {R"({"count":3000000000})", "field \"count\": expected a whole number in range"},
      {R"({"label":3})", "field \"label\": expected a text"},
      {R"({"ratio":null})", "field \"ratio\": expected a number"},
      {R"({"on":1})", "field \"on\": expected true or false"},
      {R"({"values":{"a":1}})", "field \"values\": expected a list"},
      {R"({"values":[1,"2"]})", "field \"values\": [1]: expected a number"},
      {R"({"points":[{"x":true}]})", "field \"points\": [0]: field \"x\": expected a number"},
      {R"({"origin":[1,2]})", "field \"origin\": expected an object"},
      {R"([1,2])", "expected an object"},
      {R"({"count":2,})", "parse error"},
      {"not json", "parse error"},
      {"", "parse error"},
  };
  for (const auto& c : cases) {
    Record r;
    // 11 is neither the default nor a number used in the table, so an overwritten or reset count
    // is noticed.
    r.count = 11;
    std::string error;
    EXPECT_FALSE(JsonUtility::FromJsonOverwrite(c.text, r, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    EXPECT_EQ(r.count, 11) << c.text;
  }
}

TEST(JsonUtility, LongAndDeepTextsAreRefusedBeforeTheyAreWalked) {
  std::string error;
  Record r;
  // The outer object and 30 lists make 31 levels, within the limit of 32. The key is unknown to
  // Record, so the value itself is ignored.
  const std::string nested_ok = "{\"x\":" + std::string(30, '[') + std::string(30, ']') + "}";
  EXPECT_TRUE(JsonUtility::FromJsonOverwrite(nested_ok, r, error)) << error;
  // A reader that recursed once per level could run out of stack at this depth. The limit applies
  // even though the key is unknown.
  const std::string too_deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_FALSE(JsonUtility::FromJsonOverwrite(too_deep, r, error));
  EXPECT_EQ(error, "nested deeper than 32 levels");
  // The label alone fills the cap, and the 12 characters around it push the text over.
  const std::string too_long = "{\"label\":\"" + std::string(JsonUtility::kMaxTextBytes, 'a') + "\"}";
  EXPECT_FALSE(JsonUtility::FromJsonOverwrite(too_long, r, error));
  EXPECT_NE(error.find("over the cap"), std::string::npos);
}

TEST(JsonUtility, NumbersAndTextsJsonCannotHoldFailTheWrite) {
  Record r;
  r.values = {std::numeric_limits<float>::infinity()};
  std::string error;
  EXPECT_FALSE(JsonUtility::ToJson(r, error));
  EXPECT_EQ(error, "a number that JSON cannot hold");
  Record s;
  // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte, which would have to lie
  // between 0x80 and 0xBF.
  s.label = "\xC3\x28";
  EXPECT_FALSE(JsonUtility::ToJson(s, error));
  EXPECT_EQ(error, "a text that is not UTF-8");
}

}  // namespace
}  // namespace platform
