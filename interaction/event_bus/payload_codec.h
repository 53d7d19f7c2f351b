#pragma once
// The bus's payloads in the binary record format (platform/codec/record_format.h): texts, and the two event
// objects EventDispatcher::Event and SceneSwitcher::SceneEvent, each a class record with the members `name`
// (a text) and `arg` (nothing, a bool, an int32_t, an int64_t, a double, a text, or one of the two event
// objects). Payloads come from any device of the network: only this strict reader opens them, and only these
// classes come out. Main thread (they log).

#include <any>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/codec/record_format.h"

namespace CorvixEngine::Tools {

// The stream of a payload; a value of any other kind raises std::runtime_error "serilize faild:" + the
// reason.
std::vector<uint8_t> Serialize(const std::any& object);
// The payload of a stream; nothing (an empty std::any) after logging "object deserilize falid ," + the
// reason.
std::any Deserialize(std::span<const uint8_t> bytes);

// The classes a payload stream may hold.
const platform::codec::RecordSchema& PayloadSchema();

}  // namespace CorvixEngine::Tools
