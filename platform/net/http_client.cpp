/*
 * Makes HTTP requests with curl, each with an easy handle in a multi handle of its own, driven by
 * whichever thread is waiting on it. Send sets the handle up, runs Pump until the response head is
 * in and returns the response with its transfer still open. ReadChunk pumps on for the body, and a
 * slow reader makes the transfer pause instead of filling memory. ReadEach, ReadAll and Fetch are
 * built on ReadChunk. The Async methods run the same blocking code on a worker and hand exceptions
 * to the callback as an exception_ptr.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/text.h"

namespace platform::net {
namespace {

using SteadyClock = std::chrono::steady_clock;
// The longest that one pass of Pump sleeps, and so roughly how late a time-out is noticed.
constexpr int kPollSliceMs = 50;

void EnsureCurlInitialised() {
  // Requests start on several worker threads, and the global set-up of curl must not run twice at
  // once; call_once also makes late comers wait until it is done.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The system's authority folder, where curl was built to look (the CA file of the configuration replaces only
// curl's CA bundle, so the folder keeps the system's authorities trusted).
std::string SystemCaFolder() {
  static const std::string folder = [] {
    EnsureCurlInitialised();
    std::string result;
    if (CURL* probe = curl_easy_init()) {
      char* path = nullptr;
      // The path belongs to the probe handle, so it is copied before the handle is cleaned up.
      if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &path) == CURLE_OK && path) result = path;
      // Without a built-in folder, the one that holds the built-in bundle is taken:
      // /etc/ssl/certs/ca-certificates.crt gives /etc/ssl/certs.
      if (result.empty() && curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path)
        result = std::filesystem::path(path).parent_path().string();
      curl_easy_cleanup(probe);
    }
    return result.empty() ? std::string("/etc/ssl/certs") : result;
  }();
  return folder;
}

NetErrorKind KindOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return NetErrorKind::Unresolved;
    case CURLE_COULDNT_CONNECT: return NetErrorKind::Refused;
    case CURLE_OPERATION_TIMEDOUT: return NetErrorKind::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return NetErrorKind::Certificate;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    // A partial file is a body that ended before its announced length, so it counts as a dropped
    // connection.
    case CURLE_PARTIAL_FILE: return NetErrorKind::Dropped;
    default: return NetErrorKind::Failed;
  }
}

}  // namespace

// These words end up in the error texts that TransportError builds. The return after the switch
// serves a value that is none of the enumerators.
std::string_view NetErrorKindName(NetErrorKind kind) {
  switch (kind) {
    case NetErrorKind::Unresolved: return "unresolved";
    case NetErrorKind::Refused: return "refused";
    case NetErrorKind::TimedOut: return "timed out";
    case NetErrorKind::Certificate: return "certificate";
    case NetErrorKind::Dropped: return "dropped";
    case NetErrorKind::Cancelled: return "cancelled";
    case NetErrorKind::TooLarge: return "too large";
    case NetErrorKind::Failed: return "failed";
  }
  return "failed";
}

// The state of one transfer, from request to last body byte. curl holds pointers to this object
// and to its error buffer, so it must stay at one address; only the unique_ptr that owns it is
// moved.
struct HttpResponse::Impl {
  HttpClientConfig config;
  std::string url;  // for error texts only
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  char error_text[CURL_ERROR_SIZE] = {};

  // Request body.
  std::string body;
  size_t sent = 0;
  bool has_body = false;
  ProgressCallback upload_progress;
  CancellationToken cancel;
  // Set by OnUpload before it aborts, so that TransportError reports a cancellation, not a failed
  // transfer.
  bool cancelled_in_callback = false;

  // Response head.
  int status = 0;
  std::string content_type;
  // Stays -1 when the length is not known, and is passed on like that as the total of the progress
  // reports.
  int64_t content_length = -1;
  std::vector<std::pair<std::string, std::string>> headers;
  bool head_done = false;

  // Response body: bytes received and not yet read, from `pending_offset` on.
  std::string pending;
  // Never above pending.size(). Reading only moves this offset; the bytes before it are erased
  // later, by OnBody, or cleared once everything is read.
  size_t pending_offset = 0;
  bool paused = false;
  // Set together with result when curl reports the end. From then on Pump returns at once, and
  // what is left in pending can still be read.
  bool finished = false;
  CURLcode result = CURLE_OK;

  SteadyClock::time_point started = SteadyClock::now();
  // Must stay declared after started, since members are initialised in the order of their
  // declaration.
  SteadyClock::time_point last_activity = started;

  ~Impl() {
    // curl asks for this order: take the easy handle out of the multi handle, clean it up, then
    // clean up the multi handle. The header list goes last because the easy handle uses it without
    // copying it.
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(header_list);
  }

  size_t Pending() const { return pending.size() - pending_offset; }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self_ptr) {
    auto* self = static_cast<Impl*>(self_ptr);
    const std::string_view line(data, size * count);
    self->last_activity = SteadyClock::now();
    if (line.starts_with("HTTP/")) {  // a new response (after 1xx, a fresh head)
      self->headers.clear();
      const auto space = line.find(' ');
      // Takes the three characters after the first space: "HTTP/1.1 206 Partial Content" gives
      // 206. A status line without a space gives 0.
      self->status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
      return line.size();
    }
    if (line == "\r\n" || line == "\n") {
      // An empty line ends a head, but after an interim status such as 100 another head follows,
      // so only 200 and up completes it.
      if (self->status >= 200) {
        self->head_done = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
          self->content_length = length;
        if (auto type = self->FindHeader("Content-Type")) self->content_type = *type;
      }
      return line.size();
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      auto value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
      self->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return line.size();
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self_ptr) {
    auto* self = static_cast<Impl*>(self_ptr);
    // Taking nothing and pausing makes curl keep these bytes and offer them again after Resume.
    // The check comes before the append, so the buffer can pass kChunkBytes by at most one
    // delivery from curl.
    if (self->Pending() >= kChunkBytes) {
      self->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (self->pending_offset > 0) {
      self->pending.erase(0, self->pending_offset);
      self->pending_offset = 0;
    }
    self->pending.append(data, size * count);
    self->last_activity = SteadyClock::now();
    return size * count;
  }

  static size_t OnUpload(char* buffer, size_t size, size_t count, void* self_ptr) {
    auto* self = static_cast<Impl*>(self_ptr);
    if (self->cancel.IsCancellationRequested()) {
      self->cancelled_in_callback = true;
      // Makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which Pump then picks up as
      // its result.
      return CURL_READFUNC_ABORT;
    }
    // Never cross a chunk boundary in one write, so progress is reported once per chunk.
    const size_t chunk_end = std::min(self->body.size(), (self->sent / kChunkBytes + 1) * kChunkBytes);
    // A body of two and a half chunks is thus reported at one chunk, at two and at its full size,
    // even if curl asks for smaller pieces in between.
    const size_t n = std::min(size * count, chunk_end - self->sent);
    std::memcpy(buffer, self->body.data() + self->sent, n);
    self->sent += n;
    self->last_activity = SteadyClock::now();
    if (self->sent == chunk_end && self->upload_progress)
      self->upload_progress(static_cast<int64_t>(self->sent), static_cast<int64_t>(self->body.size()));
    return n;
  }

  std::optional<std::string> FindHeader(std::string_view name) const {
    // Searches from the end, so the last of several headers with the same name wins; case does not
    // matter.
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
      if (text::EqualsIgnoreCaseAscii(it->first, name)) return it->second;
    return std::nullopt;
  }

  NetError TransportError(CURLcode code, bool no_reply) const {
    if (cancelled_in_callback || code == CURLE_ABORTED_BY_CALLBACK)
      return NetError(NetErrorKind::Cancelled, fmt::format("request to {} cancelled", url), false);
    const auto kind = KindOf(code);
    // The error buffer holds curl's detailed message when it wrote one; otherwise the general text
    // for the code is used.
    const std::string detail = error_text[0] ? error_text : curl_easy_strerror(code);
    const std::string prefix = kind == NetErrorKind::Certificate ? "certificate check failed for " : "request to ";
    return NetError(kind, fmt::format("{}{}: {} ({})", prefix, url, detail, NetErrorKindName(kind)), no_reply);
  }

  NetError TimeOut(std::string_view what, bool no_reply) const {
    return NetError(NetErrorKind::TimedOut, fmt::format("request to {}: {} (timed out)", url, what), no_reply);
  }

  // Runs the transfer until `ready()` holds or the transfer ends; enforces the time-outs.
  template <typename Ready>
  // Runs the transfer until ready() or its end; a cancellation of `cancel` ends the wait within a poll slice.
  void Pump(Ready ready, bool awaiting_head, const CancellationToken& cancel = {}) {
    while (!ready() && !finished) {
      if (cancel.IsCancellationRequested())
        throw NetError(NetErrorKind::Cancelled, fmt::format("reading {} cancelled", url), false);
      // curl works only inside this call, so the header, body and upload callbacks run on the
      // thread that is pumping.
      int running = 0;
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
          finished = true;
          result = message->data.result;
        }
      }
      // Looks again before checking the clock, so that data which has just arrived is neither lost
      // to a time-out nor kept waiting for a poll.
      if (ready() || finished) break;
      const auto now = SteadyClock::now();
      const bool uploading = has_body && sent < body.size();
      // With the request sent, the head must come within response_timeout_ms, counted from the
      // start, or with a body from the last activity, so a long upload does not use up the
      // server's time to answer. While uploading, and while reading the reply, only a pause longer
      // than idle_timeout_ms ends the transfer.
      if (awaiting_head && !uploading) {
        const auto since = std::max(started, has_body ? last_activity : started);
        if (now - since > std::chrono::milliseconds(config.response_timeout_ms))
          throw TimeOut("no response in time", true);
      } else if (now - last_activity > std::chrono::milliseconds(config.idle_timeout_ms)) {
        throw TimeOut(awaiting_head ? "request body stalled" : "reply body stalled", awaiting_head);
      }
      // Returns as soon as a socket of the transfer is ready, otherwise after the slice.
      curl_multi_poll(multi, nullptr, 0, kPollSliceMs, nullptr);
    }
  }

  void Resume() {
    if (!paused) return;
    // Cleared before curl_easy_pause because that call may deliver the held bytes at once, and
    // OnBody may then pause again; clearing it afterwards would lose that second pause and the
    // transfer would never be resumed.
    paused = false;
    last_activity = SteadyClock::now();
    curl_easy_pause(easy, CURLPAUSE_CONT);
  }
};

HttpResponse::HttpResponse(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpResponse::~HttpResponse() = default;
int HttpResponse::Status() const { return impl_->status; }
const std::string& HttpResponse::ContentType() const { return impl_->content_type; }
int64_t HttpResponse::ContentLength() const { return impl_->content_length; }
std::optional<std::string> HttpResponse::Header(std::string_view name) const { return impl_->FindHeader(name); }

size_t HttpResponse::ReadChunk(uint8_t* buffer, size_t capacity, const CancellationToken& cancel) {
  Impl& s = *impl_;
  if (cancel.IsCancellationRequested())
    throw NetError(NetErrorKind::Cancelled, fmt::format("reading {} cancelled", s.url), false);
  // At most one chunk per call, and capacity must be above 0: a return of 0 stands for the end of
  // the body.
  capacity = std::min(capacity, kChunkBytes);
  if (s.Pending() == 0 && !s.finished) {
    s.Resume();
    // The time the caller spent between two reads must not count as a stall of the server.
    s.last_activity = SteadyClock::now();
    s.Pump([&] { return s.Pending() > 0; }, false, cancel);
  }
  // Bytes already received are handed out before an error is raised, so a reply that breaks off
  // still gives everything that arrived.
  if (s.Pending() > 0) {
    const size_t n = std::min(capacity, s.Pending());
    std::memcpy(buffer, s.pending.data() + s.pending_offset, n);
    s.pending_offset += n;
    if (s.Pending() == 0) {
      s.pending.clear();
      s.pending_offset = 0;
    }
    return n;
  }
  // Reached only with the buffer empty and the transfer finished, so 0 below means a complete
  // body.
  if (s.result != CURLE_OK) throw s.TransportError(s.result, false);
  return 0;
}

void HttpResponse::ReadEach(const ChunkCallback& on_chunk, const ProgressCallback& progress,
                            const CancellationToken& cancel) {
  std::vector<uint8_t> buffer(kChunkBytes);
  int64_t received = 0;
  while (size_t n = ReadChunk(buffer.data(), buffer.size(), cancel)) {
    received += static_cast<int64_t>(n);
    // Progress is reported before the chunk is handed over, with this chunk already counted.
    if (progress) progress(received, ContentLength());
    if (on_chunk) on_chunk(buffer.data(), n);
  }
}

std::string HttpResponse::ReadAll(const ProgressCallback& progress, const CancellationToken& cancel, size_t max_bytes) {
  std::string body;
  ReadEach(
      [&](const uint8_t* data, size_t size) {
        // Checked before appending, so the text never grows past the limit. With a limit of 10 and
        // 8 bytes held, a chunk of 2 is accepted and one of 3 raises TooLarge.
        if (body.size() + size > max_bytes)
          throw NetError(NetErrorKind::TooLarge, fmt::format("reply of {} exceeds {} bytes", impl_->url, max_bytes),
                         false);
        body.append(reinterpret_cast<const char*>(data), size);
      },
      progress, cancel);
  return body;
}

HttpClient::HttpClient(HttpClientConfig config, Dispatcher* workers) : config_(std::move(config)), workers_(workers) {}

Dispatcher& HttpClient::Workers() const { return workers_ ? *workers_ : WorkerPool::Shared(); }

std::unique_ptr<HttpResponse> HttpClient::Send(const HttpRequest& request, const SendOptions& options) const {
  EnsureCurlInitialised();
  if (options.cancel.IsCancellationRequested())
    throw NetError(NetErrorKind::Cancelled, fmt::format("request to {} cancelled", request.url), false);
  // A wrong method is the caller's mistake and raises invalid_argument, not a NetError; nothing
  // has been allocated yet.
  if (request.method != "GET" && request.method != "POST" && request.method != "HEAD")
    throw std::invalid_argument(fmt::format("unsupported HTTP method {}", request.method));

  auto impl = std::make_unique<HttpResponse::Impl>();
  auto& s = *impl;
  s.config = config_;
  s.url = request.url;
  s.cancel = options.cancel;
  s.upload_progress = options.upload_progress;
  s.multi = curl_multi_init();
  s.easy = curl_easy_init();
  // If only one of the two was created, the destructor of Impl frees it.
  if (!s.multi || !s.easy) throw NetError(NetErrorKind::Failed, "cannot create an HTTP handle", true);

  CURL* e = s.easy;
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for its time-outs, which do not go together with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.error_text);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config_.response_timeout_ms));
  // The certificate chain must verify and the certificate must name the host asked for; curl
  // reports either failure in a way that KindOf turns into Certificate.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!config_.ca_file.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, config_.ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, SystemCaFolder().c_str());
  }
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpResponse::Impl::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpResponse::Impl::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);

  // curl would add a form content type to every POST and wait for "100 Continue" on large bodies.
  s.header_list = curl_slist_append(s.header_list, "Expect:");
  // A name with nothing after the colon tells curl to leave that header out. The list copies each
  // line, so the temporary string may go.
  s.header_list = curl_slist_append(
      s.header_list, request.content_type ? ("Content-Type: " + *request.content_type).c_str() : "Content-Type:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.header_list);
  if (request.range_from) {
    // An open range: range_from 500 asks for "500-", everything from byte 500 on.
    // ContentRangeStart reads where the reply really begins.
    const std::string range = fmt::format("{}-", *request.range_from);
    curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());  // copied by curl
  }
  if (request.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    s.has_body = request.body.has_value();
    if (s.has_body) s.body = *request.body;
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // With the size known curl announces it as the content length; a POST without a body announces
    // 0. The bytes come from OnUpload, because no post fields are set.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body.size()));
    curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(kChunkBytes));
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &HttpResponse::Impl::OnUpload);
    curl_easy_setopt(e, CURLOPT_READDATA, &s);
  }
  curl_multi_add_handle(s.multi, e);

  s.Pump([&] { return s.head_done; }, true);
  // Once the head is in, the response is returned even if the transfer has failed since; ReadChunk
  // raises that error after the buffered bytes. The status is not judged: a 404 is a normal
  // response, and a redirect is returned, not followed.
  if (!s.head_done) {
    if (s.result == CURLE_OK)
      throw NetError(NetErrorKind::Dropped, fmt::format("request to {}: no response head", request.url), true);
    throw s.TransportError(s.result, true);
  }
  // Catches a cancellation that came while the head was awaited; throwing here also closes the
  // transfer.
  if (options.cancel.IsCancellationRequested())
    throw NetError(NetErrorKind::Cancelled, fmt::format("request to {} cancelled", request.url), false);
  return std::unique_ptr<HttpResponse>(new HttpResponse(std::move(impl)));
}

HttpReply HttpClient::Fetch(const HttpRequest& request, const SendOptions& options, size_t max_body_bytes) const {
  auto response = Send(request, options);
  HttpReply reply;
  reply.status = response->Status();
  reply.content_type = response->ContentType();
  reply.body = response->ReadAll({}, options.cancel, max_body_bytes);
  return reply;
}

namespace {
// Runs `deliver` where asked: on this thread, or posted to `target`.
void DeliverTo(Dispatcher* target, Job deliver) {
  // Without a target the callback runs on the worker that did the request.
  if (target) target->Post(std::move(deliver));
  else deliver();
}
}  // namespace

void HttpClient::SendAsync(HttpRequest request, SendOptions options, SendCallback done, Dispatcher* deliver_to) const {
  // The job holds a copy of the client, so the client may be gone before it runs. deliver_to is
  // kept as a plain pointer and has to live until the delivery.
  Workers().Post(
      [client = *this, request = std::move(request), options = std::move(options), done = std::move(done), deliver_to] {
        // Jobs are copyable functions, so the response travels in a shared holder and is moved out once.
        auto holder = std::make_shared<std::unique_ptr<HttpResponse>>();
        std::exception_ptr error;
        try {
          *holder = client.Send(request, options);
        } catch (...) {
          error = std::current_exception();
        }
        // Outside the try, so an exception from the callback is not taken for a failed request.
        // After a failure the holder is empty and done gets a null response with the error.
        DeliverTo(deliver_to, [done, holder, error] { done(std::move(*holder), error); });
      });
}

void HttpClient::FetchAsync(HttpRequest request, SendOptions options, FetchCallback done, Dispatcher* deliver_to,
                            size_t max_body_bytes) const {
  Workers().Post([client = *this, request = std::move(request), options = std::move(options), done = std::move(done),
                  deliver_to, max_body_bytes] {
    std::optional<HttpReply> reply;
    std::exception_ptr error;
    try {
      reply = client.Fetch(request, options, max_body_bytes);
    } catch (...) {
      error = std::current_exception();
    }
    // The job is mutable so that the body can be moved into the callback without a copy. An empty
    // reply always comes with an error.
    DeliverTo(deliver_to, [done, reply = std::move(reply), error]() mutable { done(std::move(reply), error); });
  });
}

void HttpClient::StreamAsync(std::unique_ptr<HttpResponse> response, ChunkCallback on_chunk, ProgressCallback progress,
                             CancellationToken cancel, DoneCallback done, Dispatcher* deliver_to) const {
  // A job has to be copyable, which a unique_ptr is not. The transfer now continues on the worker,
  // so the caller must not use the response any more: curl allows one thread at a time on a
  // handle.
  std::shared_ptr<HttpResponse> shared(std::move(response));
  Workers().Post([shared, on_chunk = std::move(on_chunk), progress = std::move(progress), cancel = std::move(cancel),
                  done = std::move(done), deliver_to] {
    std::exception_ptr error;
    try {
      if (!shared) throw NetError(NetErrorKind::Failed, "no response to read", true);
      // on_chunk and progress are called on the worker for each chunk; only done goes to
      // deliver_to.
      shared->ReadEach(on_chunk, progress, cancel);
    } catch (...) {
      error = std::current_exception();
    }
    DeliverTo(deliver_to, [done, error] { done(error); });
  });
}

std::optional<int64_t> ContentRangeStart(const HttpResponse& response) {
  const auto header = response.Header("Content-Range");
  if (!header) return std::nullopt;
  long long from = -1;
  if (std::sscanf(header->c_str(), "bytes %lld-", &from) != 1 || from < 0) return std::nullopt;
  return from;
}

}  // namespace platform::net
