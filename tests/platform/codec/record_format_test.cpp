/*
 * Checks that the record writer and reader agree on a binary format and that the reader refuses
 * damaged or unexpected streams with a fitting reason. Values go out through WriteRecordStream and
 * back through ReadRecordStream, both bound to kSchema, and Same compares the results.
 * StreamBuilder puts streams together record by record, which gives both the expected bytes for
 * the writer and the malformed input for the reader. The writer reports failure by throwing
 * RecordFormatError, the reader by returning false with a message and leaving its output as it
 * was.
 */
#include "platform/codec/record_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/platform/codec/record_stream_builder.h"

namespace platform::codec {
namespace {

using testing::StreamBuilder;

// The schema is the whitelist for both directions: one library, two classes, and the members of
// each with their types. RecordObject holds its members by position, so the helpers below must
// follow the order given here.
const RecordSchema kSchema{"Test.Library",
                           {{"Test.Pair", {{"name", RecordMemberType::String}, {"arg", RecordMemberType::Object}}},
                            {"Test.Numbers",
                             {{"flag", RecordMemberType::Bool},
                              {"count", RecordMemberType::Int32},
                              {"big", RecordMemberType::Int64},
                              {"ratio", RecordMemberType::Double}}}}};

// An empty RecordValue passed as {} stands for null, which both members accept.
RecordValue Pair(RecordValue name, RecordValue arg) {
  return RecordObjectPtr(std::make_shared<RecordObject>(RecordObject{"Test.Pair", {std::move(name), std::move(arg)}}));
}

// The parameter types pick the variant alternative, so count is stored as 32 bits and big as 64
// bits even where the numbers are small.
RecordValue Numbers(bool flag, int32_t count, int64_t big, double ratio) {
  return RecordObjectPtr(std::make_shared<RecordObject>(RecordObject{"Test.Numbers", {flag, count, big, ratio}}));
}

// Values compare by content, objects too.
bool Same(const RecordValue& a, const RecordValue& b) {
  // Values of different types are unequal even when their numbers match: an int32 of 1 is not an
  // int64 of 1.
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<RecordObjectPtr>(&a)) {
    const auto& y = std::get<RecordObjectPtr>(b);
    // If either pointer is null, the two are equal only when both are. This also keeps null from
    // being dereferenced below.
    if (!*x || !y) return !*x && !y;
    if ((*x)->class_name != y->class_name || (*x)->members.size() != y->members.size()) return false;
    for (size_t i = 0; i < (*x)->members.size(); ++i)
      if (!Same((*x)->members[i], y->members[i])) return false;
    return true;
  }
  // Doubles are compared by their bits, because == would call NaN unequal to itself and would take
  // -0.0 for 0.0.
  if (const auto* x = std::get_if<double>(&a))
    return std::bit_cast<uint64_t>(*x) == std::bit_cast<uint64_t>(std::get<double>(b));
  return a == b;
}

RecordValue ReadOk(const std::vector<uint8_t>& bytes) {
  RecordValue out;
  std::string error;
  EXPECT_TRUE(ReadRecordStream(bytes, kSchema, out, error)) << error;
  return out;
}

// Gives the reader's message, or an empty string when the stream was accepted. The output starts
// with a marker text, so a refusal that had already written part of a result would be noticed.
std::string Refusal(const std::vector<uint8_t>& bytes, const RecordLimits& limits = {}) {
  RecordValue out = std::string("untouched");
  std::string error;
  if (ReadRecordStream(bytes, kSchema, out, error, limits)) return "";
  EXPECT_EQ(std::get<std::string>(out), "untouched");
  return error.empty() ? "(refused without a message)" : error;
}

// The stream of Pair{"n", Pair{"m", 7}}, record by record.
StreamBuilder NestedPair() {
  // Id 1 is the root pair, 2 the library, 3 and 5 the strings, and 4 the inner pair, which is
  // referenced before it appears. The inner pair names object 1 as the source of its class layout.
  // The end record is left to the caller.
  StreamBuilder b;
  b.Header().Library(2, "Test.Library").PairClass(1).String(3, "n").Reference(4);
  b.PairWithId(4, 1).String(5, "m").Int32Value(7);
  return b;
}

TEST(RecordFormat, ValuesOfEveryKindComeBackAsTheyWent) {
  const RecordValue cases[] = {
      std::string("hello"),
      std::string(""),
      std::string("拼音 pīnyīn"),
      Pair(std::string("ttest"), {}),
      Pair(std::string("ttest"), true),
      Pair(std::string("ttest"), int32_t{-5}),
      Pair(std::string("ttest"), int64_t{1} << 40),
      Pair(std::string("ttest"), 2.5),
      Pair(std::string("ttest"), std::numeric_limits<double>::quiet_NaN()),
      Pair(std::string("ttest"), std::string("文字")),
      Pair({}, std::string("a null name")),
      Pair(std::string("outer"), Pair(std::string("inner"), Pair(std::string("deepest"), false))),
      Pair(std::string("numbers"), Numbers(true, std::numeric_limits<int32_t>::min(), -1, -0.0)),
  };
  for (const RecordValue& value : cases) {
    const std::vector<uint8_t> bytes = WriteRecordStream(value, kSchema);
    EXPECT_TRUE(Same(ReadOk(bytes), value));
    EXPECT_EQ(WriteRecordStream(value, kSchema), bytes) << "writing is deterministic";
  }
}

// A round trip alone would also pass if writer and reader shared a mistake, so the bytes are
// compared with streams built by hand, ids and record order included.
TEST(RecordFormat, TheWriterLaysOutRecordsAsTheFormatDoes) {
  EXPECT_EQ(WriteRecordStream(std::string("hi"), kSchema), StreamBuilder().Header().String(1, "hi").End().Bytes());
  const RecordValue nested = Pair(std::string("n"), Pair(std::string("m"), int32_t{7}));
  EXPECT_EQ(WriteRecordStream(nested, kSchema), NestedPair().End().Bytes());
}

TEST(RecordFormat, TheWriterRefusesWhatTheSchemaDoesNotHold) {
  // In order: a null root, a bare number as root, an unknown class, a missing member, a number for
  // a string, an int for a bool, broken UTF-8 (0xC3 needs a continuation byte and 0x28 is none),
  // and a string of 307200 bytes.
  const RecordValue cases[] = {
      RecordValue(),
      int32_t{3},
      RecordObjectPtr(std::make_shared<RecordObject>(RecordObject{"Other.Class", {}})),
      RecordObjectPtr(std::make_shared<RecordObject>(RecordObject{"Test.Pair", {std::string("only one")}})),
      Pair(int32_t{1}, {}),
      RecordObjectPtr(
          std::make_shared<RecordObject>(RecordObject{"Test.Numbers", {int32_t{1}, int32_t{1}, int64_t{1}, 1.0}})),
      std::string("\xC3\x28"),
      std::string(300 << 10, 'x'),
  };
  for (const RecordValue& value : cases) EXPECT_THROW(WriteRecordStream(value, kSchema), RecordFormatError);
  RecordValue deep = std::string("leaf");
  // Wrapping the leaf in 40 pairs makes the value nest too deeply to be written.
  for (int i = 0; i < 40; ++i) deep = Pair(std::string("level"), deep);
  EXPECT_THROW(WriteRecordStream(deep, kSchema), RecordFormatError);
}

TEST(RecordFormat, AStreamCutAtAnyByteIsRefused) {
  const std::vector<uint8_t> whole = NestedPair().End().Bytes();
  // The loop covers every length from 0 up to one byte short of the whole stream, so the uncut
  // stream itself is not among the cases.
  for (size_t length = 0; length < whole.size(); ++length) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_NE(Refusal(cut), "") << "cut at " << length;
  }
}

