/*
 * Writes and reads a binary stream of typed records that holds one string or one tree of objects,
 * checked against a schema of known classes and a set of limits. The writer emits objects breadth
 * first from a queue: a parent holds only the ids of its children, whose records follow later. The
 * reader therefore works in two passes, first parsing all records into nodes by id, then joining
 * them from the root. Both sides throw RecordFormatError on a breach; the reading entry point
 * turns it into false and a message.
 */
#include "platform/codec/record_format.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/core/text.h"

namespace platform::codec {
namespace {

// Record kinds of the format; the values are the format's own.
enum RecordKind : uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kClassWithMembersAndTypes = 5,
  kObjectString = 6,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kLibrary = 12,
};

// How a member's type is declared.
enum BinaryType : uint8_t { kPrimitiveType = 0, kStringType = 1, kObjectType = 2 };
enum PrimitiveType : uint8_t { kBoolean = 1, kDouble = 6, kInt32 = 8, kInt64 = 9 };

// A member's type as the stream spells it. The two bytes are not adjacent there: a class record
// lists the binary types of all its members first, then the primitive types of those that have
// one.
struct DeclaredType {
  uint8_t binary;
  uint8_t primitive;  // for kPrimitiveType only
};

// Writer and reader both go through this table, so what one declares the other expects. The 0
// given as primitive for strings and objects is never written.
DeclaredType Declared(RecordMemberType type) {
  switch (type) {
    case RecordMemberType::Bool: return {kPrimitiveType, kBoolean};
    case RecordMemberType::Int32: return {kPrimitiveType, kInt32};
    case RecordMemberType::Int64: return {kPrimitiveType, kInt64};
    case RecordMemberType::Double: return {kPrimitiveType, kDouble};
    case RecordMemberType::String: return {kStringType, 0};
    case RecordMemberType::Object: return {kObjectType, 0};
  }
  return {kObjectType, 0};
}

// For error messages only; the stream does not hold these names.
const char* TypeName(RecordMemberType type) {
  switch (type) {
    case RecordMemberType::Bool: return "bool";
    case RecordMemberType::Int32: return "int32";
    case RecordMemberType::Int64: return "int64";
    case RecordMemberType::Double: return "double";
    case RecordMemberType::String: return "string";
    case RecordMemberType::Object: return "object";
  }
  return "object";
}

// The id the writer gives the root; its other ids count up from 2. The reader takes any positive
// root id from the header.
constexpr int32_t kRootId = 1;
constexpr int kMaxPrefixBytes = 5;  // a 31-bit length in 7-bit groups

// ---------------------------------------------------------------------------------------------------------------
// Writing

class Writer {
 public:
  // The schema and limits are kept by reference and must outlive the writer. One writer makes one
  // stream, since Write moves the buffer out and the ids are not reset.
  Writer(const RecordSchema& schema, const RecordLimits& limits) : schema_(schema), limits_(limits) {}

  std::vector<uint8_t> Write(const RecordValue& root) {
    Byte(kHeader);
    Int32(kRootId);
    Int32(-1);  // header id
    Int32(1);   // major version
    Int32(0);   // minor version
    // A string root is a single record; an object root starts the queue at depth 1. A null object
    // pointer is refused like any other value.
    if (const auto* text = std::get_if<std::string>(&root)) {
      CountObject();
      String(kRootId, *text);
    } else if (const auto* object = std::get_if<RecordObjectPtr>(&root); object && *object) {
      CountObject();
      pending_.push_back({kRootId, object->get(), 1});
      while (!pending_.empty()) {
        // Taken by copy and removed first, because Object appends the children to this same queue.
        const Pending next = pending_.front();
        pending_.pop_front();
        Object(next);
      }
    } else {
      throw RecordFormatError("only a string or an object can be the root of a stream");
    }
    Byte(kMessageEnd);
    // The size is checked once the whole stream is built; until then the other limits bound its
    // growth.
    if (out_.size() > limits_.max_payload)
      throw RecordFormatError(
          fmt::format("the stream of {} bytes is over the cap of {}", out_.size(), limits_.max_payload));
    return std::move(out_);
  }

