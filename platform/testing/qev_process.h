#pragma once
// Runs the qev executable as a child process for the end-to-end tests and reads its log back: the data and cache
// folders are `home`/data and `home`/cache, standard error (the log) is kept as `home`/`log_name`, and a run is
// killed after ten minutes. Any thread; one run at a time per `home`.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

struct QevRun {
  int status = -1;  // the exit status, -1 when it was killed or did not start
  std::vector<std::string> lines;
};

inline QevRun RunQev(const std::filesystem::path& executable, const std::filesystem::path& home,
                     const std::vector<std::string>& arguments, const std::string& log_name = "qev.log") {
  const std::filesystem::path log = home / log_name;
  std::string command = "QEV_DATA_DIR='" + (home / "data").string() + "' QEV_CACHE_DIR='" + (home / "cache").string() +
                        "' timeout 600 '" + executable.string() + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  command += " 2>'" + log.string() + "' >/dev/null";
  QevRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

// The position of the first line at or after `from` that holds every fragment (a list of strings); lines.size()
// when none does.
template <typename Fragments = std::initializer_list<std::string_view>>
size_t FindLine(const std::vector<std::string>& lines, size_t from, const Fragments& fragments) {
  for (size_t i = from; i < lines.size(); ++i) {
    bool all = true;
    for (const auto& f : fragments) all = all && lines[i].find(f) != std::string::npos;
    if (all) return i;
  }
  return lines.size();
}

}  // namespace platform::testing
