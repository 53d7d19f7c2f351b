// The game service object over the real menu canvas: one instance per scene, the keys of its implementation,
// the speaker, and the play-together controls wired to a game's record of callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "navigation/multi_input_helper.h"
#include "navigation/qr_code_panel.h"
#include "platform/anim/animator.h"
#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/tween/tween.h"
#include "shell/cor_global2.h"
#include "shell/menu_manager.h"
#include "tests/shell/support/menu_fixture.h"

namespace {

using platform::GameObject;
using QEVUtils_1_0::CorGlobal2;
using QEVUtils_1_0::CorGlobal2_QEV;
using shell_test::MenuFixture;
using Switch = CorGlobal2_QEV::PlayerModeSwitch;

struct CorGlobal2Test : ::testing::Test {
  CorGlobal2Test() : f(h) {}

  // A scene's service object as a scene holds it: the implementation on its first child, with a grid navigator,
  // a speaking figure and its audio source.
  CorGlobal2_QEV* MakeService() {
    platform::Engine& e = h.engine();
    GameObject* root = e.CreateObject("Service");
    // Created before Speaker so that it is the root's first child, which is where the service
    // expects its implementation.
    GameObject* impl = e.CreateObject("QEV", root);
    auto* qev = impl->AddComponent<CorGlobal2_QEV>();
    qev->_rmn = impl->AddComponent<QEVUtils_1_0::RowMajorNavi>()->HandleAs<QEVUtils_1_0::RowMajorNavi>();
    qev->_audio_source = impl->AddComponent<platform::AudioSource>()->HandleAs<platform::AudioSource>();
    GameObject* speaker = e.CreateObject("Speaker", root);
    // The place off to the left where the figure rests. The speak test expects x to go from -300
    // to 0 and back again.
    speaker->SetLocalPosition({-300, -200, 0});
    auto controller = std::make_shared<platform::AnimatorController>();
    controller->parameters = {{"speek", platform::AnimatorParameterType::Int}};
    controller->states = {{"idle"}};
    speaker->AddComponent<platform::Animator>()->SetController(controller);
    qev->_speaker = speaker->SelfHandle();
    // Added last, when the implementation on the child already has its navigator, audio source and
    // speaker.
    root->AddComponent<CorGlobal2>();
    Navigator::Do("AttachCursorNavi", qev->_rmn.Get(), {});  // as the game does with the service's navigator
    return qev;
  }
  // Counts log entries that contain the fragment, not single occurrences. The log is not cleared
  // within a test, so each expected number is the total since the test began.
  size_t Lines(const std::string& fragment) const {
    const auto entries = h.log().Entries();
    return static_cast<size_t>(std::count_if(
        entries.begin(), entries.end(), [&](const auto& e) { return e.text.find(fragment) != std::string::npos; }));
  }
  platform::Button& ButtonAt(const char* path) const { return *f.Find(path)->GetComponent<platform::Button>(); }

