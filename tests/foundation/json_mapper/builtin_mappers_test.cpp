/*
 * Checks how C++ values are mapped to JSON text and back, and which message a text that does not
 * fit its type gives. The sample records list their members in a Describe template, and an enum
 * gets its names from a specialization of platform::EnumNames. Large tables pair a text with a
 * pointer to a function template instantiated for one type, so that a single loop covers many
 * types. The remaining tests look at the values themselves, or at the warnings the mapper leaves
 * in the fixture's log_, where a comparison of texts would not show enough.
 */
#include <gtest/gtest.h>

#include "foundation/json_mapper/json_data.h"
#include "foundation/json_mapper/tuple.h"
#include "tests/foundation/json_mapper/mapper_fixture.h"

namespace JsonMapper_1_0::testing {
namespace {

// The sample record, kept as a reference (std::optional) and as a plain value.
struct ClassTest {
  std::int32_t i = 0;
  float f = 0;
  std::optional<std::string> s;
  template <typename V>
  void Describe(V& v) {
    // The order of these calls is the order in the written text. Reading goes by name, so a text
    // may leave members out or order them differently.
    v.Field("i", i);
    v.Field("f", f);
    v.Field("s", s);
  }
};

// The map has integer keys, which cannot be JSON names, so it is written as a list of pairs: key 1
// with the tuple 0.5 and 2.0 becomes [[1,[0.5,2.0]]].
struct Inner {
  std::vector<std::vector<std::string>> ss;
  OrderedMap<std::int32_t, Tuple<float, float>> dv;
  template <typename V>
  void Describe(V& v) {
    v.Field("ss", ss);
    v.Field("dv", dv);
  }
};

// Puts records in a list inside a record, next to a set that drops repeated numbers: [3,1,3] comes
// back as [3,1].
struct Outer {
  std::vector<Inner> inners;
  OrderedSet<std::int32_t> st;
  template <typename V>
  void Describe(V& v) {
    v.Field("inners", inners);
    v.Field("st", st);
  }
};

enum class Store { StreamingAsset = 0, LocalFile = 1, RemoteFile = 2 };
// No names are given for this enum, so its values have nothing to be written as and come out as
// null.
enum class Unnamed { A, B };

// kAnonymousRecord makes the mapper treat the type in one direction only: it is written like other
// records, but a text read into it is skipped.
struct RequestBody {
  static constexpr bool kAnonymousRecord = true;
  std::string account_id;
  std::string token;
  template <typename V>
  void Describe(V& v) {
    v.Field("account_id", account_id);
    v.Field("token", token);
  }
};

struct NestedBody {
  static constexpr bool kAnonymousRecord = true;
  std::string name;
  template <typename V>
  void Describe(V& v) {
    v.Field("name", name);
  }
};

// Holds one anonymous record in another beside plain members and a list, to show that writing goes
// down through all of them.
struct OuterBody {
  static constexpr bool kAnonymousRecord = true;
  std::string text;
  std::int32_t number = 0;
  std::vector<std::int32_t> numbers;
  NestedBody nested;
  template <typename V>
  void Describe(V& v) {
    v.Field("text", text);
    v.Field("number", number);
    v.Field("numbers", numbers);
    v.Field("nested", nested);
  }
};

// The const member can be written but not assigned. A text that contains "version" therefore
// fails, even though the name is known.
struct WithConstant {
  const std::int32_t version = 3;
  std::int32_t value = 0;
  template <typename V>
  void Describe(V& v) {
    v.Field("version", version);
    v.Field("value", value);
  }
};

}  // namespace
}  // namespace JsonMapper_1_0::testing

// A specialization has to stand in a namespace that encloses the template, so the testing
// namespace is closed before it and opened again after it. It must also come before the first use
// of the names of Store, as the general template would otherwise be instantiated for it.
template <>
struct platform::EnumNames<JsonMapper_1_0::testing::Store> {
  using E = JsonMapper_1_0::testing::Store;
  // Names match exactly, including case: "localfile" names no value.
  static constexpr std::array<std::pair<E, std::string_view>, 3> kValues{
      {{E::StreamingAsset, "StreamingAsset"}, {E::LocalFile, "LocalFile"}, {E::RemoteFile, "RemoteFile"}}};
};

