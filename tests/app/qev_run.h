#pragma once
// Runs of the qev executable for the whole-run tests: its log read back, and lines looked for in order. The
// including target defines QEV_EXECUTABLE (the path of qev).
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace qev_test {

struct QevRun {
  int status = -1;
  std::vector<std::string> lines;
};

// Runs qev with the environment's data and cache folders under `home`; its standard error is the log, kept as
// home/`log_name`.
inline QevRun RunQev(const std::filesystem::path& home, const std::string& log_name,
                     const std::vector<std::string>& arguments) {
  const std::filesystem::path log = home / log_name;
  std::string command = "QEV_DATA_DIR='" + (home / "data").string() + "' QEV_CACHE_DIR='" + (home / "cache").string() +
                        "' timeout 600 '" + std::string(QEV_EXECUTABLE) + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  command += " 2>'" + log.string() + "' >/dev/null";
  QevRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

// The position of the first line at or after `from` that holds every fragment; lines.size() when none does.
inline size_t Find(const std::vector<std::string>& lines, size_t from, std::initializer_list<const char*> fragments) {
  for (size_t i = from; i < lines.size(); ++i) {
    bool all = true;
    for (const char* f : fragments) all = all && lines[i].find(f) != std::string::npos;
    if (all) return i;
  }
  return lines.size();
}

}  // namespace qev_test
