/*
 * Drives a CameraTrigger in a headless scene against a fake native library. Each test builds a
 * camera with Make, runs frames, and then reads the calls the fake recorded, the captured log
 * lines and the component's state. The path covered runs from the delayed camera task, through
 * frames pulled into a buffer and a texture, to result texts handed to listeners. Some tests swap
 * the library for a missing one midway, to check that frames and destruction still go through. The
 * last test covers the tangram target, which needs no camera.
 */
#include "interaction/camera/camera_trigger.h"

#include <gtest/gtest.h>

#include "interaction/event_bus/init_params.h"
#include "platform/ui/canvas.h"
#include "tests/interaction/kit_fixture.h"

namespace kit_test {
namespace {

using CorvixEngine::CorGlobal;
using CorvixEngine::InitParams;
using CorvixEngine::Camera::CameraMode;
using CorvixEngine::Camera::CameraResult;
using CorvixEngine::Camera::CameraTrigger;
using CorvixEngine::Camera::TangramCore;
using platform::GameObject;

// Counts preview announcements for every test. The trigger and its first-preview flag are static
// and outlive a single test, so the constructor sets the flag again; otherwise the count would
// depend on which test ran earlier.
class CameraTest : public ::testing::Test, public KitFixture {
 protected:
  CameraTest() : KitFixture(Native::Fake) {
    CameraTrigger::isFirstPreview = true;
    preview_count_ = CameraTrigger::PreviewTrigger.Connect([this](platform::Component*) { ++previews; });
  }

  // Runs configure while the construction batch is still open, so that fields such as ActiveOnLoad
  // and the delay are set before the scene starts the component. The name prefix keeps the objects
  // of two cameras apart.
  CameraTrigger* Make(const std::function<void(CameraTrigger&)>& configure = {}, const std::string& name = "Camera") {
    platform::Engine::ConstructionBatch batch(engine());
    GameObject* canvas = engine().CreateObject(name + " canvas");
    canvas->AddComponent<platform::Canvas>();
    auto* image = engine().CreateObject("Preview", canvas)->AddComponent<platform::Image>();
    auto* camera = engine().CreateObject(name)->AddComponent<CameraTrigger>();
    camera->image = image->HandleAs<platform::Image>();
    if (configure) configure(*camera);
    return camera;
  }
  // Runs frames until the fake records a camera task; the game time it took.
  double SecondsUntilTask() {
    // The clock starts at this call, so frames run before it are not part of the answer.
    const double start = engine().Time().time;
    h.RunUntil([&] { return !CallsOf("setCameraTask").empty(); }, 1000);
    return engine().Time().time - start;
  }
  Strings Infos(const std::string& text) { return LinesWith(LogLevel::Info, text); }

