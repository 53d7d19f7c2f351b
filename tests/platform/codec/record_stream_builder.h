#pragma once
// Hand-written record streams for the reader's tests: every record and field spelled out, so a test can break
// any one of them.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace platform::codec::testing {

class StreamBuilder {
 public:
  StreamBuilder& U8(uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  StreamBuilder& Raw(std::initializer_list<uint8_t> raw) {
    bytes_.insert(bytes_.end(), raw);
    return *this;
  }
  StreamBuilder& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // A length-prefixed string: the length in 7-bit groups, then the bytes.
  StreamBuilder& Text(std::string_view text) {
    uint32_t length = static_cast<uint32_t>(text.size());
    do {
      uint8_t group = length & 0x7f;
      length >>= 7;
      if (length) group |= 0x80;
      bytes_.push_back(group);
    } while (length);
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }

  // Records.
  StreamBuilder& Header(int32_t root = 1, int32_t major = 1, int32_t minor = 0) {
    return U8(0).I32(root).I32(-1).I32(major).I32(minor);
  }
  StreamBuilder& Library(int32_t id, std::string_view name) { return U8(12).I32(id).Text(name); }
  // A class record of two members, "name" (string) and "arg" (object), of library 2: the schema's Pair.
  StreamBuilder& PairClass(int32_t id, std::string_view klass = "Test.Pair", std::string_view first = "name",
                           uint8_t first_type = 1, uint8_t second_type = 2, int32_t library = 2) {
    return U8(5).I32(id).Text(klass).I32(2).Text(first).Text("arg").U8(first_type).U8(second_type).I32(library);
  }
  StreamBuilder& PairWithId(int32_t id, int32_t metadata) { return U8(1).I32(id).I32(metadata); }
  StreamBuilder& String(int32_t id, std::string_view text) { return U8(6).I32(id).Text(text); }
  StreamBuilder& Int32Value(int32_t v) { return U8(8).U8(8).I32(v); }
  StreamBuilder& Reference(int32_t id) { return U8(9).I32(id); }
  StreamBuilder& Null() { return U8(10); }
  StreamBuilder& End() { return U8(11); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace platform::codec::testing