 private:
  // An object whose id is already given out but whose record is still to be written. The pointer
  // does not own: the root value keeps the tree alive during Write.
  struct Pending {
    int32_t id;
    const RecordObject* object;
    int depth;
  };

  // Writes one object's record and queues its children. Objects already written are not
  // recognized, so one held by two members is written twice under two ids, and a cycle runs on
  // until the depth or object cap throws.
  void Object(const Pending& p) {
    if (p.depth > limits_.max_depth)
      throw RecordFormatError(fmt::format("objects nested deeper than {}", limits_.max_depth));
    const RecordClassShape* shape = schema_.Find(p.object->class_name);
    if (!shape) throw RecordFormatError("class \"" + p.object->class_name + "\" is not in the schema");
    // Values are matched to members by position, so the counts must agree before the loop below
    // indexes both.
    if (p.object->members.size() != shape->members.size())
      throw RecordFormatError(fmt::format("class \"{}\" has {} members, the object {}", shape->name,
                                          shape->members.size(), p.object->members.size()));
    // The first object of a class carries the full description, and later ones name that object's
    // id instead. If objects 1 and 5 share a class, the second is written as kind 1, id 5,
    // metadata id 1, then its values.
    if (auto known = class_ids_.find(shape->name); known != class_ids_.end()) {
      Byte(kClassWithId);
      Int32(p.id);
      Int32(known->second);
    } else {
      ClassMetadata(p.id, *shape);
      class_ids_.emplace(shape->name, p.id);
    }
    for (size_t i = 0; i < shape->members.size(); ++i) Member(shape->members[i], p.object->members[i], p);
  }

  void ClassMetadata(int32_t id, const RecordClassShape& shape) {
    if (static_cast<int64_t>(shape.members.size()) > limits_.max_members)
      throw RecordFormatError(fmt::format("class \"{}\" has more than {} members", shape.name, limits_.max_members));
    // The library record goes out once, before the first class that names it, and takes its id
    // from the common counter: under an object root it gets 2, and the next string or object 3.
    if (library_id_ == 0) {
      library_id_ = next_id_++;
      Byte(kLibrary);
      Int32(library_id_);
      Name(schema_.library);
    }
    Byte(kClassWithMembersAndTypes);
    Int32(id);
    Name(shape.name);
    Int32(static_cast<int32_t>(shape.members.size()));
    // Three passes in the order the reader expects: names, binary types, primitive types. For a
    // bool and a string member the type bytes are 0, 1 and then a single 1 for the bool, as
    // strings have no primitive byte.
    for (const RecordMember& m : shape.members) Name(m.name);
    for (const RecordMember& m : shape.members) Byte(Declared(m.type).binary);
    for (const RecordMember& m : shape.members)
      if (Declared(m.type).binary == kPrimitiveType) Byte(Declared(m.type).primitive);
    Int32(library_id_);
  }

  // Members declared as primitives are written bare, without a record kind, because the class
  // description already fixes their type and size. Strings and objects go on to BoxedValue.
  void Member(const RecordMember& member, const RecordValue& value, const Pending& owner) {
    auto wrong = [&] {
      return RecordFormatError(fmt::format("member \"{}\" of class \"{}\" is declared {} and cannot hold the value",
                                           member.name, owner.object->class_name, TypeName(member.type)));
    };
    switch (member.type) {
      case RecordMemberType::Bool:
        if (!std::holds_alternative<bool>(value)) throw wrong();
        Byte(std::get<bool>(value) ? 1 : 0);
        return;
      case RecordMemberType::Int32:
        // The type must match exactly; nothing is widened, so an int32 value in an Int64 member
        // throws too.
        if (!std::holds_alternative<int32_t>(value)) throw wrong();
        Int32(std::get<int32_t>(value));
        return;
      case RecordMemberType::Int64:
        if (!std::holds_alternative<int64_t>(value)) throw wrong();
        Int64(std::get<int64_t>(value));
        return;
      case RecordMemberType::Double:
        if (!std::holds_alternative<double>(value)) throw wrong();
        Double(std::get<double>(value));
        return;
      case RecordMemberType::String:
        // A string member may be null or text; an object member takes any value, primitives
        // included.
        if (!std::holds_alternative<std::monostate>(value) && !std::holds_alternative<std::string>(value))
          throw wrong();
        break;
      case RecordMemberType::Object: break;
    }
    BoxedValue(value, owner);
  }

