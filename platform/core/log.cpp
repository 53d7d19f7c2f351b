/*
 * Sends log lines to one replaceable sink. The level helpers and both Exception overloads end in
 * Log::Write, which holds the sink mutex for the whole call. SetSink takes the same mutex, so a
 * sink is not swapped in the middle of a line, and a sink's Write must not call Log itself.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace platform {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

// Built on first use, so logging works even while other static objects are being initialised. Hold
// SinkMutex while using the returned reference.
std::shared_ptr<LogSink>& SinkSlot() {
  static std::shared_ptr<LogSink> sink = std::make_shared<StderrLogSink>();
  return sink;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void StderrLogSink::Write(LogLevel level, std::string_view text) {
  // A string_view need not end in a null character, so each text is printed with an explicit
  // length.
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(level).size()), LogLevelName(level).data(),
               static_cast<int>(text.size()), text.data());
}

void CapturingLogSink::Write(LogLevel level, std::string_view text) {
  // Readers call this sink directly, without Log's mutex, so the entries need a lock of their own.
  std::lock_guard lock(mutex_);
  entries_.push_back({level, std::string(text)});
}

std::vector<LogEntry> CapturingLogSink::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::string> CapturingLogSink::Lines(LogLevel level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (e.level == level) out.push_back(e.text);
  return out;
}

bool CapturingLogSink::Contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  for (const auto& e : entries_)
    if (e.text.find(fragment) != std::string::npos) return true;
  return false;
}

void CapturingLogSink::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Exception(const std::exception_ptr& error) {
  if (!error) return;
  try {
    // An exception_ptr cannot be inspected directly; rethrowing lets the catch clauses sort out
    // its type.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Exception(e);
  } catch (...) {
    Error("exception: unknown");
  }
}

void Log::Exception(const std::exception& error) { Error(std::string("exception: ") + error.what()); }

void Log::Write(LogLevel level, std::string_view text) {
  std::lock_guard lock(SinkMutex());
  SinkSlot()->Write(level, text);
}

std::shared_ptr<LogSink> Log::SetSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(SinkMutex());
  auto previous = SinkSlot();
  // The slot is never left null, which is why Write can use it unchecked.
  SinkSlot() = sink ? std::move(sink) : std::make_shared<StderrLogSink>();
  return previous;
}

}  // namespace platform
