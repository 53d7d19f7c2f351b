#pragma once
// Child processes, started without a shell: the program and its arguments are a list, and each argument reaches the
// program exactly as it stands (no quoting, globbing or variable expansion can change what runs). The child reads
// /dev/null; its standard output and error can be captured (one stream, in the order written), discarded or left
// on the parent's. Ending, waiting and killing work from any thread.
//
// Lifetime: a ChildProcess owns its child. Destroying it kills a child that still runs (SIGKILL) and reaps it, so
// no process outlives its owner unless started with SpawnDetached.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

// How a child ended.
struct ExitStatus {
  int code = -1;   // the exit code; -1 when a signal ended it
  int signal = 0;  // the signal that ended it; 0 when it exited
  bool Exited() const { return signal == 0; }
  bool Succeeded() const { return signal == 0 && code == 0; }
  // "exit code 1", "ended by signal 9 (Killed)".
  std::string Describe() const;
  bool operator==(const ExitStatus&) const = default;
};

enum class ChildOutput { Capture, Discard, Inherit };

struct ChildOptions {
  // arguments[0] is the program: a path, or a bare name looked up in PATH.
  std::vector<std::string> arguments{};
  // "NAME=value" entries set on top of the parent's environment (an entry of the same name is replaced).
  std::vector<std::string> environment{};
  ChildOutput output = ChildOutput::Capture;  // standard output
  ChildOutput errors = ChildOutput::Capture;  // standard error; captured into the same stream as the output
};

// The child could not be started (no such program, not executable, no pipe); the message names the program.
class ChildProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ChildProcess {
 public:
  // Starts the child at once. Throws ChildProcessError when it cannot start, std::invalid_argument when there is
  // no program or an argument holds a zero byte.
  explicit ChildProcess(ChildOptions options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  const std::string& Program() const { return program_; }

  // The exit status once the child has ended, without waiting; nullopt while it runs.
  std::optional<ExitStatus> TryWait();
  // Blocks until the child ends.
  ExitStatus Wait();
  // Blocks until the child ends or the time is up (nullopt).
  std::optional<ExitStatus> WaitFor(std::chrono::milliseconds timeout);
  // Sends the signal while the child runs (nothing once it has ended and was reaped).
  void Signal(int signal);
  // SIGKILL.
  void Kill();
  // SIGTERM, and SIGKILL when the child is still running after `grace`; returns how it ended.
  ExitStatus Terminate(std::chrono::milliseconds grace);

  // What the child wrote so far (captured output only). Once a wait has returned a status, everything the child
  // wrote before it ended is in.
  std::string Output() const;
  // The complete lines of the output so far, without their line ends.
  std::vector<std::string> OutputLines() const;
  // Waits for a complete output line for which `match` is true (earlier lines count too) and returns it; nullopt
  // when the time is up or the output ended without one.
  std::optional<std::string> WaitForLine(const std::function<bool(std::string_view line)>& match,
                                         std::chrono::milliseconds timeout);

 private:
  // Reaps the child when it has ended, without waiting; the caller holds mutex_.
  bool ReapLocked();
  void ReadOutput(int fd);
  void AwaitOutputEnd(std::unique_lock<std::mutex>& lock);

  std::string program_;
  pid_t pid_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<ExitStatus> status_;
  std::string output_;
  bool output_open_ = false;  // the reader still runs
  std::thread reader_;
};

// Starts a child that may outlive its starter (a browser opener): output discarded, reaped by a thread of its
// own when it ends. Throws as the ChildProcess constructor does.
void SpawnDetached(ChildOptions options);

}  // namespace platform
