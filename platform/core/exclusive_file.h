#pragma once
// A file written by one writer at a time: it is opened (created when absent) for reading and writing and locked
// exclusively, so a second writer of the same path, in this process or another, fails at once instead of mixing
// its bytes in. Downloads resume into such files. Failures throw std::runtime_error naming the file and the
// system's reason. One thread uses an object at a time; the lock goes with the object.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace platform {

class ExclusiveFile {
 public:
  // Throws when the file cannot be opened or another writer holds it (`busy_text` then says so, after the path).
  explicit ExclusiveFile(std::filesystem::path file, const char* busy_text = "is being written already");
  ~ExclusiveFile();
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;

  int64_t Size() const;  // bytes
  void Truncate(int64_t size);
  // Writes the bytes at the file's end.
  void Append(const uint8_t* data, size_t length);
  // Reads up to `length` bytes from `offset` into out; the bytes read, 0 at the end of the file.
  size_t ReadAt(int64_t offset, uint8_t* out, size_t length) const;
  // Flushes what was written to the disk.
  void Sync();
  const std::filesystem::path& Path() const { return file_; }

 private:
  std::filesystem::path file_;
  int fd_ = -1;
};

}  // namespace platform