namespace JsonMapper_1_0::testing {
namespace {

using BuiltInMappers = MapperTest;
using IntList = std::vector<std::int32_t>;

// Both members start out non-empty, so that a null that is stored can be told from one that is
// ignored.
struct Holder {
  std::string name = "x";
  IntList list{1};
  template <typename V>
  void Describe(V& v) {
    v.Field("name", name);
    v.Field("list", list);
  }
};

// declared is just a label for failure messages. The type under test sits in round_trip, which
// points to an instance of RoundTripOf.
struct Sample {
  const char* declared;
  std::string (*round_trip)(std::string_view);
  std::string in;
  std::string out;
};

// T does not appear in the parameters or the result, so every instance has the same signature and
// fits the pointer in Sample. Callers must name T themselves.
template <typename T>
std::string RoundTripOf(std::string_view json) {
  return JsonMapper::ToJson(JsonMapper::ToObject<T>(json));
}

// in and out differ wherever the mapper brings a text into its own form: spaces go, escapes are
// added, repeated set entries vanish, and members that were left out appear with their defaults.
TEST_F(BuiltInMappers, SampleTextsRoundTrip) {
  // A float gets a fraction, so 2 becomes 2.0. 1e300 is held at the largest float, and 1e-300
  // becomes 0.0. 2.3 comes back as 2.29999995231628 because the nearest float is written with 15
  // digits. Bytes starting with "!" are plain text and others are Base64; empty bytes may be read
  // from "" but are written as "!".
  const Sample samples[] = {
      {"bool", RoundTripOf<bool>, "true", "true"},
      {"int32", RoundTripOf<std::int32_t>, "0", "0"},
      {"int64", RoundTripOf<std::int64_t>, "1", "1"},
      {"float", RoundTripOf<float>, "2", "2.0"},
      {"float", RoundTripOf<float>, "3.0", "3.0"},
      {"float beyond its range", RoundTripOf<std::vector<float>>, "[1e300,-1e300,1e-300]",
       "[3.40282346638529E+38,-3.40282346638529E+38,0.0]"},
      {"double", RoundTripOf<double>, "4", "4.0"},
      {"double", RoundTripOf<double>, "5.0", "5.0"},
      {"string", RoundTripOf<std::string>, "\"abc\"", "\"abc\""},
      {"optional string", RoundTripOf<std::optional<std::string>>, "null", "null"},
      {"bytes", RoundTripOf<Bytes>, "\"!abc\"", "\"!abc\""},
      {"bytes", RoundTripOf<Bytes>, "\"!UTF-8测试\"", "\"!UTF-8\\u6D4B\\u8BD5\""},
      {"bytes", RoundTripOf<Bytes>, "\"/w==\"", "\"/w==\""},
      {"bytes", RoundTripOf<Bytes>, "\"!\"", "\"!\""},
      {"bytes", RoundTripOf<Bytes>, "\"\"", "\"!\""},
      {"optional bytes", RoundTripOf<std::optional<Bytes>>, "null", "null"},
      {"array", RoundTripOf<IntList>, "[1,2,3]", "[1,2,3]"},
      {"list", RoundTripOf<IntList>, "[1,2,3,4]", "[1,2,3,4]"},
      {"bool list", RoundTripOf<std::vector<bool>>, "[true,false]", "[true,false]"},
      {"list of optional strings", RoundTripOf<std::vector<std::optional<std::string>>>, "[\"a\",null]",
       "[\"a\",null]"},
      {"optional list", RoundTripOf<std::optional<IntList>>, "null", "null"},
      {"set", RoundTripOf<OrderedSet<std::int32_t>>, "[5,4,1,3,2,5]", "[5,4,1,3,2]"},
      {"array of arrays", RoundTripOf<std::vector<IntList>>, "[[1,11],[2,22],[3,33]]", "[[1,11],[2,22],[3,33]]"},
      {"int map", RoundTripOf<OrderedMap<std::int32_t, std::int32_t>>, "[[1,11],[2,22],[3,33]]",
       "[[1,11],[2,22],[3,33]]"},
      {"string map", RoundTripOf<OrderedMap<std::string, std::int32_t>>, "{\"a\":1, \"b\":2, \"c\":3}",
       "{\"a\":1,\"b\":2,\"c\":3}"},
      {"string map of arrays", RoundTripOf<OrderedMap<std::string, IntList>>, "{\"a\":[1], \"b\":[2,3], \"c\":[4,5,6]}",
       "{\"a\":[1],\"b\":[2,3],\"c\":[4,5,6]}"},
      {"tuple", RoundTripOf<Tuple<std::string, float, IntList>>, "[\"abc\", 1, [2,3]]", "[\"abc\",1.0,[2,3]]"},
      {"optional tuple", RoundTripOf<std::optional<Tuple<std::string, float, IntList>>>, "null", "null"},
      {"dynamic", RoundTripOf<JsonData>, "null", "null"},
      {"dynamic", RoundTripOf<JsonData>,
       "[null,true,false,1,2.3,\"str\",[1,2,3.4],{\"a\":[1], \"b\":[2,3], \"c\":[4,5,6]}]",
       "[null,true,false,1,2.3,\"str\",[1,2,3.4],{\"a\":[1],\"b\":[2,3],\"c\":[4,5,6]}]"},
      {"list of dynamic", RoundTripOf<std::vector<JsonData>>, "[null,true,1,2.5,\"s\",[],{}]",
       "[null,true,1,2.5,\"s\",[],{}]"},
      {"record", RoundTripOf<std::optional<ClassTest>>, "{\"i\":1, \"f\":2.3, \"s\":\"ClassTest\"}",
       "{\"i\":1,\"f\":2.29999995231628,\"s\":\"ClassTest\"}"},
      {"record", RoundTripOf<std::optional<ClassTest>>, "{\"i\":1}", "{\"i\":1,\"f\":0.0,\"s\":null}"},
      {"record", RoundTripOf<std::optional<ClassTest>>, "null", "null"},
      {"value record", RoundTripOf<ClassTest>, "{\"f\":2.3}", "{\"i\":0,\"f\":2.29999995231628,\"s\":null}"},
      {"nested records", RoundTripOf<Outer>,
       "{\"inners\":[{\"ss\":[[\"a\"],[]],\"dv\":[[1,[0.5,2.0]]]}],\"st\":[3,1,3]}",
       "{\"inners\":[{\"ss\":[[\"a\"],[]],\"dv\":[[1,[0.5,2.0]]]}],\"st\":[3,1]}"},
      {"enum", RoundTripOf<Store>, "\"RemoteFile\"", "\"RemoteFile\""},
      {"pair", RoundTripOf<std::pair<std::string, std::int64_t>>, "[\"k\",9]", "[\"k\",9]"},
      {"16-bit", RoundTripOf<std::int16_t>, "-32768", "-32768"},
  };
  for (const auto& s : samples) EXPECT_EQ(s.round_trip(s.in), s.out) << s.declared << ": " << s.in;
}

TEST_F(BuiltInMappers, FailureRows) {
  struct Row {
    const char* declared;
    std::string (*failure)(std::string_view);
    std::string in;
    std::string message;
  };
  // The names of records and enums are taken from TypeOf, as the messages use them; built-in types
  // are spelled out in the rows.
  const std::string record = TypeOf<ClassTest>().name;
  // 1.0 is refused for an integer although it is whole, because its form makes it floating. 70000
  // is above 32767, the largest int16. A list or record that is cut short reports int32, not its
  // own type. In "[1 2]" the 2 stands at offset 3, counted from zero.
  const Row rows[] = {
      {"int list with a fraction", ReadFailure<IntList>, "[1,1.0]", "failed to parse int32"},
      {"int from a string", ReadFailure<std::int32_t>, "\"1\"", "failed to parse int32"},
      {"string from a number", ReadFailure<std::string>, "1", "failed to parse string"},
      {"bool from a number", ReadFailure<bool>, "1", "failed to parse bool"},
      {"16-bit overflow", ReadFailure<std::int16_t>, "70000", "value 70000 is outside the range of int16"},
      {"pair of three", ReadFailure<std::pair<std::int32_t, std::int32_t>>, "[1,2,3]",
       "failed to parse pair<int32,int32>"},
      {"pair from null", ReadFailure<std::pair<std::int32_t, std::int32_t>>, "null",
       "failed to parse pair<int32,int32>"},
      {"tuple of three from four", ReadFailure<Tuple<std::int32_t, std::int32_t, std::int32_t>>, "[1,2,3,4]",
       "failed to parse JsonMapper_1_0::Tuple<int32,int32,int32>"},
      {"tuple cut short", ReadFailure<Tuple<std::int32_t, std::int32_t>>, "[1]", "failed to parse int32"},
      {"unknown enum name", ReadFailure<Store>, "\"localfile\"",
       "\"localfile\" names no value of " + TypeOf<Store>().name},
      {"enum from a number", ReadFailure<Store>, "1", "failed to parse " + TypeOf<Store>().name},
      {"invalid Base64", ReadFailure<Bytes>, "\"abc\"", "invalid Base64 text for bytes"},
      {"duplicate map key", ReadFailure<OrderedMap<std::string, std::int32_t>>, "{\"a\":1,\"a\":2}",
       "duplicate key in map<string,int32>"},
      {"duplicate pair key", ReadFailure<OrderedMap<std::int32_t, std::int32_t>>, "[[1,1],[1,2]]",
       "duplicate key in map<int32,int32>"},
      {"record from an array", ReadFailure<ClassTest>, "[]", "failed to parse " + record},
      {"record cut short", ReadFailure<ClassTest>, "{\"i\":1", "failed to parse int32"},
      {"list cut short", ReadFailure<IntList>, "[1,2", "failed to parse int32"},
      {"value record from null", ReadFailure<ClassTest>, "null", "failed to parse " + record},
      {"const member", ReadFailure<WithConstant>, "{\"version\":4}",
       "member \"version\" of " + TypeOf<WithConstant>().name + " cannot be stored"},
      {"syntax", ReadFailure<IntList>, "[1 2]", "invalid JSON at offset 3: expected ',' or the end of the array"},
  };
  // The whole message is compared, so any change of wording in the mapper has to be made here too.
  for (const auto& row : rows) EXPECT_EQ(row.failure(row.in), row.message) << row.declared << ": " << row.in;
}

TEST_F(BuiltInMappers, IntegralNumbersBeyond64BitsFillFloatingFieldsOnly) {
  // Thirty digits, about 1.2e29: far beyond 64 bits, yet well inside the range of a float, which
  // ends near 3.4e38.
  const std::string huge = "123456789012345678901234567890";
  struct FloatCase {
    std::string in;
    double value;
  };
  // 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit integer holds.
  // 9223372036854775807 still fits in an int64 but has no exact double, so the expected value is
  // itself rounded to 2 to the 63rd.
  for (const FloatCase& c : std::vector<FloatCase>{{huge, 1.2345678901234568e29},
                                                   {"-99999999999999999999", -1e20},
                                                   {"18446744073709551616", 18446744073709551616.0},
                                                   {"9223372036854775807", 9223372036854775807.0}}) {
    EXPECT_EQ(JsonMapper::ToObject<double>(c.in), c.value) << c.in;
    EXPECT_EQ(JsonMapper::ToObject<float>(c.in), static_cast<float>(c.value)) << c.in;
  }
  EXPECT_FLOAT_EQ(JsonMapper::ToObject<ClassTest>("{\"f\":" + huge + "}").f, 1.2345679e29f);

  // One above the largest int64. The message repeats the digits of the text, not a rounded or
  // wrapped value.
  EXPECT_EQ(ReadFailure<std::int64_t>("9223372036854775808"),
            "value 9223372036854775808 is outside the range of int64");
  EXPECT_EQ(ReadFailure<std::int32_t>("-" + huge), "value -" + huge + " is outside the range of int32");
  // A 1 with 400 zeros is beyond the largest double, about 1.8e308, so it is an error of the text
  // and not of the type. The 13 characters compared are "invalid JSON " with its space, which
  // leaves the offset open.
  EXPECT_EQ(ReadFailure<double>("1" + std::string(400, '0')).substr(0, 13), "invalid JSON ");

  const auto dynamic = JsonMapper::ToObject<JsonData>("[" + huge + ",5]");
  // A dynamic value has no declared type to fail against, so the number falls back to floating and
  // gives up its last digits. The 5 next to it stays an integer.
  EXPECT_EQ(dynamic.ArrayValue[0].type, JsonData::Type::Floating);
  EXPECT_EQ(dynamic.ArrayValue[0].GetNumber(), 1.2345678901234568e29);
  EXPECT_EQ(dynamic.ArrayValue[1].type, JsonData::Type::Integer);
  // A member the record lacks is skipped whatever its number.
  EXPECT_EQ(JsonMapper::ToObject<ClassTest>("{\"big\":" + huge + ",\"i\":3}").i, 3);
}

TEST_F(BuiltInMappers, BytesThatAreNoUtf8TravelAsBase64) {
  // The byte 0xFF does not occur in UTF-8. Its bits split into 111111 and 11 padded to 110000,
  // that is 63 and 48, which Base64 writes as "/" and "w" with two signs of padding.
  const Bytes ff{0xFF};
  EXPECT_EQ(JsonMapper::ToJson(ff), "\"/w==\"");
  EXPECT_EQ(JsonMapper::ToObject<Bytes>("\"/w==\""), ff);
  EXPECT_EQ(JsonMapper::ToObject<Bytes>("\"!abc\""), (Bytes{'a', 'b', 'c'}));
  // Empty bytes are valid UTF-8 and take the text form, so just the "!" is left.
  EXPECT_EQ(JsonMapper::ToJson(Bytes{}), "\"!\"");
}

TEST_F(BuiltInMappers, DynamicValueTags) {
  using T = JsonData::Type;
  EXPECT_EQ(JsonMapper::ToObject<JsonData>("null").type, T::Null);
  const auto d = JsonMapper::ToObject<JsonData>(
      "[null,true,false,1,2.3,\"str\",[1,2,3.4],{\"a\":[1], \"b\":[2,3], \"c\":[4,5,6]}]");
  ASSERT_EQ(d.type, T::Array);
  std::vector<T> tags;
  for (const auto& e : d.ArrayValue) tags.push_back(e.type);
  // Both booleans share one tag, and 1 and 2.3 differ by their form in the text.
  EXPECT_EQ(tags, (std::vector<T>{T::Null, T::Bool, T::Bool, T::Integer, T::Floating, T::String, T::Array, T::Object}));
  // Reading the same text as a list of dynamic values must give the same elements as reading it as
  // one dynamic array.
  EXPECT_EQ(JsonMapper::ToObject<std::vector<JsonData>>(
                "[null,true,false,1,2.3,\"str\",[1,2,3.4],{\"a\":[1], \"b\":[2,3], \"c\":[4,5,6]}]"),
            d.ArrayValue);
  EXPECT_TRUE(d.ArrayValue[3].IsNumber());
  // GetNumber serves both number tags, so a caller need not ask whether the text had a fraction.
  EXPECT_EQ(d.ArrayValue[3].GetNumber(), 1.0);
  EXPECT_EQ(d.ArrayValue[4].GetNumber(), 2.3);
  // Element 7 is the object; its "b" is [2,3], and index 1 of that is 3.
  EXPECT_EQ(d.ArrayValue[7].ObjectValue.Find("b")->ArrayValue[1].IntegerValue, 3);
  const auto reply = JsonMapper::ToObject<JsonData>("{\"url\":\"http://x/\",\"account_id\":12345678901}");
  EXPECT_EQ(reply.ObjectValue.Find("url")->StringValue, "http://x/");
  // This number is larger than an int32 can hold, so a narrower IntegerValue would fail here.
  EXPECT_EQ(reply.ObjectValue.Find("account_id")->IntegerValue, 12345678901);
}

TEST_F(BuiltInMappers, RecordReading) {
  const auto plain = JsonMapper::ToObject<ClassTest>("{\"f\":2.3}");
  EXPECT_EQ(plain.i, 0);
  EXPECT_EQ(plain.s, std::nullopt);
  // A repeated key overwrites; member names match exactly.
  const auto repeated = JsonMapper::ToObject<ClassTest>("{\"i\":1,\"I\":5,\"i\":2}");
  EXPECT_EQ(repeated.i, 2);
  // "I" is treated like any unknown name: it is logged, and its 5 does not reach i.
  EXPECT_TRUE(log_->Contains("field \"I\" not found"));
}

TEST_F(BuiltInMappers, UnknownMemberIsLoggedAndSkipped) {
  // The value of "extra" must be consumed down to its last bracket, or "s" after it would not be
  // read.
  const auto r = JsonMapper::ToObject<ClassTest>("{\"i\":1,\"extra\":{\"deep\":[1,{\"x\":null}]},\"s\":\"kept\"}");
  EXPECT_EQ(r.i, 1);
  EXPECT_EQ(r.s, "kept");
  // One line in all: the names inside the skipped value, "deep" and "x", are not reported.
  EXPECT_EQ(log_->Lines(platform::LogLevel::Warning), (std::vector<std::string>{"field \"extra\" not found"}));
}

// The default meant here is the empty value of the type. Null replaces the initial "x" and {1} of
// Holder, whereas a member that is absent from the text keeps what it had.
TEST_F(BuiltInMappers, NullIntoAPlainMemberLeavesItsDefault) {
  const auto h = JsonMapper::ToObject<Holder>("{\"name\":null,\"list\":null}");
  EXPECT_EQ(h.name, "");
  EXPECT_TRUE(h.list.empty());
}

TEST_F(BuiltInMappers, EnumerationsByName) {
  EXPECT_EQ(JsonMapper::ToJson(Store::LocalFile), "\"LocalFile\"");
  // 9 is a valid value of the underlying type but has no name, so null is written instead of the
  // number.
  EXPECT_EQ(JsonMapper::ToJson(static_cast<Store>(9)), "null");
  EXPECT_EQ(JsonMapper::ToJson(Unnamed::B), "null");
  // The reader also takes strings in single quotes.
  EXPECT_EQ(JsonMapper::ToObject<Store>("'StreamingAsset'"), Store::StreamingAsset);
}

TEST_F(BuiltInMappers, AnonymousRecordsAreWrittenAndSkippedOnRead) {
  EXPECT_EQ(JsonMapper::ToJson(RequestBody{"7", "t"}), "{\"account_id\":\"7\",\"token\":\"t\"}");
  EXPECT_EQ(JsonMapper::ToJson(OuterBody{"测", 2, {3, 4}, {"n"}}),
            "{\"text\":\"\\u6D4B\",\"number\":2,\"numbers\":[3,4],\"nested\":{\"name\":\"n\"}}");
  // The text fits the record, yet the result is empty: what is read for such a type is dropped.
  EXPECT_EQ(JsonMapper::ToObject<std::optional<RequestBody>>("{\"account_id\":\"7\"}"), std::nullopt);
  // A list of them reads to its end instead of looping on the first element.
  const auto list = JsonMapper::ToObject<std::vector<std::optional<RequestBody>>>("[{\"a\":[1]},{},null]");
  // An object with content, an empty one and a null each have to use up exactly their own tokens
  // to arrive at three.
  EXPECT_EQ(list.size(), 3u);
}

TEST_F(BuiltInMappers, TuplesOfEveryArity) {
  using Six = Tuple<std::int32_t, std::string, bool, double, IntList, std::optional<std::int32_t>>;
  // field6 is left unset, so the last place must be written as null. Dropping it would shorten the
  // array and shift the arity.
  Six six;
  six.field1 = 1;
  six.field2 = "b";
  six.field3 = true;
  six.field4 = 0.5;
  six.field5 = {5};
  EXPECT_EQ(JsonMapper::ToJson(six), "[1,\"b\",true,0.5,[5],null]");
  // Reading back must restore each field with its own type, including the empty optional.
  EXPECT_EQ(JsonMapper::ToObject<Six>("[1,\"b\",true,0.5,[5],null]"), six);
  using Two = Tuple<bool, bool>;
  using Four = Tuple<bool, bool, bool, bool>;
  using Five = Tuple<bool, bool, bool, bool, bool>;
  EXPECT_EQ(RoundTripOf<Two>("[true,false]"), "[true,false]");
  EXPECT_EQ(RoundTripOf<Four>("[true,false,true,false]"), "[true,false,true,false]");
  EXPECT_EQ(RoundTripOf<Five>("[true,false,true,false,true]"), "[true,false,true,false,true]");
}

TEST_F(BuiltInMappers, ConstMembersAreWritten) {
  EXPECT_EQ(JsonMapper::ToJson(WithConstant{}), "{\"version\":3,\"value\":0}");
}

TEST_F(BuiltInMappers, MapsKeepInsertionOrder) {
  // operator[] adds a missing key at the end, so z, a, m stays in this order and is not sorted.
  OrderedMap<std::string, std::string> event;
  event["z"] = "1";
  event["a"] = "2";
  event["m"] = "测";
  EXPECT_EQ(JsonMapper::ToJson(event), "{\"z\":\"1\",\"a\":\"2\",\"m\":\"\\u6D4B\"}");
}

}  // namespace
}  // namespace JsonMapper_1_0::testing
