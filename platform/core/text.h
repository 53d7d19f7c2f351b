#pragma once
// Text helpers: UTF-8 and UTF-16 conversions, Base64 (RFC 4648) and percent-decoding. Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Strict decode: nullopt on any malformed, overlong, surrogate or out-of-range sequence.
std::optional<std::u32string> DecodeUtf8(std::string_view utf8);
// Lenient decode: each maximal invalid subsequence becomes one U+FFFD.
std::u32string DecodeUtf8Lenient(std::string_view utf8);
bool IsValidUtf8(std::string_view utf8);
// Bytes of the first character: one code point's sequence, or one invalid subsequence (what the lenient decode
// turns into one U+FFFD); 0 for an empty text.
size_t FirstUtf8CharLength(std::string_view utf8);
// The text without a leading UTF-8 byte-order mark (EF BB BF); any other text as it is.
std::string_view WithoutByteOrderMark(std::string_view utf8);
// Replaces invalid sequences by U+FFFD; valid text comes back unchanged.
std::string SanitizeUtf8(std::string_view utf8);

// Code points above U+10FFFF and surrogates are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t code_point);
std::string EncodeUtf8(std::u32string_view code_points);

// UTF-16 code units of a UTF-8 text (invalid input decoded leniently).
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-8 of UTF-16 code units; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// RFC 4648 with padding.
std::string Base64Encode(const void* data, size_t size);
inline std::string Base64Encode(std::string_view bytes) { return Base64Encode(bytes.data(), bytes.size()); }
// Strict: the length must be a multiple of 4, padding only at the end, no other characters, and unused bits zero.
std::optional<std::string> Base64Decode(std::string_view text);

// Percent-decoding of "%XX" escapes. With plus_as_space, '+' becomes ' ' (form encoding).
// Strict: nullopt on a malformed escape. Lenient: a malformed escape is kept literally.
std::optional<std::string> PercentDecode(std::string_view text, bool plus_as_space = false);
std::string PercentDecodeLenient(std::string_view text, bool plus_as_space = false);

// The value of one hexadecimal digit (either case), or -1.
int HexDigitValue(char c);
std::string ToLowerAscii(std::string_view s);
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);
bool StartsWithIgnoreCaseAscii(std::string_view s, std::string_view prefix);

}  // namespace platform::text
