#pragma once
// Runs the qev executable as a child process for whole-run tests: its data and cache folders under a home folder
// of the test's own, its standard error kept as the log. Main thread only; blocks until qev ends (600 s at most).

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace qev_test {

struct QevRun {
  int status = -1;                 // the exit status; -1 when qev did not exit by itself
  std::vector<std::string> lines;  // its log, line by line
};

// The log is written to `home`/`log_name`; QEV_DATA_DIR and QEV_CACHE_DIR are `home`/data and `home`/cache.
QevRun RunQev(const std::filesystem::path& executable, const std::filesystem::path& home,
              const std::vector<std::string>& arguments, const std::string& log_name = "qev.log");

// The position of the first line at or after `from` that holds every fragment; lines.size() when none does.
size_t FindLine(const std::vector<std::string>& lines, size_t from, std::initializer_list<const char*> fragments);

}  // namespace qev_test
