/*
 * Splits JSON text into tokens, one per Read(), without building a tree. The text is treated as
 * the content of an enclosing array that is never written in it, so the first token is an
 * ArrayStart made from nothing. Two pieces of state steer the rest: stack_ holds 'a' or 'o' for
 * each open array or object, and expect_ says what may come next. Read() picks the branch from
 * them, and ReadName or ReadValue consumes the text, stores the payload, sets the next expectation
 * and calls Produce. Besides plain JSON it takes comments and single-quoted strings.
 */
#include "foundation/json_mapper/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "foundation/json_mapper/json_exception.h"
#include "platform/core/text.h"

namespace JsonMapper_1_0 {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// For a number of the JSON grammar that no double holds: whether it is too small (its first significant digit
// stands right of the decimal point once the exponent is applied) rather than too large.
bool BelowEveryDouble(std::string_view number) {
  // Works out the power of ten of the first significant digit. For "0.001e5" the point is at 1 and
  // the digit at 4, giving -3, and with the exponent 2, so not too small; "1e-400" gives 0 - 400,
  // so too small. A leading minus shifts both indexes alike and cancels out.
  const size_t e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  std::int64_t exponent = 0;
  if (e != std::string_view::npos) {
    const std::string_view written = number.substr(e + 1);
    for (char c : written)
      if (IsDigit(c) && exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
    if (!written.empty() && written[0] == '-') exponent = -exponent;
  }
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return true;  // zero, which is never out of range
  const std::int64_t position =
      first < point ? static_cast<std::int64_t>(point - first) - 1 : -static_cast<std::int64_t>(first - point);
  return position + exponent < 0;
}

// The nearest double to a number of the JSON grammar; false when it lies beyond the largest one. A number
// smaller than the smallest is zero of its sign, as correctly rounding readers give it.
bool NearestDouble(std::string_view number, double& out) {
  const char* last = number.data() + number.size();
  const auto [end, ec] = std::from_chars(number.data(), last, out);
  if (ec == std::errc()) return end == last;
  // from_chars reports too large and too small with the same error and leaves out untouched, so
  // the two must be told apart here. "-1e-400" becomes -0.0, while "1e400" is refused.
  if (ec != std::errc::result_out_of_range || !BelowEveryDouble(number)) return false;
  out = number[0] == '-' ? -0.0 : 0.0;
  return true;
}

}  // namespace

// The offset is wherever pos_ stands, which is why some callers move it back to the offending text
// first.
void JsonReader::Fail(std::string_view what) const {
  throw JsonException(fmt::format("invalid JSON at offset {}: {}", pos_, what));
}

bool JsonReader::Produce(JsonToken token) {
  token_ = token;
  // The count lets a caller see whether any token was consumed; the end of the text, reported as
  // None, does not add to it.
  ++count_;
  return true;
}

bool JsonReader::Read() {
  if (!started_) {
    started_ = true;
    stack_.push_back('a');
    return Produce(JsonToken::ArrayStart);
  }
  if (finished_) {
    token_ = JsonToken::None;
    return false;
  }
  // Only a comma goes round again, since it is no token of its own.
  for (;;) {
    SkipSpaceAndComments();
    if (pos_ == text_.size()) {
      // The enclosing array may close only where no value is due: "1" ends well, "1," fails.
      // Inside an unclosed array or object, as in "[1", the answer is false with token None, and
      // the caller has to report the early end.
      const bool enclosing_may_close = expect_ == Expect::CommaOrEnd || expect_ == Expect::ValueOrArrayEnd;
      finished_ = true;
      if (stack_.size() == 1 && enclosing_may_close) {
        stack_.pop_back();
        return Produce(JsonToken::ArrayEnd);
      }
      if (stack_.size() == 1) Fail("unexpected end of text");
      token_ = JsonToken::None;
      return false;
    }
    const char c = text_[pos_];
    switch (expect_) {
      case Expect::CommaOrEnd:
        if (c == ',') {
          ++pos_;
          // After a comma a closing bracket is no longer accepted, so "[1,]" fails in ReadValue
          // and an object with a trailing comma fails in ReadName.
          expect_ = stack_.back() == 'a' ? Expect::Value : Expect::Name;
          continue;
        }
        // Without a comma, what follows a value must be a closer, so this state shares the bracket
        // tests below.
        [[fallthrough]];
      case Expect::ValueOrArrayEnd:
      case Expect::NameOrObjectEnd:
        if (c == ']' && stack_.back() == 'a' && expect_ != Expect::NameOrObjectEnd) {
          // The enclosing array was not opened by the text, so the text may not close it: "1]"
          // fails.
          if (stack_.size() == 1) Fail("unexpected ']'");
          ++pos_;
          stack_.pop_back();
          expect_ = Expect::CommaOrEnd;
          return Produce(JsonToken::ArrayEnd);
        }
        if (c == '}' && stack_.back() == 'o' && expect_ != Expect::ValueOrArrayEnd) {
          ++pos_;
          stack_.pop_back();
          expect_ = Expect::CommaOrEnd;
          return Produce(JsonToken::ObjectEnd);
        }
        if (expect_ == Expect::CommaOrEnd)
          Fail(fmt::format("expected ',' or the end of the {}", stack_.back() == 'a' ? "array" : "object"));
        if (expect_ == Expect::NameOrObjectEnd) {
          ReadName();
          return true;
        }
        ReadValue();
        return true;
      case Expect::Name: ReadName(); return true;
      case Expect::Value: ReadValue(); return true;
    }
  }
}

void JsonReader::SkipSpaceAndComments() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++pos_;
    } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
      const size_t eol = text_.find('\n', pos_ + 2);
      pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
    } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
      const size_t close = text_.find("*/", pos_ + 2);
      if (close == std::string_view::npos) Fail("unterminated comment");
      pos_ = close + 2;
    } else {
      return;
    }
  }
}