  // Declared before f, whose constructor takes it: members are built in this order and destroyed
  // in reverse, so the menu canvas goes while its engine still exists.
  mutable platform::testing::HeadlessEngine h;
  MenuFixture f;
};

TEST_F(CorGlobal2Test, AServiceMadeOnFirstUseHasNoImplementationButStillCallsBack) {
  ASSERT_EQ(CorGlobal2::s_instance.Get(), nullptr);
  EXPECT_FALSE(CorGlobal2::CorGet("MultiInputHelper").has_value());
  EXPECT_EQ(Lines(CorGlobal2::kMadeWarning), 1u);
  ASSERT_NE(h.engine().Find("CorGlobal2"), nullptr);
  int called = 0;
  // Adds one only if the callback arrives with an empty value. A caller that waits for its
  // callback is thus not left hanging when there is no implementation to do the work.
  CorGlobal2::CorDo("help", 1, [&](std::any value) { called += !value.has_value(); });
  EXPECT_EQ(called, 1);
  EXPECT_FALSE(CorGlobal2::CorSet("Reset", {}).has_value());
  // One line each for the CorGet that made the service, the CorDo and the CorSet. The instance
  // stays after the first call, so the later CorGet does not create a second one.
  EXPECT_EQ(Lines("CorGlobal2 has no implementation"), 3u);
  CorGlobal2::CorGet("RowMajorNavi");
  EXPECT_EQ(Lines(CorGlobal2::kMadeWarning), 1u) << "made once";
}

TEST_F(CorGlobal2Test, ASecondServiceDestroysItselfAndTheFirstKeepsServing) {
  CorGlobal2_QEV* first = MakeService();
  GameObject* second = h.engine().CreateObject("Second");
  // The warning comes as soon as the component is added, but the component goes only with the next
  // frame. Its game object stays, which is why it can still be asked for the missing component.
  second->AddComponent<CorGlobal2>();
  EXPECT_EQ(Lines(CorGlobal2::kSecondWarning), 1u);
  h.RunFrames(1);
  EXPECT_EQ(second->GetComponent<CorGlobal2>(), nullptr);
  EXPECT_EQ(std::any_cast<QEVUtils_1_0::RowMajorNavi*>(CorGlobal2::CorGet("RowMajorNavi")), first->_rmn.Get());
}

// Asks for the service from its destroy hook, as a game object torn down with its scene may.
class LateUser : public platform::Component {
 protected:
  void OnDestroy() override { CorGlobal2::CorGet("MultiInputHelper"); }
};

TEST_F(CorGlobal2Test, NothingIsMadeWhileItsSceneUnloadsAndTheNextSceneGetsAFreshOne) {
  MakeService();
  // LateUser's destroy hook calls CorGet during the jump. Making a service at that point would put
  // a new object into a scene that is being torn down, so the call is logged and creates nothing.
  // The identical call after the jump does make one, because s_first_create is set again for the
  // new scene.
  h.engine().CreateObject("Late")->AddComponent<LateUser>();
  Navigator::JumpToScene("RootScene", false);
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(Lines("CorGlobal2 is asked for while its scene unloads"), 1u);
  EXPECT_EQ(Lines(CorGlobal2::kMadeWarning), 0u);
  EXPECT_EQ(CorGlobal2::s_instance.Get(), nullptr);
  EXPECT_TRUE(CorGlobal2::s_first_create);
  CorGlobal2::CorGet("MultiInputHelper");
  EXPECT_EQ(Lines(CorGlobal2::kMadeWarning), 1u);
}

TEST_F(CorGlobal2Test, TheKeysReachTheMenu) {
  CorGlobal2_QEV* qev = MakeService();
  // Gives Reset something to clear; with an empty target list the check below would pass even if
  // Reset did nothing.
  qev->_rmn->_targets = {f.Find("dialog/ok")->SelfHandle()};
  EXPECT_FALSE(CorGlobal2::CorSet("Reset", {}).has_value());
  EXPECT_TRUE(qev->_rmn->_targets.empty());

  bool started = false;
  // std::any keeps the exact type it was given, so the action is wrapped in std::function<void()>;
  // a bare lambda would be stored under its own type. The string passed for the same key further
  // down is such a mismatch: it is logged once and otherwise ignored.
  CorGlobal2::CorSet("Start", std::function<void()>([&] { started = true; }));
  Navigator::Register("dialog");
  ButtonAt("dialog/ok").Press();
  EXPECT_TRUE(started);

  EXPECT_EQ(std::any_cast<QEVUtils_1_0::MultiInputHelper*>(CorGlobal2::CorGet("MultiInputHelper")), f.Menu().mih.Get());
  EXPECT_EQ(std::any_cast<QEVUtils_1_0::RowMajorNavi*>(CorGlobal2::CorGet("RowMajorNavi")), qev->_rmn.Get());
  EXPECT_FALSE(qev->_rmn->IsCursorVisible());

  // Asking for the progress bar or the replay button is more than a lookup, since the part is on
  // screen afterwards.
  auto bar = std::any_cast<std::shared_ptr<Navigator::IMObject>>(CorGlobal2::CorGet("ProgressBar"));
  EXPECT_NE(bar, nullptr);
  EXPECT_TRUE(f.Shown("progressbar"));
  EXPECT_EQ(std::any_cast<platform::Button*>(CorGlobal2::CorGet("ButtonAskAgain")), &ButtonAt("replay"));
  EXPECT_TRUE(f.Shown("replay"));
  EXPECT_FALSE(CorGlobal2::CorGet("Nothing").has_value());
  EXPECT_FALSE(CorGlobal2::CorSet("Nothing", 1).has_value());
  int called = 0;
  // An unknown key still calls back, with an empty value, just as a service without an
  // implementation does.
  EXPECT_FALSE(CorGlobal2::CorDo("Nothing", 1, [&](std::any v) { called += !v.has_value(); }).has_value());
  EXPECT_EQ(called, 1);
  EXPECT_FALSE(CorGlobal2::CorSet("Start", std::string("not an action")).has_value());
  EXPECT_EQ(Lines("CorGlobal2.CorSet \"Start\""), 1u);
}

// Any of the three keys brings up the whole playmode part. If it was hidden, old listeners are
// removed from its buttons first. If it was already shown they stay, so a game can ask for several
// members in a row without losing the listeners it has just added.
TEST_F(CorGlobal2Test, ThePlayModeMembersShowAndClearThePartOnlyWhenItWasHidden) {
  MakeService();
  struct Row {
    const char* key;
    const char* path;
  };
  const Row rows[] = {{"ButtonQuitDoubleMode", "playmode/single"},
                      {"PlayerQRCodePanel", "playmode/QRCodePanel"},
                      {"PlayerParentPanel", "playmode/parentPanel"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    // The previous row leaves the part shown, and the clearing happens only on the way from hidden
    // to shown.
    f.Find("playmode")->SetActive(false);
    std::any got = CorGlobal2::CorGet(row.key);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(f.Shown("playmode"));
    EXPECT_EQ(ButtonAt("playmode/double").on_click.RuntimeListenerCount(), 0u) << "cleared";
    ButtonAt("playmode/double").on_click.AddListener([] {});
    CorGlobal2::CorGet(row.key);
    EXPECT_EQ(ButtonAt("playmode/double").on_click.RuntimeListenerCount(), 1u) << "shown: not cleared again";
  }
  EXPECT_EQ(std::any_cast<QEVUtils_1_0::QRCodePanel*>(CorGlobal2::CorGet("PlayerQRCodePanel")),
            f.Find("playmode/QRCodePanel")->GetComponent<QEVUtils_1_0::QRCodePanel>());
}

TEST_F(CorGlobal2Test, SpeakMovesTheSpeakerInSaysTheClipAndMovesItBackWithoutCallingBack) {
  CorGlobal2_QEV* qev = MakeService();
  GameObject* speaker = qev->_speaker.Get();
  auto* anim = speaker->GetComponent<platform::Animator>();
  bool called = false;
  std::any result =
      CorGlobal2::CorDo("speak", std::shared_ptr<const platform::AudioClip>(platform::AudioClip::Silent("hi", 1.0)),
                        [&](std::any) { called = true; });
  // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
  // result ends the test as a plain failure.
  ASSERT_NE(std::any_cast<platform::Sequence>(&result), nullptr);
  struct Moment {
    double at;  // seconds after the call
    float x;
    int speek;
  };
  // The whole motion outlasts the clip of one second: the figure is still in place and speaking at
  // 1.2 s and is back at rest by 1.7 s.
  const Moment moments[] = {{0.5, 0, 1}, {1.2, 0, 1}, {1.7, -300, 0}};
  double now = 0;
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.at);
    // Runs only the frames since the previous moment, with the fraction dropped: 32, then 44 (from
    // 44.8), then 32. The checks therefore fall at 0.5, 1.1875 and 1.6875 s.
    h.RunFrames(static_cast<int>((m.at - now) * 64));
    now = m.at;
    EXPECT_NEAR(speaker->LocalPosition().x, m.x, 0.5);
    EXPECT_EQ(anim->GetInteger("speek"), m.speek);
  }
  // "speak" never uses the callback it is given. A caller who needs the end of the speech has to
  // watch the returned sequence, which is complete by now.
  EXPECT_FALSE(called);
  EXPECT_TRUE(std::any_cast<platform::Sequence>(result).IsComplete());
}

