#pragma once
// The engine-style web request: one POST with a raw body and one Content-Type header, or one GET of a picture,
// whose whole reply is buffered and whose end is announced on a dispatcher (the main loop). A failure never
// throws: it shows in the status (-1 without a response), the error flags and the error text.
//
// Threads: create, Send and read on the main thread. The exchange runs on the worker pool; the completion and
// every field it fills are handed to the dispatcher given to Send, so no field changes outside it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/dispatcher.h"
#include "platform/core/image.h"
#include "platform/net/http_client.h"

namespace platform::net {

struct WebRequestConfig {
  // Callers of the engine-style request set no time-out; these keep a stalled server from holding one for ever.
  HttpClientConfig http{.ca_file = {}, .response_timeout_ms = 15000, .idle_timeout_ms = 15000};
  size_t max_reply_bytes = 32u << 20;  // larger replies end as a network error
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  using DoneCallback = std::function<void(WebRequest& request)>;

  // A POST of `body` (bytes, UTF-8 text as a rule) with the header "Content-Type: <content_type>".
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string content_type);
  // A GET whose reply is decoded as a PNG or JPEG picture into Texture().
  static std::shared_ptr<WebRequest> GetImage(std::string url);

  // The configuration for requests made from now on (main thread); the system sets the CA file here.
  static void SetDefaultConfig(WebRequestConfig config);
  static WebRequestConfig DefaultConfig();
  void SetConfig(WebRequestConfig config) { config_ = std::move(config); }

  // Starts the exchange; `done` runs on `deliver_to` once it has ended, whatever the outcome. Once per request.
  // `deliver_to` (and `workers`, nullptr meaning WorkerPool::Shared()) must outlive the exchange.
  void Send(DoneCallback done, Dispatcher& deliver_to, Dispatcher* workers = nullptr);

  const std::string& Url() const { return url_; }
  bool IsDone() const { return done_; }
  int64_t Status() const { return status_; }                             // -1 while running or without a response
  const std::string& Text() const { return text_; }                      // the reply bytes (UTF-8 text as a rule)
  bool NetworkError() const { return network_error_; }                   // no response, or the transfer failed
  bool ProtocolError() const { return protocol_error_; }                 // a response with a status of 400 or more
  const std::string& Error() const { return error_; }                    // empty without a failure
  const std::optional<PixelImage>& Texture() const { return texture_; }  // picture requests that decoded

 private:
  WebRequest(HttpRequest request, bool wants_image);
  struct Outcome;
  void Finish(const Outcome& outcome);

  HttpRequest request_;
  bool wants_image_;
  WebRequestConfig config_;
  std::string url_;
  bool started_ = false;
  bool done_ = false;
  int64_t status_ = -1;
  std::string text_;
  bool network_error_ = false;
  bool protocol_error_ = false;
  std::string error_;
  std::optional<PixelImage> texture_;
};

}  // namespace platform::net
