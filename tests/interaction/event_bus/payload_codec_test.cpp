/*
 * Sends event bus payloads through Serialize and Deserialize and checks how each fails: the writer
 * throws, while the reader returns an empty std::any and logs a warning. Same decides equality,
 * since std::any has no comparison of its own. The fixture captures the log, so the tests can
 * demand silence on success and exactly one warning for a refused stream.
 */
#include "interaction/event_bus/payload_codec.h"

#include <gtest/gtest.h>

#include <limits>

#include "interaction/event_bus/event_dispatcher.h"
#include "interaction/event_bus/scene_switcher.h"
#include "platform/core/log.h"
#include "tests/platform/codec/record_stream_builder.h"

namespace kit_test {
namespace {

using CorvixEngine::EventDispatcher;
using CorvixEngine::SceneSwitcher;
using CorvixEngine::Tools::Deserialize;
using CorvixEngine::Tools::Serialize;

// Payload values compare by content.
bool Same(const std::any& a, const std::any& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a.has_value()) return true;
  // Equal types make the casts of b below succeed, so the pointers they return can be dereferenced
  // without a null check.
  if (a.type() != b.type()) return false;
  if (auto* x = std::any_cast<bool>(&a)) return *x == std::any_cast<bool>(b);
  if (auto* x = std::any_cast<int32_t>(&a)) return *x == std::any_cast<int32_t>(b);
  if (auto* x = std::any_cast<int64_t>(&a)) return *x == std::any_cast<int64_t>(b);
  if (auto* x = std::any_cast<double>(&a)) return *x == std::any_cast<double>(b);
  if (auto* x = std::any_cast<std::string>(&a)) return *x == std::any_cast<std::string>(b);
  if (auto* x = std::any_cast<EventDispatcher::Event>(&a)) {
    const auto& y = std::any_cast<const EventDispatcher::Event&>(b);
    // An event's argument is itself a std::any, so an event nested in an event is compared by
    // recursion.
    return x->name == y.name && Same(x->arg, y.arg);
  }
  if (auto* x = std::any_cast<SceneSwitcher::SceneEvent>(&a)) {
    const auto& y = std::any_cast<const SceneSwitcher::SceneEvent&>(b);
    return x->name == y.name && Same(x->arg, y.arg);
  }
  // A type without a branch above is unequal even to itself, so a new payload type needs one
  // before its round trip can pass.
  return false;
}

class PayloadCodecTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
  platform::ScopedLogSink scoped{log};
};

TEST_F(PayloadCodecTest, EventsSceneEventsAndTextsComeBackWithEveryKindOfArgument) {
  // The value 1 << 50 does not fit in 32 bits, so it would reveal a 64-bit integer being narrowed
  // on the way.
  const std::any args[] = {
      std::any(),
      true,
      int32_t{-7},
      int64_t{1} << 50,
      std::numeric_limits<double>::lowest(),
      std::string("拼音 pīnyīn"),
      EventDispatcher::Event{"inner", std::string("deep")},
      SceneSwitcher::SceneEvent{"Kit/Demo", int32_t{3}},
  };
  for (const std::any& arg : args) {
    for (const std::any& payload :
         {std::any(EventDispatcher::Event{"ttest", arg}), std::any(SceneSwitcher::SceneEvent{"Kit/Demo", arg})}) {
      const std::vector<uint8_t> bytes = Serialize(payload);
      EXPECT_TRUE(Same(Deserialize(bytes), payload)) << arg.type().name();
    }
  }
  // The loop variable is a std::string, so each literal is converted before it enters the
  // std::any, which would otherwise hold a const char*.
  for (const std::string text : {"", "hello", "文字\n"})
    EXPECT_TRUE(Same(Deserialize(Serialize(std::any(text))), std::any(text)));
  EXPECT_TRUE(log->Entries().empty());
}

TEST_F(PayloadCodecTest, ValuesThatCannotTravelFailTheSerialisation) {
  // The first two values do travel as arguments of an event; here they fail because they stand
  // alone as the whole payload. 1.5f is a float, not the double that travels, and the byte FF
  // never occurs in valid UTF-8.
  const std::any payloads[] = {
      std::any(),
      int32_t{1},
      EventDispatcher::Event{"x", 1.5f},
      EventDispatcher::Event{"x", "a literal"},  // const char*: only std::string travels
      EventDispatcher::Event{"x", std::vector<int>{1}},
      std::string("\xFF"),
  };
  for (const std::any& payload : payloads) {
    try {
      Serialize(payload);
      ADD_FAILURE() << "serialised " << payload.type().name();
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("serilize faild:", 0), 0u) << e.what();
    }
  }
}

TEST_F(PayloadCodecTest, StreamsOfOtherClassesOrBrokenStreamsGiveNothingAndALogLine) {
  using platform::codec::testing::StreamBuilder;
  const std::vector<uint8_t> valid = Serialize(std::any(EventDispatcher::Event{"ttest", std::string("hi")}));
  const std::vector<std::vector<uint8_t>> streams = {
      {},
      std::vector<uint8_t>(valid.begin(), valid.end() - 1),
      StreamBuilder().Header().Library(2, "Qev.Interaction").PairClass(1, "System.Diagnostics.Process").Bytes(),
      StreamBuilder().Header().Library(2, "mscorlib").Bytes(),
      {'{', '"', 'c', 'a', 'r', 'd', '"', ':', '1', '}'},
  };
  for (const std::vector<uint8_t>& bytes : streams) {
    // Clearing the log per stream makes the single warning counted below belong to this stream
    // alone.
    log->Clear();
    EXPECT_FALSE(Deserialize(bytes).has_value());
    const auto lines = log->Lines(platform::LogLevel::Warning);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("object deserilize falid ,", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), std::string("object deserilize falid ,").size()) << "with the reason";
  }
}

}  // namespace
}  // namespace kit_test
