// The start-up scene "Logo" as the application loads it, against the local backend serving the build's common.ab:
// the logo time, the essential download and its bar, the notice, the re-login, the tips and dots, and the retry of
// a failed download. The lesson-selection scene is a stand-in; one test visits the real one to check the log.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "foundation/config/app_config.h"
#include "shell/logo.h"
#include "tests/services/services_fixture.h"
#include "tests/shell/selection_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/support/lesson_fixture.h"

namespace shell_test {
namespace {

using platform::GameObject;

// Each test gets an event system and an input hub that outlive scene loads, plus a HubMenu that
// records the scene changes asked for. Tests measure time in frames: start_frame_, loading_frame_
// and the recorded frame of the change are compared with each other.
class StartUp : public services_test::ServicesTest {
 protected:
  // This hides the base class's function of the same name, so the base one is called by hand. The
  // bundle is copied after it, when backend_ exists to name its folder.
  static void SetUpTestSuite() {
    services_test::QuietBackendUnderThreadSanitizer();
    ServicesTest::SetUpTestSuite();
    CopyCommonBundle(backend_->AssetFolder());
  }
  void SetUp() override {
    ServicesTest::SetUp();
    InstallApplicationContent();
    platform::Engine& engine = Engine().engine();
    {
      // The hub's two references are filled in while the batch is open, and the batch closes at
      // the brace, before the menu is built on the hub.
      platform::Engine::ConstructionBatch batch(engine);
      GameObject* system = engine.CreateObject("MenuEventSystem");
      auto* events = system->AddComponent<platform::EventSystem>();
      auto* module = system->AddComponent<platform::InputModule>();
      hub_ = engine.CreateObject("MenuHub")->AddComponent<QEVUtils_1_0::MultiInputHelper>();
      hub_->_event_system = events->HandleAs<platform::EventSystem>();
      hub_->_base_input_module = module->HandleAs<platform::InputModule>();
      // Loading "Logo" would otherwise destroy both objects, and hub_ and the menu would point at
      // nothing.
      for (GameObject* o : {system, &hub_->gameObject()}) engine.DontDestroyOnLoad(o);
    }
    menu_ = std::make_unique<HubMenu>(&hub_->gameObject());
    // Navigator and unitinfos are static and may hold state of the previous test. The menu is
    // handed over after the reset, so it belongs to the new state.
    Navigator::Reset();
    Navigator::SetMenu(menu_.get());
    SelectionScene::unitinfos.clear();
    // The flag is read here, during SetUp, so a derived fixture has to set it in its constructor.
    if (stand_in_selection_) RegisterStandInRootScene(engine);
    else engine.RegisterSceneDocument("RootScene", "Scenes/RootScene");
    engine.RegisterSceneDocument("Logo", "Scenes/Logo");
    // The backend is shared by the suite, so a notice set by an earlier test would otherwise show
    // up in this one.
    backend_->SetNotice("");
  }
  void TearDown() override {
    // A scene change under way when the engine goes would leave its waiting task behind.
    Pump([] { return !Navigator::IsJumping(); }, 200);
    // Static state is cleared and the application content removed first; the base class, set up
    // first, is torn down last.
    Navigator::Reset();
    SelectionScene::unitinfos.clear();
    UninstallApplicationContent();
    ServicesTest::TearDown();
  }

