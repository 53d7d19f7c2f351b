#pragma once
// The one path by which the backend client and the usage upload speak HTTP: a request prepared with fixed
// time-outs, an optional body written in chunks with progress, whatever reply the server gives (error statuses
// included: callers judge the status), and the reply body read whole or chunk by chunk into a callback.
//
// Every step exists as a cancellable task (Task<T>, with optional callbacks) and as a single-value stream
// (ObservableTask<T>) that runs the task form anew for each subscription and nothing before one.
//
// Failures: a transport failure (no connection, time-out, bad certificate, dropped connection) fails the step
// with its platform::net::NetError; cancellation fails it with platform::OperationCancelled. Each failure is
// logged as a warning where it happens (never with a body or a header), passed to cb_fail when given, and ends
// the task; the stream form logs it once more when it hands it to its observer.
//
// Threads: the task forms may start on any thread; after each wait they resume on the starting thread's
// dispatcher (the main loop on the main thread), otherwise on a worker. Body reading, its progress and data
// callbacks run on a worker thread. The stream forms deliver on a worker thread.
//
// Certificates are always checked: against the system's authorities plus the CA file of BackendSettings.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/cancellation.h"
#include "platform/net/http_client.h"
#include "platform/rx/observable.h"
#include "platform/task/task.h"

class NetworkHelper {
 public:
  static constexpr int kRequestTimeoutMs = 5000;                    // to connect and to obtain the response head
  static constexpr int kReadWriteTimeoutMs = 5000;                  // for any single read or write
  static constexpr size_t kChunkSize = platform::net::kChunkBytes;  // 1 MiB, both directions

  // One HTTP reply as read by GetResponseData.
  struct ResponseData {
    int32_t status_code = 0;
    std::string content_type;         // empty when the reply has none
    std::optional<std::string> data;  // the whole body (empty for an empty body); absent in data-callback mode
  };

  // A request prepared by CreateSimpleRequest; it belongs to the one exchange that sends it.
  struct Request {
    platform::net::HttpRequest http;
    platform::net::HttpClientConfig config;
  };
  // A reply whose head has arrived; its body is read by one GetResponseData.
  using Response = std::shared_ptr<platform::net::HttpResponse>;

  using ProgressCallback = std::function<void(int64_t done, int64_t total)>;  // total < 0: not given
  // A chunk of the body: bytes [offset, offset + length) of buffer, valid only during the call (reused).
  using DataCallback = std::function<void(const uint8_t* buffer, size_t offset, size_t length)>;
  using FailCallback = std::function<void(std::exception_ptr error)>;

  // A single-value stream over a task: each Subscribe calls _creator with the observer and a fresh token and
  // starts the task at once. Disposing the returned handle cancels the token; the task notices it at its next
  // check. Value and completion, or the error, are delivered on a worker thread.
  template <typename T>
  class ObservableTask {
   public:
    using Creator =
        std::function<platform::Task<T>(const platform::Observer<T>& observer, platform::CancellationToken cancel)>;
    explicit ObservableTask(Creator creator) : _creator(std::move(creator)) {}

    platform::Disposable Subscribe(platform::Observer<T> observer) const;
    // The same stream as a platform Observable, for composing with its operators.
    platform::Observable<T> AsObservable() const {
      auto self = *this;
      return platform::Observable<T>([self](const platform::Observer<T>& down) { return self.Subscribe(down); });
    }

    Creator _creator;
  };

  // `method` is "GET" or "POST"; the Content-Type header is set only when content_type is given.
  static Request CreateSimpleRequest(std::string url, std::string method, std::optional<std::string> content_type);

  // Task forms (every argument given; callbacks may be empty).
  static platform::Task<Response> GetResponse(Request req, std::optional<std::string> data,
                                              ProgressCallback cb_progress,
                                              std::function<void(const Response&)> cb_success, FailCallback cb_fail,
                                              platform::CancellationToken cancel);
  static platform::Task<ResponseData> GetResponseData(Response res, ProgressCallback cb_progress, DataCallback cb_data,
                                                      std::function<void(const ResponseData&)> cb_success,
                                                      FailCallback cb_fail, platform::CancellationToken cancel);

  // Stream forms.
  static ObservableTask<Response> GetResponse(Request req, std::optional<std::string> data,
                                              ProgressCallback cb_progress = {});
  static ObservableTask<ResponseData> GetResponseData(Response res, ProgressCallback cb_progress = {},
                                                      DataCallback cb_data = {});

  // The exchange every backend operation makes: send, then read the whole reply (a flat-map of the two streams).
  static platform::Observable<ResponseData> Exchange(Request req, std::optional<std::string> data);

 private:
  static void LogFailure(const std::exception_ptr& error);
  // Logs the failure of a task form, passes it to cb_fail and rethrows it.
  [[noreturn]] static void Fail(const std::exception_ptr& error, const FailCallback& cb_fail);
};

template <typename T>
platform::Disposable NetworkHelper::ObservableTask<T>::Subscribe(platform::Observer<T> observer) const {
  auto cancel = std::make_shared<platform::CancellationSource>();
  platform::Task<T> task = _creator(observer, cancel->Token());
  std::move(task).ContinueWith([observer](platform::Task<T> finished) {
    auto shared = std::make_shared<platform::Task<T>>(std::move(finished));
    platform::WorkerPool::Shared().Post([observer, shared] {
      std::optional<T> value;
      try {
        value.emplace(shared->GetResult());
      } catch (...) {
        LogFailure(std::current_exception());
        observer.OnError(std::current_exception());
        return;
      }
      observer.OnNext(*value);
      observer.OnCompleted();
    });
  });
  return platform::Disposable::Create([cancel] { cancel->Cancel(); });
}
