#pragma once
// The engine's JSON utility: a record to compact JSON text with its described fields
// (platform/core/describe.h) as keys, in field order, and JSON text back into a record. Pure functions, any
// thread.
//
// Field kinds: bool, integers, float, double, std::string, std::vector of any of these, and nested records
// with Describe. Writing fails on a number JSON cannot hold (infinite, not a number) or a text that is not
// UTF-8. Reading fills a copy of the target and hands it over only when the whole text was read: keys the
// text lacks keep the target's values, keys that name no field are ignored, and a value of the wrong kind (a
// text for a number, a fraction or an out-of-range number for an integer, ...) fails the read. Texts longer
// than kMaxTextBytes or nested deeper than kMaxDepth are refused before they are walked.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/describe.h"
#include "platform/scene/field_reader.h"

namespace platform {

class JsonUtility {
 public:
  static constexpr size_t kMaxTextBytes = 1 << 20;
  static constexpr int kMaxDepth = 32;

  // The compact text of value; nullopt with the reason in error when a field cannot be written.
  template <typename T>
  static std::optional<std::string> ToJson(const T& value, std::string& error);
  // Reads text into target; false with the reason in error (target unchanged) when it cannot.
  template <typename T>
  static bool FromJsonOverwrite(std::string_view text, T& target, std::string& error);
  // A record of T's initial values overwritten from text.
  template <typename T>
  static std::optional<T> FromJson(std::string_view text, std::string& error) {
    T value{};
    if (!FromJsonOverwrite(text, value, error)) return std::nullopt;
    return value;
  }

  // A parsed text that owns its tree; Root() is valid while it lives.
  class Parsed {
   public:
    static std::optional<Parsed> Parse(std::string_view text, std::string& error);
    DocValue Root() const { return DocValue(tree_.get()); }

   private:
    std::shared_ptr<const void> tree_;
  };

  // Writes one JSON string literal (quotes and escapes; non-ASCII characters kept as UTF-8).
  static void AppendString(std::string& out, std::string_view text);
  // Writes a number in the shortest form that reads back to the same value.
  static void AppendNumber(std::string& out, double value);
  static void AppendNumber(std::string& out, float value);

 private:
  class Writer;
  class Reader;
};

class JsonUtility::Writer {
 public:
  Writer(std::string& out, std::string& error) : out_(out), error_(error) {}
  bool Ok() const { return error_.empty(); }

  template <typename M>
  void Field(std::string_view name, M& member) {
    if (!Ok()) return;
    out_ += first_ ? "" : ",";
    first_ = false;
    AppendString(out_, name);
    out_ += ':';
    Value(member);
  }

  template <typename M>
  void Value(const M& value) {
    if constexpr (std::is_same_v<M, bool>) {
      out_ += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<M>) {
      out_ += std::to_string(value);
    } else if constexpr (std::is_floating_point_v<M>) {
      if (!std::isfinite(value)) {
        error_ = "a number that JSON cannot hold";
        return;
      }
      AppendNumber(out_, value);
    } else if constexpr (std::is_same_v<M, std::string>) {
      if (!StringOk(value)) return;
      AppendString(out_, value);
    } else if constexpr (detail::IsVector<M>::value) {
      out_ += '[';
      bool first = true;
      for (const auto& element : value) {
        out_ += first ? "" : ",";
        first = false;
        Value(static_cast<const typename M::value_type&>(element));
      }
      out_ += ']';
    } else if constexpr (DescribableWith<M, Writer>) {
      out_ += '{';
      Writer nested(out_, error_);
      const_cast<M&>(value).Describe(nested);
      out_ += '}';
    } else {
      static_assert(!sizeof(M), "a field of a kind the JSON utility does not write");
    }
  }

 private:
  bool StringOk(const std::string& text);
  std::string& out_;
  std::string& error_;
  bool first_ = true;
};

class JsonUtility::Reader {
 public:
  Reader(DocValue object, std::string& error) : object_(object), error_(error) {}
  bool Ok() const { return error_.empty(); }

  template <typename M>
  void Field(std::string_view name, M& member) {
    if (!Ok()) return;
    if (std::optional<DocValue> value = object_.Member(name)) {
      if (!Read(*value, member)) error_ = "field \"" + std::string(name) + "\": " + error_;
    }
  }

  template <typename M>
  bool Read(DocValue v, M& out) {
    if constexpr (std::is_same_v<M, bool>) {
      if (!v.IsBool()) return Wrong(v, "true or false");
      out = v.AsBool();
    } else if constexpr (std::is_integral_v<M>) {
      if (!v.IsInteger()) return Wrong(v, "a whole number");
      const int64_t i = v.AsInteger();
      if (i < static_cast<int64_t>(std::numeric_limits<M>::min()) ||
          (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<M>::max())))
        return Wrong(v, "a whole number in range");
      out = static_cast<M>(i);
    } else if constexpr (std::is_floating_point_v<M>) {
      if (!v.IsNumber()) return Wrong(v, "a number");
      out = static_cast<M>(v.AsNumber());
    } else if constexpr (std::is_same_v<M, std::string>) {
      if (!v.IsString()) return Wrong(v, "a text");
      out = std::string(v.AsString());
    } else if constexpr (detail::IsVector<M>::value) {
      if (!v.IsArray()) return Wrong(v, "a list");
      M list;
      list.reserve(v.Size());
      for (size_t i = 0; i < v.Size(); ++i) {
        typename M::value_type element{};
        if (!Read(v.At(i), element)) {
          error_ = "[" + std::to_string(i) + "]: " + error_;
          return false;
        }
        list.push_back(std::move(element));
      }
      out = std::move(list);
    } else if constexpr (DescribableWith<M, Reader>) {
      if (!v.IsObject()) return Wrong(v, "an object");
      Reader nested(v, error_);
      out.Describe(nested);
      return nested.Ok();
    } else {
      static_assert(!sizeof(M), "a field of a kind the JSON utility does not read");
    }
    return true;
  }

 private:
  bool Wrong(DocValue v, std::string_view wanted) {
    error_ = "expected " + std::string(wanted) + ", found " + v.Brief();
    return false;
  }
  DocValue object_;
  std::string& error_;
};

template <typename T>
std::optional<std::string> JsonUtility::ToJson(const T& value, std::string& error) {
  std::string out;
  std::string failure;
  Writer writer(out, failure);
  writer.Value(value);
  if (!writer.Ok()) {
    error = failure;
    return std::nullopt;
  }
  return out;
}

template <typename T>
bool JsonUtility::FromJsonOverwrite(std::string_view text, T& target, std::string& error) {
  std::optional<Parsed> parsed = Parsed::Parse(text, error);
  if (!parsed) return false;
  std::string failure;
  Reader reader(parsed->Root(), failure);
  T copy = target;
  if (!reader.Read(parsed->Root(), copy)) {
    error = failure;
    return false;
  }
  target = std::move(copy);
  return true;
}

}  // namespace platform