  // Loads "Logo" and runs the frame in which it starts.
  void Start() {
    ASSERT_TRUE(Engine().engine().LoadScene("Logo"));
    // The null check comes first because no Logo can be found until the load has gone through.
    ASSERT_TRUE(Engine().RunUntil([&] { return TheLogo() && TheLogo()->HasStarted(); }, 20));
    // Zero point for the frame measurements: a later frame minus this one, times kFrameDelta,
    // gives the seconds since the start.
    start_frame_ = Engine().Frame();
    // As the menu does when a scene is active: only its own event system stays.
    for (auto* system : Engine().engine().FindObjectsOfType<platform::EventSystem>())
      if (&system->gameObject() != hub_->_event_system->Object()) system->gameObject().SetActive(false);
  }
  Logo* TheLogo() { return Engine().engine().FindObjectOfType<Logo>(); }
  // Reads the clip now on the audio source. That is the logo's sound until a notice is shown,
  // which puts its voice on the same source.
  double LogoSeconds() { return TheLogo()->au->Clip()->Length(); }
  // Can be called at any moment, so a missing logo or background counts as not shown.
  bool LoadingShown() {
    Logo* logo = TheLogo();
    return logo && logo->bg_blue && logo->bg_blue->ActiveSelf();
  }
  // Relies on the menu's list of begun changes, so a test that starts the scene twice must empty
  // the list in between.
  bool Left() const { return !menu_->began.empty(); }
  // Frames paced by wall time (for waits on requests the backend holds back), noting the first frame of the loading
  // view; true once the scene change began.
  bool RunPaced(int max_frames, int milliseconds = 5) {
    // Each frame costs at least the given sleep: 3000 frames at 5 ms are 15 s of wall time, enough
    // for replies held back by 4 or 7 s.
    for (int i = 0; i < max_frames && !Left(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      Engine().RunFrames(1);
      Note();
    }
    return Left();
  }
  bool PumpUntilLeft(int max_frames = 2000) {
    // Note is called inside the condition, so the frames are recorded as the pump checks it,
    // before the check that may end the run.
    return Pump(
        [&] {
          Note();
          return Left();
        },
        max_frames);
  }
  // Keeps the first frame in which each view was seen and leaves it alone afterwards. It must be
  // called as frames go by, since a view that came and went between two calls leaves no trace.
  void Note() {
    if (!loading_frame_ && LoadingShown()) loading_frame_ = Engine().Frame();
    Logo* logo = TheLogo();
    if (!notice_frame_ && logo && logo->gengxin_panel->ActiveSelf()) notice_frame_ = Engine().Frame();
  }
  // Counts log entries that contain the fragment; an entry with the fragment twice still counts
  // once.
  size_t Count(const std::string& fragment) {
    size_t n = 0;
    for (const auto& e : LogSink().Entries()) n += e.text.find(fragment) != std::string::npos;
    return n;
  }

  // Owned by the engine, not by the fixture.
  QEVUtils_1_0::MultiInputHelper* hub_ = nullptr;
  std::unique_ptr<HubMenu> menu_;  // knows the hub, which survives scene loads as the menu's does
  int64_t start_frame_ = 0;        // the frame in which the scene started
  // Empty means the view has not been seen in this run, which is itself a result: a test checks
  // that the notice never appeared.
  std::optional<int64_t> loading_frame_, notice_frame_;
  bool stand_in_selection_ = true;
};

// Both functions are static and need neither engine nor backend, so this is a plain TEST.
TEST(LogoBar, TheBarIsTheMeanOfTheFractionsAndAnUnknownTotalCountsAsNothing) {
  struct Case {
    int64_t loaded, total;
    float fraction;
  };
  // 25 of 100 gives 0.25, and 150 of 100 is held at 1 so the bar cannot overshoot. A total of 0 or
  // -1 gives 0 and avoids the division.
  for (const Case c : {Case{0, 100, 0}, Case{25, 100, 0.25f}, Case{100, 100, 1}, Case{150, 100, 1}, Case{10, 0, 0},
                       Case{0, 0, 0}, Case{5, -1, 0}})
    EXPECT_FLOAT_EQ(Logo::Fraction(c.loaded, c.total), c.fraction) << c.loaded << "/" << c.total;
  // Created by size because atomics cannot be copied into a vector. All four start at 0.
  std::vector<std::atomic<float>> progress(4);
  EXPECT_FLOAT_EQ(Logo::MeanProgress(progress), 0);
  progress[0] = 1;
  progress[1] = 0.5f;
  // Bundles that have not begun count too: (1 + 0.5 + 0 + 0) / 4 = 0.375.
  EXPECT_FLOAT_EQ(Logo::MeanProgress(progress), 0.375f);
  EXPECT_FLOAT_EQ(Logo::MeanProgress(std::vector<std::atomic<float>>()), 0) << "no bundles";
}

TEST_F(StartUp, DownloadsDoneBeforeTheLogoTimeEndLeaveOneFrameAfterIt) {
  Start();
  ASSERT_TRUE(PumpUntilLeft());
  ASSERT_TRUE(loading_frame_);
  const double logo_seconds = LogoSeconds();
  // The loading view follows the logo, so the frames up to its first appearance measure how long
  // the logo was held. It may come one frame early or four late.
  const double shown_after = (*loading_frame_ - start_frame_) * platform::testing::kFrameDelta;
  EXPECT_GE(shown_after, logo_seconds - platform::testing::kFrameDelta) << "the logo lasts its whole sound";
  EXPECT_LE(shown_after, logo_seconds + 4 * platform::testing::kFrameDelta);
  ASSERT_EQ(menu_->began.size(), 1u);
  EXPECT_EQ(menu_->began[0].scene, "RootScene");
  EXPECT_FALSE(menu_->began[0].showloading);
  // With the download already finished, the loading view lasts exactly one frame before the scene
  // change begins.
  EXPECT_EQ(menu_->began[0].frame, *loading_frame_ + 1);
  EXPECT_FLOAT_EQ(TheLogo()->_slider->fill_amount, 1.0f);
  EXPECT_TRUE(std::filesystem::exists(platform::Paths::CacheFolder() / kCommonBundle));
  EXPECT_EQ(TheLogo()->anim, nullptr) << "the logo is gone";
  EXPECT_EQ(Count("Trace: 'click_activate'"), 1u);
}

TEST_F(StartUp, ASlowDownloadHoldsTheLoadingViewUntilItIsDone) {
  // The stall is in wall time and applies to one file request, so the test below paces its frames;
  // running them at full speed would use up the frame limit during the stall.
  Fault(R"({"path": "/files/*", "stall_ms": 4000, "stall_after": 1000, "times": 1})");
  Start();
  ASSERT_TRUE(RunPaced(3000));
  ASSERT_TRUE(loading_frame_);
  // Compare the one frame of the undisturbed case: more than ten shows that the view waited for
  // the file.
  EXPECT_GT(menu_->began[0].frame, *loading_frame_ + 10) << "the download, not the logo time, decides";
  EXPECT_TRUE(std::filesystem::exists(platform::Paths::CacheFolder() / kCommonBundle));
}

TEST_F(StartUp, ANoticeShowsAsPlainTextForItsVoiceThenTheSceneLeaves) {
  // The tags and the line break must reach the label unchanged, which shows that the backend's
  // text is not read as markup.
  const std::string notice = "新版本 <b>1.0.5</b> 来啦\n请家长更新";
  backend_->SetNotice(notice);
  Start();
  ASSERT_TRUE(PumpUntilLeft(3000));
  ASSERT_TRUE(notice_frame_);
  Logo* logo = TheLogo();
  EXPECT_EQ(logo->genxin_tishi_text->GetText(), notice);
  EXPECT_EQ(logo->au->Clip(), logo->_clip_gengxin);
  const double voice = logo->_clip_gengxin->Length();
  // Measured from the first frame of the notice to the scene change. It must match the length of
  // the voice clip within three frames.
  const double shown = (menu_->began[0].frame - *notice_frame_) * platform::testing::kFrameDelta;
  EXPECT_NEAR(shown, voice, 3 * platform::testing::kFrameDelta);
}

TEST_F(StartUp, ANoticeThatComesAfterTheLogoTimeIsNotShown) {
  backend_->SetNotice("来晚了");
  // Holds the notice back for 7 s of wall time, while paced frames carry the logo past its end
  // well before that.
  Fault(R"({"path": "/qev/v1/check_new", "delay_ms": 7000, "times": 1})");
  Start();
  ASSERT_TRUE(RunPaced(3000));
  EXPECT_FALSE(notice_frame_);
  // The late reply must not delay anything either: the change comes one frame after the loading
  // view, as without a notice.
  EXPECT_EQ(menu_->began[0].frame, *loading_frame_ + 1);
}

TEST_F(StartUp, ReLoginWithTheStoredCredentialThenTheAccountInTheBackground) {
  struct Case {
    const char* what;
    int credential;  // 0: none, 1: a valid one, 2: one the backend refuses
  };
  // All three cases run in the same engine and against the same stores, so each begins by wiping
  // the credentials, the settings and the cache state of the one before.
  for (const Case c : {Case{"valid", 1}, Case{"none", 0}, Case{"refused", 2}}) {
    SCOPED_TRACE(c.what);
    CacheHelper::ResetForTests();
    platform::SecureStore::Default().DeleteAll();
    platform::Settings::Default().DeleteAll();
    if (c.credential == 1) {
      LogInNewAccount();
      CacheHelper::s_session_token.reset();  // a new run: the credential is stored, the login token is not
    } else if (c.credential == 2) {
      // Stored like a real credential but made up, so the backend refuses it each time it is
      // tried.
      CacheHelper::SaveCredential(424242, "not-a-token", "");
      CacheHelper::s_session_token.reset();
    }
    // Without this, Left would be true at once from the previous case and the pump would stop
    // before the new scene had done anything.
    menu_->began.clear();
    loading_frame_.reset();
    LogSink().Clear();
    // The counts below are exact numbers for one case, so requests of earlier cases and of
    // LogInNewAccount must not be in them.
    MarkRequests();
    Start();
    ASSERT_TRUE(PumpUntilLeft(3000));
    // The re-login goes on after the scene has left: a refused one tries three times, 3 s apart.
    for (int i = 0; i < 64 * 8 && Count("re-login: ") == 0 && !Count("'page_login'"); ++i) Engine().RunFrames(1);
    Settle();
    EXPECT_EQ(Count("'page_login'"), c.credential == 1 ? 1u : 0u);
    EXPECT_EQ(RequestCount("/qev/v1/get_account_info"), c.credential == 1 ? 1u : 0u);
    // A valid credential needs one login request, a refused one is tried three times, and with
    // none stored nothing is sent.
    EXPECT_EQ(RequestCount("/qev/v1/login"), c.credential == 1 ? 1u : c.credential == 2 ? 3u : 0u);
    EXPECT_EQ(CacheHelper::s_session_token.has_value(), c.credential == 1);
    EXPECT_EQ(Count("Trace: 'click_activate'"), 1u);
    // Both ways of not being logged in, none stored and refused, end in exactly one log line, even
    // after three tries.
    if (c.credential != 1) {
      EXPECT_EQ(Count("re-login: "), 1u);
    }
  }
}

TEST_F(StartUp, TipsTurnEveryTwoSecondsThroughEntriesOneToFourAndDotsEveryHalfSecond) {
  // Keeps the essential download waiting in wall time, so the loading view stays up while many
  // engine seconds of tips and dots go by.
  Fault(R"({"path": "/qev/v1/get_asset_info2", "delay_ms": 4000, "times": 1})");
  Start();
  Logo* logo = TheLogo();
  // Each pair holds the engine time of a change and the text it changed to.
  std::vector<std::pair<double, std::string>> tips, dots;
  std::string last_tip = logo->jiazai_text->GetText(), last_dots = logo->jiazai_text1->GetText();
  // Engine time only: the download waits meanwhile.
  for (int frame = 0; frame < 64 * 15 && !Left(); ++frame) {
    Engine().RunFrames(1);
    const double t = Engine().engine().Time().time;
    // The assignment inside the call stores the new text and updates last_tip in one go, so a text
    // is recorded once, in the frame it appears.
    if (logo->jiazai_text->GetText() != last_tip) tips.emplace_back(t, last_tip = logo->jiazai_text->GetText());
    if (logo->jiazai_text1->GetText() != last_dots) dots.emplace_back(t, last_dots = logo->jiazai_text1->GetText());
  }
  const auto& all = logo->text_loading;
  // Five changes are the least that show the wrap: 1, 2, 3, 4 and then 1 again, not 0.
  ASSERT_GE(tips.size(), 5u);
  EXPECT_EQ(tips[0].second, all[1]);
  EXPECT_EQ(tips[1].second, all[2]);
  EXPECT_EQ(tips[2].second, all[3]);
  EXPECT_EQ(tips[3].second, all[4]);
  EXPECT_EQ(tips[4].second, all[1]) << "entry 0 is never shown by the rotation";
  for (size_t i = 1; i < 5; ++i)
    EXPECT_NEAR(tips[i].first - tips[i - 1].first, 2.0, 2 * platform::testing::kFrameDelta);
  // The rotation starts with the loading view, so the first change falls one full turn of 2 s
  // after the logo time.
  EXPECT_NEAR(tips[0].first - start_frame_ * platform::testing::kFrameDelta, LogoSeconds() + 2.0,
              3 * platform::testing::kFrameDelta);
  ASSERT_GE(dots.size(), 4u);
  const auto& frames = logo->text_loading1;
  // Unlike the tips, the dots do use entry 0 and run 0, 1, 2, 0.
  EXPECT_EQ(dots[0].second, frames[0]);
  EXPECT_EQ(dots[1].second, frames[1]);
  EXPECT_EQ(dots[2].second, frames[2]);
  EXPECT_EQ(dots[3].second, frames[0]);
  EXPECT_NEAR(dots[2].first - dots[1].first, 0.5, 2 * platform::testing::kFrameDelta);
}

TEST_F(StartUp, AFailedDownloadOffersARetryWithTheFocusAndTheRetryCarriesOn) {
  // Fails only the first request, so the retry meets a working backend.
  Fault(R"({"path": "/qev/v1/get_asset_info2", "status": 500, "times": 1})");
  Start();
  ASSERT_TRUE(Pump([&] { return LoadingShown(); }, 1000));
  // The failed reply has to be handled and the view updated before the checks, hence the settling
  // and two more frames.
  Settle();
  Engine().RunFrames(2);
  Logo* logo = TheLogo();
  EXPECT_TRUE(logo->_failure_line->gameObject().ActiveInHierarchy());
  EXPECT_EQ(logo->_failure_line->GetText(), Logo::kDownloadFailedText);
  ASSERT_TRUE(logo->_retry_button->gameObject().ActiveInHierarchy());
  auto* retry_navi = logo->_retry_button->GetComponent<QEVUtils_1_0::RowMajorNavi>();
  ASSERT_FALSE(hub_->NaviStack().empty());
  // The retry's navigator must be on top of the hub's stack, or the Return key below would not
  // reach the button.
  EXPECT_EQ(hub_->NaviStack().back(), retry_navi);
  EXPECT_FALSE(Left()) << "no way on without the bundle";
  EXPECT_TRUE(Count("essential bundle \"QEV2/v1.0.3/common.ab\" failed") == 1);

  // The tap is scheduled for the next frame to be run; no button is invoked directly, so the press
  // takes the path of the remote.
  Engine().keys().Tap(Engine().Frame() + 1, platform::KeyCode::Return);
  ASSERT_TRUE(PumpUntilLeft());
  EXPECT_FALSE(logo->_retry_button->gameObject().ActiveSelf());
  EXPECT_TRUE(hub_->NaviStack().empty()) << "the retry's navigator left the hub";
  // One request that failed and one from the retry. A higher number would mean the scene also
  // retries on its own.
  EXPECT_EQ(RequestCount("/qev/v1/get_asset_info2"), 2u);
}

TEST_F(StartUp, TooFewTipsOrDotFramesAreLoggedOnceAndNeverReadPastTheirEnd) {
  Start();
  Logo* logo = TheLogo();
  // A second component on the same scene, with short lists from its start.
  GameObject* other = Engine().engine().CreateObject("Short");
  // The lists are set before another frame runs, so the component meets them when it starts. It
  // writes to the labels of the real logo and needs no scene objects of its own.
  auto* short_logo = other->AddComponent<Logo>();
  short_logo->text_loading = {"a", "b"};
  short_logo->text_loading1 = {"."};
  short_logo->jiazai_text = logo->jiazai_text;
  short_logo->jiazai_text1 = logo->jiazai_text1;
  ASSERT_TRUE(PumpUntilLeft());
  // 320 frames are 5 s: two turns of the tips and about ten of the dots, enough to run past lists
  // of two and one entries.
  for (int i = 0; i < 64 * 5; ++i) Engine().RunFrames(1);
  // A count of exactly 1 also shows that the message is not repeated at each turn.
  EXPECT_EQ(Count("Logo: 2 tips; the rotation needs 5"), 1u);
  EXPECT_EQ(Count("Logo: 1 dot frames; the dots need 3"), 1u);
}

// The log of a start-up with a stored credential, a visit of the real selection screen and a log-out holds none
// of the tokens that passed.
class StartUpWithSelection : public StartUp {
 protected:
  // Set in the constructor, which runs before SetUp decides which RootScene to register.
  StartUpWithSelection() { stand_in_selection_ = false; }
};

TEST_F(StartUpWithSelection, NoTokenReachesTheLog) {
  // A set drops repeated values, so its final size tells whether the re-login really issued new
  // tokens.
  std::set<std::string> tokens;
  LogInNewAccount();
  tokens.insert(CacheHelper::GetCredential().token);
  tokens.insert(*CacheHelper::s_session_token);
  ASSERT_FALSE(Await(CacheHelper::SaveData("stars", R"({"0": 3})")).error);
  ASSERT_FALSE(Await(CacheHelper::SaveData("diamonds", R"(["zuanshi01"])")).error);
  // The stars and diamonds are saved while the login token is still held. Dropping it afterwards
  // forces the start-up to log in again from the stored credential.
  CacheHelper::s_session_token.reset();

  // Only what the start-up and the later steps log is searched.
  LogSink().Clear();
  Start();
  ASSERT_TRUE(PumpUntilLeft(3000));
  ASSERT_TRUE(Pump([&] { return Engine().engine().FindObjectOfType<SelectionScene>() != nullptr; }, 200));
  ASSERT_TRUE(CacheHelper::s_session_token);
  // The second pair, issued by the re-login. Together with the first it makes the four values
  // expected below.
  tokens.insert(CacheHelper::GetCredential().token);
  tokens.insert(*CacheHelper::s_session_token);
  auto* selection = Engine().engine().FindObjectOfType<SelectionScene>();
  ASSERT_TRUE(Pump([&] { return selection->CardActions().size() == 21; }, 400));
  int lit = 0;
  // Counts the lit stars of the first card; a star is lit when its button is interactable. The
  // seeded {"0": 3} should light three.
  for (GameObject* star : selection->selectioncontent->GetChild(0)->GetChild(0)->FindChild("frame/stars")->Children())
    lit += star->GetComponent<platform::Button>()->Interactable();
  EXPECT_EQ(lit, 3) << "the seeded stars show";

  selection->QuitAccount();
  // The first entry was the way from the logo to the selection, the second is the one the log-out
  // causes.
  ASSERT_TRUE(Pump([&] { return menu_->began.size() == 2; }, 400));
  Settle();
  EXPECT_TRUE(Count("Trace: 'exit'") == 1);
  // Fails if a token was missing or repeated, in which case the search below would prove less than
  // it seems to.
  ASSERT_EQ(tokens.size(), 4u);
  for (const auto& entry : LogSink().Entries())
    for (const std::string& token : tokens)
      EXPECT_EQ(entry.text.find(token), std::string::npos) << "a token in: " << entry.text;
}

}  // namespace
}  // namespace shell_test
