/*
 * Runs a program through the shell in a home folder of its own and hands back its exit status and
 * standard error as lines, which FindLine then searches.
 */
#include "tests/app/support/qev_process.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

namespace qev_test {

namespace fs = std::filesystem;

namespace {

// Single quotes for the shell; the arguments are the test's own, but a quote in one must not end the word.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A quote closes the word, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

QevRun RunQev(const fs::path& executable, const fs::path& home, const std::vector<std::string>& arguments,
              const std::string& log_name) {
  const fs::path log = home / log_name;
  std::string command = "QEV_DATA_DIR=" + Quoted((home / "data").string()) +
                        " QEV_CACHE_DIR=" + Quoted((home / "cache").string()) + " timeout 600 " +
                        Quoted(executable.string());
  for (const std::string& a : arguments) command += " " + Quoted(a);
  // The redirection empties an existing log, so a reused `log_name` holds just the latest run.
  command += " 2>" + Quoted(log.string()) + " >/dev/null";
  QevRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

size_t FindLine(const std::vector<std::string>& lines, size_t from, std::initializer_list<const char*> fragments) {
  for (size_t i = from; i < lines.size(); ++i) {
    bool all = true;
    // With no fragments the flag stays true, so the line at `from` itself matches.
    for (const char* f : fragments) all = all && lines[i].find(f) != std::string::npos;
    if (all) return i;
  }
  return lines.size();
}

}  // namespace qev_test
