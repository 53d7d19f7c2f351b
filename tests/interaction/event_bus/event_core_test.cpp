/*
 * Checks the event bus from SendEvent to the handlers, first with no native library and then with
 * a fake one. Sending turns the payload into bytes; a frame takes at most one event, turns the
 * bytes back and walks the handlers from the head of the list. A handler that returns true holds
 * the event, and no other is taken until FinishEvent; otherwise the bus finishes it itself.
 * EventCore is one shared instance that starts the network on creation, so its InitParams must be
 * set before its first use.
 */
#include "interaction/event_bus/event_core.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "interaction/event_bus/init_params.h"
#include "interaction/event_bus/payload_codec.h"
#include "tests/interaction/kit_fixture.h"

namespace kit_test {
namespace {

using CorvixEngine::CorGlobal;
using CorvixEngine::InitParams;

// A handler that notes every event it sees: its text (or kind), flag and frame.
struct Recorder {
  struct Seen {
    std::string what;
    int32_t flag;
    int64_t frame;
    bool is_temp;
  };
  // Take reads the frame through it, so it must be set before an event arrives; the fixture sets
  // it for its own recorder only.
  platform::testing::HeadlessEngine* h = nullptr;
  std::vector<Seen> seen;
  // What Take returns: true keeps the event in process until FinishEvent.
  bool hold = false;
  bool fail = false;

