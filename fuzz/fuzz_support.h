#pragma once
// What the harnesses share. A harness is one LLVMFuzzerTestOneInput over one piece of the tree: it hands the input to
// that code as outside input would reach it, and checks what must hold for every input. A check that fails prints what
// broke and aborts, which libFuzzer reports as a crash (and saves the input) and which fails the corpus replay of the
// test build.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/log.h"

namespace qev_fuzz {

[[noreturn]] inline void Fail(std::string_view what) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void Check(bool holds, std::string_view what) {
  if (!holds) Fail(what);
}

// Bad input is meant to be logged; at fuzzing speed the lines would only slow the run down.
class DiscardingLogSink final : public platform::LogSink {
 public:
  void Write(platform::LogLevel, std::string_view) override {}
};

// Installs the discarding sink for the rest of the process; call it at the start of every input (cheap after the
// first).
inline void QuietLog() {
  static const bool installed = [] {
    platform::Log::SetSink(std::make_shared<DiscardingLogSink>());
    return true;
  }();
  (void)installed;
}

// The tree's content/ folder (the built-in resources, the phone pages), where the harness was built from.
inline std::filesystem::path SourceContent() { return std::filesystem::path(QEV_FUZZ_SOURCE_DIR) / "content"; }

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace qev_fuzz