  int previews = 0;
  // Declared after the counter, so the connection ends before the counter it increments is gone.
  platform::ScopedConnection preview_count_;
};

TEST_F(CameraTest, TheSceneStartsTheTaskAfterItsDelayWithTheRegisteredRole) {
  CorGlobal::setInstance(std::make_shared<InitParams>(InitParams{2, "10.0.0.1", 6745}));
  Make([](CameraTrigger& c) {
    c.mode = CameraMode::DESKCARD;
    c.param = "拼";
    c.DelayTimeOnActive = 1;
  });
  const double waited = SecondsUntilTask();
  EXPECT_GE(waited, 1.0);
  // The task can only go out on a frame, so up to three frames beyond the delay are accepted.
  EXPECT_LT(waited, 1.0 + 3 * platform::testing::kFrameDelta);
  // The role comes from the registered InitParams. The fake prints the parameter as hex: one
  // Chinese character is the three UTF-8 bytes e6 8b bc, hence size 3.
  EXPECT_EQ(CallsOf("setCameraTask"), Strings{"setCameraTask role=2 task=DESKCARD param=e68bbc size=3"});
  EXPECT_TRUE(CallsOf("setPreviewTask").empty());
}

TEST_F(CameraTest, WithoutActiveOnLoadNothingStarts) {
  Make([](CameraTrigger& c) { c.ActiveOnLoad = false; });
  // Runs well past the start delays used in these tests, so a task that was merely late would show
  // up.
  h.RunFrames(200);
  EXPECT_TRUE(CallsOf("setCameraTask").empty());
  EXPECT_EQ(Infos("auto active is false,camera will not be loaded").size(), 1u);
}

TEST_F(CameraTest, ASecondActiveTaskWithinTheDelayReplacesTheFirst) {
  Make([](CameraTrigger& c) { c.ActiveOnLoad = false; });
  // Lets the component start before the static ActiveTask is called.
  h.RunFrames(1);
  CameraTrigger::ActiveTask(CameraMode::CARD, "first", 0.5f);
  h.RunFrames(10);
  CameraTrigger::ActiveTask(CameraMode::TANGRAM, "", 0);
  EXPECT_NEAR(SecondsUntilTask(), 0.1, 2 * platform::testing::kFrameDelta) << "a delay of 0 waits 0.1 s";
  // Goes on past the half second the first request asked for; had it only been overtaken and not
  // replaced, a CARD task would now follow the TANGRAM one.
  h.RunFrames(64);
  EXPECT_EQ(CallsOf("setCameraTask"), Strings{"setCameraTask role=0 task=TANGRAM param=null size=0"});
}

TEST_F(CameraTest, ThePreviewShowsTheFramesColoursAndMakesItsTextureOnlyForANewSizeOrFormat) {
  CameraTrigger* camera = Make([](CameraTrigger& c) {
    c.NeedPreview = true;
    c.DelayTimeOnActive = 0.1f;
  });
  SecondsUntilTask();
  EXPECT_EQ(CallsOf("setPreviewTask").size(), 1u);
  EXPECT_TRUE(camera->IsPreviewAlive());
  h.RunFrames(3);
  EXPECT_EQ(Infos("need realloc").size(), 1u);
  EXPECT_EQ(Infos("realloc buf").size(), 1u);
  // Three bytes for each pixel: 320 * 240 * 3 = 230400.
  EXPECT_EQ(camera->FrameBufferSize(), 320 * 240 * 3);
  ASSERT_NE(camera->PreviewTexture(), nullptr);
  const auto texture = camera->PreviewTexture();
  EXPECT_EQ(texture->Width(), 320);
  // The three sampled corners have different colours, so swapped channels or a mirrored picture
  // would both be noticed.
  EXPECT_EQ(texture->GetPixel(20, 20), platform::Color(1, 0, 0, 1)) << "red in its place though the frame is BGR";
  EXPECT_EQ(texture->GetPixel(300, 20), platform::Color(0, 1, 0, 1));
  EXPECT_EQ(texture->GetPixel(20, 220), platform::Color(0, 0, 1, 1));
  const auto sprite = camera->image->sprite;
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->GetTexture(), texture);
  EXPECT_EQ(sprite->Rect(), (platform::PixelRect{0, 0, 320, 240}));
  EXPECT_EQ(sprite->Pivot().x, 0.5f);
  EXPECT_EQ(previews, 1);
  h.RunFrames(5);
  EXPECT_EQ(camera->PreviewTexture(), texture) << "reused while size and format stay";
  EXPECT_EQ(Infos("recreate texture").size(), 1u);