  bool Take(EventCore&, EventCore::EventCoreArgs& args) {
    const auto* text = std::any_cast<std::string>(&args.evt);
    seen.push_back({text ? *text : "not a text", args.flag, h->Frame(), args.isTemp});
    if (fail) throw std::runtime_error("handler broke");
    return hold;
  }
  bool Other(EventCore&, EventCore::EventCoreArgs&) { return false; }
  // Each call builds a new handler, which still matches an earlier one because handlers compare by
  // target and method.
  EventCore::EventCoreHandler Handler() { return EventCore::EventCoreHandler::Of<&Recorder::Take>(this); }
  Strings Texts() const {
    Strings out;
    for (const Seen& s : seen) out.push_back(s.what);
    return out;
  }
};

class EventCoreTest : public ::testing::Test, public KitFixture {
 protected:
  explicit EventCoreTest(Native native = Native::Missing) : KitFixture(native) { recorder.h = &h; }
  Recorder recorder;
};

class EventCoreWithLibraryTest : public EventCoreTest {
 protected:
  EventCoreWithLibraryTest() : EventCoreTest(Native::Fake) {}
};

TEST_F(EventCoreTest, WithoutTheLibraryEventsOfOneFrameArriveOnSuccessiveFramesInSendOrder) {
  EventCore::UnShiftHandler(recorder.Handler());
  h.RunFrames(1);
  SendText("first");
  SendText("second");
  // One event is taken per frame, so "first" comes on the next frame and "second" on the one
  // after; the third frame finds nothing. The flag goes from 1 to 0 as the queue empties.
  const int64_t sent_in = h.Frame() + 1;
  h.RunFrames(3);
  ASSERT_EQ(recorder.Texts(), (Strings{"first", "second"}));
  EXPECT_EQ(recorder.seen[0].flag, 1) << "one more waits";
  EXPECT_EQ(recorder.seen[1].flag, 0);
  EXPECT_EQ(recorder.seen[0].frame, sent_in);
  EXPECT_EQ(recorder.seen[1].frame, sent_in + 1);
  EXPECT_EQ(LinesWith(LogLevel::Error, "cannot be loaded").size(), 1u) << "the start-up failure, once";
  EXPECT_EQ(LinesWith(LogLevel::Warning, "cannot be loaded").size(), 2u) << "each finish";
}

TEST_F(EventCoreTest, WithNoHandlersEveryEventIsFinishedRightAfterItIsTaken) {
  SendText("a");
  SendText("b");
  h.RunFrames(1);
  EXPECT_FALSE(EventCore::Instance().IsProcessing());
  h.RunFrames(1);
  EXPECT_FALSE(EventCore::Instance().IsProcessing());
  // Without the library each finish logs this warning, so two lines mean two finished events.
  EXPECT_EQ(LinesWith(LogLevel::Warning, "cannot be loaded").size(), 2u);
}

TEST_F(EventCoreTest, AHeldEventKeepsTheOthersWaitingUntilItIsFinished) {
  EventCore::UnShiftHandler(recorder.Handler());
  recorder.hold = true;
  SendText("held");
  SendText("waiting");
  h.RunFrames(5);
  EXPECT_EQ(recorder.Texts(), Strings{"held"});
  EXPECT_TRUE(EventCore::Instance().IsProcessing());
  recorder.hold = false;
  EventCore::FinishEvent();
  h.RunFrames(1);
  EXPECT_EQ(recorder.Texts(), (Strings{"held", "waiting"}));
}

TEST_F(EventCoreTest, AThrowingHandlerEndsTheWalkAndTheBusGoesOn) {
  Recorder tail;
  tail.h = &h;
  EventCore::UnShiftHandler(tail.Handler());
  // Handlers go in at the head, so recorder runs before tail. Its throw must keep the event from
  // tail and still leave the event finished.
  EventCore::UnShiftHandler(recorder.Handler());
  recorder.fail = true;
  SendText("breaks");
  h.RunFrames(1);
  EXPECT_EQ(recorder.Texts(), Strings{"breaks"});
  EXPECT_TRUE(tail.seen.empty());
  EXPECT_FALSE(EventCore::Instance().IsProcessing());
  EXPECT_EQ(LinesWith(LogLevel::Error, "an event handler failed: handler broke").size(), 1u);
  recorder.fail = false;
  SendText("after");
  h.RunFrames(1);
  EXPECT_EQ(tail.Texts(), Strings{"after"});
}

TEST_F(EventCoreTest, HandlersGoInAtTheHeadAndOutByTargetAndMethod) {
  Recorder other;
  other.h = &h;
  const auto other_method = EventCore::EventCoreHandler::Of<&Recorder::Other>(&recorder);
  EventCore::UnShiftHandler(recorder.Handler());
  EventCore::UnShiftHandler(other.Handler());
  EventCore::UnShiftHandler(other_method);
  // From the head the list is now recorder, other_method, other, recorder. Removing recorder takes
  // one entry and other_method another; the repeat takes none but still logs the length, 2. What
  // is left is other and one recorder entry, so each hears "x" once.
  EventCore::UnShiftHandler(recorder.Handler());
  EXPECT_EQ(EventCore::Instance().HandlerCount(), 4u);
  EventCore::ShiftHandler(recorder.Handler());
  EventCore::ShiftHandler(other_method);
  EventCore::ShiftHandler(other_method);  // no longer there: nothing goes
  EXPECT_EQ(h.log().Lines(LogLevel::Info),
            (Strings{"Event UnShiftHandler, len = 1", "Event UnShiftHandler, len = 2", "Event UnShiftHandler, len = 3",
                     "Event UnShiftHandler, len = 4", "Event ShiftHandler, len = 3", "Event ShiftHandler, len = 2",
                     "Event ShiftHandler, len = 2"}));
  SendText("x");
  h.RunFrames(1);
  EXPECT_EQ(other.Texts(), Strings{"x"});
  EXPECT_EQ(recorder.Texts(), Strings{"x"}) << "its second entry stays";
}

TEST_F(EventCoreTest, AHandlerTakenOutDuringTheWalkIsNotCalled) {
  struct Remover {
    Recorder* victim;
    bool Take(EventCore&, EventCore::EventCoreArgs&) {
      EventCore::ShiftHandler(victim->Handler());
      return false;
    }
  } remover{&recorder};
  EventCore::UnShiftHandler(recorder.Handler());
  // Remover goes in last and so stands at the head: recorder is taken out before its turn in the
  // same walk.
  EventCore::UnShiftHandler(EventCore::EventCoreHandler::Of<&Remover::Take>(&remover));
  SendText("x");
  h.RunFrames(1);
  EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(EventCoreTest, APayloadThatCannotTravelFailsTheSendAndNothingIsQueued) {
  EventCore::UnShiftHandler(recorder.Handler());
  // A float, an empty value and a bare int32_t all fail to serialize. rfind with position 0 tests
  // that the message begins with the given text.
  for (std::any payload : {std::any(2.5f), std::any(), std::any(int32_t{3})}) {
    EventCore::EventCoreArgs args;
    args.evt = payload;
    try {
      EventCore::SendEvent(args);
      ADD_FAILURE() << "sent";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("serilize faild:", 0), 0u) << e.what();
    }
  }
  h.RunFrames(2);
  EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(EventCoreTest, CreationRegistersTheDefaultParametersWhenTheRegistryHasNone) {
  EventCore::Instance();
  // The factory gives null, so a non-null result can only be the entry registered when the bus was
  // created.
  const auto params = CorGlobal::getInstance<InitParams>([] { return std::shared_ptr<InitParams>(); });
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->role, 0);
  EXPECT_EQ(params->host_ip, "127.0.0.1");
  EXPECT_EQ(params->host_port, 6746);
}

TEST_F(EventCoreWithLibraryTest, CreationStartsTheNetworkForTheRole) {
  // Role 0 starts the server and then a client on the loopback address, leaving host_ip aside;
  // role 2 starts only a client for host_ip.
  const struct {
    InitParams params;
    Strings calls;
  } cases[] = {
      {{0, "192.168.0.9", 6745}, {"startEventServer port=6745", "startEventClient address=127.0.0.1 port=6745 role=0"}},
      {{2, "192.168.0.9", 7000}, {"startEventClient address=192.168.0.9 port=7000 role=2"}},
  };
  for (const auto& c : cases) {
    // The parameters are read when the bus is created, so the old instance must go and the new
    // parameters be in place before Instance().
    ResetEventServices();
    fake.reset();
    CorGlobal::setInstance(std::make_shared<InitParams>(c.params));
    EventCore::Instance();
    EXPECT_EQ(fake.Calls(), c.calls);
  }
}

TEST_F(EventCoreWithLibraryTest, SentEventsComeBackFromTheLibraryAsTheyWent) {
  EventCore::UnShiftHandler(recorder.Handler());
  SendText("over the network");
  const size_t size = CorvixEngine::Tools::Serialize(std::string("over the network")).size();
  EXPECT_EQ(CallsOf("sendEvent"), Strings{"sendEvent is_temp=1 level=0 size=" + std::to_string(size)});
  h.RunFrames(1);
  ASSERT_EQ(recorder.Texts(), Strings{"over the network"});
  EXPECT_TRUE(recorder.seen[0].is_temp);
  EXPECT_EQ(recorder.seen[0].flag, 0);
  EXPECT_EQ(CallsOf("finishEvent").size(), 1u);
  EXPECT_EQ(fake.protocolErrors(), 0);
}

TEST_F(EventCoreWithLibraryTest, BytesThatAreNoPayloadReachTheHandlersAsText) {
  EventCore::UnShiftHandler(recorder.Handler());
  fake.QueueText(R"({"card":"b"})");
  // C3 opens a two-byte UTF-8 sequence that 28 cannot continue, so C3 becomes U+FFFD, written EF
  // BF BD, and 28 stays as an opening bracket.
  fake.QueueText("bad \xC3\x28 bytes");
  h.RunFrames(2);
  EXPECT_EQ(recorder.Texts(), (Strings{R"({"card":"b"})", "bad \xEF\xBF\xBD( bytes"}));
  EXPECT_EQ(LinesWith(LogLevel::Warning, "object deserilize falid ,").size(), 2u);
}

TEST_F(EventCoreWithLibraryTest, AFirstPollWithoutABufferMakesRoomAndTakesTheEventAtOnce) {
  EventCore::UnShiftHandler(recorder.Handler());
  EXPECT_EQ(EventCore::Instance().BufferSize(), 0);
  const int32_t polls_before = fake.getEventCalls();
  fake.QueueText(std::string(100, 'x'));
  h.RunFrames(1);
  EXPECT_EQ(recorder.Texts(), Strings{std::string(100, 'x')});
  EXPECT_EQ(EventCore::Instance().BufferSize(), 100);
  // Two calls in one frame: the first learns that 100 bytes are needed, the second fetches them
  // into the grown buffer.
  EXPECT_EQ(fake.getEventCalls() - polls_before, 2);
}

TEST_F(EventCoreWithLibraryTest, ALibraryAskingForRoomTwiceGrowsTheBufferOncePerPoll) {
  EventCore::Instance();
  h.RunFrames(1);
  const int32_t polls_before = fake.getEventCalls();
  // The first answer grows the buffer to 50. The second, in the same frame, asks for 60 and only
  // brings a warning: polling on for as long as the library raised its demand might never end.
  fake.scriptGetEvent(-12, 50);
  fake.scriptGetEvent(-12, 60);
  h.RunFrames(1);
  EXPECT_EQ(fake.getEventCalls() - polls_before, 2) << "no spinning";
  EXPECT_EQ(EventCore::Instance().BufferSize(), 50);
  EXPECT_EQ(LinesWith(LogLevel::Warning, "an event of 60 bytes does not fit the buffer of 50 bytes").size(), 1u);
  fake.scriptGetEvent(-12, 40);  // asks for less than there is: no growth, tried again next time
  h.RunFrames(1);
  EXPECT_EQ(EventCore::Instance().BufferSize(), 50);
  EXPECT_FALSE(EventCore::Instance().IsProcessing());
}

TEST_F(EventCoreWithLibraryTest, EventsTheLibraryCannotHandOverWithinBoundsAreFinishedAndDropped) {
  EventCore::UnShiftHandler(recorder.Handler());
  h.RunFrames(1);
  // One byte over the limit is refused without growing the buffer, and so are the 4096 bytes
  // reported for a buffer of 0. Both events are finished all the same, which frees the bus for the
  // next one.
  fake.scriptGetEvent(-12, platform::native::kMaxEventBytes + 1);
  h.RunFrames(1);
  fake.scriptGetEvent(0, 4096);  // more than the buffer holds
  h.RunFrames(1);
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_EQ(CallsOf("finishEvent").size(), 2u);
  EXPECT_EQ(LinesWith(LogLevel::Error, "the event is dropped").size(), 2u);
  EXPECT_EQ(EventCore::Instance().BufferSize(), 0);
  SendText("still works");
  h.RunFrames(2);
  EXPECT_EQ(recorder.Texts(), Strings{"still works"});
}

TEST_F(EventCoreWithLibraryTest, FinishWithNothingInProcessCallsTheLibraryAndLeavesTheGateClear) {
  EventCore::FinishEvent();
  EXPECT_EQ(CallsOf("finishEvent").size(), 1u);
  EXPECT_FALSE(EventCore::Instance().IsProcessing());
}

}  // namespace
}  // namespace kit_test
