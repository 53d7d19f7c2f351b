#pragma once
// Engine debug log. Any thread may log; sinks are called under one lock, in the order lines are written.

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view text) = 0;
};

// Prints "[info] text" (warning, error) to standard error.
class StderrLogSink final : public LogSink {
 public:
  void Write(LogLevel level, std::string_view text) override;
};

struct LogEntry {
  LogLevel level;
  std::string text;
  bool operator==(const LogEntry&) const = default;
};

// Keeps every line for tests to assert.
class CapturingLogSink final : public LogSink {
 public:
  void Write(LogLevel level, std::string_view text) override;
  std::vector<LogEntry> Entries() const;
  std::vector<std::string> Lines(LogLevel level) const;  // the texts of one level, in order
  bool Contains(std::string_view fragment) const;        // any line of any level
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  // Logs an exception as an error line "exception: <what>" (or "exception: unknown" for non-std types).
  static void Exception(const std::exception_ptr& error);
  static void Exception(const std::exception& error);

  static void Write(LogLevel level, std::string_view text);
  // Replaces the sink; nullptr restores the standard-error sink. Returns the previous one.
  static std::shared_ptr<LogSink> SetSink(std::shared_ptr<LogSink> sink);
};

// Installs a sink for the lifetime of the scope and restores the previous one.
class ScopedLogSink {
 public:
  explicit ScopedLogSink(std::shared_ptr<LogSink> sink) : previous_(Log::SetSink(std::move(sink))) {}
  ~ScopedLogSink() { Log::SetSink(previous_); }
  ScopedLogSink(const ScopedLogSink&) = delete;
  ScopedLogSink& operator=(const ScopedLogSink&) = delete;

 private:
  std::shared_ptr<LogSink> previous_;
};

}  // namespace platform
