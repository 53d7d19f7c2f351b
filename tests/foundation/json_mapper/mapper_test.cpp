/*
 * Checks JsonMapper by mapping small records to and from JSON and comparing the exact text, value
 * or exception message. Each test runs on the fresh instance its fixture installs, so the first
 * custom registration gets the same id in each test. Point gets a second, array-shaped form
 * through RegisterSwappedPoint, which makes visible which entry was chosen, and LookupOrder shows
 * where the entries stand. The registry tests change the entries, while the others use the
 * built-in ones through the static entry points, up to the limits of depth, encoding and number
 * range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/json_mapper/json_data.h"
#include "foundation/json_mapper/tuple.h"
#include "platform/core/math.h"
#include "tests/foundation/json_mapper/mapper_fixture.h"

namespace JsonMapper_1_0::testing {
namespace {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  template <typename V>
  void Describe(V& v) {
    v.Field("x", x);
    v.Field("y", y);
  }
  bool operator==(const Point&) const = default;
};

struct Node {
  std::vector<Node> children;
  template <typename V>
  void Describe(V& v) {
    v.Field("children", children);
  }
};

// Has no Describe, so the mapper sees no fields and writes {} without the 7 held here.
struct Opaque {
  int hidden = 7;
};

using MapperRegistry = MapperTest;
using MapperEntryPoints = MapperTest;
using MapperFaults = MapperTest;

// A custom entry for Point written as [y, x].
std::int32_t RegisterSwappedPoint(std::int32_t priority) {
  // Matching by address relies on TypeOf<Point>() naming one TypeInfo object for the type. A
  // std::vector<Point> has another one and does not match, but its elements do, which is how the
  // entry also works inside lists.
  return JsonMapper::RegisterCustomMapper(
      [](const TypeInfo& t) { return &t == &TypeOf<Point>(); }, priority,
      [](JsonWriter& jw, const void* obj, const TypeInfo&, JsonMapper::ToJsonContinuation cont) {
        const auto& p = *static_cast<const Point*>(obj);
        jw.WriteArrayStart();
        cont(jw, &p.y, TypeOf<std::int32_t>());
        cont(jw, &p.x, TypeOf<std::int32_t>());
        jw.WriteArrayEnd();
      },
      [](JsonReader& jr, const TypeInfo& t, void* target, JsonMapper::ToObjectContinuation cont) {
        auto& p = *static_cast<Point*>(target);
        if (jr.Token() != JsonToken::ArrayStart) throw JsonException("failed to parse " + t.name);
        jr.Read();
        // Each continuation call reads one number and moves past it, so no Read stands between the
        // two. For [20,10] they set y to 20, then x to 10, giving Point{10, 20}.
        cont(jr, TypeOf<std::int32_t>(), &p.y);
        cont(jr, TypeOf<std::int32_t>(), &p.x);
        jr.Read();  // the array end
        return true;
      });
}

std::vector<std::int32_t> LookupOrder() {
  std::vector<std::int32_t> ids;
  for (const auto& m : JsonMapper::Instance()->Mappers()) ids.push_back(m->_id);
  return ids;
}

TEST_F(MapperRegistry, BuiltInLookupOrderPutsTuplesFirst) {
  // Thirteen built-in entries hold the ids 0 to 12, so the first custom entry gets 13.
  EXPECT_EQ(LookupOrder(), (std::vector<std::int32_t>{7, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}));
}

TEST_F(MapperRegistry, CustomEntryWithPriorityOneWinsUntilRemoved) {
  const Point p{1, 2};
  EXPECT_EQ(JsonMapper::ToJson(p), "{\"x\":1,\"y\":2}");
  const auto id = RegisterSwappedPoint(1);
  EXPECT_EQ(id, 13);
  EXPECT_EQ(JsonMapper::ToJson(p), "[2,1]");
  EXPECT_EQ(JsonMapper::ToObject<Point>("[20,10]"), (Point{10, 20}));
  // Priority 1 puts 13 ahead of 0 but behind 7. Equal priorities keep registration order and
  // priority 2 goes to the very front, so entry 7 itself has priority 1.
  EXPECT_EQ(LookupOrder(), (std::vector<std::int32_t>{7, 13, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}));
  // Reached through the declared element type of a list as well.
  EXPECT_EQ(JsonMapper::ToJson(std::vector<Point>{p}), "[[2,1]]");
  EXPECT_TRUE(JsonMapper::UnregisterCustomMapper(id));
  EXPECT_EQ(JsonMapper::ToJson(p), "{\"x\":1,\"y\":2}");
  EXPECT_FALSE(JsonMapper::UnregisterCustomMapper(id));
}

TEST_F(MapperRegistry, IdsCountOnAndEqualPrioritiesGoByRegistration) {
  const auto first = RegisterSwappedPoint(2);
  // Writes a fixed string to tell it from the first entry. Its reader may be null because this
  // test never maps text to a Point.
  const auto second = JsonMapper::RegisterCustomMapper(
      [](const TypeInfo& t) { return &t == &TypeOf<Point>(); }, 2,
      [](JsonWriter& jw, const void*, const TypeInfo&, JsonMapper::ToJsonContinuation) { jw.WriteString("second"); },
      nullptr);
  EXPECT_EQ(first, 13);
  EXPECT_EQ(second, 14);
  EXPECT_EQ(JsonMapper::ToJson(Point{1, 2}), "[2,1]");
  EXPECT_EQ(LookupOrder().front(), 13);
  JsonMapper::UnregisterCustomMapper(first);
  EXPECT_EQ(JsonMapper::ToJson(Point{1, 2}), "\"second\"");
}

TEST_F(MapperRegistry, WithoutTheGeneralRecordEntryTypesAreUnsupported) {
  // Entry 12 is the one that takes described records; without it nothing matches Point.
  ASSERT_TRUE(JsonMapper::UnregisterCustomMapper(12));
  const Point p;
  try {
    JsonMapper::ToJson(p);
    FAIL();
  } catch (const JsonException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("ToJson: unsupported type ", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("Point"), std::string::npos);
  }
  EXPECT_EQ(JsonMapper::ToJson(nullptr, TypeOf<Point>()), "null");
  EXPECT_EQ(ReadFailure<Point>("{}").rfind("ToObject: unsupported type ", 0), 0u);
  EXPECT_EQ(JsonMapper::ToObject<std::optional<Point>>("null"), std::nullopt);
  // A null inside an array that the text leaves open: the advance past it finds the end.
  EXPECT_EQ(ReadFailure<std::vector<Point>>("[null"), "fail to parse null");
}

// The engine's vector has no field description; an entry gives it a compact form.
TEST_F(MapperRegistry, CustomEntryForTheEngineVector) {
  using platform::Vec2;
  EXPECT_EQ(JsonMapper::ToJson(Vec2{1, 2}), "{}");
  JsonMapper::RegisterCustomMapper(
      [](const TypeInfo& t) { return &t == &TypeOf<Vec2>(); }, 1,
      [](JsonWriter& jw, const void* obj, const TypeInfo&, JsonMapper::ToJsonContinuation) {
        const auto& v = *static_cast<const Vec2*>(obj);
        jw.WriteArrayStart();
        jw.WriteDouble(v.y);
        jw.WriteDouble(v.x);
        jw.WriteArrayEnd();
      },
      [](JsonReader& jr, const TypeInfo& t, void* target, JsonMapper::ToObjectContinuation cont) {
        auto& v = *static_cast<Vec2*>(target);
        Tuple<float, float> read;
        if (!cont(jr, TypeOf<Tuple<float, float>>(), &read)) throw JsonException("failed to parse " + t.name);
        // For [2,1] field1 is 2 and field2 is 1, so swapping them gives Vec2{1, 2}.
        v = Vec2{read.field2, read.field1};
        return true;
      });
  EXPECT_EQ(JsonMapper::ToJson(std::vector<Vec2>{{1, 2}, {0.5f, -3}}), "[[2.0,1.0],[-3.0,0.5]]");
  EXPECT_EQ(JsonMapper::ToObject<Vec2>("[2,1]"), (Vec2{1, 2}));
}

TEST_F(MapperRegistry, AnEntryThatConsumesNothingFailsInsteadOfLooping) {
  JsonMapper::RegisterCustomMapper(
      [](const TypeInfo& t) { return &t == &TypeOf<Point>(); }, 1,
      [](JsonWriter& jw, const void*, const TypeInfo&, JsonMapper::ToJsonContinuation) { jw.WriteNull(); },
      [](JsonReader&, const TypeInfo&, void*, JsonMapper::ToObjectContinuation) { return false; });
  // The reader callback returns false and leaves the token where it was, so a list loop that went
  // on would meet the same object forever. The failure names the element type.
  EXPECT_EQ(ReadFailure<std::vector<Point>>("[{},{}]"), "failed to parse " + TypeOf<Point>().name);
}

TEST_F(MapperRegistry, ReplacedInstanceKeepsItsOwnRegistrations) {
  RegisterSwappedPoint(1);
  auto replaced = JsonMapper::Instance();
  JsonMapper::SetInstance(std::make_shared<JsonMapper>());
  EXPECT_EQ(JsonMapper::ToJson(Point{1, 2}), "{\"x\":1,\"y\":2}");
  JsonWriter w;
  const Point p{1, 2};
  // Called on the kept instance, this uses that instance's entries, whereas the static ToJson
  // above goes to the one now installed.
  replaced->ToJsonValue(w, &p, TypeOf<Point>());
  EXPECT_EQ(w.Text(), "[2,1]");
}

TEST_F(MapperEntryPoints, ScalarsStandAtTheTopOfAText) {
  EXPECT_EQ(JsonMapper::ToJson(nullptr, TypeOf<Point>()), "null");
  EXPECT_EQ(JsonMapper::ToJson(std::int32_t{5}), "5");
  EXPECT_EQ(JsonMapper::ToJson(std::string("abc")), "\"abc\"");
  EXPECT_EQ(JsonMapper::ToObject<std::optional<std::string>>("null"), std::nullopt);
  EXPECT_EQ(JsonMapper::ToObject<bool>("true"), true);
  EXPECT_EQ(JsonMapper::ToObject<std::int32_t>("0"), 0);
  EXPECT_EQ(RoundTrip<float>("2"), "2.0");
  EXPECT_EQ(RoundTrip<double>("5.0"), "5.0");
}

TEST_F(MapperEntryPoints, EmptyTextForARecordFails) {
  const std::string expected = "failed to parse " + TypeOf<Point>().name;
  EXPECT_EQ(ReadFailure<Point>(""), expected);
  EXPECT_EQ(ReadFailure<Point>("  // nothing but a comment"), expected);
}

TEST_F(MapperEntryPoints, OnlyTheFirstValueIsMapped) {
  EXPECT_EQ(JsonMapper::ToObject<std::int32_t>("1,2"), 1);
  // The second array is never closed, yet nothing fails because reading stops after the first
  // value.
  EXPECT_EQ(JsonMapper::ToObject<std::vector<std::int32_t>>("[1],[2"), (std::vector<std::int32_t>{1}));
}

TEST_F(MapperEntryPoints, CommentsAndSingleQuotesReadLikeThePlainText) {
  const std::string plain = "{\"x\":1,\"y\":2}";
  // The line break ends the // comment; without it the rest, with 'y' and the closing brace, would
  // belong to the comment.
  const std::string loose = "/* a point */ {'x': 1, // x\n 'y': 2}";
  EXPECT_EQ(JsonMapper::ToObject<Point>(loose), JsonMapper::ToObject<Point>(plain));
}

