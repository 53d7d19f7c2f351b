// The event bus's payload reader: every device of the network can send it any bytes. The checks are those of the
// corpus replay in the test build (tests/interaction/event_bus/payload_round_trip.h).

#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tests/interaction/event_bus/payload_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qev_fuzz::QuietLog();
  const std::string problem = kit_test::PayloadRoundTripProblem(std::span<const std::uint8_t>(data, size));
  if (!problem.empty()) qev_fuzz::Fail(problem);
  return 0;
}
