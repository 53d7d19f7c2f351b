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

// An MD5 computed on a thread of its own, so that hashing overlaps the work of the thread that feeds it (a
// download hashes while the next bytes arrive). Update copies the bytes into a queue of at most kQueueBytes,
// waiting while it is full (memory stays bounded); FinishHex waits until everything queued is hashed, gives
// the digest and starts over empty. Feed it from one thread at a time. Destroying it drops what is still
// queued and ends the thread.
class BackgroundMd5 {
 public:
  static constexpr size_t kQueueBytes = 4 << 20;
  BackgroundMd5();
  ~BackgroundMd5();
  BackgroundMd5(const BackgroundMd5&) = delete;
  BackgroundMd5& operator=(const BackgroundMd5&) = delete;
  void Update(const void* data, size_t size);
  // Rethrows a failure of the hashing thread.
  std::string FinishHex();

 private:
  struct Pipeline;
  std::unique_ptr<Pipeline> pipeline_;
};

std::string Md5Hex(std::string_view bytes);
// The digest of the stream from its current position to its end. A read failure throws std::runtime_error.
std::string Md5HexOfStream(std::istream& stream);
// The digest of the file from byte `offset` to its end (empty input when offset is past the end).
// Throws std::runtime_error when the file cannot be opened or read.
std::string Md5HexOfFile(const std::filesystem::path& file, uint64_t offset = 0);

}  // namespace platform::codec
