#pragma once
// The binary record format of the event bus: a stream of records (a header, library records, class records
// with their member names and types, length-prefixed UTF-8 strings, boxed primitives, null, member references
// and an end record), little-endian, as the .NET binary record format lays them out. This layer knows no
// class of the system: a RecordSchema says which classes, members and member types a stream may hold.
//
// Writing is deterministic: one value always gives the same bytes. Object ids count from 1 in writing order
// (the root first); an object held by a member is written as a reference, its record after the records before
// it; the first object of a class carries the class's metadata, later ones refer to it.
//
// Reading trusts nothing in the stream. Every length and count is checked against the bytes left and against
// the limits before anything is allocated; class and member names, member types and the library name must
// match the schema; every reference must name an object of the stream that nothing else holds; nesting is
// capped; strings must be UTF-8; nothing may follow the end record. A refusal says what was wrong and at
// which byte. No name in a stream chooses what is built: the reader builds only RecordValues.
//
// Pure functions, any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::codec {

// What a class member is declared to hold. Object members hold any value; the others only their own kind
// (String members also null).
enum class RecordMemberType : uint8_t { Bool, Int32, Int64, Double, String, Object };

struct RecordMember {
  std::string name;
  RecordMemberType type = RecordMemberType::Object;
};

struct RecordClassShape {
  std::string name;
  std::vector<RecordMember> members;  // in stream order
};

// The classes a stream may hold, all of one library.
struct RecordSchema {
  std::string library;
  std::vector<RecordClassShape> classes;
  const RecordClassShape* Find(std::string_view class_name) const;
};

struct RecordObject;
using RecordObjectPtr = std::shared_ptr<const RecordObject>;
// A value: null (monostate), a boxed primitive, a string or an object of a schema class.
using RecordValue = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, RecordObjectPtr>;

struct RecordObject {
  std::string class_name;
  std::vector<RecordValue> members;  // in the order of the class shape's members
};

// Caps that bound what a stream may make the reader allocate or walk.
struct RecordLimits {
  size_t max_payload = 1 << 20;   // bytes of a whole stream
  size_t max_string = 256 << 10;  // bytes of one string value
  size_t max_name = 512;          // bytes of a library, class or member name
  int32_t max_members = 64;       // members of one class
  int32_t max_objects = 1024;     // strings and objects of one stream
  int max_depth = 32;             // objects nested through references, the root being 1
};

class RecordFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The stream of root, a string or an object. Throws RecordFormatError when the value does not fit the schema
// (an unknown class, a member count or a member value of the wrong kind), when root is neither, or when it
// passes a limit (a string or name too long, invalid UTF-8, too many objects or members, too deep, too
// large).
std::vector<uint8_t> WriteRecordStream(const RecordValue& root, const RecordSchema& schema,
                                       const RecordLimits& limits = {});

// The root value of a stream: a string or an object. False with the reason in error when the stream is
// refused; out is then unchanged.
bool ReadRecordStream(std::span<const uint8_t> bytes, const RecordSchema& schema, RecordValue& out, std::string& error,
                      const RecordLimits& limits = {});

}  // namespace platform::codec
