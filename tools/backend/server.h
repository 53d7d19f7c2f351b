#pragma once
// The local backend: HTTPS on a loopback address, speaking the application's backend protocol.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "faults.h"

namespace httplib {
class SSLServer;
}  // namespace httplib

namespace backend {

struct Options {
  std::string host = "127.0.0.1";
  int port = 4430;  // 0: any free port
  std::filesystem::path cert_file, key_file;
  std::filesystem::path data_folder;   // holds backend.sqlite3
  std::filesystem::path asset_folder;  // files served under /files/
  std::string sms_code;                // the development SMS code; empty refuses every SMS login
  std::string notice;                  // the update notice of "check_new"
  std::string admin_key;               // required in X-Admin-Key by /admin/ requests; empty disables them
  int64_t session_seconds = 24 * 3600;
  std::vector<Fault> faults;
};

// Reads "--name value" options and the key=value lines of --config FILE (command line wins). Throws
// std::invalid_argument with a readable message on bad input.
Options ParseOptions(int argc, char** argv);
bool IsLoopbackHost(const std::string& host);

struct Context;

class Server {
 public:
  explicit Server(Options options);
  ~Server();
  // Binds; returns the port (the chosen one when asked for 0). Throws std::runtime_error on failure.
  int Bind();
  void Run();            // serves until Stop
  bool Running() const;  // Run has begun serving
  void Stop();           // any thread, once Running; also ends the stalls of faults at once

 private:
  void Log();
  Options options_;
  std::unique_ptr<Context> context_;            // shared with the routes' handlers
  std::unique_ptr<httplib::SSLServer> server_;  // destroyed first: its handlers hold the context
};

}  // namespace backend
