#pragma once
// The developer download test's downloader: on a background thread of its own it asks the backend for a file's
// address and size ("get_asset_info" under RootScene::Login::onlineurl()), resumes the local file from its
// current length with a ranged GET, reports progress, and stops when asked. No digest check and no retry: the
// application's own bundles are downloaded by the backend client instead.
//
// Resuming: a file shorter than the size continues from its length (the resume point is 64-bit); one as long is
// complete and nothing is requested; one longer than the size, and a server that answers a ranged GET with the
// whole file, start over from zero. The file is written by one download at a time (a second one of the same file
// fails at once). The file's address must be https; certificates are checked against the system's authorities and
// BackendSettings' CA file. Any failure is logged and ends the thread without a report, the bytes written so far
// kept for the next attempt.
//
// Threads: create, DownLoad, Close, Join and destroy on one owner thread (the main thread). The download thread
// writes `progress` and `isDone` and calls the progress callback; `isStop` is read by it before each write.
// Destroying the object stops the thread and waits for it, so no report comes afterwards.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/core/cancellation.h"

class HttpDownLoad {
 public:
  // Receives the fraction of the file present, 0 to 1, on the download thread; the last call (1) comes after
  // isDone() is set and the file is closed.
  using ProgressCallback = std::function<void(float progress)>;
  static constexpr size_t kBlockBytes = 1048576;

  HttpDownLoad() = default;
  ~HttpDownLoad();
  HttpDownLoad(const HttpDownLoad&) = delete;
  HttpDownLoad& operator=(const HttpDownLoad&) = delete;

  // Downloads the asset path `url` into savePath + "/" + fileName. The device's model and system texts are read
  // here, on the calling thread. A second call while the first runs is refused with a log line.
  void DownLoad(const std::string& url, const std::string& savePath, const std::string& fileName, ProgressCallback pg);
  // Asks the download to stop before its next write.
  void Close();
  // Waits for the download thread to end (at once when none runs).
  void Join();
  bool Running() const { return running_.load(); }

  // The stop request: set by Close, read by the download thread before each write.
  std::atomic<bool> isStop{false};
  float progress() const { return progress_.load(); }
  bool isDone() const { return done_.load(); }

  // The content length of a HEAD request to url (a blocking call); -1 when the reply gives none. Throws the
  // client's platform::net::NetError when there is no reply.
  static int64_t GetLength(const std::string& url);

 private:
  struct Device {
    std::string model, operating_system;
  };
  void Run(std::string url, std::string savePath, std::string fileName, ProgressCallback pg, Device device,
           platform::CancellationToken cancel);

  std::atomic<float> progress_{0};
  std::atomic<bool> done_{false};
  std::atomic<bool> running_{false};
  platform::CancellationSource cancel_;
  std::thread thread_;
};