TEST_F(MapperEntryPoints, NullNeedsAnOptionalAtTheTop) {
  EXPECT_EQ(ReadFailure<std::string>("null"), "failed to parse string");
  EXPECT_EQ(ReadFailure<Point>("null"), "failed to parse " + TypeOf<Point>().name);
  EXPECT_EQ(ReadFailure<std::int32_t>("null"), "failed to parse int32");
  EXPECT_EQ(JsonMapper::ToObject<std::optional<std::int32_t>>("null"), std::nullopt);
  EXPECT_EQ(JsonMapper::ToObject<std::optional<std::int32_t>>("3"), 3);
  EXPECT_EQ(JsonMapper::ToJson(std::optional<std::int32_t>{}), "null");
}

TEST_F(MapperEntryPoints, ValuesWithoutADescriptionAreEmptyRecords) {
  EXPECT_EQ(JsonMapper::ToJson(Opaque{}), "{}");
  // These integer types have no entry of their own and fall through to the record entry, so the 5
  // is lost and only {} reads back.
  EXPECT_EQ(JsonMapper::ToJson(std::uint32_t{5}), "{}");
  EXPECT_EQ(JsonMapper::ToJson(std::int8_t{5}), "{}");
  EXPECT_EQ(JsonMapper::ToObject<std::uint32_t>("{}"), 0u);
  EXPECT_EQ(ReadFailure<std::uint32_t>("5"), "failed to parse unsigned int");
}

