/*
 * Checks the exact lines that Log hands to the current sink, and that a ScopedLogSink replaces
 * that sink only for its own scope.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace platform {
namespace {

TEST(Log, CapturingSinkRecordsExactLinesByLevel) {
  auto sink = std::make_shared<CapturingLogSink>();
  ScopedLogSink scope(sink);
  Log::Info("one");
  Log::Warning("two");
  Log::Error("three");
  Log::Exception(std::runtime_error("boom"));
  // The exception holds an int, which has no what() to read, so the line says "unknown".
  Log::Exception(std::make_exception_ptr(42));
  EXPECT_EQ(sink->Entries(), (std::vector<LogEntry>{{LogLevel::Info, "one"},
                                                    {LogLevel::Warning, "two"},
                                                    {LogLevel::Error, "three"},
                                                    {LogLevel::Error, "exception: boom"},
                                                    {LogLevel::Error, "exception: unknown"}}));
  EXPECT_EQ(sink->Lines(LogLevel::Warning), std::vector<std::string>{"two"});
}

TEST(Log, ScopedSinkRestoresThePreviousOne) {
  auto outer = std::make_shared<CapturingLogSink>();
  ScopedLogSink a(outer);
  {
    auto inner = std::make_shared<CapturingLogSink>();
    // b is declared after inner and so goes first at the end of the block, putting outer back
    // before inner is released.
    ScopedLogSink b(inner);
    Log::Info("inner");
    EXPECT_TRUE(inner->Contains("inner"));
  }
  Log::Info("outer");
  EXPECT_EQ(outer->Lines(LogLevel::Info), std::vector<std::string>{"outer"});
}

}  // namespace
}  // namespace platform
