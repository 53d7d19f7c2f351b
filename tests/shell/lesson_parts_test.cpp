// The shell's own small lesson parts over the real menu canvas: the next-episode preview, the pass-through parts,
// the hint voice with its silencer and the two-picture highlight.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/resources.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/anim/renderers.h"
#include "platform/testing/tagged_capture.h"
#include "platform/ui/camera.h"
#include "platform/ui/graphic.h"
#include "platform/ui/screen.h"
#include "shell/lesson_part_components.h"
#include "shell/menu_manager.h"
#include "shell/next_episode.h"
#include "tests/shell/support/lesson_fixture.h"
#include "tests/shell/support/menu_fixture.h"

namespace {

using platform::GameObject;
using shell_test::MenuFixture;

// Turns frame counts into seconds, so it must match the engine's default frame length. A step of
// 1/64 s is exact in binary floating point, so adding up frames brings no rounding drift.
constexpr int kFps = 64;

// Makes a new sprite on each call, so two results differ as pointers even though they look alike.
// The highlight test relies on that.
std::shared_ptr<platform::Sprite> Picture() {
  return platform::Sprite::FromTexture(platform::Texture::Solid("picture", 4, 4, {1, 1, 1, 1}));
}

struct LessonPartsTest : ::testing::Test {
  LessonPartsTest() : f(h) {}
  size_t Lines(const std::string& fragment) const {
    // Kept in a local so that begin and end belong to the same container even if Entries returns
    // by value.
    const auto entries = h.log().Entries();
    return static_cast<size_t>(std::count_if(
        entries.begin(), entries.end(), [&](const auto& e) { return e.text.find(fragment) != std::string::npos; }));
  }
  // How many times the null output started the clip.
  int Plays(const std::string& clip) const {
    const auto lines = h.audio().Lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with("play " + clip); }));
  }
  // The object is made inactive so that the preview wakes only when a test activates it, after all
  // its handles are set. The one idle state is there to make the controller complete; the tests
  // look only at the parameter.
  NextEpisode::PBYG_Controller* MakePreview() {
    GameObject* o = h.engine().CreateObject("Preview");
    o->SetActive(false);
    auto* preview = o->AddComponent<NextEpisode::PBYG_Controller>();
    preview->_audio = o->AddComponent<platform::AudioSource>()->HandleAs<platform::AudioSource>();
    preview->yugao_image = o->AddComponent<platform::Image>()->HandleAs<platform::Image>();
    auto controller = std::make_shared<platform::AnimatorController>();
    controller->parameters = {{"speek", platform::AnimatorParameterType::Int}};
    controller->states = {{"idle"}};
    auto* mascot = o->AddComponent<platform::Animator>();
    mascot->SetController(controller);
    preview->anim_pibbon = mascot->HandleAs<platform::Animator>();
    return preview;
  }

  // Must stay declared before f: members are built in order of declaration, and f is built from h.
  // It is mutable so that the const counters can use its log and audio.
  mutable platform::testing::HeadlessEngine h;
  MenuFixture f;
};

