/*
 * Computes MD5 digests through OpenSSL's digest context, in one call or piece by piece, and spells
 * them in hex. The background form passes copies of its input through a bounded queue to one
 * worker thread. One mutex and one condition variable serve both sides, and the count of
 * outstanding bytes decides which side may touch the digest. The stream and file helpers feed the
 * plain form from a fixed buffer.
 */
#include "platform/codec/md5.h"

#include <openssl/evp.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace platform::codec {
namespace {
constexpr size_t kReadBufferBytes = 1 << 20;
}

struct Md5::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  State() {
    if (!context || EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1) throw std::runtime_error("md5: init failed");
  }
  ~State() { EVP_MD_CTX_free(context); }
};

Md5::Md5() : state_(std::make_unique<State>()) {}
Md5::~Md5() = default;
Md5::Md5(Md5&&) noexcept = default;
Md5& Md5::operator=(Md5&&) noexcept = default;

void Md5::Update(const void* data, size_t size) {
  // An empty piece never reaches the library, so data may be null when size is 0.
  if (size > 0 && EVP_DigestUpdate(state_->context, data, size) != 1) throw std::runtime_error("md5: update failed");
}

std::string Md5::FinishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Finalizing ends the context's use, so it is initialized again at once; that is what lets the
  // object take new data after a digest.
  if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1 ||
      EVP_DigestInit_ex(state_->context, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("md5: final failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xA7 becomes "a7".
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xF]);
  }
  return hex;
}

struct BackgroundMd5::Pipeline {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> queue;
  size_t queued_bytes = 0;  // in the queue or being hashed
  bool stopping = false;
  std::exception_ptr failure;
  Md5 md5;  // the thread's while queued_bytes > 0, the feeder's otherwise
  // Declared last on purpose: the thread starts in this initializer and uses the members above,
  // which must be constructed by then.
  std::thread thread{[this] { Run(); }};

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopping || !queue.empty(); });
      if (stopping) return;
      std::string chunk = std::move(queue.front());
      queue.pop_front();
      // Hashing runs without the lock, so the feeder can queue more meanwhile.
      lock.unlock();
      try {
        md5.Update(chunk);
      } catch (...) {
        lock.lock();
        failure = std::current_exception();
        lock.unlock();
      }
      lock.lock();
      // Subtracted after hashing, not when the chunk is taken out, so zero means that the thread
      // is done with md5 as well as with the queue.
      queued_bytes -= chunk.size();
      changed.notify_all();
    }
  }
};

BackgroundMd5::BackgroundMd5() : pipeline_(std::make_unique<Pipeline>()) {}

BackgroundMd5::~BackgroundMd5() {
  {
    // Set under the mutex, so the thread cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard lock(pipeline_->mutex);
    pipeline_->stopping = true;
  }
  pipeline_->changed.notify_all();
  pipeline_->thread.join();
}

void BackgroundMd5::Update(const void* data, size_t size) {
  if (size == 0) return;
  Pipeline& p = *pipeline_;
  std::unique_lock lock(p.mutex);
  // A piece larger than the queue goes in alone.
  p.changed.wait(lock, [&] { return p.queued_bytes == 0 || p.queued_bytes + size <= kQueueBytes; });
  p.queue.emplace_back(static_cast<const char*>(data), size);
  p.queued_bytes += size;
  p.changed.notify_all();
}

std::string BackgroundMd5::FinishHex() {
  Pipeline& p = *pipeline_;
  std::unique_lock lock(p.mutex);
  p.changed.wait(lock, [&] { return p.queued_bytes == 0; });
  if (p.failure) {
    // Clears the stored failure and replaces the half-fed digest, so the next digest starts empty.
    auto failure = std::exchange(p.failure, nullptr);
    p.md5 = Md5();
    std::rethrow_exception(failure);
  }
  return p.md5.FinishHex();
}

std::string Md5Hex(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes);
  return md5.FinishHex();
}

std::string Md5HexOfStream(std::istream& stream) {
  Md5 md5;
  std::vector<char> buffer(kReadBufferBytes);
  while (stream) {
    stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and fails the stream, yet gcount still tells how many
    // bytes arrived; they are hashed before the loop tests the stream.
    md5.Update(buffer.data(), static_cast<size_t>(stream.gcount()));
  }
  if (stream.bad()) throw std::runtime_error("md5: read failed");
  return md5.FinishHex();
}

std::string Md5HexOfFile(const std::filesystem::path& file, uint64_t offset) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("md5: cannot open {}", file.string()));
  in.seekg(0, std::ios::end);
  const auto size = static_cast<uint64_t>(in.tellg());
  // An offset past the end is cut to the size, so nothing is left to read.
  in.seekg(static_cast<std::streamoff>(std::min(offset, size)));
  if (!in) throw std::runtime_error(fmt::format("md5: cannot seek in {}", file.string()));
  return Md5HexOfStream(in);
}

}  // namespace platform::codec
