#pragma once
// Where the backend client connects: the backend host, its port and the CA file that its certificate is checked
// against (on top of the system's authorities; verification is never turned off); and the other servers of the
// installation: the SMS login service, the user agreement page and the login scene's development server. Stored
// settings of their own (Paths::DataFolder()/"backend.db"), apart from the application's stored settings, so that
// clearing the user's data does not also forget which backend the installation talks to. Defaults: the local backend,
// 127.0.0.1:4430, no extra CA file.
//
// Threads: any thread; the store is reopened when the data folder changed since it was opened.

#include <string>

class BackendSettings {
 public:
  static constexpr const char* kHostKey = "backend.host";
  static constexpr const char* kPortKey = "backend.port";
  static constexpr const char* kCaFileKey = "backend.ca_file";
  static constexpr const char* kSmsOriginKey = "backend.sms_origin";
  static constexpr const char* kAgreementKey = "backend.agreement_url";
  static constexpr const char* kDevServerKey = "backend.dev_server_url";
  static constexpr const char* kDefaultDevServer = "http://127.0.0.1:8080/";
  static constexpr const char* kDefaultHost = "127.0.0.1";
  static constexpr int kDefaultPort = 4430;

  static std::string Host();
  static int Port();
  static std::string CaFile();  // empty: only the system's authorities
  static void SetHost(const std::string& host);
  static void SetPort(int port);
  static void SetCaFile(const std::string& file);
  // "https://" + host + ":" + port, with an IPv6 host in brackets.
  static std::string Origin();
  // Where the SMS login's two requests go ("https://host[:port]", no path); default: Origin(), the local backend
  // serving them too.
  static std::string SmsOrigin();
  static void SetSmsOrigin(const std::string& origin);
  // The user agreement page opened in the browser; default: Origin() + "/agreement".
  static std::string AgreementUrl();
  static void SetAgreementUrl(const std::string& url);
  // The login scene's development server, base address with the path "/" (kDefaultDevServer).
  static std::string DevServerUrl();
  static void SetDevServerUrl(const std::string& url);
  // Closes the store (tests switching data folders).
  static void Reset();
};