TEST_F(MapperFaults, TextEndingInALineCommentReads) {
  EXPECT_EQ(JsonMapper::ToObject<std::int32_t>("5 // five"), 5);
  EXPECT_EQ(JsonMapper::ToObject<Point>("{\"x\":1} // the point"), (Point{1, 0}));
  EXPECT_EQ(JsonMapper::ToObject<std::vector<std::int32_t>>("[1,2]\n// list"), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(MapperFaults, DeepNestingFailsWithTheMappersText) {
  const int depth = JsonMapper::kMaxDepth + 1;
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(ReadFailure<JsonData>(deep), "failed to parse JsonMapper_1_0::JsonData");
  // Far deeper and never closed: the failure must still arrive as an exception and not as an
  // exhausted stack.
  EXPECT_EQ(ReadFailure<JsonData>(std::string(100000, '[')), "failed to parse JsonMapper_1_0::JsonData");
  std::string nested_objects;
  // Each round opens an object and an array, two levels, so the text goes twice as deep as depth.
  for (int i = 0; i < depth; ++i) nested_objects += "{\"children\":[";
  EXPECT_EQ(ReadFailure<Node>(nested_objects).rfind("failed to parse ", 0), 0u);
  // At the limit itself the text still reads.
  const std::string at_limit = std::string(JsonMapper::kMaxDepth, '[') + std::string(JsonMapper::kMaxDepth, ']');
  EXPECT_EQ(JsonMapper::ToJson(JsonMapper::ToObject<JsonData>(at_limit)), at_limit);
}

TEST_F(MapperFaults, NonFiniteFloatsAreWrittenAsValidJson) {
  // JSON has no number for NaN or infinity, so both become null and the array stays parseable.
  const std::vector<double> values{1.5, std::nan(""), -std::numeric_limits<double>::infinity()};
  EXPECT_EQ(JsonMapper::ToJson(values), "[1.5,null,null]");
}

TEST_F(MapperFaults, InvalidUtf8IsReplacedBothWays) {
  // 0xC3 starts a two-byte sequence that never finishes; the writer puts out the replacement
  // character as an escape.
  EXPECT_EQ(JsonMapper::ToJson(std::string("a\xC3")), "\"a\\uFFFD\"");
  // Two separate faults, an unpaired low surrogate and a cut-off sequence, give one replacement
  // character each, EF BF BD in UTF-8.
  EXPECT_EQ(JsonMapper::ToObject<std::string>("\"\\uDC00\xC3\""), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace JsonMapper_1_0::testing
