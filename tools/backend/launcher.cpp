#include "launcher.h"

#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace backend {
namespace {

std::string RandomHex() {
  std::random_device device;
  return fmt::format("{:08x}{:08x}{:08x}", device(), device(), device());
}

// Reads one line from the descriptor within the time limit; false at the end of the stream or on time-out.
bool ReadLine(int fd, std::string& line, int timeout_ms) {
  line.clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char c = 0;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    if (::read(fd, &c, 1) != 1) return false;
    if (c == '\n') return true;
    line.push_back(c);
  }
}

}  // namespace

std::filesystem::path Launcher::CertificateFolder() { return QEV_BACKEND_CERTS; }

Launcher::Launcher(LaunchOptions options) : options_(std::move(options)), admin_key_(RandomHex()) {
  temp_ = std::filesystem::temp_directory_path() / ("qev_backend_" + RandomHex());
  std::filesystem::create_directories(temp_ / "data");
  assets_ = options_.asset_folder.empty() ? temp_ / "assets" : options_.asset_folder;
  std::filesystem::create_directories(assets_);

  const auto certs = CertificateFolder();
  std::vector<std::string> args = {QEV_BACKEND_BINARY,
                                   "--port", "0",
                                   "--cert", (certs / (options_.certificate + ".pem")).string(),
                                   "--key", (certs / (options_.certificate + ".key")).string(),
                                   "--data", (temp_ / "data").string(),
                                   "--assets", assets_.string(),
                                   "--sms-code", options_.sms_code};
  args.insert(args.end(), options_.extra_arguments.begin(), options_.extra_arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("QEV_BACKEND_ADMIN_KEY=")) env_strings.emplace_back(*e);
  env_strings.push_back("QEV_BACKEND_ADMIN_KEY=" + admin_key_);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("cannot make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  out_fd_ = pipe_fds[0];
  if (rc != 0) {
    ::close(out_fd_);
    std::filesystem::remove_all(temp_);
    throw std::runtime_error(fmt::format("cannot start {}", QEV_BACKEND_BINARY));
  }
  std::string line;
  while (ReadLine(out_fd_, line, 10000)) {
    if (line.starts_with("listening ")) {
      port_ = std::atoi(line.c_str() + 10);
      break;
    }
    log_.push_back(line);
  }
  if (port_ <= 0) {
    std::string output;
    for (const auto& l : log_) output += l + "\n";
    Shutdown();
    throw std::runtime_error("the backend did not start:\n" + output);
  }
  reader_ = std::thread([this] {
    std::string l;
    while (ReadLine(out_fd_, l, 24 * 3600 * 1000)) {
      std::lock_guard lock(log_mutex_);
      log_.push_back(l);
    }
  });
}

Launcher::~Launcher() { Shutdown(); }

void Launcher::Shutdown() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
      ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (reader_.joinable()) reader_.join();  // the pipe closed with the process
  if (out_fd_ >= 0) ::close(out_fd_);
  out_fd_ = -1;
  std::error_code ignored;
  std::filesystem::remove_all(temp_, ignored);
}

std::string Launcher::BaseUrl() const { return fmt::format("https://127.0.0.1:{}", port_); }

std::vector<std::string> Launcher::LogLines() const {
  std::lock_guard lock(log_mutex_);
  return log_;
}

Launcher::AdminReply Launcher::AdminRequest(const std::string& method, const std::string& path,
                                            const std::string& body) {
  httplib::SSLClient client("127.0.0.1", port_);
  client.set_ca_cert_path(CaFile().string().c_str());
  client.enable_server_certificate_verification(options_.certificate == "server");
  client.set_connection_timeout(std::chrono::seconds(5));
  client.set_read_timeout(std::chrono::seconds(10));
  const httplib::Headers headers = {{"X-Admin-Key", admin_key_}};
  httplib::Result result = method == "GET"      ? client.Get(path.c_str(), headers)
                           : method == "DELETE" ? client.Delete(path.c_str(), headers)
                           : method == "PUT"    ? client.Put(path.c_str(), headers, body, "application/json")
                                                : client.Post(path.c_str(), headers, body, "application/json");
  if (!result)
    throw std::runtime_error(
        fmt::format("backend admin {} {} failed: {}", method, path, httplib::to_string(result.error())));
  return {result->status, result->body};
}

std::string Launcher::Admin(const std::string& method, const std::string& path, const std::string& body) {
  AdminReply reply = AdminRequest(method, path, body);
  if (reply.status != 200)
    throw std::runtime_error(fmt::format("backend admin {} {} failed: {}", method, path, reply.status));
  return std::move(reply.body);
}

void Launcher::SetFaults(const std::string& faults_json) { Admin("POST", "/admin/faults", faults_json); }
void Launcher::ClearFaults() { Admin("DELETE", "/admin/faults", ""); }
std::string Launcher::Uploads() { return Admin("GET", "/admin/uploads", ""); }
std::string Launcher::Requests() { return Admin("GET", "/admin/requests", ""); }
std::string Launcher::WaitingQrSessions() { return Admin("GET", "/admin/qr_sessions", ""); }
void Launcher::ConfirmQrLogin(const std::string& session) {
  Admin("POST", "/qr/confirm?session=" + session, "");
}

std::optional<std::string> Launcher::KeyData(int account_id, const std::string& key) {
  const std::string path =
      fmt::format("/admin/key_data?account_id={}&key={}", account_id, httplib::detail::encode_query_param(key));
  const AdminReply reply = AdminRequest("GET", path, "");
  if (reply.status == 404) return std::nullopt;
  if (reply.status != 200) throw std::runtime_error(fmt::format("backend admin GET {} failed: {}", path, reply.status));
  return nlohmann::json::parse(reply.body).at("data").get<std::string>();
}

void Launcher::SetKeyData(int account_id, const std::string& key, const std::string& data) {
  Admin("PUT", "/admin/key_data", nlohmann::json{{"account_id", account_id}, {"key", key}, {"data", data}}.dump());
}

}  // namespace backend