void JsonReader::ReadName() {
  const char c = text_[pos_];
  if (c != '"' && c != '\'') Fail("expected a member name");
  ReadString(c);
  SkipSpaceAndComments();
  if (pos_ == text_.size() || text_[pos_] != ':') Fail("expected ':'");
  // The colon belongs to the name token, so the next Read() starts at the member's value.
  ++pos_;
  expect_ = Expect::Value;
  Produce(JsonToken::PropertyName);
}

void JsonReader::ReadValue() {
  const char c = text_[pos_];
  switch (c) {
    case '[':
      ++pos_;
      stack_.push_back('a');
      // An end is allowed straight after the opening bracket, which is what admits "[]"; "{}"
      // works the same way below.
      expect_ = Expect::ValueOrArrayEnd;
      Produce(JsonToken::ArrayStart);
      return;
    case '{':
      ++pos_;
      stack_.push_back('o');
      expect_ = Expect::NameOrObjectEnd;
      Produce(JsonToken::ObjectStart);
      return;
    case '"':
    case '\'':
      ReadString(c);
      expect_ = Expect::CommaOrEnd;
      Produce(JsonToken::String);
      return;
    default:
      if (c == '-' || IsDigit(c)) {
        ReadNumber();
      } else {
        ReadLiteral();
      }
      expect_ = Expect::CommaOrEnd;
  }
}

void JsonReader::ReadString(char quote) {
  ++pos_;
  string_.clear();
  // Only raw bytes from 0x80 up can make the result invalid UTF-8, as escapes are encoded from
  // whole code points. Pure ASCII strings therefore skip the check.
  bool raw_non_ascii = false;
  for (;;) {
    size_t run = pos_;
    // Copies everything up to the next quote or backslash in one piece. Only the opening kind of
    // quote ends the string, so an apostrophe inside double quotes is ordinary text.
    while (run < text_.size() && text_[run] != quote && text_[run] != '\\') {
      raw_non_ascii |= static_cast<unsigned char>(text_[run]) >= 0x80;
      ++run;
    }
    string_.append(text_.data() + pos_, run - pos_);
    pos_ = run;
    if (pos_ == text_.size()) Fail("unterminated string");
    if (text_[pos_] == quote) {
      ++pos_;
      break;
    }
    ++pos_;  // the backslash
    if (pos_ == text_.size()) Fail("unterminated string");
    const char e = text_[pos_++];
    switch (e) {
      case '"':
      case '\'':
      case '\\':
      case '/': string_ += e; break;
      case 'b': string_ += '\b'; break;
      case 'f': string_ += '\f'; break;
      case 'n': string_ += '\n'; break;
      case 'r': string_ += '\r'; break;
      case 't': string_ += '\t'; break;
      case 'u': ReadUnicodeEscape(); break;
      // Steps back so that the reported offset is the character after the backslash.
      default: --pos_; Fail("invalid escape");
    }
  }
  if (raw_non_ascii && !platform::text::IsValidUtf8(string_)) string_ = platform::text::SanitizeUtf8(string_);
}

