/*
 * Checks the two lowest layers of the mapper: the writer that forms JSON text and the reader that
 * splits it into tokens. The reader presents any text as the elements of one enclosing array, so a
 * test for a single value calls Read twice, first for the array start and then for the value.
 * Small helpers turn a string, a number or a whole text into something that can be compared in a
 * table. Errors are expected as a JsonException, thrown by the Read call that meets them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/json_mapper/json_exception.h"
#include "foundation/json_mapper/json_reader.h"
#include "foundation/json_mapper/json_writer.h"

namespace JsonMapper_1_0 {
namespace {

// AppendJsonString adds to the string it is given, so an empty one leaves the quoted form alone,
// with its quotes.
std::string Quoted(std::string_view s) {
  std::string out;
  AppendJsonString(out, s);
  return out;
}

// Each call uses a fresh writer, because a value written after another would not be a text of its
// own.
std::string Floating(double v) {
  JsonWriter w;
  w.WriteDouble(v);
  return w.TakeText();
}

TEST(JsonWriter, StringEscapes) {
  struct Row {
    std::string in;
    std::string out;
  };
  // Strings with control characters get an explicit length; without it the one holding a zero byte
  // would be empty. The literal "a\xFF" is split before "b" because b is a hex digit and would be
  // taken into the escape. 0x7F is escaped, but "~" just below it and "/" are not. A sequence cut
  // short gives one replacement, an encoded surrogate one for each of its three bytes.
  const Row rows[] = {
      {"abc", "\"abc\""},
      {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001F\\u007F\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"测试", "\"\\u6D4B\\u8BD5\""},
      {"é~", "\"\\u00E9~\""},
      {"\xF0\x9F\x98\x80", "\"\\uD83D\\uDE00\""},  // one code point beyond the BMP: both surrogate halves
      {"a\xFF"
       "b",
       "\"a\\uFFFDb\""},                              // invalid UTF-8: the stated replacement
      {"\xE6\xB5", "\"\\uFFFD\""},                    // a sequence cut short
      {"\xED\xA0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\""},  // an encoded surrogate is no UTF-8
  };
  for (const auto& row : rows) EXPECT_EQ(Quoted(row.in), row.out) << row.in;
}

TEST(JsonWriter, FloatingValues) {
  struct Row {
    double in;
    std::string out;
  };
  // At most 15 significant digits are written, so 1.0 / 3 ends after fifteen threes. Whole values
  // get ".0". 123456789012345 has exactly 15 digits and stays positional, while 1e15 needs 16 and
  // switches to an exponent of at least two digits.
  const Row rows[] = {
      {2, "2.0"},
      {2.5, "2.5"},
      {-3, "-3.0"},
      {0, "0.0"},
      {static_cast<double>(2.3f), "2.29999995231628"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345.0, "123456789012345.0"},
      {1e15, "1E+15"},
      {1e-5, "1E-05"},
      {-1.5e300, "-1.5E+300"},
      // Near the largest double, 15 digits would round past it: the text stays one that reads back.
      {std::numeric_limits<double>::max(), "1.79769313486231E+308"},
      {-std::numeric_limits<double>::max(), "-1.79769313486231E+308"},
      {1.79769313486231e308, "1.79769313486231E+308"},
      {1.7976931348623e308, "1.7976931348623E+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Floating(row.in), row.out) << row.in;
    // The first Read gives the enclosing array start, the second the number.
    JsonReader back(row.out);
    back.Read();
    EXPECT_NO_THROW(back.Read()) << "the written text reads back: " << row.out;
    // The kind is checked, not the value, since 15 digits can lose the last bits. Without the
    // ".0", 2 would come back as an Int.
    EXPECT_EQ(back.Token(), JsonToken::Double) << row.out;
  }
}

// JSON has no form for NaN or the infinities, so null stands in and the text stays readable.
TEST(JsonWriter, NonFiniteFloatingValuesAreWrittenAsNull) {
  EXPECT_EQ(Floating(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(Floating(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(Floating(-std::numeric_limits<double>::infinity()), "null");
}

// The calls give structure and values only; commas and colons are up to the writer. The empty
// containers come after other elements, where a comma that is missing or doubled would show.
TEST(JsonWriter, CompactStructure) {
  JsonWriter w;
  w.WriteObjectStart();
  w.WritePropertyName("a");
  w.WriteArrayStart();
  w.WriteInt(-1);
  w.WriteBool(true);
  w.WriteNull();
  w.WriteArrayStart();
  w.WriteArrayEnd();
  w.WriteObjectStart();
  w.WriteObjectEnd();
  w.WriteArrayEnd();
  w.WritePropertyName("b");
  // The smallest int64 has no positive counterpart, so a writer that negates it before printing
  // the digits would overflow.
  w.WriteInt(std::numeric_limits<std::int64_t>::min());
  w.WriteObjectEnd();
  EXPECT_EQ(w.Text(), "{\"a\":[-1,true,null,[],{}],\"b\":-9223372036854775808}");
}

// Tokens of a text, each as kind and value, after the enclosing array start.
std::vector<std::string> Tokens(std::string_view text) {
  // The array start that the reader adds is part of the result, so every expected list begins with
  // "[". A syntax error leaves this function as an exception.
  JsonReader r(text);
  std::vector<std::string> out;
  while (r.Read()) {
    switch (r.Token()) {
      case JsonToken::ArrayStart: out.push_back("["); break;
      case JsonToken::ArrayEnd: out.push_back("]"); break;
      case JsonToken::ObjectStart: out.push_back("{"); break;
      case JsonToken::ObjectEnd: out.push_back("}"); break;
      case JsonToken::PropertyName: out.push_back("name:" + r.StringValue()); break;
      case JsonToken::String: out.push_back("str:" + r.StringValue()); break;
      // IntValue is asked for only when the number fits in 64 bits; otherwise the digits are taken
      // from the text. The prefix "wide int:" keeps the two cases apart.
      case JsonToken::Int:
        out.push_back(r.IntFits() ? "int:" + std::to_string(r.IntValue()) : "wide int:" + std::string(r.NumberText()));
        break;
      // to_string prints six decimals, hence "dbl:2.500000" for 2.5e0.
      case JsonToken::Double: out.push_back("dbl:" + std::to_string(r.DoubleValue())); break;
      case JsonToken::Boolean: out.push_back(r.BoolValue() ? "true" : "false"); break;
      case JsonToken::Null: out.push_back("null"); break;
      case JsonToken::None: out.push_back("none"); break;
    }
  }
  return out;
}

using V = std::vector<std::string>;

TEST(JsonReader, ReadsTheTextAsTheElementsOfOneArray) {
  EXPECT_EQ(Tokens(""), (V{"[", "]"}));
  EXPECT_EQ(Tokens("5"), (V{"[", "int:5", "]"}));
  EXPECT_EQ(Tokens("5 // five"), (V{"[", "int:5", "]"}));
  EXPECT_EQ(Tokens("{\"a\":[1,2.5e0,-0.5]}"),
            (V{"[", "{", "name:a", "[", "int:1", "dbl:2.500000", "dbl:-0.500000", "]", "}", "]"}));
  EXPECT_EQ(Tokens("[true,false,null]"), (V{"[", "[", "true", "false", "null", "]", "]"}));
  // Inside an unterminated array the reader stops: the mapper's entries then fail.
  EXPECT_EQ(Tokens("[1"), (V{"[", "[", "int:1"}));
}

TEST(JsonReader, CommentsAndSingleQuotesReadLikeThePlainText) {
  const std::string plain = "{\"a\":\"x\",\"b\":[1,2]}";
  const std::string loose = "/* head */ {'a' : 'x', // line\n \"b\":[1,/**/2]} // tail";
  EXPECT_EQ(Tokens(loose), Tokens(plain));
  // Inside single quotes a double quote needs no escape, while the single quote does.
  EXPECT_EQ(Tokens("'it\\'s \"q\"'"), (V{"[", "str:it's \"q\"", "]"}));
}

