#pragma once
// Compact JSON token writer in the system's text conventions: no spaces or line breaks; strings with \" \\ \b \t \n
// \f \r and every other UTF-16 unit outside printable ASCII as \u and four upper-case hex digits (the slash is not
// escaped); integers in decimal; floating values with at most 15 significant digits and ".0" added to whole values.
//
// The writer places commas and colons; the caller is responsible for a well-formed sequence of calls. Invalid UTF-8
// in a string is written as U+FFFD (each maximal invalid sequence once). A floating value that is not finite (NaN,
// infinities) has no JSON form and is written as null. One writer belongs to one thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace JsonMapper_1_0 {

class JsonWriter {
 public:
  void WriteArrayStart();
  void WriteArrayEnd();
  void WriteObjectStart();
  void WriteObjectEnd();
  void WritePropertyName(std::string_view name);
  void WriteString(std::string_view value);
  void WriteNull();
  void WriteBool(bool value);
  void WriteInt(std::int64_t value);
  void WriteDouble(double value);

  const std::string& Text() const { return out_; }
  std::string TakeText() { return std::move(out_); }

 private:
  void BeforeValue();

  std::string out_;
  bool needs_comma_ = false;
};

// Appends `value` as a quoted JSON string in the conventions above.
void AppendJsonString(std::string& out, std::string_view value);
// Appends the text form of a floating value (finite values only).
void AppendJsonDouble(std::string& out, double value);

}  // namespace JsonMapper_1_0