  // A value of a string or object member: a record of its own.
  void BoxedValue(const RecordValue& value, const Pending& owner) {
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::monostate>) {
            Byte(kObjectNull);
          } else if constexpr (std::is_same_v<V, std::string>) {
            CountObject();
            // Strings are written in place, unlike objects, but still use up an id.
            String(next_id_++, v);
          } else if constexpr (std::is_same_v<V, RecordObjectPtr>) {
            if (!v) {
              Byte(kObjectNull);
              return;
            }
            CountObject();
            // The id is fixed here so that the reference and the later record agree; the object
            // itself waits in the queue, one level deeper than its owner.
            const int32_t id = next_id_++;
            Byte(kMemberReference);
            Int32(id);
            pending_.push_back({id, v.get(), owner.depth + 1});
          } else {
            // A primitive in an object member carries its own type byte, since the declaration
            // does not tell which primitive it is.
            Byte(kMemberPrimitiveTyped);
            if constexpr (std::is_same_v<V, bool>) {
              Byte(kBoolean);
              Byte(v ? 1 : 0);
            } else if constexpr (std::is_same_v<V, int32_t>) {
              Byte(kInt32);
              Int32(v);
            } else if constexpr (std::is_same_v<V, int64_t>) {
              Byte(kInt64);
              Int64(v);
            } else {
              Byte(kDouble);
              Double(v);
            }
          }
        },
        value);
  }

  // Counts strings as well as objects, but not the library, just as the reader's NewId does.
  void CountObject() {
    if (++objects_ > limits_.max_objects)
      throw RecordFormatError(fmt::format("more than {} objects", limits_.max_objects));
  }
  void String(int32_t id, const std::string& text) {
    if (text.size() > limits_.max_string)
      throw RecordFormatError(
          fmt::format("a string of {} bytes is over the cap of {}", text.size(), limits_.max_string));
    Byte(kObjectString);
    Int32(id);
    Prefixed(text);
  }
  void Name(const std::string& name) {
    if (name.size() > limits_.max_name)
      throw RecordFormatError(
          fmt::format("the name \"{}...\" is over the cap of {} bytes", name.substr(0, 32), limits_.max_name));
    Prefixed(name);
  }
  void Prefixed(const std::string& text) {
    if (!text::IsValidUtf8(text)) throw RecordFormatError("a string is not UTF-8");
    uint32_t length = static_cast<uint32_t>(text.size());
    // Seven bits a group, lowest first, with the high bit set while more follow: 300 becomes 0xAC
    // 0x02. The loop tests at its end so that an empty string still gets its one zero byte.
    do {
      uint8_t group = length & 0x7f;
      length >>= 7;
      if (length) group |= 0x80;
      Byte(group);
    } while (length);
    out_.insert(out_.end(), text.begin(), text.end());
  }
  void Byte(uint8_t b) { out_.push_back(b); }
  // Goes through the unsigned type, so -1 is written as four 0xFF bytes.
  void Int32(int32_t v) { Little(static_cast<uint32_t>(v), 4); }
  void Int64(int64_t v) { Little(static_cast<uint64_t>(v), 8); }
  void Double(double v) { Little(std::bit_cast<uint64_t>(v), 8); }
  // Lowest byte first, whatever the machine's own order: 258 in four bytes is 02 01 00 00.
  void Little(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  const RecordSchema& schema_;
  const RecordLimits& limits_;
  std::vector<uint8_t> out_;
  std::deque<Pending> pending_;
  // Class name to the id of the first object written with that class.
  std::map<std::string, int32_t> class_ids_;
  int32_t next_id_ = kRootId + 1;
  // 0 until the library record is written; real ids start at 2.
  int32_t library_id_ = 0;
  int32_t objects_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Reading

// A member whose object is written elsewhere in the stream.
struct Reference {
  // Not looked up while parsing, as the record it names may come later.
  int32_t id;
  size_t at;  // the byte of the reference record, for messages
};
using Slot = std::variant<RecordValue, Reference>;

// An object as parsed, with references not yet followed. Members stand in the order of the shape,
// which belongs to the schema and must stay in place while the reader runs.
struct ClassNode {
  const RecordClassShape* shape;
  std::vector<Slot> members;
};
struct StringNode {
  std::string value;
};
struct Node {
  // Only records that stand on their own become nodes; a string written inside a member goes
  // straight into that member.
  std::variant<StringNode, ClassNode> content;
  size_t at;
};

class Reader {
 public:
  // Nothing is copied: the bytes, schema and limits must outlive the reader, which serves for one
  // Read.
  Reader(std::span<const uint8_t> bytes, const RecordSchema& schema, const RecordLimits& limits)
      : bytes_(bytes), schema_(schema), limits_(limits) {}

  RecordValue Read() {
    if (bytes_.size() > limits_.max_payload)
      Fail(fmt::format("the stream of {} bytes is over the cap of {}", bytes_.size(), limits_.max_payload));
    Header();
    for (;;) {
      if (Left() == 0) Fail("the stream ends before its end record");
      // Taken before the kind byte, so that messages point at the start of the record.
      const size_t at = pos_;
      const uint8_t kind = Byte("a record type");
      if (kind == kMessageEnd) break;
      switch (kind) {
        case kLibrary: Library(); break;
        case kClassWithMembersAndTypes: ClassWithMembers(at); break;
        case kClassWithId: ClassWithId(at); break;
        case kObjectString: TopString(at); break;
        case kHeader: FailAt(at, "a second header"); break;
        default: FailAt(at, fmt::format("unknown record type {}", kind));
      }
    }
    // The end record must be the last byte.
    if (Left() != 0) Fail(fmt::format("{} bytes follow the end record", Left()));
    if (!nodes_.count(root_id_)) Fail(fmt::format("the root object {} is not in the stream", root_id_));
    RecordValue root = Resolve(root_id_, 1);
    // Must follow Resolve, which fills visited_. It also catches a ring cut off from the root: two
    // objects that refer only to each other pass every reference check but are never reached.
    for (const auto& [id, node] : nodes_)
      if (!visited_.count(id)) FailAt(node.at, fmt::format("object {} is held by nothing", id));
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) { throw RecordFormatError(message); }
  [[noreturn]] void FailAt(size_t at, const std::string& message) {
    throw RecordFormatError(fmt::format("at byte {}: {}", at, message));
  }

  size_t Left() const { return bytes_.size() - pos_; }
  void Need(size_t count, std::string_view what) {
    // Compared with what is left rather than by adding to the position, which cannot overflow. A
    // failed check leaves the position where it was.
    if (Left() < count) FailAt(pos_, fmt::format("{} needs {} bytes, {} left", what, count, Left()));
  }
  uint8_t Byte(std::string_view what) {
    Need(1, what);
    return bytes_[pos_++];
  }
  uint64_t Little(int count, std::string_view what) {
    Need(count, what);
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) v |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += count;
    return v;
  }
  int32_t Int32(std::string_view what) { return static_cast<int32_t>(static_cast<uint32_t>(Little(4, what))); }
  int64_t Int64(std::string_view what) { return static_cast<int64_t>(Little(8, what)); }
  double Double(std::string_view what) { return std::bit_cast<double>(Little(8, what)); }
  bool Bool(std::string_view what) {
    const size_t at = pos_;
    const uint8_t b = Byte(what);
    // Values from 2 to 255 are refused, so a bool has just one spelling for each value.
    if (b > 1) FailAt(at, fmt::format("{} is {}, not 0 or 1", what, b));
    return b == 1;
  }

  // A length-prefixed UTF-8 string of at most cap bytes.
  std::string Prefixed(size_t cap, std::string_view what) {
    const size_t at = pos_;
    uint32_t length = 0;
    for (int i = 0;; ++i) {
      if (i == kMaxPrefixBytes) FailAt(at, fmt::format("the length prefix of {} is over-long", what));
      const uint8_t group = Byte("a length prefix");
      // Four groups fill 28 bits, which leaves three for the fifth: 0x07 gives at most 0x7fffffff.
      // A larger group, or one with the continuation bit set, is refused.
      if (i == kMaxPrefixBytes - 1 && group > 0x07)
        FailAt(at, fmt::format("the length prefix of {} is over-long", what));
      // Reads back 0xAC 0x02 as 44 + 2 * 128 = 300.
      length |= static_cast<uint32_t>(group & 0x7f) << (7 * i);
      if (!(group & 0x80)) break;
    }
    // Both checks come before the string is built, so a false length cannot make it allocate.
    if (length > cap) FailAt(at, fmt::format("{} of {} bytes is over the cap of {}", what, length, cap));
    if (length > Left()) FailAt(at, fmt::format("{} of {} bytes runs past the end ({} left)", what, length, Left()));
    std::string text(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    if (!text::IsValidUtf8(text)) FailAt(pos_, fmt::format("{} is not UTF-8", what));
    pos_ += length;
    return text;
  }
  std::string Name(std::string_view what) { return Prefixed(limits_.max_name, what); }

  void Header() {
    if (Left() == 0) Fail("the stream is empty");
    if (bytes_[0] != kHeader) FailAt(0, fmt::format("a stream begins with a header, not record type {}", bytes_[0]));
    ++pos_;
    root_id_ = Int32("the root id");
    Int32("the header id");
    const int32_t major = Int32("the major version");
    const int32_t minor = Int32("the minor version");
    // The position is already past both versions, four bytes each, so stepping back 8 points at
    // the major one.
    if (major != 1 || minor != 0) FailAt(pos_ - 8, fmt::format("version {}.{} is not 1.0", major, minor));
    if (root_id_ <= 0) FailAt(1, fmt::format("the root id {} names no object", root_id_));
  }

  // A new object id: positive, unused, within the object cap.
  int32_t NewId(std::string_view what) {
    const size_t at = pos_;
    const int32_t id = Int32(what);
    if (id <= 0) FailAt(at, fmt::format("object id {} is not positive", id));
    // The insertion doubles as the test: it fails when an object, string or library already has
    // the id.
    if (!used_ids_.insert(id).second) FailAt(at, fmt::format("object id {} is used twice", id));
    if (++objects_ > limits_.max_objects) FailAt(at, fmt::format("more than {} objects", limits_.max_objects));
    return id;
  }

  void Library() {
    const size_t at = pos_;
    const int32_t id = Int32("a library id");
    // Takes an id from the shared space but does not count as an object. Several library records
    // may appear under different ids, provided that each has the schema's name.
    if (id <= 0 || !used_ids_.insert(id).second) FailAt(at, fmt::format("library id {} is not a new positive id", id));
    const std::string name = Name("a library name");
    if (name != schema_.library) FailAt(at, "library \"" + name + "\" is not the expected one");
    libraries_.insert(id);
  }

  // Reads a class description and the first object of that class. The description must repeat the
  // schema's shape exactly, with the same names, order and types, so from here on the shape alone
  // steers the parsing.
  void ClassWithMembers(size_t at) {
    const int32_t id = NewId("an object id");
    const size_t name_at = pos_;
    const std::string name = Name("a class name");
    const RecordClassShape* shape = schema_.Find(name);
    if (!shape) FailAt(name_at, "class \"" + name + "\" is not on the whitelist");
    const size_t count_at = pos_;
    const int32_t count = Int32("a member count");
    if (count < 0) FailAt(count_at, fmt::format("negative member count {}", count));
    // The count is checked against the cap, the bytes left and the schema before any names are
    // read.
    if (count > limits_.max_members)
      FailAt(count_at, fmt::format("{} members are over the cap of {}", count, limits_.max_members));
    // Each member takes at least a name byte and a type byte.
    if (static_cast<size_t>(count) * 2 > Left())
      FailAt(count_at, fmt::format("{} members cannot fit in the {} bytes left", count, Left()));
    if (static_cast<size_t>(count) != shape->members.size())
      FailAt(count_at, fmt::format("class \"{}\" has {} members, not {}", name, shape->members.size(), count));
    for (const RecordMember& expected : shape->members) {
      const size_t member_at = pos_;
      const std::string member = Name("a member name");
      if (member != expected.name)
        FailAt(member_at, "member \"" + member + "\" of class \"" + name + "\" is not on the whitelist");
    }
    for (const RecordMember& expected : shape->members) {
      const size_t type_at = pos_;
      if (Byte("a member type") != Declared(expected.type).binary)
        FailAt(type_at, fmt::format("member \"{}\" of class \"{}\" is not declared {}", expected.name, name,
                                    TypeName(expected.type)));
    }
    for (const RecordMember& expected : shape->members) {
      // Matches the writer's third pass: string and object members have no byte here, and
      // expecting one would shift everything after it.
      if (Declared(expected.type).binary != kPrimitiveType) continue;
      const size_t type_at = pos_;
      if (Byte("a primitive type") != Declared(expected.type).primitive)
        FailAt(type_at, fmt::format("member \"{}\" of class \"{}\" is not declared {}", expected.name, name,
                                    TypeName(expected.type)));
    }
    const size_t library_at = pos_;
    const int32_t library = Int32("a library id");
    if (!libraries_.count(library))
      FailAt(library_at, fmt::format("library {} is not defined before its class", library));
    // Filed under the object's own id, which is how later objects name the class. Only full
    // descriptions are entered, so an id from a kClassWithId record cannot serve as metadata.
    metadata_[id] = shape;
    ClassValues(id, shape, at);
  }

  void ClassWithId(size_t at) {
    const int32_t id = NewId("an object id");
    const size_t meta_at = pos_;
    const int32_t metadata = Int32("a metadata id");
    const auto known = metadata_.find(metadata);
    if (known == metadata_.end())
      FailAt(meta_at, fmt::format("metadata id {} names no class record before it", metadata));
    ClassValues(id, known->second, at);
  }

  // Reads the values in member order and stores the node; both kinds of class record end here.
  void ClassValues(int32_t id, const RecordClassShape* shape, size_t at) {
    ClassNode node{shape, {}};
    node.members.reserve(shape->members.size());
    for (const RecordMember& member : shape->members) node.members.push_back(MemberValue(member, *shape));
    nodes_.emplace(id, Node{std::move(node), at});
  }

  // The counterpart of the writer's Member: primitives are read bare, while for strings and
  // objects a kind byte tells what follows.
  Slot MemberValue(const RecordMember& member, const RecordClassShape& shape) {
    const std::string what = "member \"" + member.name + "\" of class \"" + shape.name + "\"";
    switch (member.type) {
      case RecordMemberType::Bool: return RecordValue(Bool(what));
      case RecordMemberType::Int32: return RecordValue(Int32(what));
      case RecordMemberType::Int64: return RecordValue(Int64(what));
      case RecordMemberType::Double: return RecordValue(Double(what));
      case RecordMemberType::String:
      case RecordMemberType::Object: break;
    }
    const size_t at = pos_;
    const uint8_t kind = Byte(what);
    switch (kind) {
      case kObjectNull: return RecordValue();
      case kObjectString: {
        const int32_t id = NewId("an object id");
        // The string has an id but no node. Remembering the id lets Resolve report a later
        // reference to it as a second use instead of a missing object.
        held_inline_.insert(id);
        return RecordValue(Prefixed(limits_.max_string, "a string"));
      }
      // Only the id and its place are kept here; Resolve checks the target once all records are
      // known.
      case kMemberReference: return Reference{Int32("a reference"), at};
      case kMemberPrimitiveTyped:
        // Only an object member may hold a primitive with its own type byte; in a string member
        // this falls to the error below.
        if (member.type == RecordMemberType::Object) return RecordValue(Boxed(what));
        break;
    }
    FailAt(at, fmt::format("{} is declared {} and cannot hold record type {}", what, TypeName(member.type), kind));
  }

  RecordValue Boxed(const std::string& what) {
    const size_t at = pos_;
    switch (Byte("a primitive type")) {
      case kBoolean: return Bool(what);
      case kInt32: return Int32(what);
      case kInt64: return Int64(what);
      case kDouble: return Double(what);
    }
    // The type byte is consumed by now, so it is read again from its place for the message.
    FailAt(at, fmt::format("primitive type {} of {} is not one this stream may hold", bytes_[at], what));
  }

  void TopString(size_t at) {
    const int32_t id = NewId("an object id");
    // A string record outside any member becomes a node and, unless it is the root, needs a member
    // that refers to it.
    nodes_.emplace(id, Node{StringNode{Prefixed(limits_.max_string, "a string")}, at});
  }

  // Builds the value for a node and, by recursion, everything below it. The depth cap also bounds
  // the call stack. Each node is entered at most once, because the root cannot be referenced and
  // any other id only one time, so the result is a tree without sharing or cycles.
  RecordValue Resolve(int32_t id, int depth) {
    if (depth > limits_.max_depth) Fail(fmt::format("objects nested deeper than {}", limits_.max_depth));
    visited_.insert(id);
    const Node& node = nodes_.at(id);
    if (const auto* text = std::get_if<StringNode>(&node.content)) return text->value;
    const ClassNode& klass = std::get<ClassNode>(node.content);
    auto object = std::make_shared<RecordObject>();
    object->class_name = klass.shape->name;
    object->members.reserve(klass.members.size());
    for (size_t i = 0; i < klass.members.size(); ++i) {
      if (const auto* value = std::get_if<RecordValue>(&klass.members[i])) {
        object->members.push_back(*value);
        continue;
      }
      const Reference ref = std::get<Reference>(klass.members[i]);
      const RecordMember& member = klass.shape->members[i];
      // Tested before the lookup, since strings held in place are not among the nodes and would be
      // reported as missing.
      if (held_inline_.count(ref.id)) FailAt(ref.at, fmt::format("object {} is referenced twice", ref.id));
      const auto target = nodes_.find(ref.id);
      if (target == nodes_.end())
        FailAt(ref.at, fmt::format("reference to object {}, which the stream does not hold", ref.id));
      // A reference to the root would close a cycle.
      if (ref.id == root_id_) FailAt(ref.at, fmt::format("reference to the root object {}", ref.id));
      if (!referenced_.insert(ref.id).second) FailAt(ref.at, fmt::format("object {} is referenced twice", ref.id));
      // The declared type can be checked only now that the target's record is known. An object
      // member accepts either kind of node.
      if (member.type == RecordMemberType::String && !std::holds_alternative<StringNode>(target->second.content))
        FailAt(ref.at, fmt::format("member \"{}\" of class \"{}\" is declared string, object {} is not one",
                                   member.name, klass.shape->name, ref.id));
      object->members.push_back(Resolve(ref.id, depth + 1));
    }
    return RecordObjectPtr(std::move(object));
  }

  std::span<const uint8_t> bytes_;
  const RecordSchema& schema_;
  const RecordLimits& limits_;
  size_t pos_ = 0;
  int32_t root_id_ = 0;
  std::set<int32_t> used_ids_;  // objects, strings and libraries share one id space
  // Compared with the object cap; libraries are left out.
  int32_t objects_ = 0;
  std::set<int32_t> libraries_;
  // Object id to the class its record described.
  std::map<int32_t, const RecordClassShape*> metadata_;
  // Filled while parsing and only read by Resolve, which holds references into it during its
  // recursion.
  std::map<int32_t, Node> nodes_;
  // Ids of strings written directly inside a member.
  std::set<int32_t> held_inline_;
  // Ids some member already refers to; a second reference fails.
  std::set<int32_t> referenced_;
  std::set<int32_t> visited_;
};

}  // namespace

// Looks through the classes in order, and the first of equal names wins. The pointer leads into
// the schema's own list and holds only while that list is unchanged.
const RecordClassShape* RecordSchema::Find(std::string_view class_name) const {
  for (const RecordClassShape& shape : classes)
    if (shape.name == class_name) return &shape;
  return nullptr;
}

std::vector<uint8_t> WriteRecordStream(const RecordValue& root, const RecordSchema& schema,
                                       const RecordLimits& limits) {
  return Writer(schema, limits).Write(root);
}

bool ReadRecordStream(std::span<const uint8_t> bytes, const RecordSchema& schema, RecordValue& out, std::string& error,
                      const RecordLimits& limits) {
  try {
    // The value is assigned only after the whole stream has passed, so a refused one leaves out as
    // it was. On success error is not touched.
    out = Reader(bytes, schema, limits).Read();
    return true;
  } catch (const RecordFormatError& e) {
    error = e.what();
    return false;
  }
}

}  // namespace platform::codec
