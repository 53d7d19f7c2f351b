#include "server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/codec/image_codec.h"
#include "platform/codec/md5.h"
#include "platform/codec/qr.h"

namespace backend {
namespace {

using json = nlohmann::ordered_json;
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr size_t kPieceBytes = 64 << 10;
constexpr int64_t kSmsCodeSeconds = 600;

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The request body as JSON whatever the headers say; an empty body is an empty object. nullopt when malformed.
std::optional<json> JsonBody(const httplib::Request& req) {
  std::string_view body = req.body;
  if (body.starts_with(kBom)) body.remove_prefix(kBom.size());
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return json::object();
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

std::optional<std::string> TextField(const json& j, const char* key) {
  if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
  return j[key].get<std::string>();
}

// An integer given as a JSON number or as decimal text (the login scene sends the account id as text).
std::optional<int> IntField(const json& j, const char* key) {
  if (!j.contains(key)) return std::nullopt;
  const auto& v = j[key];
  if (v.is_number_integer()) return v.get<int>();
  if (v.is_string()) {
    const auto s = v.get<std::string>();
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(s);
  }
  return std::nullopt;
}

struct Reply {
  int status = 200;
  std::string content_type = "application/json; charset=utf-8";
  std::string body;
};

Reply JsonReply(int status, const json& j) { return {status, "application/json; charset=utf-8", j.dump()}; }
Reply TextReply(int status, std::string text) { return {status, "text/plain; charset=utf-8", std::move(text)}; }
Reply Error(int status, const std::string& message) { return JsonReply(status, {{"message", message}}); }

std::string PercentEncodePath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
      out.push_back(static_cast<char>(c));
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

// A server path of the asset folder: relative, without empty, "." or ".." segments.
bool IsSafeAssetPath(const std::string& path) {
  if (path.empty() || path.size() > 512 || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

struct Server::Context {
  explicit Context(const Options& options)
      : store(options.data_folder / "backend.sqlite3"),
        server(options.cert_file.string().c_str(), options.key_file.string().c_str()) {}

  Store store;
  httplib::SSLServer server;
  FaultTable faults;
  std::string base_url;

  std::mutex mutex;  // guards what follows
  std::condition_variable stop_signal;
  bool stopping = false;
  std::string notice;
  std::vector<json> requests;
  struct Digest {
    uintmax_t size;
    std::filesystem::file_time_type written;
    std::string md5;
  };
  std::map<std::string, Digest> digests;

  // Sleeps, unless the server stops first. False when it stopped.
  bool Sleep(int ms) {
    std::unique_lock lock(mutex);
    return !stop_signal.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
  }

  std::string Md5Of(const std::string& asset, const std::filesystem::path& file) {
    const auto size = std::filesystem::file_size(file);
    const auto written = std::filesystem::last_write_time(file);
    {
      std::lock_guard lock(mutex);
      auto it = digests.find(asset);
      if (it != digests.end() && it->second.size == size && it->second.written == written) return it->second.md5;
    }
    const std::string md5 = platform::codec::Md5HexOfFile(file);
    std::lock_guard lock(mutex);
    digests[asset] = {size, written, md5};
    return md5;
  }
};

namespace {

// Writes `length` bytes produced by `read(offset, buffer, n)` as the body, shaped by the fault's stall, drop and
// chunking. The stall and the drop count the bytes of this body.
using ReadBody = std::function<size_t(uint64_t offset, char* buffer, size_t n)>;

void SetBody(Server::Context& ctx, httplib::Response& res, uint64_t length, const std::string& content_type,
             ReadBody read, const std::optional<Fault>& fault) {
  const Fault shape = fault.value_or(Fault{});
  auto stalled = std::make_shared<bool>(false);
  auto write_piece = [&ctx, read, shape, stalled, length](uint64_t offset, httplib::DataSink& sink) {
    if (shape.stall_ms > 0 && !*stalled && static_cast<int64_t>(offset) >= shape.stall_after) {
      *stalled = true;
      if (!ctx.Sleep(shape.stall_ms)) return false;
    }
    if (shape.drop_after && static_cast<int64_t>(offset) >= *shape.drop_after) return false;
    uint64_t limit = std::min<uint64_t>(kPieceBytes, length - offset);
    if (shape.stall_ms > 0 && !*stalled && static_cast<int64_t>(offset + limit) > shape.stall_after)
      limit = static_cast<uint64_t>(shape.stall_after) - offset;
    if (shape.drop_after && static_cast<int64_t>(offset + limit) > *shape.drop_after)
      limit = static_cast<uint64_t>(*shape.drop_after) - offset;
    std::string buffer(limit, '\0');
    const size_t n = read(offset, buffer.data(), buffer.size());
    if (n == 0 && limit > 0) return false;
    return sink.write(buffer.data(), n);
  };
  if (length == 0 && !shape.no_length) {
    // httplib's content provider never ends a reply of length 0: an empty body is plain content.
    res.set_content("", content_type);
  } else if (shape.no_length) {
    res.set_chunked_content_provider(content_type, [write_piece, length](size_t offset, httplib::DataSink& sink) {
      if (offset >= length) {
        sink.done();
        return true;
      }
      return write_piece(offset, sink);
    });
  } else {
    res.set_content_provider(length, content_type,
                             [write_piece](size_t offset, size_t, httplib::DataSink& sink) {
                               return write_piece(offset, sink);
                             });
  }
}

void Send(Server::Context& ctx, httplib::Response& res, Reply reply, const std::optional<Fault>& fault,
          bool default_bom) {
  if (fault && fault->status) reply = TextReply(*fault->status, "injected fault");
  if (fault && fault->delay_ms > 0 && !ctx.Sleep(fault->delay_ms)) return;
  const bool bom = fault && fault->bom ? *fault->bom : default_bom;
  if (bom && !reply.body.empty()) reply.body.insert(0, kBom);
  res.status = reply.status;
  if (fault && fault->ShapesBody()) {
    auto body = std::make_shared<std::string>(std::move(reply.body));
    SetBody(ctx, res, body->size(), reply.content_type,
            [body](uint64_t offset, char* out, size_t n) {
              n = std::min<size_t>(n, body->size() - offset);
              std::copy_n(body->data() + offset, n, out);
              return n;
            },
            fault);
  } else {
    res.set_content(std::move(reply.body), reply.content_type.c_str());
  }
}

}  // namespace

Server::Server(Options options) : options_(std::move(options)) {
  if (!IsLoopbackHost(options_.host)) throw std::runtime_error("the backend listens on loopback addresses only");
  std::filesystem::create_directories(options_.data_folder);
  context_ = std::make_unique<Context>(options_);
  if (!context_->server.is_valid())
    throw std::runtime_error(fmt::format("cannot use the certificate {} and key {}", options_.cert_file.string(),
                                         options_.key_file.string()));
  context_->notice = options_.notice;
  context_->faults.Replace(options_.faults);
  Routes();
}

Server::~Server() { Stop(); }

int Server::Bind() {
  auto& server = context_->server;
  int port = options_.port;
  if (port == 0)
    port = server.bind_to_any_port(options_.host);
  else if (!server.bind_to_port(options_.host, port))
    port = -1;
  if (port <= 0) throw std::runtime_error(fmt::format("cannot listen on {}:{}", options_.host, options_.port));
  const std::string host = options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
  context_->base_url = fmt::format("https://{}:{}", host, port);
  return port;
}

void Server::Run() { context_->server.listen_after_bind(); }
bool Server::Running() const { return context_->server.is_running(); }

void Server::Stop() {
  if (!context_) return;
  {
    std::lock_guard lock(context_->mutex);
    context_->stopping = true;
  }
  context_->stop_signal.notify_all();
  context_->server.stop();
}

void Server::Routes() {
  Context& ctx = *context_;
  auto& server = ctx.server;
  const Options& opt = options_;
  using Request = httplib::Request;
  using Response = httplib::Response;

  server.set_logger([&ctx](const Request& req, const Response& res) {
    // Paths only: queries and bodies may carry sessions and tokens. A QR picture's path names its login session,
    // which until the login completes is as good as a credential.
    const bool qr_picture = req.path.starts_with("/qr/") && req.path.ends_with(".png");
    std::printf("%s %s %d\n", req.method.c_str(), qr_picture ? "/qr/<session>.png" : req.path.c_str(), res.status);
    std::fflush(stdout);
    if (req.path.starts_with("/admin/")) return;
    std::lock_guard lock(ctx.mutex);
    ctx.requests.push_back({{"method", req.method},
                            {"path", req.path},
                            {"range", req.get_header_value("Range")},
                            {"content_type", req.has_header("Content-Type") ? json(req.get_header_value("Content-Type"))
                                                                            : json(nullptr)},
                            {"body_bytes", req.body.size()},
                            {"status", res.status}});
  });
  server.set_exception_handler([](const Request&, Response& res, std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "backend error: %s\n", e.what());
    } catch (...) {
    }
    res.status = 500;
    res.set_content("internal error", "text/plain");
  });
  server.set_payload_max_length(16u << 20);

  // Registers a POST operation whose handler maps the JSON body to a reply.
  auto operation = [&](const std::string& path, bool bom, auto handler) {
    server.Post(path, [&ctx, path, bom, handler](const Request& req, Response& res) {
      const auto fault = ctx.faults.Take(path);
      // A request answered by an injected status is refused: the operation itself does not run (nothing stored).
      if (fault && fault->status) {
        Send(ctx, res, {}, fault, bom);
        return;
      }
      const auto body = JsonBody(req);
      Send(ctx, res, body ? handler(*body, fault) : Error(400, "the body is not a JSON object"), fault, bom);
    });
  };
  auto session_account = [&ctx](const json& body) -> std::optional<int> {
    const auto token = TextField(body, "session_token");
    return token ? ctx.store.SessionAccount(*token, Now()) : std::nullopt;
  };
  auto credential_json = [](const Credential& c) {
    return json{{"account_id", c.account_id}, {"token", c.token}, {"session_token", c.session_token}};
  };
  auto qr_picture_url = [&ctx](const std::string& session) { return ctx.base_url + "/qr/" + session + ".png"; };
  auto qr_png = [&ctx](const std::string& session) {
    const auto image = platform::codec::EncodeQr(ctx.base_url + "/qr/confirm?session=" + session,
                                                 {.size = 256, .margin = 4});
    const auto png = platform::codec::EncodePng(image);
    return Reply{200, "image/png", std::string(png.begin(), png.end())};
  };

  // --- QR login -------------------------------------------------------------------------------------------
  operation("/qev/v1/get_wxpublic_code", false, [&ctx, qr_picture_url](const json&, const std::optional<Fault>&) {
    const std::string session = ctx.store.CreateQrSession(Now());
    return JsonReply(200, {{"url", qr_picture_url(session)}, {"session", session}});
  });
  operation("/qev/v1/proxy", false, [&ctx, qr_png](const json& body, const std::optional<Fault>&) {
    // Only the backend's own QR pictures: this is no general proxy.
    const auto url = TextField(body, "url").value_or("");
    const std::string prefix = ctx.base_url + "/qr/";
    if (!url.starts_with(prefix) || !url.ends_with(".png")) return Error(404, "unknown picture");
    const std::string session = url.substr(prefix.size(), url.size() - prefix.size() - 4);
    if (ctx.store.Qr(session) == QrState::Unknown) return Error(404, "unknown picture");
    return qr_png(session);
  });
  server.Get(R"(/qr/([0-9a-f]{1,64})\.png)", [&ctx, qr_png](const Request& req, Response& res) {
    const std::string session = req.matches[1];
    const auto fault = ctx.faults.Take(req.path);
    Send(ctx, res, ctx.store.Qr(session) == QrState::Unknown ? Error(404, "unknown picture") : qr_png(session), fault,
         false);
  });
  server.Get("/qr/confirm", [&ctx](const Request& req, Response& res) {
    const std::string session = req.get_param_value("session");
    if (ctx.store.Qr(session) == QrState::Unknown) {
      res.status = 404;
      res.set_content("unknown login", "text/plain; charset=utf-8");
      return;
    }
    res.set_content(fmt::format("<!doctype html><meta charset=utf-8><title>Log in</title>"
                                "<form method=post action=\"/qr/confirm?session={}\"><button>Log in</button></form>",
                                session),
                    "text/html; charset=utf-8");
  });
  server.Post("/qr/confirm", [&ctx](const Request& req, Response& res) {
    const std::string session = req.get_param_value("session");
    int account = 0;
    if (req.has_param("account_id")) {
      const auto wanted = IntField(json{{"id", req.get_param_value("account_id")}}, "id");
      if (!wanted || !ctx.store.AccountExists(*wanted)) {
        res.status = 404;
        res.set_content("unknown account", "text/plain; charset=utf-8");
        return;
      }
      account = *wanted;
    }
    if (ctx.store.Qr(session) != QrState::Waiting) {
      res.status = 404;
      res.set_content("unknown or finished login", "text/plain; charset=utf-8");
      return;
    }
    if (account == 0) account = ctx.store.CreateAccount();
    ctx.store.ConfirmQr(session, account);
    res.set_content(fmt::format("confirmed account {}", account), "text/plain; charset=utf-8");
  });
  operation("/qev/v1/get_wxpublic_code_result", false, [&ctx, &opt, credential_json](const json& body, const std::optional<Fault>&) {
    const auto session = TextField(body, "session");
    if (!session) return Error(400, "no session");
    int account = 0;
    switch (ctx.store.Qr(*session, &account)) {
      case QrState::Unknown:
        return Error(404, "unknown session");
      case QrState::Waiting:
        return JsonReply(202, {{"message", "waiting for the scan"}});
      case QrState::Consumed:
        return Error(410, "this login has been used");
      case QrState::Confirmed:
        break;
    }
    ctx.store.ConsumeQr(*session);
    return JsonReply(200, credential_json(ctx.store.IssueCredential(account, Now(), opt.session_seconds)));
  });

  // --- Sessions and account ---------------------------------------------------------------------------------
  operation("/qev/v1/login", false, [&ctx, &opt, credential_json](const json& body, const std::optional<Fault>&) {
    const auto account = IntField(body, "account_id");
    const auto token = TextField(body, "token");
    if (!account || !token) return Error(400, "account_id and token are required");
    if (!ctx.store.StoredTokenMatches(*account, *token)) return Error(401, "unknown or expired credential");
    return JsonReply(200, credential_json(ctx.store.IssueCredential(*account, Now(), opt.session_seconds)));
  });
  operation("/qev/v1/get_account_info", false, [session_account](const json& body, const std::optional<Fault>&) {
    const auto account = session_account(body);
    if (!account) return Error(401, "not logged in");
    return JsonReply(200, {{"account_id", *account},
                           {"app_tag", TextField(body, "app_tag").value_or("")},
                           {"nickname", fmt::format("child {}", *account)}});
  });
  operation("/qev/v1/check_new", false, [&ctx](const json&, const std::optional<Fault>&) {
    std::lock_guard lock(ctx.mutex);
    return TextReply(200, ctx.notice);
  });

  // --- Per-user values ----------------------------------------------------------------------------------------
  operation("/qev/v1/get_key_data", false, [&ctx, session_account](const json& body, const std::optional<Fault>&) {
    const auto account = session_account(body);
    if (!account) return Error(401, "not logged in");
    const auto key = TextField(body, "key");
    if (!key || key->empty()) return Error(400, "no key");
    const auto value = ctx.store.Value(*account, *key);
    if (!value) return Reply{204, "text/plain; charset=utf-8", ""};
    return TextReply(200, *value);
  });
  operation("/qev/v1/set_key_data", false, [&ctx, session_account](const json& body, const std::optional<Fault>&) {
    const auto account = session_account(body);
    if (!account) return Error(401, "not logged in");
    const auto key = TextField(body, "key");
    const auto data = TextField(body, "data");
    if (!key || key->empty() || !data) return Error(400, "key and data texts are required");
    ctx.store.SetValue(*account, *key, *data);
    return JsonReply(200, json::object());
  });

  // --- Assets -------------------------------------------------------------------------------------------------
  auto asset_file = [&opt](const json& body) -> std::optional<std::pair<std::string, std::filesystem::path>> {
    const auto path = TextField(body, "asset_path");
    if (!path || !IsSafeAssetPath(*path)) return std::nullopt;
    const auto file = opt.asset_folder / *path;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return std::make_pair(*path, file);
  };
  auto asset_info = [&ctx, asset_file](bool with_md5) {
    return [&ctx, asset_file, with_md5](const json& body, const std::optional<Fault>& fault) {
      const auto asset = asset_file(body);
      if (!asset) return Error(404, "no such asset");
      json reply{{"url", ctx.base_url + "/files/" + PercentEncodePath(asset->first)},
                 {"size", std::filesystem::file_size(asset->second)}};
      if (with_md5) {
        std::string md5 = ctx.Md5Of(asset->first, asset->second);
        if (fault && fault->wrong_digest) md5 = platform::codec::Md5Hex("not " + md5);
        if (fault && fault->upper_digest)
          for (auto& c : md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        reply["md5"] = md5;
        reply = json{{"url", reply["url"]}, {"md5", reply["md5"]}, {"size", reply["size"]}};
      }
      return JsonReply(200, reply);
    };
  };
  operation("/qev/v1/get_asset_info2", false, asset_info(true));
  operation("/qev/v1/get_asset_info", false, asset_info(false));

  auto serve_file = [&ctx, &opt](const Request& req, Response& res) {
    const std::string path = req.matches[1];
    const auto fault = ctx.faults.Take(req.path);
    // Ranges are answered here, so the library's own range handling stays out of the faults' way.
    const_cast<Request&>(req).ranges.clear();
    if (!IsSafeAssetPath(path) || !std::filesystem::is_regular_file(opt.asset_folder / path)) {
      Send(ctx, res, TextReply(404, "no such file"), fault, false);
      return;
    }
    if (fault && fault->status) {
      Send(ctx, res, {}, fault, false);
      return;
    }
    if (fault && fault->delay_ms > 0 && !ctx.Sleep(fault->delay_ms)) return;
    const auto file = opt.asset_folder / path;
    const uint64_t size = std::filesystem::file_size(file);
    uint64_t from = 0;
    const std::string range = req.get_header_value("Range");
    if (!range.empty() && !(fault && fault->ignore_range)) {
      unsigned long long start = 0;
      char dash = 0;
      if (std::sscanf(range.c_str(), "bytes=%llu%c", &start, &dash) != 2 || dash != '-') {
        res.status = 416;
        res.set_header("Content-Range", fmt::format("bytes */{}", size));
        return;
      }
      if (start >= size && !(start == 0 && size == 0)) {
        res.status = 416;
        res.set_header("Content-Range", fmt::format("bytes */{}", size));
        return;
      }
      from = start;
      res.status = 206;
      res.set_header("Content-Range", fmt::format("bytes {}-{}/{}", from, size == 0 ? 0 : size - 1, size));
    } else {
      res.status = 200;
    }
    res.set_header("Accept-Ranges", "bytes");
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    SetBody(ctx, res, size - from, "application/octet-stream",
            [stream, from](uint64_t offset, char* out, size_t n) {
              stream->clear();
              stream->seekg(static_cast<std::streamoff>(from + offset));
              stream->read(out, static_cast<std::streamsize>(n));
              return static_cast<size_t>(stream->gcount());
            },
            fault);
  };
  server.Get(R"(/files/(.+))", serve_file);

  // --- Usage uploads ------------------------------------------------------------------------------------------
  operation("/tracer/v1/upload2_h", false, [&ctx](const json& body, const std::optional<Fault>&) {
    if (body.empty()) return Error(400, "empty upload");
    ctx.store.AddUpload(body.dump(), Now());
    return JsonReply(200, json::object());
  });

  // --- SMS login (replies start with a byte-order mark, as the service's do) -----------------------------------
  operation("/auth/demo1/send_verify_code", true, [&ctx](const json& body, const std::optional<Fault>&) {
    const auto phone = TextField(body, "phone").value_or("");
    if (phone.size() < 5 || phone.size() > 20 || phone.find_first_not_of("0123456789") != std::string::npos)
      return Error(400, "invalid phone number");
    ctx.store.RecordCodeRequest(phone, Now());
    return JsonReply(202, {{"message", "验证码已发送"}});
  });
  operation("/auth/demo1/login", true, [&ctx, &opt](const json& body, const std::optional<Fault>&) {
    const auto phone = TextField(body, "phone").value_or("");
    const auto code = TextField(body, "verify_code").value_or("");
    const auto requested = ctx.store.LastCodeRequest(phone);
    if (opt.sms_code.empty() || code != opt.sms_code || !requested || Now() - *requested > kSmsCodeSeconds)
      return Error(401, "wrong phone number or code");
    const auto credential = ctx.store.IssueCredential(ctx.store.AccountForPhone(phone), Now(), opt.session_seconds);
    return JsonReply(200, {{"session_token", credential.session_token},
                           {"account_id", credential.account_id},
                           {"token", credential.token},
                           {"user_info", json{{"phone", phone}}.dump()},
                           {"expiration", std::to_string(Now() + opt.session_seconds)}});
  });

  // --- Administration (tests) ---------------------------------------------------------------------------------
  auto admin = [&ctx, &opt](auto handler) {
    return [&ctx, &opt, handler](const Request& req, Response& res) {
      if (opt.admin_key.empty() || req.get_header_value("X-Admin-Key") != opt.admin_key) {
        res.status = 403;
        res.set_content("forbidden", "text/plain");
        return;
      }
      handler(req, res);
    };
  };
  server.Post("/admin/faults", admin([&ctx](const Request& req, Response& res) {
    const auto body = JsonBody(req);
    try {
      if (!body || !body->contains("faults") || !(*body)["faults"].is_array())
        throw std::invalid_argument("expected {\"faults\": [...]}");
      std::vector<Fault> faults;
      for (const auto& f : (*body)["faults"]) faults.push_back(FaultFromJson(nlohmann::json::parse(f.dump())));
      ctx.faults.Replace(std::move(faults));
      res.set_content("{}", "application/json");
    } catch (const std::invalid_argument& e) {
      res.status = 400;
      res.set_content(e.what(), "text/plain");
    }
  }));
  server.Delete("/admin/faults", admin([&ctx](const Request&, Response& res) {
    ctx.faults.Clear();
    res.set_content("{}", "application/json");
  }));
  server.Post("/admin/notice", admin([&ctx](const Request& req, Response& res) {
    std::lock_guard lock(ctx.mutex);
    ctx.notice = req.body;
    res.set_content("{}", "application/json");
  }));
  server.Get("/admin/uploads", admin([&ctx](const Request&, Response& res) {
    json list = json::array();
    for (const auto& body : ctx.store.Uploads()) list.push_back(json::parse(body));
    res.set_content(list.dump(), "application/json");
  }));
  server.Get("/admin/qr_sessions", admin([&ctx](const Request&, Response& res) {
    res.set_content(json(ctx.store.WaitingQrSessions()).dump(), "application/json");
  }));
  server.Get("/admin/requests", admin([&ctx](const Request&, Response& res) {
    std::lock_guard lock(ctx.mutex);
    res.set_content(json(ctx.requests).dump(), "application/json");
  }));
  server.Delete("/admin/requests", admin([&ctx](const Request&, Response& res) {
    std::lock_guard lock(ctx.mutex);
    ctx.requests.clear();
    res.set_content("{}", "application/json");
  }));
}

}  // namespace backend
