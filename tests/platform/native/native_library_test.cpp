/*
 * Drives NativeLibrary against a fake shared library and checks both directions: arguments must
 * cross unchanged or be refused before the call, and the result codes, sizes and flags that come
 * back must be bounded before a caller uses them. The fixture points the process-wide library path
 * at the fake and resets it around each test. FakeNativeControl works beside the library under
 * test: it lists the calls that arrived and scripts what comes back. Tests about a library that
 * cannot be loaded or lacks functions switch the path themselves, and the fixture's destructor
 * puts the default back.
 */
#include "platform/native/native_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "platform/core/paths.h"
#include "platform/native/fake/fake_native_control.h"

namespace platform::native {
namespace {

using testing::FakeNativeControl;
using testing::FakeNativePath;
using Strings = std::vector<std::string>;

// Copies the characters without a terminating zero, so Bytes("abc") has size 3, the size the fake
// then records.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Every call the library serves, each with arguments that are fine.
const std::vector<std::pair<const char*, std::function<void(NativeLibrary&)>>>& EveryCall() {
  // Static, so that the lambdas below can use it without a capture and it lives as long as the
  // table that holds them.
  static uint8_t buffer[8];
  static const std::vector<std::pair<const char*, std::function<void(NativeLibrary&)>>> calls{
      {"StartEventServer", [](NativeLibrary& n) { n.StartEventServer(6746); }},
      {"StartEventClient", [](NativeLibrary& n) { n.StartEventClient("127.0.0.1", 6746, 0); }},
      {"SendEvent", [](NativeLibrary& n) { n.SendEvent(true, 0, Bytes("x")); }},
      {"GetEvent", [](NativeLibrary& n) { n.GetEvent(buffer, sizeof buffer); }},
      {"FinishEvent", [](NativeLibrary& n) { n.FinishEvent(); }},
      {"SetCameraTask", [](NativeLibrary& n) { n.SetCameraTask(0, "CARD", {}); }},
      {"SetPreviewTask", [](NativeLibrary& n) { n.SetPreviewTask(); }},
      {"SwitchNextCamera", [](NativeLibrary& n) { n.SwitchNextCamera(); }},
      {"SetTangram", [](NativeLibrary& n) { n.SetTangram("[[]]"); }},
      {"GetCameraTexture", [](NativeLibrary& n) { n.GetCameraTexture(0, buffer, sizeof buffer); }},
      {"SetMicTask", [](NativeLibrary& n) { n.SetMicTask(0, "None", {}); }},
  };
  return calls;
}

class NativeLibraryTest : public ::testing::Test {
 protected:
  NativeLibraryTest() {
    NativeLibrary::SetPath(FakeNativePath());
    // The tests compare whole call lists and counts, which hold only when nothing recorded or
    // scripted by an earlier test is left.
    fake_.reset();
  }
  ~NativeLibraryTest() override {
    fake_.reset();
    // An empty path selects the default location again, so code that runs after this fixture does
    // not inherit the fake.
    NativeLibrary::SetPath({});
  }
  // Asked for at each use instead of being kept, because SetPath may change what Current() stands
  // for in the middle of a test.
  NativeLibrary& native() { return NativeLibrary::Current(); }
  FakeNativeControl fake_;
};

TEST_F(NativeLibraryTest, TheDefaultPathIsTheLibraryBesideTheApplication) {
  NativeLibrary::SetPath({});
  EXPECT_EQ(NativeLibrary::Path(), Paths::ExecutableFolder() / "lib" / "libNative.so");
}

TEST_F(NativeLibraryTest, AMissingLibraryFailsEveryCallWithOneText) {
  // Two ways to fail: an absolute path that the loader cannot open, and a relative path that is
  // refused for its form. The first text ends in a colon because a further reason follows it.
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {"/nonexistent/libNative.so", "the native library /nonexistent/libNative.so cannot be loaded: "},
      {"lib/libNative.so", "the native library path \"lib/libNative.so\" is not absolute"},
  };
  for (const auto& c : cases) {
    NativeLibrary::SetPath(c.path);
    EXPECT_NE(native().LoadProblem(), "");
    for (const auto& [name, call] : EveryCall()) {
      try {
        call(native());
        // Reached only when the call returned without throwing. The name is what tells the table's
        // entries apart in the output.
        ADD_FAILURE() << name << " did not fail";
      } catch (const NativeUnavailable& e) {
        EXPECT_EQ(std::string(e.what()), native().LoadProblem()) << name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the tail of the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
      }
    }
  }
}

TEST_F(NativeLibraryTest, ALibraryWithoutTheFunctionsFailsEachCallNamingTheFunction) {
  Dl_info info{};
  // Asks the dynamic linker which shared object holds printf, so no location of the C library has
  // to be written down. dladdr returns zero on failure.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::printf), &info), 0);
  NativeLibrary::SetPath(info.dli_fname);  // the C library: loads, and has none of them
  // Loading and finding functions are separate steps: a library that loads reports no problem, and
  // a missing function shows up only when it is called.
  EXPECT_EQ(native().LoadProblem(), "");
  try {
    native().SetTangram("[[]]");
    ADD_FAILURE() << "SetTangram did not fail";
  } catch (const NativeUnavailable& e) {
    EXPECT_EQ(std::string(e.what()),
              "the native library " + std::string(info.dli_fname) + " has no function Native_setTangram");
  }
}

TEST_F(NativeLibraryTest, ArgumentsReachTheLibraryExactly) {
  native().StartEventServer(6746);
  native().StartEventClient("192.168.1.20", 6745, 2);
  native().SendEvent(true, 3, Bytes("abc"));
  native().SendEvent(false, 0, {});
  // The character is three bytes in UTF-8, e6 8b bc, which gives param=e68bbc size=3 in the list
  // below.
  native().SetCameraTask(1, "DESKCARD", Bytes("拼"));
  // An empty parameter has to arrive as a null pointer with size 0, not as a pointer to nothing.
  native().SetCameraTask(0, "NONE", {});
  native().SetPreviewTask();
  native().SwitchNextCamera();
  native().SetTangram("[[[],[1]]]");
  // The fake answers 1 here, before a result is set; the 0 set next shows that the return value is
  // passed through and is not a constant.
  EXPECT_EQ(native().SetMicTask(2, "Numbers", Bytes("5")), 1);
  fake_.setMicResult(0);
  EXPECT_EQ(native().SetMicTask(0, "None", {}), 0);
  native().FinishEvent();
  // One comparison of the whole list checks the values, the order and that no extra call was made.
  EXPECT_EQ(fake_.Calls(),
            (Strings{"startEventServer port=6746", "startEventClient address=192.168.1.20 port=6745 role=2",
                     "sendEvent is_temp=1 level=3 size=3", "sendEvent is_temp=0 level=0 size=0",
                     "setCameraTask role=1 task=DESKCARD param=e68bbc size=3",
                     "setCameraTask role=0 task=NONE param=null size=0", "setPreviewTask", "switchNextCamera",
                     "setTangram target=[[[],[1]]]", "setMicTask role=2 task=Numbers param=35 size=1",
                     "setMicTask role=0 task=None param=null size=0", "finishEvent"}));
}

TEST_F(NativeLibraryTest, TextsThatAreNotCleanUtf8NeverReachTheLibrary) {
  // The explicit length keeps the zero byte inside the string. Passed on as a C string, the text
  // would end after "a" without notice.
  EXPECT_THROW(native().SetTangram(std::string("a\0b", 3)), std::invalid_argument);
  // C3 opens a two-byte sequence, but 28 is not a continuation byte. FF, used below, occurs
  // nowhere in UTF-8.
  EXPECT_THROW(native().SetCameraTask(0, "\xC3\x28", {}), std::invalid_argument);
  EXPECT_THROW(native().StartEventClient("\xFF", 1, 1), std::invalid_argument);
  EXPECT_EQ(fake_.callCount(), 0);
}

TEST_F(NativeLibraryTest, AnEventComesWithItsSizeAndFlagsOrAsksForRoom) {
  native().SendEvent(true, 7, Bytes("hello"));
  uint8_t small[2], big[16];
  // Two bytes cannot hold "hello". The poll reports the 5 bytes needed and leaves the event
  // queued, so the second call can still take it.
  EventPoll refused = native().GetEvent(small, sizeof small);
  EXPECT_EQ(refused.result, kNoMemory);
  EXPECT_EQ(refused.size, 5);
  EventPoll taken = native().GetEvent(big, sizeof big);
  EXPECT_EQ(taken.result, 0);
  EXPECT_TRUE(taken.is_temp);
  EXPECT_EQ(taken.level, 7);
  EXPECT_EQ(std::string(big, big + taken.size), "hello");
  // The event was removed when it was taken. A null buffer of size 0 is accepted for asking
  // whether anything waits.
  EXPECT_EQ(native().GetEvent(nullptr, 0).result, kAgain);
}

TEST_F(NativeLibraryTest, EventSizesOutsideTheirBoundsAreRefused) {
  // `problem` says whether the poll must carry an explanation. In the first row the fake claims 9
  // bytes for a buffer of 8, so the success turns into kOtherFailure with a text. A request for 0
  // bytes of room also becomes kOtherFailure, but without one.
  const struct {
    int32_t result, size;
    int32_t expected;
    bool problem;
  } cases[] = {
      {0, 9, kOtherFailure, true},                    // past the buffer of 8
      {0, -1, kOtherFailure, true},                   // negative
      {3, 8, 3, false},                               // a whole buffer
      {kNoMemory, 100, kNoMemory, false},             // asks for room
      {kNoMemory, kMaxEventBytes, kNoMemory, false},  // at the cap
      {kNoMemory, kMaxEventBytes + 1, kOtherFailure, true},
      {kNoMemory, 0, kOtherFailure, false},  // asks for nothing
      {kAgain, 0, kAgain, false},
      {-7, 0, -7, false},  // other negative results pass as they are
  };
  uint8_t buffer[8];
  for (const auto& c : cases) {
    fake_.scriptGetEvent(c.result, c.size);
    const EventPoll poll = native().GetEvent(buffer, sizeof buffer);
    EXPECT_EQ(poll.result, c.expected) << c.result << " " << c.size;
    EXPECT_EQ(!poll.problem.empty(), c.problem) << c.result << " " << c.size << ": " << poll.problem;
  }
}

TEST_F(NativeLibraryTest, FramesOutsideTheirBoundsAreRefused) {
  // The size must equal width x height x bytes per pixel. Format 0 has 4 bytes, so 4 x 2 gives 32;
  // format 3 has 3, which gives 24. Format 1 also has 3, so 32 is wrong for it. A 4 x 4 frame of
  // 64 bytes is consistent but exceeds the buffer.
  const struct {
    int32_t result, w, h, fmt, size;
    int32_t expected;
  } cases[] = {
      {0, 4, 2, 0, 32, 0},
      {0, 4, 2, 3, 24, 0},
      {0, 4, 2, 1, 32, kOtherFailure},  // RGB counts 3 bytes a pixel
      {0, 0, 2, 0, 0, kOtherFailure},
      {0, 4097, 1, 0, 4097 * 4, kOtherFailure},
      {0, 4, 2, 4, 32, kOtherFailure},  // no format 4
      {0, 4, 4, 0, 64, kOtherFailure},  // past the buffer of 32
      {kNoMemory, 0, 0, 0, 64, kNoMemory},
      {kNoMemory, 0, 0, 0, kMaxFrameBytes + 1, kOtherFailure},
      {kNoMemory, 0, 0, 0, -5, kOtherFailure},
      {kNoEntry, 0, 0, 0, 0, kNoEntry},
      {5, 0, 0, 0, 0, 5},  // unknown results pass for the caller to judge
  };
  uint8_t buffer[32];
  for (const auto& c : cases) {
    fake_.scriptCameraTexture(c.result, c.w, c.h, c.fmt, c.size);
    const FramePoll poll = native().GetCameraTexture(0, buffer, sizeof buffer);
    EXPECT_EQ(poll.result, c.expected) << c.result << " " << c.w << "x" << c.h << " fmt " << c.fmt;
    // A text is due exactly when the check itself turned the scripted result into kOtherFailure,
    // not when the library had reported that code.
    EXPECT_EQ(!poll.problem.empty(), c.expected == kOtherFailure && c.result != kOtherFailure)
        << c.w << "x" << c.h << ": " << poll.problem;
  }
}

TEST_F(NativeLibraryTest, ThePreviewGivesFramesOfTheFakesPattern) {
  uint8_t none[1];
  EXPECT_EQ(native().GetCameraTexture(0, none, 0).result, kAgain) << "no preview yet";
  native().SetPreviewTask();
  std::vector<uint8_t> buffer(320 * 240 * 3);
  FramePoll poll = native().GetCameraTexture(0, buffer.data(), static_cast<int32_t>(buffer.size()));
  ASSERT_EQ(poll.result, 0) << poll.problem;
  EXPECT_EQ(poll.width, 320);
  EXPECT_EQ(poll.height, 240);
  EXPECT_EQ(poll.format, 3);
  // The pixel at column 20 of row 20, three bytes each without row padding: (20 * 320 + 20) * 3 =
  // byte 19260.
  const uint8_t* top_left = &buffer[(20 * 320 + 20) * 3];
  EXPECT_EQ((std::vector<uint8_t>(top_left, top_left + 3)), (std::vector<uint8_t>{0, 0, 255})) << "red, as BGR";
  // Index 1 has no entry even while index 0 delivers frames.
  EXPECT_EQ(native().GetCameraTexture(1, buffer.data(), static_cast<int32_t>(buffer.size())).result, kNoEntry);
}

// Polls until an event arrives or a generous deadline passes (the relay runs on the fake's threads).
EventPoll WaitForEvent(NativeLibrary& native, uint8_t* buffer, int32_t max_size) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  EventPoll poll;
  // Polls before it looks at the clock, so there is at least one attempt. Results other than
  // kAgain end the wait at once; after the deadline the caller receives kAgain and fails its own
  // check.
  while ((poll = native.GetEvent(buffer, max_size)).result == kAgain && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return poll;
}

TEST_F(NativeLibraryTest, WithTheNetworkOnEventsTravelThroughTheServerAndComeBack) {
  // Without the network the fake hands a sent event straight back to GetEvent, as the earlier test
  // relies on. With it the event makes a round trip through the server.
  fake_.useNetwork(1);
  native().StartEventServer(0);
  // Port 0 lets the system choose, so a nonzero port proves that the server is listening.
  ASSERT_NE(fake_.serverPort(), 0);
  native().StartEventClient("127.0.0.1", 0, 0);
  // Sent without waiting for a connection, so the event has to be held until the client is
  // connected.
  native().SendEvent(false, 1, Bytes("sent before the client connects"));
  uint8_t buffer[64];
  EventPoll poll = WaitForEvent(native(), buffer, sizeof buffer);
  ASSERT_EQ(poll.result, 0);
  EXPECT_EQ(std::string(buffer, buffer + poll.size), "sent before the client connects");
  EXPECT_EQ(poll.level, 1);
  native().FinishEvent();
  EXPECT_EQ(fake_.serverClients(), 1);
  EXPECT_EQ(fake_.clientConnected(), 1);
  EXPECT_EQ(fake_.pendingEvents(), 0);
}

}  // namespace
}  // namespace platform::native
