/*
 * Starts a child with posix_spawn, collects its captured output on a reader thread and reaps it by
 * polling waitpid. One mutex guards the status, the output and the flag that the reader still
 * runs. Reaping by a waiting or signalling thread sets the status, which tells the reader to drain
 * the pipe and stop; a wait hands out the status only after the reader is done, so the output is
 * complete by then.
 */
#include "platform/core/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

extern char** environ;

namespace platform {
namespace {

// The reader is not woken when the status is set, so this bounds how late it notices.
constexpr int kReaderPollMs = 20;
constexpr int kFinalDrainReads = 64;  // what is left in the pipe once the child has ended; a grandchild may go on

// The child gets C strings, so a zero byte would silently cut the text short.
bool HoldsZeroByte(const std::string& text) { return text.find('\0') != std::string::npos; }

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The parent's environment with the given entries set on top.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
  // With HOME=/a and PATH=/bin in the parent, the override PATH=/x gives HOME=/a, PATH=/x.
  // Dropping the parent's entry keeps the name from appearing twice.
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || NameOf(o) == NameOf(entry);
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), overrides.begin(), overrides.end());
  return out;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn
// call returns. The null at the end marks the end of the list.
std::vector<char*> PointersOf(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// An exit with 3 becomes {3, 0}; an end by signal 9 becomes {-1, 9}.
ExitStatus FromWaitStatus(int status) {
  if (WIFSIGNALED(status)) return {-1, WTERMSIG(status)};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0};
}

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

  // Inherit adds no action, so the child keeps the parent's descriptor. The duplicate made for
  // Capture does not carry the close-on-exec flag, so it stays open in the new program.
  void Route(int target, ChildOutput how, int capture_fd) {
    if (how == ChildOutput::Capture) posix_spawn_file_actions_adddup2(&actions_, capture_fd, target);
    if (how == ChildOutput::Discard) posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", O_WRONLY, 0);
  }

 private:
  posix_spawn_file_actions_t actions_;
};

// Starts the child; `read_fd` gets the read end of the capture pipe, or -1 when nothing is captured.
pid_t Spawn(const ChildOptions& options, int& read_fd) {
  if (options.arguments.empty() || options.arguments.front().empty())
    throw std::invalid_argument("a child process needs a program");
  for (const auto& a : options.arguments)
    if (HoldsZeroByte(a))
      throw std::invalid_argument("an argument of " + options.arguments.front() + " holds a zero byte");
  for (const auto& e : options.environment)
    if (HoldsZeroByte(e) || e.find('=') == std::string::npos || e.front() == '=')
      throw std::invalid_argument("not an environment entry NAME=value: " + NameOf(e));

  const std::string& program = options.arguments.front();
  const bool capture = options.output == ChildOutput::Capture || options.errors == ChildOutput::Capture;
  int fds[2] = {-1, -1};
  // Close-on-exec keeps both ends out of other programs started meanwhile; one that held the write
  // end would delay the end of the output.
  if (capture && ::pipe2(fds, O_CLOEXEC) != 0)
    throw ChildProcessError("cannot start " + program + ": no pipe: " + std::strerror(errno));

  FileActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  actions.Route(STDOUT_FILENO, options.output, fds[1]);
  actions.Route(STDERR_FILENO, options.errors, fds[1]);

  std::vector<std::string> args = options.arguments;
  std::vector<std::string> env = MergedEnvironment(options.environment);
  std::vector<char*> argv = PointersOf(args), envp = PointersOf(env);
  pid_t pid = -1;
  // A bare name is looked up in PATH; a path runs as it is.
  const int rc = program.find('/') == std::string::npos
                     ? posix_spawnp(&pid, program.c_str(), actions.Get(), nullptr, argv.data(), envp.data())
                     : posix_spawn(&pid, program.c_str(), actions.Get(), nullptr, argv.data(), envp.data());
  // The parent's own write end would keep the pipe open, and the reader would never see its end.
  if (fds[1] >= 0) ::close(fds[1]);
  // The spawn functions return the error number, so errno is not used here.
  if (rc != 0) {
    if (fds[0] >= 0) ::close(fds[0]);
    throw ChildProcessError("cannot start " + program + ": " + std::strerror(rc));
  }
  read_fd = fds[0];
  return pid;
}

}  // namespace

std::string ExitStatus::Describe() const {
  if (signal != 0) {
    const char* name = ::sigdescr_np(signal);
    return "ended by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
  }
  return "exit code " + std::to_string(code);
}

ChildProcess::ChildProcess(ChildOptions options) : program_(options.arguments.empty() ? "" : options.arguments[0]) {
  int read_fd = -1;
  pid_ = Spawn(options, read_fd);
  if (read_fd >= 0) {
    // Set before the thread starts, so it cannot overwrite the false that the reader stores when
    // it finishes.
    output_open_ = true;
    reader_ = std::thread([this, read_fd] { ReadOutput(read_fd); });
  }
}

// The reader uses the mutex and the output, so it must be joined before the members are destroyed.
ChildProcess::~ChildProcess() {
  Kill();
  Wait();
  if (reader_.joinable()) reader_.join();
}

