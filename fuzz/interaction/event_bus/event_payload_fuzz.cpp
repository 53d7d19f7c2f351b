// The event bus's payload reader: every device of the network can send it any bytes. The strict reader refuses
// an input with a message or accepts it; what it accepts must be written again, read back and written to the same
// bytes (the writer is deterministic, so equal values give equal bytes), and the bus's own Deserialize must agree
// with the reader and give a payload that travels again unchanged.

#include <any>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "interaction/event_bus/payload_codec.h"
#include "platform/codec/record_format.h"

namespace {

using platform::codec::ReadRecordStream;
using platform::codec::RecordValue;
using platform::codec::WriteRecordStream;

std::vector<std::uint8_t> Rewritten(const RecordValue& value) {
  try {
    return WriteRecordStream(value, CorvixEngine::Tools::PayloadSchema());
  } catch (const std::exception& e) {
    qev_fuzz::Fail(std::string("an accepted stream cannot be written again: ") + e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qev_fuzz::QuietLog();
  const std::span<const std::uint8_t> input(data, size);
  const auto& schema = CorvixEngine::Tools::PayloadSchema();
  RecordValue value;
  std::string error;
  const bool accepted = ReadRecordStream(input, schema, value, error);
  const std::any payload = CorvixEngine::Tools::Deserialize(input);
  qev_fuzz::Check(accepted == payload.has_value(), "Deserialize and the reader disagree");
  if (!accepted) {
    qev_fuzz::Check(!error.empty(), "a stream refused without a message");
    return 0;
  }

  const std::vector<std::uint8_t> once = Rewritten(value);
  RecordValue back;
  qev_fuzz::Check(ReadRecordStream(once, schema, back, error), "the rewritten stream is refused: " + error);
  qev_fuzz::Check(Rewritten(back) == once, "the rewritten stream reads back as another value");

  // The bus's payload (a null name becomes an empty text) travels again unchanged.
  std::vector<std::uint8_t> sent;
  try {
    sent = CorvixEngine::Tools::Serialize(payload);
  } catch (const std::exception& e) {
    qev_fuzz::Fail(std::string("an accepted payload cannot be sent again: ") + e.what());
  }
  qev_fuzz::Check(CorvixEngine::Tools::Serialize(CorvixEngine::Tools::Deserialize(sent)) == sent,
                  "a payload sent again reads back as another one");
  return 0;
}
