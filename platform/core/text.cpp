/*
 * Converts text between encodings in left-to-right passes over the input. The UTF-8 readers share
 * DecodeOne, which moves forward by at least one byte even on failure, so their loops end; strict
 * callers stop at its first nullopt and lenient ones put U+FFFD in its place. Code points are
 * written as UTF-8 through AppendUtf8, which replaces the ones that cannot be encoded. UTF-16
 * conversion is built on these two steps, and both percent-decoders run one implementation that
 * differs by a flag.
 */
#include "platform/core/text.h"

#include <array>

namespace platform::text {
namespace {

// Decodes one sequence at s[i]; returns the code point and advances i, or nullopt (i advanced past the maximal
// invalid subsequence, at least one byte).
std::optional<char32_t> DecodeOne(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length;
  char32_t cp;
  // These bounds apply to the second byte alone; later bytes may span 0x80 to 0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  // 0xC0 and 0xC1 are left to the final else, since they could only begin two-byte forms of ASCII
  // characters.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
    // A smaller second byte would encode a value below U+0800, which belongs in two bytes.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
    // Below 0x90 the value would fit in three bytes; after 0xF4, a second byte above 0x8F would
    // pass U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return std::nullopt;
  }
  size_t j = i + 1;
  for (int k = 1; k < length; ++k, ++j) {
    if (j >= s.size()) {
      i = j;
      return std::nullopt;
    }
    const auto b = static_cast<unsigned char>(s[j]);
    const unsigned char min = (k == 1) ? lo : 0x80, max = (k == 1) ? hi : 0xBF;
    if (b < min || b > max) {
      // Stops at the offending byte instead of passing it, because it may begin a valid character:
      // E2 82 41 gives one failure, then 'A'.
      i = j;
      return std::nullopt;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  i = j;
  return cp;
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::optional<std::string> PercentDecodeImpl(std::string_view text, bool plus_as_space, bool lenient) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      const int h = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
      const int l = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
      // Lenient decoding keeps just the '%' here and lets the loop read the next characters on
      // their own, so "%4%41" becomes "%4A".
      if (h < 0 || l < 0) {
        if (!lenient) return std::nullopt;
        out.push_back(c);
        continue;
      }
      out.push_back(static_cast<char>(h * 16 + l));
      i += 2;
    } else if (c == '+' && plus_as_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::optional<std::u32string> DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    auto cp = DecodeOne(utf8, i);
    if (!cp) return std::nullopt;
    out.push_back(*cp);
  }
  return out;
}

std::u32string DecodeUtf8Lenient(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) out.push_back(DecodeOne(utf8, i).value_or(kReplacementChar));
  return out;
}

bool IsValidUtf8(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();)
    if (!DecodeOne(utf8, i)) return false;
  return true;
}

size_t FirstUtf8CharLength(std::string_view utf8) {
  size_t end = 0;
  if (!utf8.empty()) DecodeOne(utf8, end);
  return end;
}

std::string SanitizeUtf8(std::string_view utf8) {
  if (IsValidUtf8(utf8)) return std::string(utf8);
  return EncodeUtf8(DecodeUtf8Lenient(utf8));
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Has to come before the length is chosen, so that the replacement gets its own three-byte form.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t cp : code_points) AppendUtf8(out, cp);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (char32_t cp : DecodeUtf8Lenient(utf8)) {
    if (cp >= 0x10000) {
      // The remaining 20 bits are split into two halves of ten: U+1F600 leaves 0xF600, which gives
      // D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    // The next unit is consumed only when it completes the pair. After a lone high surrogate it is
    // examined again by itself, so an ordinary character there survives.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD in AppendUtf8
    }
  }
  return out;
}

std::string Base64Encode(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  // Rounds up to whole groups of three bytes: 4 bytes need 8 characters.
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    // Absent bytes count as zero bits, and '=' then marks their places: the single byte 0x4D gives
    // n = 0x4D0000, written as "TQ==".
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (i + 1 < size ? uint32_t{bytes[i + 1]} << 8 : 0) |
                       (i + 2 < size ? uint32_t{bytes[i + 2]} : 0);
    out.push_back(kBase64Alphabet[(n >> 18) & 63]);
    out.push_back(kBase64Alphabet[(n >> 12) & 63]);
    out.push_back(i + 1 < size ? kBase64Alphabet[(n >> 6) & 63] : '=');
    out.push_back(i + 2 < size ? kBase64Alphabet[n & 63] : '=');
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  // Built once, on the first call; C++ makes this initialization thread-safe. Characters outside
  // the alphabet keep -1.
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
    return t;
  }();
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=') {
        // A group needs two digits to hold even one byte, so padding may stand only in the third
        // and fourth places of the last group.
        if (!last || k < 2) return std::nullopt;
        v[k] = 0;
        ++pad;
      } else {
        if (pad > 0) return std::nullopt;  // data after padding
        v[k] = table[static_cast<unsigned char>(c)];
        if (v[k] < 0) return std::nullopt;
      }
    }
    const uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    // With one '=' the group carries 16 bits of data, with two it carries 8. Requiring the rest to
    // be zero leaves one accepted spelling per byte string: "TQ==" decodes, "TR==" leaves 0x1000
    // and is refused.
    if ((pad == 1 && (n & 0xFF)) || (pad == 2 && (n & 0xFFFF))) return std::nullopt;  // non-zero unused bits
    out.push_back(static_cast<char>((n >> 16) & 0xFF));
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  return out;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plus_as_space) {
  return PercentDecodeImpl(text, plus_as_space, false);
}

std::string PercentDecodeLenient(std::string_view text, bool plus_as_space) {
  // The dereference relies on the lenient path having no nullopt return.
  return *PercentDecodeImpl(text, plus_as_space, true);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Folding covers A to Z alone, so the result is independent of the locale and bytes of
    // non-ASCII characters must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool StartsWithIgnoreCaseAscii(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsIgnoreCaseAscii(s.substr(0, prefix.size()), prefix);
}

std::string_view WithoutByteOrderMark(std::string_view utf8) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // substr shortens its count to what is there, so a text under three bytes compares unequal. The
  // result is a view into the caller's bytes and lives no longer than they do.
  if (utf8.substr(0, kByteOrderMark.size()) == kByteOrderMark) utf8.remove_prefix(kByteOrderMark.size());
  return utf8;
}

}  // namespace platform::text