// The status is set once and waitpid is not called again after that, since the system may give a
// reaped pid to another process.
bool ChildProcess::ReapLocked() {
  if (status_) return true;
  int status = 0;
  pid_t got = 0;
  do got = ::waitpid(pid_, &status, WNOHANG);
  while (got < 0 && errno == EINTR);
  if (got == pid_) {
    status_ = FromWaitStatus(status);
  } else if (got < 0) {
    status_ = ExitStatus{};  // not our child any more (reaped elsewhere): nothing left to wait for
  } else {
    return false;
  }
  changed_.notify_all();
  return true;
}

// Call it only after reaping: the reader stops on its own only once the status is set. Waiting
// frees the mutex, which the reader needs to append. Without capture it returns at once.
void ChildProcess::AwaitOutputEnd(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !output_open_; });
}

std::optional<ExitStatus> ChildProcess::TryWait() {
  std::unique_lock lock(mutex_);
  if (!ReapLocked()) return std::nullopt;
  AwaitOutputEnd(lock);
  return status_;
}

// The largest timeout means no deadline in WaitFor, so the result always holds a status.
ExitStatus ChildProcess::Wait() { return *WaitFor(std::chrono::milliseconds::max()); }

std::optional<ExitStatus> ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  // Adding a huge timeout to the current time would overflow, so a year or more counts as no
  // deadline.
  const auto deadline = timeout >= std::chrono::hours(24 * 365) ? Clock::time_point::max() : Clock::now() + timeout;
  // The pauses grow 1, 2, 4, 8 and then stay at 10 ms: a short child is noticed quickly, a long
  // one costs little.
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    {
      // Never block in waitpid under the lock: another thread may be about to kill the child.
      std::unique_lock lock(mutex_);
      if (ReapLocked()) {
        AwaitOutputEnd(lock);
        return status_;
      }
    }
    const auto now = Clock::now();
    // Tested after the reaping attempt, so a timeout of zero still checks the child once.
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
}

void ChildProcess::Signal(int signal) {
  std::lock_guard lock(mutex_);
  // Reaping and signalling under one lock: the pid cannot have been handed to another process in between.
  if (!ReapLocked()) ::kill(pid_, signal);
}

void ChildProcess::Kill() { Signal(SIGKILL); }

// When the child ends just after the grace period, Kill finds it reaped and sends nothing, and
// Wait returns how it really ended.
ExitStatus ChildProcess::Terminate(std::chrono::milliseconds grace) {
  Signal(SIGTERM);
  if (auto status = WaitFor(grace)) return *status;
  Kill();
  return Wait();
}

std::string ChildProcess::Output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

namespace {
// "a\nb" gives only "a", or "a" and "b" with the partial last line; "a\n" gives no empty line
// after "a".
std::vector<std::string> SplitLines(std::string_view text, bool with_partial_last) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
    lines.emplace_back(text.substr(start, end - start));
  if (with_partial_last && start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}
}  // namespace

std::vector<std::string> ChildProcess::OutputLines() const {
  std::lock_guard lock(mutex_);
  return SplitLines(output_, !output_open_);
}

// match runs with the mutex held, so it must not call this object's locking methods, and the view
// it gets is valid only during the call.
std::optional<std::string> ChildProcess::WaitForLine(const std::function<bool(std::string_view)>& match,
                                                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  size_t scanned = 0;  // the output before this offset holds no matching line
  while (true) {
    for (size_t end; (end = output_.find('\n', scanned)) != std::string::npos; scanned = end + 1) {
      const std::string_view line(output_.data() + scanned, end - scanned);
      if (match(line)) return std::string(line);
    }
    // No more text can come, so an unfinished last line now counts as a line.
    if (!output_open_) {
      if (scanned < output_.size() && match(std::string_view(output_).substr(scanned))) return output_.substr(scanned);
      return std::nullopt;
    }
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return std::nullopt;
  }
}

void ChildProcess::ReadOutput(int fd) {
  char buffer[4096];
  bool open = true;
  auto append = [&](size_t n) {
    std::lock_guard lock(mutex_);
    output_.append(buffer, n);
    changed_.notify_all();
  };
  // The reader never reaps; it learns of the end only from a status set by another thread.
  auto child_ended = [&] {
    std::lock_guard lock(mutex_);
    return status_.has_value();
  };
  while (open) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kReaderPollMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // Zero bytes means that every write end is closed; an interrupted read is simply tried
      // again.
      if (n > 0) append(static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) open = false;
    }
    if (open && child_ended()) {
      // What the child wrote is in the pipe by now; a process it left behind may keep the pipe open for ever.
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      // At most 64 * 4096 = 262144 bytes, so a process that keeps writing cannot hold the reader
      // here.
      for (int i = 0; i < kFinalDrainReads; ++i) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        append(static_cast<size_t>(n));
      }
      open = false;
    }
  }
  ::close(fd);
  // Cleared after the last append, so whoever sees the flag false also sees the whole output.
  std::lock_guard lock(mutex_);
  output_open_ = false;
  changed_.notify_all();
}

void SpawnDetached(ChildOptions options) {
  options.output = ChildOutput::Discard;
  options.errors = ChildOutput::Discard;
  auto child = std::make_shared<ChildProcess>(std::move(options));
  // The thread's copy of the pointer keeps the object alive until the child has ended; otherwise
  // the destructor would kill the child on return from here.
  std::thread([child] { child->Wait(); }).detach();
}

}  // namespace platform
