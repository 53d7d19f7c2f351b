/*
 * Runs one HTTP exchange in the background and publishes its result on a dispatcher. Post and
 * GetImage build the request, Send starts it through HttpClient, the reply callback gathers
 * everything into an Outcome, and Finish copies that into the fields just before the caller's
 * callback runs. The default configuration is shared behind a mutex and copied into each request
 * when it is made, so a later change doesn't reach existing requests.
 */
#include "platform/net/web_request.h"

#include <mutex>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/codec/image_codec.h"

namespace platform::net {
namespace {
std::mutex default_mutex;
WebRequestConfig default_config;
}  // namespace

// Collects the result apart from the request, so the worker never writes fields the main thread
// may be reading.
struct WebRequest::Outcome {
  int64_t status = -1;
  std::string text;
  bool network_error = false;
  std::string error;
  std::optional<PixelImage> texture;
};

// url_ is copied from request_, not from the parameter, which has been moved from by then; this
// relies on request_ being declared before url_.
WebRequest::WebRequest(HttpRequest request, bool wants_image)
    : request_(std::move(request)), wants_image_(wants_image), config_(DefaultConfig()), url_(request_.url) {}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string content_type) {
  HttpRequest request{.url = std::move(url),
                      .method = "POST",
                      .content_type = std::move(content_type),
                      .body = std::move(body),
                      .range_from = std::nullopt};
  // The constructor is private, which rules out make_shared; Send needs a shared_ptr owner for
  // shared_from_this.
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(request), false));
}

std::shared_ptr<WebRequest> WebRequest::GetImage(std::string url) {
  HttpRequest request{.url = std::move(url),
                      .method = "GET",
                      .content_type = std::nullopt,
                      .body = std::nullopt,
                      .range_from = std::nullopt};
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(request), true));
}

void WebRequest::SetDefaultConfig(WebRequestConfig config) {
  std::lock_guard lock(default_mutex);
  default_config = std::move(config);
}

WebRequestConfig WebRequest::DefaultConfig() {
  std::lock_guard lock(default_mutex);
  return default_config;
}

void WebRequest::Send(DoneCallback done, Dispatcher& deliver_to, Dispatcher* workers) {
  if (started_) throw std::logic_error("a web request is sent once");
  started_ = true;
  const HttpClient client(config_.http, workers);
  // The reply is read and decoded on the worker; only the finished outcome reaches `deliver_to`.
  client.FetchAsync(
      request_, {},
      [self = shared_from_this(), done = std::move(done), &deliver_to](std::optional<HttpReply> reply,
                                                                       std::exception_ptr error) {
        auto outcome = std::make_shared<Outcome>();
        if (reply) {
          outcome->status = reply->status;
          outcome->text = std::move(reply->body);
          // An error reply to a picture request is not decoded; its body stays readable as text.
          if (self->wants_image_ && outcome->status < 400)
            outcome->texture = codec::DecodeImage(outcome->text.data(), outcome->text.size());
        } else {
          outcome->network_error = true;
          try {
            std::rethrow_exception(error);
          } catch (const std::exception& e) {
            outcome->error = e.what();
          } catch (...) {
            outcome->error = "unknown failure";
          }
        }
        deliver_to.Post([self, done, outcome] {
          self->Finish(*outcome);
          if (done) done(*self);
        });
      },
      nullptr, config_.max_reply_bytes);
}

void WebRequest::Finish(const Outcome& outcome) {
  done_ = true;
  status_ = outcome.status;
  text_ = outcome.text;
  network_error_ = outcome.network_error;
  error_ = outcome.error;
  // Without a response the status is -1, so a network failure never counts as a protocol error.
  protocol_error_ = status_ >= 400;
  if (protocol_error_) error_ = fmt::format("HTTP/1.1 {}", status_);
  texture_ = outcome.texture;
  // A picture that can't be decoded sets only the error text: both flags stay false and the status
  // may be 200, so callers have to look at Texture() or Error().
  if (wants_image_ && !network_error_ && !protocol_error_ && !texture_)
    error_ = "the reply is not a PNG or JPEG picture";
}

}  // namespace platform::net