struct Hostile {
  const char* what;
  std::vector<uint8_t> bytes;
  const char* message;  // a fragment of the refusal
};

std::vector<Hostile> HostileStreams() {
  std::vector<Hostile> cases;
  // The bytes are stored in the case itself, so the builder can be a temporary. The message only
  // has to occur somewhere in the refusal.
  auto add = [&cases](const char* what, const StreamBuilder& b, const char* message) {
    cases.push_back({what, b.Bytes(), message});
  };
  add("empty", StreamBuilder(), "empty");
  add("no header", StreamBuilder().String(1, "x").End(), "begins with a header");
  add("version 2.0", StreamBuilder().Header(1, 2, 0).String(1, "x").End(), "version 2.0");
  add("root id 0", StreamBuilder().Header(0).String(1, "x").End(), "root id 0");
  add("no end record", StreamBuilder().Header().String(1, "x"), "before its end record");
  add("trailing bytes", StreamBuilder().Header().String(1, "x").End().U8(0), "follow the end record");
  add("second header", StreamBuilder().Header().Header().End(), "a second header");
  add("unknown record", StreamBuilder().Header().U8(7).End(), "unknown record type 7");
  add("unknown record 255", StreamBuilder().Header().U8(255), "unknown record type 255");
  // A string record is type 6, an id, a length and the text. This one announces 100 bytes and
  // supplies two.
  add("length past the end", StreamBuilder().Header().U8(6).I32(1).U8(100).Raw({'a', 'b'}), "runs past the end");
  // A length carries 7 bits per byte, and a set high bit means that another byte follows. Five
  // bytes are the most allowed, and here a sixth comes.
  add("over-long prefix", StreamBuilder().Header().U8(6).I32(1).Raw({0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), "over-long");
  // Four bytes give 28 bits and the 0x0f adds four more, 32 in all, which is too many for a
  // non-negative 32-bit length.
  add("prefix over 31 bits", StreamBuilder().Header().U8(6).I32(1).Raw({0xff, 0xff, 0xff, 0xff, 0x0f}), "over-long");
  // The length is 0x20 shifted left by 14, or 524288. No text follows, so the expected message
  // shows that the cap is checked before the remaining size.
  add("string over the cap", StreamBuilder().Header().U8(6).I32(1).Raw({0x80, 0x80, 0x20}), "over the cap");
  add("invalid UTF-8", StreamBuilder().Header().String(1, "\xC3\x28").End(), "not UTF-8");
  // 0xC0 0xAF spells "/" in two bytes where one would do, which UTF-8 forbids.
  add("overlong UTF-8", StreamBuilder().Header().String(1, "\xC0\xAF").End(), "not UTF-8");
  add("negative member count",
      StreamBuilder().Header().Library(2, "Test.Library").U8(5).I32(1).Text("Test.Pair").I32(-1),
      "negative member count");
  add("member count over the cap",
      StreamBuilder().Header().Library(2, "Test.Library").U8(5).I32(1).Text("Test.Pair").I32(1 << 30), "over the cap");
  // A count of 40 is within the cap, but only two bytes follow it, so the reader can refuse
  // without reading any names.
  add("member count past the end",
      StreamBuilder().Header().Library(2, "Test.Library").U8(5).I32(1).Text("Test.Pair").I32(40).Raw({1, 'a'}),
      "cannot fit");
  add("class off the whitelist",
      StreamBuilder().Header().Library(2, "Test.Library").PairClass(1, "System.Diagnostics.Process"),
      "not on the whitelist");
  add("member off the whitelist", StreamBuilder().Header().Library(2, "Test.Library").PairClass(1, "Test.Pair", "cmd"),
      "not on the whitelist");
  add("library off the whitelist", StreamBuilder().Header().Library(2, "Other.Library"), "not the expected one");
  // The last three arguments are the declared types of the two members and the library id. Only
  // library 2 has been defined.
  add("undefined library",
      StreamBuilder().Header().Library(2, "Test.Library").PairClass(1, "Test.Pair", "name", 1, 2, 9),
      "library 9 is not defined");
  add("string member declared object",
      StreamBuilder().Header().Library(2, "Test.Library").PairClass(1, "Test.Pair", "name", 2, 2),
      "not declared string");
  add("object member declared as a class",
      StreamBuilder().Header().Library(2, "Test.Library").PairClass(1, "Test.Pair", "name", 1, 4),
      "not declared object");
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).Int32Value(3).Null().End();
    add("a number in a string member", b, "cannot hold record type 8");
  }
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).String(3, "n").U8(8).U8(11).I32(0).End();
    add("a boxed single", b, "primitive type 11");
  }
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).String(3, "n").U8(8).U8(1).U8(2).End();
    add("a bool byte of 2", b, "not 0 or 1");
  }
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).String(3, "n").U8(5).End();
    add("a class record inline", b, "cannot hold record type 5");
  }
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).String(3, "n").Reference(8).End();
    add("reference to nothing", b, "does not hold");
  }
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).String(3, "n").Reference(1).End();
    add("reference to the root", b, "the root");
  }
  {
    StreamBuilder b;
    // Both members point to string 3. The reader allows an object one holder, so the second
    // reference is refused although the string exists.
    b.Header().Library(2, "Test.Library").PairClass(1).Reference(3).Reference(3).String(3, "n").End();
    add("one object referenced twice", b, "referenced twice");
  }
  {
    StreamBuilder b;
    // String 3 already sits inline in the first member, and that counts as its one holder.
    b.Header().Library(2, "Test.Library").PairClass(1).String(3, "n").Reference(3).End();
    add("reference to a string a member holds", b, "referenced twice");
  }
  {
    StreamBuilder b;
    // When the reference is read, object 4 is still unknown. That it is a pair and not a string
    // can be judged only after its record has come.
    b.Header().Library(2, "Test.Library").PairClass(1).Reference(4).Null();
    b.PairWithId(4, 1).String(5, "m").Null().End();
    add("an object in a string member", b, "is not one");
  }
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).String(3, "n").Null().String(4, "stray").End();
    add("an object nothing holds", b, "held by nothing");
  }
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).String(3, "n").Reference(4);
    // The inner pair takes its class layout from object 9, which no record defines.
    b.PairWithId(4, 9).Null().Null().End();
    add("unknown metadata id", b, "metadata id 9");
  }
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).String(1, "n").Null().End();
    add("an id used twice", b, "used twice");
  }
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).String(-3, "n").Null().End();
    add("a negative id", b, "not positive");
  }
  {
    // Two objects that hold each other and nothing else: each is referenced once, neither reaches the root.
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).String(3, "n").Null();
    b.PairWithId(4, 1).Null().Reference(5).PairWithId(5, 1).Null().Reference(4).End();
    add("a cycle apart from the root", b, "held by nothing");
  }
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).Null().Reference(1).End();
    add("the root holding itself", b, "the root");
  }
  {
    StreamBuilder b;
    b.Header().Library(2, "Test.Library").PairClass(1).Null().Reference(3);
    // Ids 3 to 42 form a chain of 40 pairs, each pointing to the next, and string 43 ends it.
    // Every reference can be resolved, so depth is the only ground for refusal.
    for (int id = 3; id < 3 + 40; ++id) b.PairWithId(id, 1).Null().Reference(id + 1);
    b.String(43, "leaf").End();
    add("nesting over the cap", b, "deeper than 32");
  }
  return cases;
}