  // A new size needs a new texture and a sprite made on it, but 64 * 32 is 2048 pixels against the
  // earlier 76800, so the buffer stays as it is.
  fake.setCameraFrame(64, 32, 0);
  h.RunFrames(2);
  EXPECT_EQ(Infos("recreate texture").size(), 2u);
  EXPECT_NE(camera->image->sprite, sprite);
  EXPECT_EQ(camera->PreviewTexture()->Width(), 64);
  EXPECT_EQ(Infos("realloc buf").size(), 1u) << "the smaller frame fits the buffer";
  EXPECT_EQ(previews, 1) << "once per process";
}

TEST_F(CameraTest, ALibraryAskingForTheSameRoomTwiceGrowsTheBufferOnce) {
  CameraTrigger* camera = Make([](CameraTrigger& c) {
    c.NeedPreview = true;
    c.DelayTimeOnActive = 0.1f;
  });
  SecondsUntilTask();
  // Both scripted answers ask for room of 1000. The first makes the buffer grow; the second comes
  // when the buffer already has that size, which is logged as an error and must not lead to
  // another allocation.
  fake.scriptCameraTexture(-12, 0, 0, 0, 1000);
  fake.scriptCameraTexture(-12, 0, 0, 0, 1000);
  h.RunFrames(1);
  h.RunFrames(1);
  EXPECT_EQ(Infos("realloc buf").size(), 1u);
  EXPECT_EQ(LinesWith(LogLevel::Error, "BUG").size(), 1u);
  EXPECT_EQ(camera->FrameBufferSize(), 1000);
}

TEST_F(CameraTest, FramesOutOfBoundsAreSkippedAndAGoneLibraryStopsThePulling) {
  CameraTrigger* camera = Make([](CameraTrigger& c) {
    c.NeedPreview = true;
    c.DelayTimeOnActive = 0.1f;
  });
  SecondsUntilTask();
  h.RunFrames(3);
  const auto texture = camera->PreviewTexture();
  // The refused frame costs one error line and leaves the last good texture on show.
  fake.scriptCameraTexture(0, 5000, 10, 0, 200000);
  h.RunFrames(1);
  EXPECT_EQ(LinesWith(LogLevel::Error, "the frame is skipped").size(), 1u);
  EXPECT_EQ(camera->PreviewTexture(), texture);
  // The next pull finds no library, which ends the preview and gives its buffer back. The three
  // further frames below add no second load error, which shows that pulling has stopped.
  UseNative(Native::Missing);
  h.RunFrames(1);
  EXPECT_FALSE(camera->IsPreviewAlive());
  EXPECT_EQ(camera->FrameBufferSize(), 0);
  EXPECT_EQ(Infos("free preview buf").size(), 1u);
  h.RunFrames(3);
  EXPECT_EQ(LinesWith(LogLevel::Error, "cannot be loaded").size(), 1u) << "no pulling after that";
}

// Only one frame runs before the destruction, so the delayed start has not gone out yet and NONE
// is the only task recorded. The buffer is released even though no preview was asked for.
TEST_F(CameraTest, DestroyingTheCameraStopsItsTask) {
  CameraTrigger* camera = Make();
  h.RunFrames(1);
  engine().Destroy(&camera->gameObject());
  h.RunFrames(1);
  EXPECT_EQ(CallsOf("setCameraTask"), Strings{"setCameraTask role=0 task=NONE param=null size=0"});
  EXPECT_EQ(CameraTrigger::Instance.Get(), nullptr);
  EXPECT_EQ(Infos("free preview buf").size(), 1u);

  // With no library the stop request cannot be delivered; the failure is logged and the
  // destruction still completes.
  UseNative(Native::Missing);
  CameraTrigger* second = Make();
  h.RunFrames(1);
  engine().Destroy(&second->gameObject());
  h.RunFrames(1);
  EXPECT_EQ(LinesWith(LogLevel::Error, "set Camera None faild:").size(), 1u);
}

TEST_F(CameraTest, ASecondCameraGoesWithoutTouchingTheBusOrTheTask) {
  CameraTrigger* first = Make([](CameraTrigger& c) { c.DelayTimeOnActive = 0.1f; });
  h.RunFrames(1);
  const size_t handlers = EventCore::Instance().HandlerCount();
  // Held through a handle, because the second camera removes itself and a plain pointer would
  // dangle once the frames have run.
  auto second = Make({}, "Second")->HandleAs<CameraTrigger>();
  EXPECT_EQ(LinesWith(LogLevel::Error, "there is already another same commponent exist,this will be destory").size(),
            1u);
  // Long enough for the first camera's 0.1 s delay to pass and for the second to be gone.
  h.RunFrames(30);
  EXPECT_FALSE(second);
  EXPECT_EQ(CameraTrigger::Instance.Get(), first);
  EXPECT_EQ(EventCore::Instance().HandlerCount(), handlers);
  EXPECT_EQ(CallsOf("setCameraTask"), Strings{"setCameraTask role=0 task=CARD param=null size=0"})
      << "the first's task only, and no NONE from the second";
}

TEST_F(CameraTest, ResultTextsReachTheListenersButMicrophoneResultsDoNot) {
  CameraTrigger* camera = Make([](CameraTrigger& c) { c.ActiveOnLoad = false; });
  std::vector<std::string> cards;
  // A text that does not read as a card is noted with a "raw" prefix, which shows that listeners
  // get unreadable texts too and must test the record before using it.
  camera->m_cameraResultTrigger.m_ResultEvent.AddListener([&](platform::Component* sender, const CameraResult& result) {
    EXPECT_EQ(sender, camera);
    const auto card = result.GetCard();
    cards.push_back(card ? card->card : "raw " + result.GetRaw());
  });
  h.RunFrames(1);
  EXPECT_TRUE(CameraTrigger::SimuResult(CameraResult::CardResult{"zh"}));
  // This text is queued between the two others and must not appear in the list, while their order
  // is kept.
  fake.QueueText("Mic:[1,2]");
  fake.QueueText("no json");
  h.RunFrames(4);
  EXPECT_EQ(cards, (Strings{"zh", "raw no json"}));
}

TEST_F(CameraTest, FakingAResultWithoutACameraFails) {
  // The call is static, so it has to cope with there being no instance: it returns false and logs
  // an error.
  EXPECT_FALSE(CameraTrigger::SimuResult(CameraResult::CardResult{"zh"}));
  EXPECT_EQ(LinesWith(LogLevel::Error, "no CameraTrigger").size(), 1u);
}

TEST_F(CameraTest, TheMaterialGoesToBothSurfacesAndReceivesThePreview) {
  GameObject* quad = engine().CreateObject("Quad");
  auto* renderer = quad->AddComponent<platform::MeshRenderer>();
  CameraTrigger* camera = Make([&](CameraTrigger& c) {
    c.NeedPreview = true;
    c.DelayTimeOnActive = 0.1f;
    c.meshRenderer = renderer->HandleAs<platform::MeshRenderer>();
    c.material = std::make_shared<platform::Material>("Preview");
  });
  // Puts the one material on the quad and on the image. As they share it, setting the preview as
  // its _MainTex later reaches both.
  camera->SetMaterial();
  EXPECT_EQ(renderer->material, camera->material);
  EXPECT_EQ(camera->image->material, camera->material);
  SecondsUntilTask();
  h.RunFrames(3);
  EXPECT_EQ(camera->material->GetTexture("_MainTex"), camera->PreviewTexture());
  platform::Mesh drawn;
  // Builds the mesh as it would be drawn, to check the texture actually used and not just the
  // material's field.
  renderer->BuildWorldMesh(drawn);
  EXPECT_EQ(drawn.texture, camera->PreviewTexture()) << "the quad shows the preview";
}

TEST_F(CameraTest, TheTangramTargetHoldsTheSevenPieces) {
  GameObject* board = engine().CreateObject("Tangram");
  engine().CreateObject("coresback", board);
  GameObject* front = engine().CreateObject("coresfont", board);
  engine().CreateObject("coresfont", board);
  // The children must exist before the component is added, as it looks them up by name at that
  // point.
  auto* tangram = board->AddComponent<TangramCore>();
  EXPECT_EQ(tangram->coresBack.Get()->Name(), "coresback");
  EXPECT_NE(tangram->coresFont.Get(), front) << "a later child of the same name wins";
  // One entry for each piece. An empty entry becomes an empty list and keeps its place, so the
  // later pieces do not shift.
  tangram->data = {"0,1", "", "2", "3", "4", "5", "6,7"};
  EXPECT_EQ(tangram->SetTangramData(), "[[[0,1],[],[2],[3],[4],[5],[6,7]]]");
  EXPECT_EQ(CallsOf("setTangram"), Strings{"setTangram target=[[[0,1],[],[2],[3],[4],[5],[6,7]]]"});
  UseNative(Native::Missing);
  // The text is still built and returned when there is no library to receive it.
  EXPECT_EQ(tangram->SetTangramData(), "[[[0,1],[],[2],[3],[4],[5],[6,7]]]");
}

}  // namespace
}  // namespace kit_test