// pos_ stands after "\u". A surrogate pair written as two escapes is one code point; a lone half is U+FFFD.
void JsonReader::ReadUnicodeEscape() {
  // Reads four hex digits without moving pos_, which allows looking ahead at a second escape; -1
  // stands for a bad digit or too little text.
  auto read_unit = [this](size_t at) -> int {
    if (at + 4 > text_.size()) return -1;
    int unit = 0;
    for (size_t i = at; i < at + 4; ++i) {
      const int h = platform::text::HexDigitValue(text_[i]);
      if (h < 0) return -1;
      unit = unit * 16 + h;
    }
    return unit;
  };
  const int unit = read_unit(pos_);
  if (unit < 0) Fail("invalid \\u escape");
  pos_ += 4;
  char32_t cp = static_cast<char32_t>(unit);
  if (IsHighSurrogate(unit)) {
    const bool escape_follows = pos_ + 1 < text_.size() && text_[pos_] == '\\' && text_[pos_ + 1] == 'u';
    const int low = escape_follows ? read_unit(pos_ + 2) : -1;
    if (low >= 0 && IsLowSurrogate(low)) {
      // For D83D and DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600. The 6 skipped below is the
      // second escape: backslash, u and four digits.
      cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
      pos_ += 6;
    } else {
      cp = platform::text::kReplacementChar;
    }
  } else if (IsLowSurrogate(unit)) {
    cp = platform::text::kReplacementChar;
  }
  platform::text::AppendUtf8(string_, cp);
}

void JsonReader::ReadNumber() {
  const size_t start = pos_;
  bool fractional = false;
  if (text_[pos_] == '-') ++pos_;
  auto digits = [this] {
    const size_t from = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    if (pos_ == from) Fail("invalid number");
  };
  // Nothing may follow a leading zero directly, so "01" yields the token 0 and the next Read()
  // fails on the "1".
  if (pos_ < text_.size() && text_[pos_] == '0') {
    ++pos_;
  } else {
    digits();
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    fractional = true;
    ++pos_;
    digits();
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    // An exponent alone makes the token a Double, so "1e2" is not integral although its value is.
    fractional = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    digits();
  }
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
  number_text_ = text_.substr(start, pos_ - start);
  if (!fractional) {
    // int_ and int_fits_ are written for integral text only; with a Double token they still hold
    // what an earlier number left.
    auto [end, ec] = std::from_chars(first, last, int_);
    int_fits_ = ec == std::errc() && end == last;
    if (int_fits_) {
      double_ = static_cast<double>(int_);
      Produce(JsonToken::Int);
      return;
    }
    int_ = 0;  // beyond 64 bits the token stays integral: a floating field takes it, an integer field refuses it
  }
  if (!NearestDouble(number_text_, double_)) {
    // Back to the first character, so that the error points at the number and not behind it.
    pos_ = start;
    Fail("number out of range");
  }
  Produce(fractional ? JsonToken::Double : JsonToken::Int);
}

void JsonReader::ReadLiteral() {
  // Matches a prefix only: "trueish" gives a Boolean, and the next Read() refuses the "i" where a
  // comma or an end is due.
  auto take = [this](std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  };
  if (take("true")) {
    bool_ = true;
    Produce(JsonToken::Boolean);
  } else if (take("false")) {
    bool_ = false;
    Produce(JsonToken::Boolean);
  } else if (take("null")) {
    Produce(JsonToken::Null);
  } else {
    Fail(fmt::format("unexpected character '{}'", text_[pos_]));
  }
}

}  // namespace JsonMapper_1_0
