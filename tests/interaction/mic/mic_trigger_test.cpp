/*
 * Checks the microphone trigger against the fake library: which task it sets when it is enabled,
 * disabled or given a mode, and which texts become results. Make builds a trigger whose listener
 * collects the raw results in heard. Texts queued in the fake or passed to SimuResult arrive there
 * only as frames run.
 */
#include "interaction/mic/mic_trigger.h"

#include <gtest/gtest.h>

#include "foundation/json_mapper/json_exception.h"
#include "interaction/event_bus/init_params.h"
#include "tests/interaction/kit_fixture.h"

namespace kit_test {
namespace {

using CorvixEngine::CorGlobal;
using CorvixEngine::InitParams;
using CorvixEngine::MicResult;
using CorvixEngine::MicTrigger;
using Mode = MicTrigger::MicMode;

class MicTest : public ::testing::Test, public KitFixture {
 protected:
  MicTest() : KitFixture(Native::Fake) {}
  MicTrigger* Make(Mode mode, std::string param, const std::string& name = "Mic") {
    // The batch holds back the component's start until Make returns, so the mode, parameter and
    // listener are in place and the first call to the library carries them.
    platform::Engine::ConstructionBatch batch(engine());
    auto* mic = engine().CreateObject(name)->AddComponent<MicTrigger>();
    mic->_mode = mode;
    mic->_param = std::move(param);
    mic->_MicEventHandler.AddListener([this, mic](platform::Component* sender, const MicResult& result) {
      EXPECT_EQ(sender, mic);
      heard.push_back(result.raw);
    });
    return mic;
  }
  std::vector<std::string> heard;
};

TEST_F(MicTest, EnablingStartsTheTaskAndDisablingStopsIt) {
  // The role must be registered before Make, because enabling already sends it with the task.
  CorGlobal::setInstance(std::make_shared<InitParams>(InitParams{1, "10.0.0.1", 6745}));
  MicTrigger* mic = Make(Mode::Numbers, "5");
  const size_t handlers = EventCore::Instance().HandlerCount();
  mic->SetEnabled(false);
  EXPECT_EQ(EventCore::Instance().HandlerCount(), handlers - 1);
  // The fake records the parameter's bytes in hexadecimal, so the text "5" appears as the one byte
  // 35. Disabling sends None with no bytes.
  EXPECT_EQ(CallsOf("setMicTask"), (Strings{"setMicTask role=1 task=Numbers param=35 size=1",
                                            "setMicTask role=1 task=None param=null size=0"}));
}

TEST_F(MicTest, NoneWithAnEmptyParamSendsNoBytes) {
  Make(Mode::None, "");
  EXPECT_EQ(CallsOf("setMicTask"), Strings{"setMicTask role=0 task=None param=null size=0"});
}

TEST_F(MicTest, SetModeGivesTheLibrarysAnswerAndFalseWithoutIt) {
  MicTrigger* mic = Make(Mode::None, "");
  EXPECT_TRUE(mic->SetMode(Mode::Record, "x"));
  fake.setMicResult(0);
  EXPECT_FALSE(mic->SetMode(Mode::Record, "x"));
  UseNative(Native::Missing);
  EXPECT_FALSE(mic->SetMode(Mode::Record, "x"));
  EXPECT_EQ(LinesWith(LogLevel::Error, "cannot be loaded").size(), 1u);
}

TEST_F(MicTest, AFakedResultReachesTheListenersAtTheNextPoll) {
  UseNative(Native::Missing);
  Make(Mode::Numbers, "");
  h.RunFrames(1);
  MicTrigger::SimuResult(std::vector<float>{1, 2.5f, 3});
  EXPECT_TRUE(heard.empty());
  h.RunFrames(1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(MicResult{heard[0]}.GetNumbers(), (std::vector<float>{1, 2.5f, 3}));
}

TEST_F(MicTest, OnlyTextsWithThePrefixAreMicrophoneResults) {
  Make(Mode::Record, "");
  // The prefix is cut off, so "Mic:" alone still counts as a result, an empty one. Case matters,
  // which is why "mic:[5]" is not heard.
  fake.QueueText("Mic:");
  fake.QueueText("Mic:[4]");
  fake.QueueText("mic:[5]");
  fake.QueueText(R"({"card":"b"})");
  h.RunFrames(5);
  EXPECT_EQ(heard, (Strings{"", "[4]"}));
}

TEST_F(MicTest, ARawTextThatIsNoArrayOfNumbersFailsForTheCaller) {
  EXPECT_THROW(MicResult{"[1,\"a\"]"}.GetNumbers(), JsonMapper_1_0::JsonException);
  EXPECT_THROW(MicResult{"{}"}.GetNumbers(), JsonMapper_1_0::JsonException);
}

TEST_F(MicTest, ASecondMicrophoneGoesWithoutStoppingTheRunningTask) {
  MicTrigger* first = Make(Mode::Record, "a");
  // A handle is kept instead of the pointer, because the second trigger is gone after the frames
  // below and the handle then tests false.
  auto second = Make(Mode::Numbers, "b", "Second")->HandleAs<MicTrigger>();
  EXPECT_EQ(LinesWith(LogLevel::Error, "Another MicTrigger exists, this will be destoryed.").size(), 1u);
  h.RunFrames(2);
  EXPECT_FALSE(second);
  EXPECT_EQ(MicTrigger::s_instance.Get(), first);
  // The single call shows that the second trigger neither started its Numbers task nor sent None
  // as it went.
  EXPECT_EQ(CallsOf("setMicTask"), Strings{"setMicTask role=0 task=Record param=61 size=1"});
  engine().Destroy(&first->gameObject());
  h.RunFrames(1);
  EXPECT_EQ(MicTrigger::s_instance.Get(), nullptr);
}

}  // namespace
}  // namespace kit_test
