/*
 * Checks how a key script is parsed and how its player feeds keys, pointer steps, waits and shots
 * to a headless engine. The tests that run a script go through Play, which steps the engine one
 * frame at a time and notes what the input reports as text, so a whole run is compared as one
 * list. The refusal test calls the parser directly and looks only at its error text.
 */
#include "app/key_script.h"

#include <gtest/gtest.h>

#include "platform/testing/headless_engine.h"

namespace qev {
namespace {

using platform::KeyCode;

// Plays the script on the fixture's engine for `frames` frames, recording the keys that went down and up.
struct Played {
  // Entries start with the frame number; when the player fails, its message is the last entry.
  std::vector<std::string> seen;
  std::vector<std::string> shots;
  std::vector<int> shot_frames;  // the frames ShotDue answered true for, asked before the shots were taken
  bool ok = true;
};
// The before callback runs ahead of the player in each frame, so a test can change the engine at a
// chosen frame. wall_step is the seconds added to the player's clock per frame; at the default 0
// the clock stands still and no wait can time out.
Played Play(platform::testing::HeadlessEngine& h, const std::string& text, int frames,
            const std::function<void(int frame)>& before = {}, double wall_step = 0.0) {
  std::string error;
  // 720 is the screen height that turns the script's y, counted from the top, into the engine's,
  // counted from the bottom.
  std::optional<KeyScript> script = KeyScript::Parse(text, error, 720);
  EXPECT_TRUE(script) << error;
  Played out;
  if (!script) return out;
  KeyScriptPlayer player(std::move(*script), h.keys());
  double wall = 0;
  for (int frame = 1; frame <= frames; ++frame) {
    if (before) before(frame);
    // The player must go before the frame it feeds, because the input read below is the state that
    // frame left.
    if (!player.BeforeFrame(h.engine(), wall)) {
      out.ok = false;
      out.seen.push_back(player.Failure());
      break;
    }
    wall += wall_step;
    h.RunFrames(1);
    const auto& in = h.engine().GetInput();
    const std::string at = std::to_string(frame);
    if (in.GetKeyDown(KeyCode::RightArrow)) out.seen.push_back(at + " right");
    if (in.GetKeyDown(KeyCode::Return)) out.seen.push_back(at + " return down");
    if (in.GetKeyUp(KeyCode::Return)) out.seen.push_back(at + " return up");
    if (in.GetKeyDown(KeyCode::KeypadEnter)) out.seen.push_back(at + " enter");
    if (in.GetKeyDown(KeyCode::Space)) out.seen.push_back(at + " space");
    const platform::Vec2 p = in.PointerPosition();
    // x is written in tenths so that a half pixel shows: 110.5 becomes 1105. y is cut to whole
    // pixels.
    const std::string where =
        " at " + std::to_string(static_cast<int>(p.x * 10)) + "," + std::to_string(static_cast<int>(p.y));
    if (in.GetPointerButtonDown(0)) out.seen.push_back(at + " down" + where);
    // The frame of the press is left out here, as it already has its own "down" entry.
    if (in.GetPointerButton(0) && !in.GetPointerButtonDown(0)) out.seen.push_back(at + " held" + where);
    if (in.GetPointerButtonUp(0)) out.seen.push_back(at + " up" + where);
    if (player.ShotDue(h.Frame())) out.shot_frames.push_back(frame);
    for (const std::string& shot : player.ShotsDue(h.Frame())) out.shots.push_back(at + " " + shot);
  }
  return out;
}

TEST(KeyScript, TapsAndHoldsByFrame) {
  platform::testing::HeadlessEngine h;
  // A hold of 3 from frame 4 covers frames 4, 5 and 6, so the release shows at 7.
  const Played p = Play(h, "2:RightArrow,4:Return*3,4:KeypadEnter", 8);
  EXPECT_EQ(p.seen, (std::vector<std::string>{"2 right", "4 return down", "4 enter", "7 return up"}));
}

TEST(KeyScript, PointerStepsPressMoveAndReleaseAtScreenshotPixels) {
  platform::testing::HeadlessEngine h;
  // With a height of 720, y 20 becomes 700, 30 becomes 690 and 700 becomes 20. Space comes before
  // the move in the result because Play looks at the keys first. Frame 4 has no step, yet the
  // button stays held at the last position.
  const Played p = Play(h, "2:PointerDown@100,20,3:PointerMove@110.5,30,3:Space,5:PointerUp@120,700", 6);
  // From the top left in the script, from the bottom left in the engine.
  EXPECT_EQ(p.seen, (std::vector<std::string>{"2 down at 1000,700", "3 space", "3 held at 1105,690",
                                              "4 held at 1105,690", "5 up at 1200,20"}));
}

TEST(KeyScript, AWaitCountsTheFramesAfterItFromTheFrameTheSceneWasActive) {
  platform::testing::HeadlessEngine h;
  h.engine().RegisterScene("Second", [](platform::Scene&) {});
  // The scene is asked for at frame 5; it is active after the frame that activates it.
  const Played p = Play(h, "1:RightArrow,wait:Second,2:Return,3:shot:after-wait", 20, [&](int frame) {
    if (frame == 5) h.engine().LoadSceneImmediate("Second");
  });
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.seen, (std::vector<std::string>{"1 right", "7 return down", "8 return up"}));
  EXPECT_EQ(p.shots, std::vector<std::string>{"8 after-wait"});
  EXPECT_EQ(p.shot_frames, std::vector<int>{8});  // a headless run draws that frame alone
}

TEST(KeyScript, AWaitThatTimesOutFailsTheRun) {
  platform::testing::HeadlessEngine h;
  // At half a second per frame the 2 s limit passes after a few of the 100 frames, and the Return
  // behind the wait is never pressed.
  const Played p = Play(h, "wait:Never@2,1:Return", 100, {}, 0.5);
  ASSERT_FALSE(p.ok);
  EXPECT_NE(p.seen.back().find("\"Never\" was not active within 2 s"), std::string::npos) << p.seen.back();
}

TEST(KeyScript, MalformedEntriesAreRefusedWholly) {
  // Each script is paired with a part of the error it must give. A trailing comma leaves an empty
  // entry, which is refused. A pointer step takes two numbers around its own comma, so in "4,5,6"
  // the 6 is read as a new entry.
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
      {"wait:", "expected wait:SCENE"},
      {"wait:Logo@0", "the time-out after '@'"},
      {"wait:Logo@soon", "the time-out after '@'"},
      {"5:shot:", "a shot's name"},
      {"5:shot:../up", "a shot's name"},
      {"5:shot:a/b", "a shot's name"},
      {"5:shot:.hidden", "a shot's name"},
      {"30:PointerDown@100", "\"30:PointerDown@100\": a pointer step needs @X,Y in pixels from the top left"},
      {"30:PointerDown@100,", "\"30:PointerDown@100,\": a pointer step needs @X,Y"},
      {"30:PointerMove@1e999,4", "a pointer step needs @X,Y"},
      {"30:PointerMove@x,4", "a pointer step needs @X,Y"},
      {"30:PointerMove@4,5,6", "\"6\": expected FRAME:KEY"},
      {"30:PointerClick@4,5", "unknown pointer step \"PointerClick\" (PointerDown, PointerMove or PointerUp)"},
      {"0:PointerUp@4,5", "expected FRAME:KEY with a frame from 1"},
  };
  for (const auto& [script, message] : cases) {
    std::string error;
    EXPECT_FALSE(KeyScript::Parse(script, error)) << script;
    EXPECT_NE(error.find(message), std::string::npos) << script << " gave: " << error;
  }
  std::string error;
  // An empty script is valid and holds no steps, unlike an empty entry within a list.
  const auto empty = KeyScript::Parse("", error);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->HasShots());
}

}  // namespace
}  // namespace qev
