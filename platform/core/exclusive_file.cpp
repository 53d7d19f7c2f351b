/*
 * Holds one open descriptor with an flock on it from construction to destruction. Reads and writes
 * pass explicit offsets, so they neither use nor move the descriptor's file position.
 */
#include "platform/core/exclusive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace platform {

namespace {

// Reads errno, so call it straight after the failed system call, before anything else can change
// the value.
[[noreturn]] void ThrowSystem(const std::string& what, const std::filesystem::path& file) {
  throw std::runtime_error(fmt::format("{} {}: {}", what, file.string(), std::strerror(errno)));
}

}  // namespace

ExclusiveFile::ExclusiveFile(std::filesystem::path file, const char* busy_text) : file_(std::move(file)) {
  fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) ThrowSystem("cannot open", file_);
  // LOCK_NB makes a held lock fail instead of wait. A destructor does not run when its constructor
  // throws, so the descriptor is closed before the throw.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    throw std::runtime_error(fmt::format("{} {}", file_.string(), busy_text));
  }
}

ExclusiveFile::~ExclusiveFile() { ::close(fd_); }

int64_t ExclusiveFile::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowSystem("cannot read the size of", file_);
  return st.st_size;
}

void ExclusiveFile::Truncate(int64_t size) {
  if (::ftruncate(fd_, size) != 0) ThrowSystem("cannot cut", file_);
}

void ExclusiveFile::Append(const uint8_t* data, size_t length) {
  const int64_t at = Size();
  size_t done = 0;
  while (done < length) {
    // One call may write less than asked: if 4 of 10 bytes go out, the next round writes the other
    // 6 at at + 4.
    const ssize_t n = ::pwrite(fd_, data + done, length - done, at + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ThrowSystem("cannot write", file_);
    done += static_cast<size_t>(n);
  }
}

size_t ExclusiveFile::ReadAt(int64_t offset, uint8_t* out, size_t length) const {
  for (;;) {
    const ssize_t n = ::pread(fd_, out, length, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowSystem("cannot read", file_);
    return static_cast<size_t>(n);
  }
}

void ExclusiveFile::Sync() {
  if (::fsync(fd_) != 0) ThrowSystem("cannot flush", file_);
}

}  // namespace platform
