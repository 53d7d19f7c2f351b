/*
 * Turns the HTTP client's callback-style send and its blocking body read into tasks, and those
 * into streams. A caller prepares a request, awaits GetResponse for the head and then
 * GetResponseData for the body; Exchange chains the two. Each step completes a TaskSource, from
 * the send callback or from a worker, and the coroutine awaiting it sends a failure through
 * Normalized and then Fail.
 */
#include "services/network_helper.h"

#include <vector>

#include "platform/core/log.h"
#include "services/backend_settings.h"
#include "services/value_text.h"

namespace {

using platform::CancellationToken;
using platform::Task;
using platform::TaskSource;
using platform::net::HttpClient;
using platform::net::HttpResponse;

// The network layer reports a cancelled exchange as its own error kind; callers see one cancellation type.
std::exception_ptr Normalized(std::exception_ptr error) {
  // Rethrowing is the way to look at the type inside an exception_ptr. Errors of other kinds are
  // caught and dropped here, and the original pointer is returned.
  try {
    std::rethrow_exception(error);
  } catch (const platform::net::NetError& e) {
    if (e.Kind() == platform::net::NetErrorKind::Cancelled)
      return std::make_exception_ptr(platform::OperationCancelled());
  } catch (...) {
  }
  return error;
}

// Runs the blocking body read on a worker and completes the returned task there.
Task<NetworkHelper::ResponseData> ReadBody(NetworkHelper::Response res, NetworkHelper::ProgressCallback cb_progress,
                                           NetworkHelper::DataCallback cb_data, CancellationToken cancel) {
  TaskSource<NetworkHelper::ResponseData> source;
  Task<NetworkHelper::ResponseData> task = source.GetTask();
  // Captured by value because ReadBody can return before the worker gets to run this.
  platform::WorkerPool::Shared().Post([source, res, cb_progress, cb_data, cancel] {
    try {
      if (!res) throw std::invalid_argument("no response to read");
      NetworkHelper::ResponseData result;
      result.status_code = res->Status();
      result.content_type = res->ContentType();
      const int64_t total = res->ContentLength();
      std::string body;
      std::vector<uint8_t> buffer(NetworkHelper::kChunkSize);
      int64_t received = 0;
      for (;;) {
        const size_t count = res->ReadChunk(buffer.data(), buffer.size(), cancel);
        if (count == 0) break;
        received += static_cast<int64_t>(count);
        if (cb_progress) cb_progress(received, total);
        // With cb_data the body is not kept, so memory use stays at one chunk however large the
        // reply is; the offset passed is always 0.
        if (cb_data) cb_data(buffer.data(), 0, count);
        else body.append(reinterpret_cast<const char*>(buffer.data()), count);
      }
      if (!cb_data) result.data = std::move(body);
      source.TrySetResult(std::move(result));
    } catch (...) {
      // Exceptions thrown by the callbacks land here too, so a failed write in cb_data ends the
      // read and fails the task.
      source.TrySetException(std::current_exception());
    }
  });
  return task;
}

}  // namespace

void NetworkHelper::Fail(const std::exception_ptr& error, const FailCallback& cb_fail) {
  LogFailure(error);
  if (cb_fail) cb_fail(error);
  std::rethrow_exception(error);
}

void NetworkHelper::LogFailure(const std::exception_ptr& error) {
  platform::Log::Warning("NetworkHelper: " + ErrorText(error));
}

NetworkHelper::Request NetworkHelper::CreateSimpleRequest(std::string url, std::string method,
                                                          std::optional<std::string> content_type) {
  Request req;
  req.http.url = std::move(url);
  req.http.method = std::move(method);
  req.http.content_type = std::move(content_type);
  req.config.ca_file = BackendSettings::CaFile();
  req.config.response_timeout_ms = kRequestTimeoutMs;
  req.config.idle_timeout_ms = kReadWriteTimeoutMs;
  return req;
}

Task<NetworkHelper::Response> NetworkHelper::GetResponse(Request req, std::optional<std::string> data,
                                                         ProgressCallback cb_progress,
                                                         std::function<void(const Response&)> cb_success,
                                                         FailCallback cb_fail, CancellationToken cancel) {
  std::exception_ptr error;
  try {
    // A token cancelled beforehand ends the step before a client is made or anything is sent.
    cancel.ThrowIfCancellationRequested();
    req.http.body = std::move(data);
    TaskSource<Response> source;
    Task<Response> sent = source.GetTask();
    HttpClient client(req.config);
    // The callback holds a copy of source that completes `sent`: with an error in e the task
    // fails, otherwise the response is taken over as a shared pointer.
    HttpClient::SendCallback on_sent = [source](std::unique_ptr<HttpResponse> response, std::exception_ptr e) {
      if (e) source.TrySetException(e);
      else source.TrySetResult(Response(std::move(response)));
    };
    client.SendAsync(std::move(req.http), {.upload_progress = std::move(cb_progress), .cancel = cancel},
                     std::move(on_sent));
    Response response = co_await std::move(sent);
    // Still inside the try: an exception from cb_success counts as a failure of the step and is
    // passed to cb_fail as well.
    if (cb_success) cb_success(response);
    co_return response;
  } catch (...) {
    error = Normalized(std::current_exception());
  }
  Fail(error, cb_fail);
}

Task<NetworkHelper::ResponseData> NetworkHelper::GetResponseData(Response res, ProgressCallback cb_progress,
                                                                 DataCallback cb_data,
                                                                 std::function<void(const ResponseData&)> cb_success,
                                                                 FailCallback cb_fail, CancellationToken cancel) {
  std::exception_ptr error;
  try {
    Task<ResponseData> reading = ReadBody(std::move(res), std::move(cb_progress), std::move(cb_data), cancel);
    ResponseData result = co_await std::move(reading);
    if (cb_success) cb_success(result);
    co_return result;
  } catch (...) {
    error = Normalized(std::current_exception());
  }
  Fail(error, cb_fail);
}

NetworkHelper::ObservableTask<NetworkHelper::Response> NetworkHelper::GetResponse(Request req,
                                                                                  std::optional<std::string> data,
                                                                                  ProgressCallback cb_progress) {
  return ObservableTask<Response>(
      [req, data, cb_progress](const platform::Observer<Response>&, CancellationToken cancel) {
        // Each subscription works on a fresh copy of the request, so the moves inside the task
        // form leave the captured one intact for the next.
        return GetResponse(req, data, cb_progress, {}, {}, cancel);
      });
}

NetworkHelper::ObservableTask<NetworkHelper::ResponseData> NetworkHelper::GetResponseData(Response res,
                                                                                          ProgressCallback cb_progress,
                                                                                          DataCallback cb_data) {
  return ObservableTask<ResponseData>(
      [res, cb_progress, cb_data](const platform::Observer<ResponseData>&, CancellationToken cancel) {
        // The captured response is a shared pointer to one reply, so unlike a request it cannot be
        // read anew by a second subscription.
        return GetResponseData(res, cb_progress, cb_data, {}, {}, cancel);
      });
}

platform::Observable<NetworkHelper::ResponseData> NetworkHelper::Exchange(Request req,
                                                                          std::optional<std::string> data) {
  // The inner stream is made once the head has arrived. An error status is passed on as a value,
  // so the caller has to look at status_code.
  return GetResponse(std::move(req), std::move(data)).AsObservable().SelectMany([](const Response& response) {
    return GetResponseData(response).AsObservable();
  });
}
