#pragma once
// Where the backend client connects: the backend host, its port and the CA file that its certificate is checked
// against (on top of the system's authorities; verification is never turned off). Stored settings of their own
// (Paths::DataFolder()/"backend.db"), apart from the application's stored settings, so that clearing the user's
// data does not also forget which backend the installation talks to. Defaults: the local backend, 127.0.0.1:4430,
// no extra CA file.
//
// Threads: any thread; the store is reopened when the data folder changed since it was opened.

#include <string>

class BackendSettings {
 public:
  static constexpr const char* kHostKey = "backend.host";
  static constexpr const char* kPortKey = "backend.port";
  static constexpr const char* kCaFileKey = "backend.ca_file";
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
  // Closes the store (tests switching data folders).
  static void Reset();
};