TEST_F(CorGlobal2Test, HelpCallsBackWhenTheErrorVoiceEndsAndFinishGoesOnThroughTheAnswerPart) {
  MakeService();
  int called = 0;
  CorGlobal2::CorDo("help", {}, [&](std::any) { ++called; });
  EXPECT_TRUE(f.Shown("error"));
  EXPECT_EQ(called, 1) << "no asset provider: no voice, at once";
  // Shares the counter with "help". It stays at 1 even after the jump has settled, so "finish"
  // moves on to the next part without calling back.
  CorGlobal2::CorDo("finish", {}, [&](std::any) { ++called; });
  EXPECT_TRUE(Navigator::IsJumping()) << "no answer picture: the next part follows at once";
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(called, 1);
}

TEST_F(CorGlobal2Test, ThePlayTogetherControlsFollowTheGamesRecord) {
  MakeService();
  struct Row {
    const char* name;
    std::vector<const char*> clicks;  // "scan": the game's OnScan
    bool can_switch;
    std::vector<std::string> calls;
    std::vector<const char*> shown, hidden;
    const char* focused;  // nullptr: not checked
  };
  // What the quit panel reports depends on whether a phone has joined. With a phone, OK gives
  // OnSingle and NO gives OnCancel. While the code still shows, OK gives OnCancel and NO reports
  // nothing and keeps waiting. OnDouble comes from the scan, not from the click on the double
  // button.
  const Row rows[] = {
      {"to double, the code shows",
       {"playmode/double"},
       true,
       {},
       {"playmode/single", "playmode/QRCodePanel"},
       {"playmode/double"},
       "playmode/single"},
      {"switching refused", {"playmode/double"}, false, {}, {"playmode/double"}, {"playmode/QRCodePanel"}, nullptr},
      {"a phone joins",
       {"playmode/double", "scan"},
       true,
       {"double"},
       {"playmode/single"},
       {"playmode/QRCodePanel", "playmode/double"},
       nullptr},
      {"a scan without the code does nothing", {"scan"}, true, {}, {"playmode/double"}, {}, nullptr},
      {"quit asked",
       {"playmode/double", "scan", "playmode/single"},
       true,
       {"double"},
       {"playmode/quitDoubleModePanel"},
       {},
       "playmode/quitDoubleModePanel/NO"},
      {"quit to single play",
       {"playmode/double", "scan", "playmode/single", "playmode/quitDoubleModePanel/OK"},
       true,
       {"double", "single"},
       {"playmode/double"},
       {"playmode/single", "playmode/quitDoubleModePanel"},
       nullptr},
      {"quit cancelled with a phone",
       {"playmode/double", "scan", "playmode/single", "playmode/quitDoubleModePanel/NO"},
       true,
       {"double", "cancel"},
       {"playmode/single"},
       {"playmode/quitDoubleModePanel"},
       nullptr},
      {"quit while the code shows",
       {"playmode/double", "playmode/single", "playmode/quitDoubleModePanel/OK"},
       true,
       {"cancel"},
       {"playmode/double"},
       {"playmode/QRCodePanel", "playmode/single"},
       nullptr},
      {"keep waiting for a phone",
       {"playmode/double", "playmode/single", "playmode/quitDoubleModePanel/NO"},
       true,
       {},
       {"playmode/QRCodePanel", "playmode/single"},
       {"playmode/quitDoubleModePanel"},
       "playmode/single"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts afresh: with the part hidden, CorSet shows it again and drops the listeners
    // of the previous row, which would otherwise still answer the clicks.
    f.Find("playmode")->SetActive(false);
    f.Find("playmode/QRCodePanel")->SetActive(false);
    auto r = std::make_shared<Switch>();
    std::vector<std::string> calls;
    r->CanSwitch = [&row] { return row.can_switch; };
    r->OnCancel = [&] { calls.push_back("cancel"); };
    r->OnSingle = [&] { calls.push_back("single"); };
    r->OnDouble = [&] { calls.push_back("double"); };
    CorGlobal2::CorSet("PlayerModeSwitch", r);
    // CorSet also writes to the record it is given: the test leaves _transforms alone, and
    // afterwards it holds the double button.
    EXPECT_EQ(r->_transforms, std::vector<platform::Handle<GameObject>>{f.Find("playmode/double")->SelfHandle()});
    for (const char* click : row.clicks) {
      // "scan" is no path in the canvas; it stands for a phone joining, which reaches the record
      // through OnScan rather than through a button.
      if (std::string(click) == "scan") r->OnScan();
      else ButtonAt(click).Press();
      h.RunFrames(2);
    }
    EXPECT_EQ(calls, row.calls);
    for (const char* path : row.shown) EXPECT_TRUE(f.Shown(path)) << path;
    for (const char* path : row.hidden) EXPECT_FALSE(f.Shown(path)) << path;
    if (row.focused) {
      auto* navi = std::any_cast<QEVUtils_1_0::RowMajorNavi*>(CorGlobal2::CorGet("RowMajorNavi"));
      // at() throws if the navigator has no cell at the cursor, so a missing focus fails the row
      // instead of reading past the end.
      const auto& cell = navi->Items().at(navi->CurRow()).at(navi->CurCol());
      EXPECT_EQ(cell.target.Get(), f.Find(row.focused));
    }
  }
}

TEST_F(CorGlobal2Test, UnsetCallbacksOfTheRecordAreLoggedAndSkipped) {
  MakeService();
  auto r = std::make_shared<Switch>();
  CorGlobal2::CorSet("PlayerModeSwitch", r);
  ButtonAt("playmode/double").Press();
  EXPECT_FALSE(f.Shown("playmode/QRCodePanel")) << "no CanSwitch counts as false";
  EXPECT_EQ(Lines("CanSwitch is not set"), 1u);
  // Set on the record after it was handed over. The service shares the record and looks at the
  // callback when the button is pressed, so the change takes effect without another CorSet.
  r->CanSwitch = [] { return true; };
  struct Row {
    std::vector<const char*> clicks;
    const char* logged;
  };
  // Unlike the table above, these rows build on each other and must keep their order. The first
  // joins a phone, the second declines to quit and so stays in double play, and the third quits.
  // Without the joined phone, NO would report nothing and OK would ask for OnCancel instead of
  // OnSingle.
  const Row rows[] = {
      {{"playmode/double", "scan"}, "OnDouble is not set"},
      {{"playmode/single", "playmode/quitDoubleModePanel/NO"}, "OnCancel is not set"},
      {{"playmode/single", "playmode/quitDoubleModePanel/OK"}, "OnSingle is not set"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.logged);
    for (const char* click : row.clicks) {
      if (std::string(click) == "scan") r->OnScan();
      else ButtonAt(click).Press();
    }
    EXPECT_EQ(Lines(row.logged), 1u);
  }
  // A value that is not a shared Switch record is logged under its key and ignored, as with a
  // wrong type for "Start".
  EXPECT_FALSE(CorGlobal2::CorSet("PlayerModeSwitch", 5).has_value());
  EXPECT_EQ(Lines("CorGlobal2.CorSet \"PlayerModeSwitch\""), 1u);
}

}  // namespace