TEST(RecordFormat, HostileStreamsAreRefusedWithAReason) {
  for (const Hostile& h : HostileStreams()) {
    const std::string refusal = Refusal(h.bytes);
    // The reason is checked and not just the refusal, so a stream turned down for some other fault
    // does not count as a pass.
    EXPECT_NE(refusal.find(h.message), std::string::npos) << h.what << ": " << refusal;
  }
}

TEST(RecordFormat, LimitsBoundPayloadObjectsAndDepth) {
  const std::vector<uint8_t> nested = NestedPair().End().Bytes();
  RecordLimits small;
  // One byte less than the stream needs, so the limit is tested right at its edge.
  small.max_payload = nested.size() - 1;
  EXPECT_NE(Refusal(nested, small).find("over the cap"), std::string::npos);
  RecordLimits few;
  // The nested value has two pairs and two strings, four objects against a limit of three.
  few.max_objects = 3;
  EXPECT_NE(Refusal(nested, few).find("more than 3 objects"), std::string::npos);
  RecordLimits shallow;
  shallow.max_depth = 1;
  EXPECT_NE(Refusal(nested, shallow).find("deeper than 1"), std::string::npos);
  // The same stream passes under the default limits, so each refusal above is due to the limit
  // that was lowered.
  EXPECT_EQ(Refusal(nested), "");
}

}  // namespace
}  // namespace platform::codec
