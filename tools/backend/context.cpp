/*
 * Gives the route handlers a wait that ends when the server stops, a cache of file digests and a
 * request log, all under one mutex.
 */
#include "context.h"

#include "platform/codec/md5.h"

namespace backend {

Context::Context(const Options& options)
    : options(options), store(options.data_folder / "backend.sqlite3"), notice(options.notice) {
  faults.Replace(options.faults);
}

bool Context::Sleep(int ms) {
  std::unique_lock lock(mutex);
  // wait_for releases the lock while waiting and returns the predicate's value, so a stop already
  // under way gives false at once.
  return !stop_signal.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
}

std::string Context::Md5Of(const std::string& asset, const std::filesystem::path& file) {
  const auto size = std::filesystem::file_size(file);
  const auto written = std::filesystem::last_write_time(file);
  {
    std::lock_guard lock(mutex);
    auto it = digests_.find(asset);
    if (it != digests_.end() && it->second.size == size && it->second.written == written) return it->second.md5;
  }
  // Hashed without the lock, so a large file does not hold up other handlers. Two threads may both
  // hash the same file; the later result replaces the earlier.
  const std::string md5 = platform::codec::Md5HexOfFile(file);
  std::lock_guard lock(mutex);
  digests_[asset] = {size, written, md5};
  return md5;
}

void Context::Record(nlohmann::ordered_json request) {
  std::lock_guard lock(mutex);
  requests.push_back(std::move(request));
}

}  // namespace backend
