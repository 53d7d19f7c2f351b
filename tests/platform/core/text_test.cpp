/*
 * Checks the text helpers against exact results: UTF-8 and UTF-16 conversion, Base64, percent
 * decoding and ASCII case folding. The strict decoders return no value for bad input, so a caller
 * can refuse it. The lenient ones go on and return text, with U+FFFD for broken UTF-8 and the
 * characters as they stood for a broken percent escape.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

TEST(Utf8, RoundTripsValidText) {
  const std::string s = "ā á ǎ à 中文 😀";
  auto cps = DecodeUtf8(s);
  ASSERT_TRUE(cps);
  EXPECT_EQ(EncodeUtf8(*cps), s);
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
  // The emoji lies above U+FFFF, so UTF-16 needs a surrogate pair for it.
  EXPECT_EQ(Utf8ToUtf16("😀").size(), 2u);
}

TEST(Utf8, RejectsOrReplacesMalformedSequences) {
  struct Case {
    std::string in;
    std::u32string lenient;
  };
  // A sequence cut short gives one U+FFFD for the part that was good so far: E4 B8 gives one.
  // After ED only 80 to 9F may follow, so in ED A0 80 each byte is an error of its own and gives
  // three.
  const Case cases[] = {
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong: C0 is never valid, AF is a stray continuation
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"a\xE4\xB8", U"a\uFFFD"},                // truncated
      {"\xF5\x80", U"\uFFFD\uFFFD"},            // beyond U+10FFFF
      {"\x80z", U"\uFFFDz"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(DecodeUtf8(c.in)) << c.in;
    EXPECT_EQ(DecodeUtf8Lenient(c.in), c.lenient) << c.in;
    EXPECT_TRUE(IsValidUtf8(SanitizeUtf8(c.in)));
  }
}

TEST(Utf8, FirstCharacterLengthCountsOneWholeCharacter) {
  struct Case {
    std::string in;
    size_t length;
  };
  // Lengths are in bytes. For broken input they cover what one U+FFFD would replace, so E4 B8
  // followed by z gives 2 and leaves the z for the next character.
  const Case cases[] = {
      {"", 0},         {"a{", 1},       {"\xEF\xBB\xBF{", 3},  // byte-order mark
      {"中{", 3},      {"é", 2},        {"😀x", 4},
      {"\x80z", 1},    {"\xE4\xB8", 2}, {"\xE4\xB8z", 2},  // truncated: one invalid character
      {"\xC0\xAF", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstUtf8CharLength(c.in), c.length) << c.in;
}

TEST(Utf16, LoneSurrogatesBecomeReplacement) {
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Base64, EncodesAndDecodesRfcVectors) {
  const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, coded] : vectors) {
    EXPECT_EQ(Base64Encode(plain), coded);
    EXPECT_EQ(Base64Decode(coded), plain);
  }
}

TEST(Base64, StrictDecodeRefusesBadInput) {
  // "Zh==" has the right length and padding, but h stands for 33, binary 100001, and its last four
  // bits belong to no byte. They must be zero, as in "Zg==" for "f".
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v=Zm9", "Zm9v\n", "Zh==", "Zm9*", "=Zm9"})
    EXPECT_FALSE(Base64Decode(bad)) << bad;
}

TEST(PercentDecode, StrictAndLenient) {
  EXPECT_EQ(PercentDecode("a%20b%2Fc"), "a b/c");
  EXPECT_EQ(PercentDecode("a+b", true), "a b");
  EXPECT_EQ(PercentDecode("a+b", false), "a+b");
  EXPECT_FALSE(PercentDecode("100%"));
  EXPECT_FALSE(PercentDecode("%zz"));
  EXPECT_EQ(PercentDecodeLenient("100%"), "100%");
  EXPECT_EQ(PercentDecodeLenient("%zz%41"), "%zzA");
  EXPECT_EQ(PercentDecodeLenient("%4"), "%4");
}

TEST(Ascii, CaseFreeHelpers) {
  EXPECT_TRUE(EqualsIgnoreCaseAscii("PY01/a", "py01/A"));
  EXPECT_TRUE(StartsWithIgnoreCaseAscii("Py01/x.png", "PY01/"));
  EXPECT_FALSE(StartsWithIgnoreCaseAscii("P", "PY"));
  EXPECT_EQ(ToLowerAscii("AbC中"), "abc中");
}

}  // namespace
}  // namespace platform::text