TEST_F(LessonPartsTest, ThePreviewFindsItsUnitFolderAndPictureFromTheUnitId) {
  struct Row {
    const char* unit_id;
    const char* folder;
    const char* picture;
  };
  // The folder is the number left once the M's are gone, padded to two digits: M9 gives 09 and MM5
  // gives 05. No number, a negative one or one too large for an int falls back to 01. The picture
  // name keeps the id unchanged, even when it is empty.
  const Row rows[] = {
      {"M1", "01", "PY01/PY_YuGao_Pic/M1.png"},
      {"M9", "09", "PY09/PY_YuGao_Pic/M9.png"},
      {"M10", "10", "PY10/PY_YuGao_Pic/M10.png"},
      {"M21", "21", "PY21/PY_YuGao_Pic/M21.png"},
      {"", "01", "PY01/PY_YuGao_Pic/.png"},
      {"MM5", "05", "PY05/PY_YuGao_Pic/MM5.png"},
      {"Mx", "01", "PY01/PY_YuGao_Pic/Mx.png"},
      {"M-3", "01", "PY01/PY_YuGao_Pic/M-3.png"},
      {"M99999999999", "01", "PY01/PY_YuGao_Pic/M99999999999.png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.unit_id);
    RootScene::MenuManager::unitID = row.unit_id;
    NextEpisode::PBYG_Controller* preview = MakePreview();
    preview->gameObject().SetActive(true);
    h.RunFrames(1);
    EXPECT_EQ(preview->xuhao_str, row.folder);
    EXPECT_EQ(preview->ke_index, row.unit_id);
    // No picture is provided, so the log line for the missing one reveals the full path the
    // preview built.
    EXPECT_EQ(Lines(std::string("Resource \"") + row.picture + "\" not found"), 1u);
    // The log is not cleared between rows, so the third row expects three such lines.
    EXPECT_EQ(Lines("传的序号是啥"), static_cast<size_t>(&row - rows + 1));
    // Removed at once so that no earlier preview is alive in the next row.
    h.engine().DestroyImmediate(&preview->gameObject());
  }
}

TEST_F(LessonPartsTest, ThePreviewSaysItsNarrationWithTheMascotThenReturnsToTheSelectionWithTheLoadingView) {
  // Assets are provided under their path without extension, while the log of a missing one names
  // it with .png or .mp3.
  platform::Resources::Provide<platform::AudioClip>("PY07/PY_YuGao_Adu/PY07_yugao",
                                                    platform::AudioClip::Silent("yugao", 1.5));
  auto picture = Picture();
  platform::Resources::Provide<platform::Sprite>("PY07/PY_YuGao_Pic/M7", picture);
  RootScene::MenuManager::unitID = "M7";
  NextEpisode::PBYG_Controller* preview = MakePreview();
  preview->gameObject().SetActive(true);
  h.RunFrames(1);
  auto* mascot = preview->anim_pibbon.Get();
  EXPECT_EQ(preview->yugao_image->sprite, picture);
  EXPECT_FLOAT_EQ(preview->pangbai_time, 1.5f);
  EXPECT_EQ(Plays("yugao"), 1);
  EXPECT_EQ(mascot->GetInteger("speek"), 1);
  // 64 * 3 / 2 is 96 frames, the 1.5 s of the clip. One more frame lets the preview act on its
  // end.
  h.RunFrames(kFps * 3 / 2 + 1);
  EXPECT_EQ(mascot->GetInteger("speek"), 0);
  const int64_t quiet = h.Frame();
  ASSERT_TRUE(h.RunUntil([] { return Navigator::IsJumping(); }, kFps * 3));
  // Counted from the end of the narration, not from the start. The tolerance of 0.05 s is about
  // three frames.
  EXPECT_NEAR(static_cast<double>(h.Frame() - quiet) / kFps, 2.0, 0.05);
  EXPECT_TRUE(f.Shown("loading")) << "back with the loading view";
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(h.engine().ActiveScene().Name(), "RootScene");
}

// Without a clip the narration time is zero, but the two-second pause remains. The jump therefore
// comes about 2 s after the first frame instead of 3.5 s, as it would with a 1.5 s clip.
TEST_F(LessonPartsTest, APreviewWithoutItsNarrationIsSilentForTheTwoSeconds) {
  RootScene::MenuManager::unitID = "M8";
  NextEpisode::PBYG_Controller* preview = MakePreview();
  preview->gameObject().SetActive(true);
  h.RunFrames(1);
  EXPECT_EQ(preview->pangbai_time, 0.0f);
  EXPECT_EQ(Lines("Resource \"PY08/PY_YuGao_Adu/PY08_yugao.mp3\" not found"), 1u);
  const int64_t start = h.Frame();
  ASSERT_TRUE(h.RunUntil([] { return Navigator::IsJumping(); }, kFps * 3));
  EXPECT_NEAR(static_cast<double>(h.Frame() - start) / kFps, 2.0, 0.05);
  ASSERT_TRUE(f.Settle());
}

TEST_F(LessonPartsTest, PassThroughPartsLeaveForTheNextPartOfTheirUnitAsSoonAsTheyStart) {
  for (const char* kind : {"LPC", "TYCC"}) {
    SCOPED_TRACE(kind);
    // Set again for each kind, because the previous round has moved the location on to part 1.
    Navigator::Location = {shell_test::kThreePartUnit, 0};
    GameObject* o = h.engine().CreateObject(kind);
    if (std::string(kind) == "LPC") o->AddComponent<LPC_Controller>();
    else o->AddComponent<TYCC_Controller>();
    EXPECT_FALSE(Navigator::IsJumping()) << "not before it starts";
    // The jump begins in the component's first frame, not while it is being added, so the location
    // only has to be right by then.
    h.RunFrames(1);
    EXPECT_TRUE(Navigator::IsJumping());
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(Navigator::Location, (std::vector<int>{shell_test::kThreePartUnit, 1}));
  }
}

TEST_F(LessonPartsTest, TheHintPlaysWhenShownThenEveryThirtySecondsAndOnceForALongFrame) {
  GameObject* o = h.engine().CreateObject("Hint");
  o->SetActive(false);
  auto* source = o->AddComponent<platform::AudioSource>();
  source->SetClip(platform::AudioClip::Silent("tishi", 2.0));
  auto* hint = o->AddComponent<AudioTiShi_Controller>();
  hint->_audio = source->HandleAs<platform::AudioSource>();
  struct Step {
    const char* name;
    double seconds;  // one frame of this length; 0: show the hint
    int plays;
  };
  // Playing restarts the count: 29 s is too short, and 1.5 s more makes 30.5 and the second play.
  // The frame of 70 s spans two periods but gives one play, and the rest is dropped. Were it
  // carried over, the next 29 s would already bring the fourth.
  const Step steps[] = {
      {"shown", 0, 1},          {"29 s later", 29, 1},       {"past 30 s", 1.5, 2}, {"a frame of 70 s", 70, 3},
      {"the next 29 s", 29, 3}, {"past 30 s again", 1.5, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.seconds == 0) o->SetActive(true);
    else h.RunFrames(1, step.seconds);
    EXPECT_EQ(Plays("tishi"), step.plays);
  }
  o->SetActive(false);
  // The fourth play began in the last step and the clip lasts 2 s, so it is the hiding that stops
  // it.
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_FALSE(hint->isPlay);
  h.RunFrames(1, 60);
  EXPECT_EQ(Plays("tishi"), 4) << "silent while hidden";
}

TEST_F(LessonPartsTest, TheScanPromptKeepsTheHintQuietAndOnceHiddenTheHintWaitsAFullThirtySeconds) {
  GameObject* o = h.engine().CreateObject("Hint");
  auto* source = o->AddComponent<platform::AudioSource>();
  source->SetClip(platform::AudioClip::Silent("tishi", 2.0));
  o->SetActive(false);
  auto* hint = o->AddComponent<AudioTiShi_Controller>();
  hint->_audio = source->HandleAs<platform::AudioSource>();
  GameObject* prompt = h.engine().CreateObject("Scan");
  prompt->SetActive(false);
  // The prompt reaches the hint through this handle, which is set while both objects are inactive
  // so that neither wakes half wired.
  prompt->AddComponent<Scan_TiShi_Controller>()->_audio_tishi = hint->HandleAs<AudioTiShi_Controller>();
  o->SetActive(true);
  ASSERT_EQ(Plays("tishi"), 1);
  h.RunFrames(1, 20);
  prompt->SetActive(true);
  EXPECT_FALSE(source->IsPlaying()) << "the hint stops at once";
  // Four frames of 30 s are 120 s, enough for four plays if the hint were still counting.
  h.RunFrames(4, 30);
  EXPECT_EQ(Plays("tishi"), 1) << "quiet while the prompt shows";
  prompt->SetActive(false);
  // The hint had counted 20 s before the prompt appeared. Had it kept them, 29 more would make 49
  // and it would play here. It stays quiet until 29 + 2 = 31 s, so the count started again from
  // zero.
  h.RunFrames(1, 29);
  EXPECT_EQ(Plays("tishi"), 1);
  h.RunFrames(1, 2);
  EXPECT_EQ(Plays("tishi"), 2);
}

TEST_F(LessonPartsTest, TheHighlightSwitchesItsPictureFromSceneBoundEvents) {
  GameObject* o = h.engine().CreateObject("Button");
  auto* image = o->AddComponent<platform::Image>();
  auto* light = o->AddComponent<Btns_light>();
  light->sprite_light = Picture();
  light->sprite_normal = Picture();
  platform::EventList on_select, on_deselect;
  // The methods are bound by name, as a scene binds them. Renaming one still compiles and fails
  // only when the binding is looked up. The image is not handed over either: the component finds
  // the one on its own object.
  ASSERT_TRUE(on_select.Add(*light, "Btn_Light"));
  ASSERT_TRUE(on_deselect.Add(*light, "Btn_Normal"));
  on_select.Invoke();
  EXPECT_EQ(image->sprite, light->sprite_light);
  on_deselect.Invoke();
  EXPECT_EQ(image->sprite, light->sprite_normal);
}

TEST_F(LessonPartsTest, ThePageTurnTakesAFreshSnapshotEachTimeAndShowsTheBookALittleLater) {
  platform::testing::TaggedCaptureBackend capture;
  // Declared after the backend it points to, so it is destroyed first and never refers to a dead
  // object.
  platform::ScopedCaptureBackend scoped(&capture);
  platform::Screen::SetSize(1280, 720);  // smaller than the snapshot's 1920 x 1080
  GameObject* book = h.engine().CreateObject("Book");
  auto* renderer = book->AddComponent<platform::MeshRenderer>();
  GameObject* page = h.engine().CreateObject("Page");
  page->SetActive(false);
  GameObject* o = h.engine().CreateObject("PageTurn");
  o->SetActive(false);
  auto* turn = o->AddComponent<PageTurnController>();
  turn->m_SkinRenderer = renderer->HandleAs<platform::MeshRenderer>();
  turn->m_BookObjs = {page->SelfHandle()};
  // Two rounds tell a fresh snapshot from a reused one: the captures are numbered, and the second
  // round must show number 2.
  for (int tag = 1; tag <= 2; ++tag) {
    SCOPED_TRACE(tag);
    o->SetActive(true);
    EXPECT_EQ(turn->m_Page1Mat, renderer->material);
    ASSERT_NE(turn->m_Page1Text, nullptr);
    EXPECT_EQ(turn->m_Page1Text->Width(), 1280) << "clamped to the screen";
    EXPECT_EQ(turn->m_Page1Text->Height(), 720);
    EXPECT_EQ(platform::testing::TaggedCaptureBackend::TagOf(
                  *renderer->GetTextureProperty(platform::MeshRenderer::kMainTexture)),
              tag);
    EXPECT_FALSE(page->ActiveSelf());
    // 64 / 10 is 6 in integer division, and 6 frames are only 0.094 s. The seventh brings the time
    // to 0.109 s, past the delay.
    h.RunFrames(kFps / 10 + 1);
    EXPECT_TRUE(page->ActiveSelf()) << "0.1 s later";
    o->SetActive(false);
    // Hiding the page again on disable gives the next turn the same start.
    EXPECT_FALSE(page->ActiveSelf());
  }
  EXPECT_EQ(Lines("设置贴图"), 2u);
}

TEST_F(LessonPartsTest, AnimationEventsReachTheRelaysListenersWithTheirText) {
  GameObject* o = h.engine().CreateObject("Mascot");
  auto* relay = o->AddComponent<AnimationEventTrigger>();
  // The listeners below hold a reference to this local, so no frame may run once the test has left
  // its scope.
  std::vector<std::string> heard;
  relay->startEvent.AddListener([&](const std::string& text) { heard.push_back("start " + text); });
  relay->endEvent.AddListener([&](const std::string& text) { heard.push_back("end " + text); });
  auto controller = std::make_shared<platform::AnimatorController>();
  platform::AnimatorState wave{"wave", 1.0f};
  // The method names are strings looked up on the object that carries the animator, so the relay
  // must sit on that same object.
  wave.events = {{0.0f, "AnimationStart", "wave"}, {1.0f, "AnimationEnd", "wave"}};
  controller->states = {wave};
  o->AddComponent<platform::Animator>()->SetController(controller);
  // The second event lies at the very end of the one-second state, so the run goes two frames
  // beyond it. The exact list also shows that the state does not start over and fire again.
  h.RunFrames(kFps + 2);
  EXPECT_EQ(heard, (std::vector<std::string>{"start wave", "end wave"}));
}

TEST_F(LessonPartsTest, TheCameraKeepsItsFixedAspectOnAnyScreen) {
  platform::Camera* main = platform::Camera::Main();  // the scene's
  ASSERT_NE(main, nullptr);
  // 1024 x 768 is an aspect of about 1.33, so 1.78 can only come from the component. It finds the
  // main camera without being given one.
  platform::Screen::SetSize(1024, 768);
  auto* fixed = h.engine().CreateObject("Resolution")->AddComponent<CameraResolution>();
  h.RunFrames(1);
  EXPECT_EQ(fixed->mainCamera.Get(), main);
  EXPECT_FLOAT_EQ(main->Aspect(), 1.78f);
}

TEST_F(LessonPartsTest, TheDeveloperTestLogsItsTimerChainAndShowsTheSecondCamerasViewEveryFrame) {
  platform::testing::TaggedCaptureBackend capture;
  platform::ScopedCaptureBackend scoped(&capture);
  GameObject* shot = h.engine().CreateObject("Shot");
  auto* shot_cam = shot->AddComponent<platform::Camera>();
  // Disabled, so the pictures must come from the component's own captures and not from the
  // camera's normal drawing.
  shot_cam->SetEnabled(false);
  GameObject* canvas = h.engine().CreateObject("Canvas");
  auto* raw = h.engine().CreateObject("Raw", canvas)->AddComponent<platform::RawImage>();
  auto* test =
      h.engine().CreateObject("Test")->AddComponent<::Test>();  // the developer test component, not the fixture's base
  test->shotCam = shot_cam->HandleAs<platform::Camera>();
  test->rawImage = raw->HandleAs<platform::RawImage>();
  h.RunFrames(3);
  ASSERT_NE(raw->texture, nullptr);
  EXPECT_EQ(raw->texture->Width(), 1920);
  // Three frames and number 3 mean one capture per frame: none skipped, none doubled.
  EXPECT_EQ(platform::testing::TaggedCaptureBackend::TagOf(*raw->texture), 3) << "a new picture each frame";
  test->rawImage.Reset();  // the timers need no pictures
  // The tap is queued for the coming frame, since the current one has already run.
  h.keys().Tap(h.Frame() + 1, platform::KeyCode::S);
  // 264 frames, a little over 4 s, leave room for the whole chain. Each line must appear once, so
  // a chain that stops early or repeats fails.
  h.RunFrames(kFps * 4 + 8);
  for (const char* line : {"第1次打印----  _= 0", "第2次打印----  _= 0", "_AppDomain=0", "第4次打印"})
    EXPECT_EQ(Lines(line), 1u) << line;
}

}  // namespace
