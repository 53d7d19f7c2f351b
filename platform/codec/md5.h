#pragma once
// MD5 digests (RFC 1321) as 32 lower-case hexadecimal digits. Streaming: memory is bounded by one read buffer,
// whatever the length of the input. Any thread; one Md5 object per thread at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace platform::codec {

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(Md5&&) noexcept;
  Md5& operator=(Md5&&) noexcept;
  void Update(const void* data, size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything added; the object then starts over empty.
  std::string FinishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string Md5Hex(std::string_view bytes);
// The digest of the stream from its current position to its end. A read failure throws std::runtime_error.
std::string Md5HexOfStream(std::istream& stream);
// The digest of the file from byte `offset` to its end (empty input when offset is past the end).
// Throws std::runtime_error when the file cannot be opened or read.
std::string Md5HexOfFile(const std::filesystem::path& file, uint64_t offset = 0);

}  // namespace platform::codec
