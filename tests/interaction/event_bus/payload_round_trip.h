#pragma once
// What must hold for any bytes that reach the event bus's payload reader: it refuses them with a message or
// accepts them, and what it accepts is written again, read back and written to the same bytes (the writer is
// deterministic, so equal values give equal bytes); the bus's own Deserialize agrees with the reader and gives a
// payload that travels again unchanged. Shared by the fuzz harness and the corpus replay of the test build.

#include <any>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "interaction/event_bus/payload_codec.h"
#include "platform/codec/record_format.h"

namespace kit_test {

// Empty when everything holds; else what broke.
inline std::string PayloadRoundTripProblem(std::span<const std::uint8_t> input) {
  using platform::codec::ReadRecordStream;
  using platform::codec::RecordValue;
  using platform::codec::WriteRecordStream;
  const auto& schema = CorvixEngine::Tools::PayloadSchema();
  RecordValue value;
  std::string error;
  const bool accepted = ReadRecordStream(input, schema, value, error);
  const std::any payload = CorvixEngine::Tools::Deserialize(input);
  if (accepted != payload.has_value()) return "Deserialize and the reader disagree";
  if (!accepted) return error.empty() ? "a stream refused without a message" : "";
  try {
    const std::vector<std::uint8_t> once = WriteRecordStream(value, schema);
    RecordValue back;
    if (!ReadRecordStream(once, schema, back, error)) return "the rewritten stream is refused: " + error;
    if (WriteRecordStream(back, schema) != once) return "the rewritten stream reads back as another value";
    // The bus's payload (a null name becomes an empty text) travels again unchanged.
    const std::vector<std::uint8_t> sent = CorvixEngine::Tools::Serialize(payload);
    if (CorvixEngine::Tools::Serialize(CorvixEngine::Tools::Deserialize(sent)) != sent)
      return "a payload sent again reads back as another one";
  } catch (const std::exception& e) {
    return std::string("an accepted stream cannot be written again: ") + e.what();
  }
  return "";
}

}  // namespace kit_test
