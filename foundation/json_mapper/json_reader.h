#pragma once
// JSON token reader. Accepts standard JSON and also comments ("//" to the end of the line, "/*" to "*/") and strings
// in single quotes.
//
// The reader reads its text as the elements of one enclosing array, which is how the mapper reads a value: the first
// Read() gives ArrayStart, then come the tokens of the text, and ArrayEnd where the text ends. So a bare value, an
// empty text and a text that ends in a line comment all read alike. After that ArrayEnd, and when the text ends
// inside an array or object, Read() answers false and Token() is None.
//
// Strings come out as UTF-8: invalid UTF-8 in the text and lone surrogates in \u escapes each become U+FFFD. A
// syntax error throws JsonException("invalid JSON at offset N: ..."). Tokens are produced on demand, so text
// after the last token read is never examined. One reader belongs to one thread; the text must outlive it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace JsonMapper_1_0 {

enum class JsonToken {
  None,
  ObjectStart,
  PropertyName,
  ObjectEnd,
  ArrayStart,
  ArrayEnd,
  Int,
  Double,
  String,
  Boolean,
  Null
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Advances to the next token; false at the end (see above).
  bool Read();
  JsonToken Token() const { return token_; }
  // An Int token is a number written without ".", "e" or "E", whatever its size. IntValue holds it only when
  // IntFits (it lies within 64 bits); DoubleValue holds every Int and Double token as the nearest 64-bit floating
  // value. A number beyond the floating range (1e400) is a syntax error.
  std::int64_t IntValue() const { return int_; }                // Int that fits
  bool IntFits() const { return int_fits_; }                    // Int
  double DoubleValue() const { return double_; }                // Int and Double
  std::string_view NumberText() const { return number_text_; }  // Int and Double, as written
  bool BoolValue() const { return bool_; }                      // Boolean
  const std::string& StringValue() const { return string_; }    // String and PropertyName
  // Arrays and objects of the text open at the current token, a start token counting as open.
  int Depth() const { return static_cast<int>(stack_.size()) - 1; }
  // Tokens given so far; a reader of one value that consumed nothing leaves it unchanged.
  std::uint64_t TokenCount() const { return count_; }

 private:
  enum class Expect { Value, ValueOrArrayEnd, CommaOrEnd, Name, NameOrObjectEnd };

  bool Produce(JsonToken token);
  void SkipSpaceAndComments();
  void ReadValue();
  void ReadName();
  void ReadString(char quote);
  void ReadUnicodeEscape();
  void ReadNumber();
  void ReadLiteral();
  [[noreturn]] void Fail(std::string_view what) const;

  std::string_view text_;
  size_t pos_ = 0;
  std::vector<char> stack_;  // 'a' or 'o' per open container; the enclosing array at the bottom
  Expect expect_ = Expect::ValueOrArrayEnd;
  bool started_ = false;
  bool finished_ = false;
  JsonToken token_ = JsonToken::None;
  std::int64_t int_ = 0;
  bool int_fits_ = false;
  double double_ = 0;
  std::string_view number_text_;
  bool bool_ = false;
  std::string string_;
  std::uint64_t count_ = 0;
};

}  // namespace JsonMapper_1_0
