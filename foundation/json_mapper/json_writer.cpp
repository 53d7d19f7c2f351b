/*
 * Builds compact JSON by appending to one string as the caller walks its values. Values, container
 * starts and property names first pass through BeforeValue, which writes a comma when needs_comma_
 * is set; each call then leaves that flag right for whatever follows. Strings are escaped down to
 * plain ASCII, and finite doubles are formatted by AppendJsonDouble. Nesting is not tracked, so
 * the caller must balance starts and ends and give each property name one value.
 */
#include "foundation/json_mapper/json_writer.h"

#include <charconv>
#include <cmath>

#include "platform/core/text.h"

namespace JsonMapper_1_0 {
namespace {

bool IsPlain(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

void AppendUnitEscape(std::string& out, unsigned unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char escape[6] = {
      '\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
  out.append(escape, sizeof escape);
}

void AppendCodePointEscape(std::string& out, char32_t cp) {
  if (cp < 0x10000) {
    AppendUnitEscape(out, cp);
  } else {
    cp -= 0x10000;
    AppendUnitEscape(out, 0xD800 + (cp >> 10));
    AppendUnitEscape(out, 0xDC00 + (cp & 0x3FF));
  }
}

void AppendAsciiEscape(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\f': out += "\\f"; break;
    case '\r': out += "\\r"; break;
    default: AppendUnitEscape(out, static_cast<unsigned char>(c));
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view value) {
  out += '"';
  size_t i = 0;
  while (i < value.size()) {
    size_t j = i;
    while (j < value.size() && IsPlain(static_cast<unsigned char>(value[j]))) ++j;
    out.append(value.data() + i, j - i);
    i = j;
    if (i == value.size()) break;
    if (static_cast<unsigned char>(value[i]) < 0x80) {
      AppendAsciiEscape(out, value[i++]);
      continue;
    }
    // A run of non-ASCII bytes: no valid or invalid UTF-8 sequence spans an ASCII byte, so the run decodes alone.
    while (j < value.size() && static_cast<unsigned char>(value[j]) >= 0x80) ++j;
    for (char32_t cp : platform::text::DecodeUtf8Lenient(value.substr(i, j - i))) AppendCodePointEscape(out, cp);
    i = j;
  }
  out += '"';
}

// General format with 15 significant digits, as printf's "%.15G" gives it, without its locale dependence.
void AppendJsonDouble(std::string& out, double value) {
  // The magnitudes nearest the largest double round up, at 15 digits, to a text beyond every double, which no
  // reader takes back: they are written as the largest 15-digit text that still reads as a number.
  constexpr double kLargestReadable = 1.79769313486231e308;
  if (std::abs(value) > kLargestReadable) {
    out += value < 0 ? "-1.79769313486231E+308" : "1.79769313486231E+308";
    return;
  }
  // The longest text is a sign, 15 digits, a point and an exponent such as e-308: 22 characters.
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  bool has_point_or_exponent = false;
  for (char* c = buffer; c != end; ++c) {
    if (*c == 'e') *c = 'E';
    has_point_or_exponent |= *c == '.' || *c == 'E';
  }
  out.append(buffer, end);
  // Keeps whole values floating when read back: 1 becomes 1.0, while 1e20 is already marked by its
  // exponent as 1E+20.
  if (!has_point_or_exponent) out += ".0";
}

void JsonWriter::BeforeValue() {
  if (needs_comma_) out_ += ',';
  needs_comma_ = true;
}

void JsonWriter::WriteArrayStart() {
  BeforeValue();
  out_ += '[';
  needs_comma_ = false;
}

void JsonWriter::WriteArrayEnd() {
  out_ += ']';
  // The closed container is itself a finished value of its parent, so a following sibling needs a
  // comma. This is why one flag serves every depth.
  needs_comma_ = true;
}

void JsonWriter::WriteObjectStart() {
  BeforeValue();
  out_ += '{';
  needs_comma_ = false;
}

void JsonWriter::WriteObjectEnd() {
  out_ += '}';
  needs_comma_ = true;
}

void JsonWriter::WritePropertyName(std::string_view name) {
  BeforeValue();
  AppendJsonString(out_, name);
  out_ += ':';
  // BeforeValue has just set the flag; without clearing it the value would follow the colon with a
  // comma.
  needs_comma_ = false;
}

void JsonWriter::WriteString(std::string_view value) {
  BeforeValue();
  AppendJsonString(out_, value);
}

void JsonWriter::WriteNull() {
  BeforeValue();
  out_ += "null";
}

void JsonWriter::WriteBool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::WriteInt(std::int64_t value) {
  BeforeValue();
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, end);
}

void JsonWriter::WriteDouble(double value) {
  // Tested before BeforeValue because WriteNull places its own comma; calling both would write
  // two.
  if (!std::isfinite(value)) {
    WriteNull();
    return;
  }
  BeforeValue();
  AppendJsonDouble(out_, value);
}

}  // namespace JsonMapper_1_0
