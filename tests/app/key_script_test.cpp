#include <gtest/gtest.h>

#include "app/key_script.h"
#include "platform/testing/headless_engine.h"

namespace qev {
namespace {

using platform::KeyCode;

TEST(KeyScript, TapsAndHoldsByFrame) {
  platform::testing::HeadlessEngine h;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("2:RightArrow,4:Return*3,4:KeypadEnter", h.keys(), error)) << error;
  std::vector<std::string> seen;
  for (int frame = 1; frame <= 8; ++frame) {
    h.RunFrames(1);
    const auto& in = h.engine().GetInput();
    if (in.GetKeyDown(KeyCode::RightArrow)) seen.push_back(std::to_string(frame) + " right");
    if (in.GetKeyDown(KeyCode::Return)) seen.push_back(std::to_string(frame) + " return down");
    if (in.GetKeyUp(KeyCode::Return)) seen.push_back(std::to_string(frame) + " return up");
    if (in.GetKeyDown(KeyCode::KeypadEnter)) seen.push_back(std::to_string(frame) + " enter");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2 right", "4 return down", "4 enter", "7 return up"}));
}

TEST(KeyScript, PointerStepsPressMoveAndReleaseAtScreenshotPixels) {
  platform::testing::HeadlessEngine h;
  std::string error;
  ASSERT_TRUE(
      ParseKeyScript("2:PointerDown@100,20,3:PointerMove@110.5,30,3:Space,5:PointerUp@120,700", h.keys(), error, 720))
      << error;
  std::vector<std::string> seen;
  for (int frame = 1; frame <= 6; ++frame) {
    h.RunFrames(1);
    const auto& in = h.engine().GetInput();
    const platform::Vec2 p = in.PointerPosition();
    const std::string at =
        " at " + std::to_string(static_cast<int>(p.x * 10)) + "," + std::to_string(static_cast<int>(p.y));
    if (in.GetPointerButtonDown(0)) seen.push_back(std::to_string(frame) + " down" + at);
    if (in.GetPointerButton(0) && !in.GetPointerButtonDown(0)) seen.push_back(std::to_string(frame) + " held" + at);
    if (in.GetPointerButtonUp(0)) seen.push_back(std::to_string(frame) + " up" + at);
    if (in.GetKeyDown(KeyCode::Space)) seen.push_back(std::to_string(frame) + " space");
  }
  // From the top left in the script, from the bottom left in the engine.
  EXPECT_EQ(seen, (std::vector<std::string>{"2 down at 1000,700", "3 held at 1105,690", "3 space", "4 held at 1105,690",
                                            "5 up at 1200,20"}));
}

TEST(KeyScript, MalformedEntriesAreRefusedWholly) {
  const std::pair<const char*, const char*> cases[] = {
      {"30:Return,oops", "\"oops\": expected FRAME:KEY"},
      {"0:Return", "\"0:Return\": expected FRAME:KEY with a frame from 1"},
      {"-3:Return", "expected FRAME:KEY"},
      {"30:Enterr", "unknown key \"Enterr\""},
      {"30:", "unknown key \"\""},
      {"30:None", "unknown key \"None\""},
      {"30:Return*0", "the hold after '*'"},
      {"30:Return*x", "the hold after '*'"},
      {"30:Return,", "\"\": expected FRAME:KEY"},
      {"30:PointerDown@100", "\"30:PointerDown@100\": a pointer step needs @X,Y in pixels from the top left"},
      {"30:PointerDown@100,", "\"30:PointerDown@100,\": a pointer step needs @X,Y"},
      {"30:PointerMove@1e999,4", "a pointer step needs @X,Y"},
      {"30:PointerMove@x,4", "a pointer step needs @X,Y"},
      {"30:PointerMove@4,5,6", "\"6\": expected FRAME:KEY"},
      {"30:PointerClick@4,5", "unknown pointer step \"PointerClick\" (PointerDown, PointerMove or PointerUp)"},
      {"0:PointerUp@4,5", "expected FRAME:KEY with a frame from 1"},
  };
  for (const auto& [script, message] : cases) {
    platform::ScriptedInput keys;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(script, keys, error)) << script;
    EXPECT_NE(error.find(message), std::string::npos) << script << " gave: " << error;
    EXPECT_TRUE(keys.Finished(0)) << "nothing added for " << script;
  }
  platform::ScriptedInput keys;
  std::string error;
  EXPECT_TRUE(ParseKeyScript("", keys, error));
}

}  // namespace
}  // namespace qev
