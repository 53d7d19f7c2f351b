// Replays the payload reader's fuzz corpus (fuzz/corpus/event_payload: the writer's seeds and every input that once
// broke something) through the checks the fuzz harness makes, so the test build checks them without fuzzing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "tests/interaction/event_bus/payload_round_trip.h"

namespace kit_test {
namespace {

TEST(PayloadCorpus, EveryInputIsRefusedWithAMessageOrReadsBackTheSame) {
  auto log = std::make_shared<platform::CapturingLogSink>();
  platform::ScopedLogSink quiet(log);
  const auto folder = std::filesystem::path(QEV_SOURCE_TREE) / "fuzz" / "corpus" / "event_payload";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no seeds in " << folder;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(PayloadRoundTripProblem(bytes), "") << file.filename();
  }
}

}  // namespace
}  // namespace kit_test