TEST(JsonReader, StringEscapesAndReplacements) {
  struct Row {
    std::string text;
    std::string value;
  };
  const Row rows[] = {
      {R"("\u6D4B\u8bd5")", "测试"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\uD83Dx")", "\xEF\xBF\xBDx"},  // lone high surrogate
      {R"("\uDE00")", "\xEF\xBF\xBD"},    // lone low surrogate
      {R"("\uD83D\u0041")",
       "\xEF\xBF\xBD"
       "A"},  // high surrogate before a non-surrogate escape
      {"\"a\xFF"
       "b\"",
       "a\xEF\xBF\xBD"
       "b"},  // invalid UTF-8 in the text
      {"\"测试\"", "测试"},
  };
  for (const auto& row : rows) {
    JsonReader r(row.text);
    r.Read();
    ASSERT_TRUE(r.Read()) << row.text;
    ASSERT_EQ(r.Token(), JsonToken::String) << row.text;
    EXPECT_EQ(r.StringValue(), row.value) << row.text;
  }
}

TEST(JsonReader, NumberKinds) {
  // The form decides the kind, not the value: a fraction or an exponent makes a Double, even for
  // 1.0 or 1e2.
  EXPECT_EQ(Tokens("1.0"), (V{"[", "dbl:1.000000", "]"}));
  EXPECT_EQ(Tokens("1e2"), (V{"[", "dbl:100.000000", "]"}));
  EXPECT_EQ(Tokens("1E2"), (V{"[", "dbl:100.000000", "]"}));
  EXPECT_EQ(Tokens("-9223372036854775808"), (V{"[", "int:-9223372036854775808", "]"}));
  // Beyond 64 bits an integral number is still an integral token, kept as its text and its floating value.
  EXPECT_EQ(Tokens("[9223372036854775808,-9223372036854775809]"),
            (V{"[", "[", "wide int:9223372036854775808", "wide int:-9223372036854775809", "]", "]"}));
  JsonReader wide("123456789012345678901234567890");
  wide.Read();
  wide.Read();
  EXPECT_FALSE(wide.IntFits());
  EXPECT_EQ(wide.DoubleValue(), 1.2345678901234568e29);
}

TEST(JsonReader, NumbersBelowEveryDoubleReadAsZero) {
  struct Row {
    const char* text;
    double value;
  };
  // The smallest double is about 4.9e-324, and 0.00001e-320 is 1e-325, so it becomes zero.
  // Exponents of twenty digits and more must not overflow while they are read. 1e-320 is tiny but
  // can still be held and must not be rounded away.
  const Row rows[] = {
      {"1e-400", 0.0},        {"-1e-400", -0.0},  {"0.00001e-320", 0.0}, {"123e-99999999999999999999", 0.0},
      {"4.9e-324", 4.9e-324}, {"1e-320", 1e-320}, {"0e999999", 0.0},     {"1000e-10000000000000000000000", 0.0},
  };
  for (const Row& row : rows) {
    JsonReader r(row.text);
    r.Read();
    ASSERT_NO_THROW(r.Read()) << row.text;
    ASSERT_EQ(r.Token(), JsonToken::Double) << row.text;
    EXPECT_EQ(r.DoubleValue(), row.value) << row.text;
    // -0.0 equals 0.0 in a comparison, so the sign of "-1e-400" needs its own check.
    EXPECT_EQ(std::signbit(r.DoubleValue()), std::signbit(row.value)) << row.text;
  }
  // 0.001e312 is 1e309, so the number as a whole must be judged and not its exponent alone.
  for (const char* beyond : {"1e400", "-1e400", "0.001e312", "1e99999999999999999999"}) {
    JsonReader r(beyond);
    r.Read();
    EXPECT_THROW(r.Read(), JsonException) << "beyond the largest double: " << beyond;
  }
}

TEST(JsonReader, SyntaxErrorsNameTheOffset) {
  const std::string bad[] = {"[1 2]",
                             "{\"a\" 1}",
                             "{1:2}",
                             "tru",
                             "'abc",
                             "\"\\x\"",
                             "\"\\u12\"",
                             "01",
                             "-",
                             "1.",
                             "[1,]",
                             "]",
                             "1,",
                             "/* open",
                             "{\"a\":1,}",
                             "1e999",
                             "1" + std::string(400, '0'),
                             "@"};
  for (const std::string& text : bad) {
    JsonReader r(text);
    // The reader works token by token and may deliver some before it meets the fault, as in "[1
    // 2]", so the text is read until it throws.
    EXPECT_THROW(
        {
          while (r.Read()) {
          }
        },
        JsonException)
        << text;
  }
  JsonReader r("[1 2]");
  // Three calls pass the enclosing array start, the "[" and the 1. The fourth meets the 2 at
  // offset 3, and FAIL catches the case where it returns normally.
  r.Read();
  r.Read();
  r.Read();
  try {
    r.Read();
    FAIL();
  } catch (const JsonException& e) {
    EXPECT_STREQ(e.what(), "invalid JSON at offset 3: expected ',' or the end of the array");
  }
}

TEST(JsonReader, DepthCountsOpenContainers) {
  JsonReader r("[{\"a\":[]}]");
  std::vector<int> depths;
  while (r.Read()) depths.push_back(r.Depth());
  // The enclosing array counts as 0, "[" as 1 and "{" as 2. The name leaves it at 2, the inner "["
  // makes 3, and each closing token already shows the depth after it: 2, 1, 0, and -1 once the
  // enclosing array ends.
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 2, 3, 2, 1, 0, -1}));
}

}  // namespace
}  // namespace JsonMapper_1_0
