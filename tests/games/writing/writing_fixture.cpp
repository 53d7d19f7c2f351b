#include "tests/games/writing/writing_fixture.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "games/writing/stroke_table.h"
#include "games/writing/writing_components.h"
#include "navigation/qr_code_panel.h"
#include "platform/assets/resources.h"
#include "platform/assets/text_asset.h"
#include "platform/core/paths.h"
#include "platform/testing/content.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "shell/menu_manager.h"

namespace writing_test {
namespace {

using platform::GameObject;

// A control of the stand-in menu at a screen position (pixels from the bottom left).
GameObject* Control(platform::Engine& engine, GameObject* parent, const char* name, platform::Vec2 at) {
  GameObject* object = engine.CreateObject(name, parent);
  auto* rect = object->AddComponent<platform::RectTransform>();
  // With both anchors in the parent's bottom left corner, the anchored position is an offset from
  // that corner and size_delta is the control's actual size.
  rect->anchor_min = rect->anchor_max = {0, 0};
  rect->size_delta = {120, 60};
  rect->SetAnchoredPosition(at);
  object->AddComponent<platform::Image>();
  object->AddComponent<platform::Button>();
  return object;
}

// Anchors at opposite corners with a zero size delta make the panel cover its parent exactly.
GameObject* Panel(platform::Engine& engine, GameObject* parent, const char* name) {
  GameObject* object = engine.CreateObject(name, parent);
  auto* rect = object->AddComponent<platform::RectTransform>();
  rect->anchor_min = {0, 0};
  rect->anchor_max = {1, 1};
  rect->size_delta = {0, 0};
  return object;
}

}  // namespace

WritingFixture::WritingFixture(platform::testing::HeadlessEngine& h, Options options)
    : h_(h), game_(h, games_test::GameFixture::Options{.seed = options.seed}) {
  PY_Jiayouzhan::RegisterWritingComponents();
  platform::Paths::SetPackagedFolder(platform::testing::SourceContent());
  for (const char* voice : {"diyibi", "dierbi", "disanbi", "disibi", "yibiEnd"})
    game_.Voice(fmt::format("jiayouzhan/Audios/{}.mp3", voice), kStrokeVoice);
  for (const char* voice : {"good", "wroungsort", "bad"})
    game_.Voice(fmt::format("jiayouzhan/Audios/{}.mp3", voice), kFeedback);
  game_.Voice("jiayouzhan/Audios/nengliang.mp3", kEnergy);
  for (const char* letter : {"b", "m", "o", "v", "w", "zh", "ang", "yuan", "p", "f"})
    game_.Voice(fmt::format("PY02/jiayouzhan/Audios/{}.mp3", letter), kLetterVoice);
  // With an empty option nothing is provided under this path, and the game's usual lookup applies.
  if (!options.table.empty())
    platform::Resources::Provide<platform::TextAsset>(
        "Json/data_write", std::make_shared<platform::TextAsset>(
                               "data_write", platform::Bytes(options.table.begin(), options.table.end())));
  // The menu and the unit number are set before the scene loads, so that its start hooks, run by
  // the two frames below, already find them.
  MakePlayModeStandIns();
  RootScene::MenuManager::unitID = options.unit;
  Navigator::Param = options.unit;
  // The chain stops at the first failure: without the bundle no scene load is tried, and a loaded
  // scene still counts as failed if it has no GameController.
  loaded_ = game_.InstallBundle("QEV2/v1.0.3/py02.ab") && game_.LoadScene("PY02_Jiayouzhan") &&
            PY_Jiayouzhan::GameController::_instance.Get() != nullptr;
  if (loaded_) h_.RunFrames(2);  // the scene's start hooks
}

void WritingFixture::MakePlayModeStandIns() {
  platform::Engine& engine = h_.engine();
  // Lives until the function returns, so the whole menu is built within one batch.
  platform::Engine::ConstructionBatch batch(engine);
  GameObject* playmode = Panel(engine, &game_.MenuCanvas(), "playmode");
  server_ = playmode->AddComponent<QEVUtils_1_0::EmbeddedWebServer>();
  // Port 0 lets the system choose a free port; Http() asks the server for the actual one.
  server_->_port = 0;
  server_->_bind_address = "127.0.0.1";
  server_->_index = "write_pinyin.html";  // what the play-mode part's "SetIndex" does
  qr_panel_ = Panel(engine, playmode, "QRCodePanel");
  // Created ahead of the switch, which has to be child 1 because the reach test fetches it by that
  // index.
  GameObject* code = engine.CreateObject("code", qr_panel_);
  code->AddComponent<platform::RectTransform>();
  GameObject* sw = Control(engine, qr_panel_, "switch", {1100, 200});  // second child: the focus target
  GameObject* ip = engine.CreateObject("ip", qr_panel_);
  ip->AddComponent<platform::RectTransform>();
  auto* qr = qr_panel_->AddComponent<QEVUtils_1_0::QRCodePanel>();
  qr->_ews = server_->HandleAs<QEVUtils_1_0::EmbeddedWebServer>();
  qr->_buttonSwitchIP = sw->GetComponent<platform::Button>()->HandleAs<platform::Button>();
  qr->_cursorPosition = sw->SelfHandle();
  // This panel, the single and double buttons and the quit panel start inactive, so a test that
  // sees one active knows it was switched on later.
  qr_panel_->SetActive(false);
  single_ = Control(engine, playmode, "single", {1100, 500})->GetComponent<platform::Button>();
  single_->gameObject().SetActive(false);
  double_ = Control(engine, playmode, "double", {1100, 400})->GetComponent<platform::Button>();
  double_->gameObject().SetActive(false);
  quit_panel_ = Panel(engine, playmode, "quitDoubleModePanel");
  quit_no_ = Control(engine, quit_panel_, "NO", {560, 300})->GetComponent<platform::Button>();
  quit_ok_ = Control(engine, quit_panel_, "OK", {720, 300})->GetComponent<platform::Button>();
  quit_panel_->SetActive(false);

  games_test::RecordingMenu& menu = game_.Menu();
  menu.Provide("playmode", playmode);
  // Same object as "playmode", since the web server component sits on it.
  menu.Provide("playmode_ews", playmode);
  menu.Provide("playmode_single", &single_->gameObject());
  menu.Provide("playmode_double", &double_->gameObject());
  menu.Provide("playmode_QRCodePanel", qr_panel_);
  menu.Provide("playmode_quitDoubleModePanel", quit_panel_);
  menu.Provide("playmode_quitDoubleModeOK", &quit_ok_->gameObject());
  menu.Provide("playmode_quitDoubleModeNO", &quit_no_->gameObject());
}

void WritingFixture::Start() {
  game_.Menu().PressOk();
  // Waits at most 200 frames and does not report a timeout; a test that depends on the game
  // playing should check isPlaying itself.
  h_.RunUntil([&] { return C().isPlaying; }, 200);
}

bool WritingFixture::UntilPicking(double seconds) {
  // Turns the time limit into whole frames, cutting off any fraction.
  const auto frames = static_cast<int>(seconds / platform::testing::kFrameDelta);
  return h_.RunUntil(
      [&] {
        // The emptiness check has to come first, as front() on an empty list is undefined. The
        // last condition waits for the focus list: the double and video buttons alone make two, so
        // a third entry means answer buttons have joined.
        const auto buttons = C().AnswerButtons();
        return !buttons.empty() && !C().maskPanel->ActiveSelf() &&
               buttons.front()->GetComponent<platform::Button>()->Interactable() && !C().isBlue &&
               C().rowMajorNavi->_targets.size() > 2;
      },
      frames);
}

GameObject* WritingFixture::ButtonOf(const std::string& picture) const {
  for (GameObject* button : C().AnswerButtons()) {
    // Hidden buttons are passed over, so a picture left on one is not taken for part of the deal.
    if (!button->ActiveSelf()) continue;
    auto* image = button->GetChild(0)->GetComponent<platform::Image>();
    if (image->sprite && image->sprite->Name() == picture) return button;
  }
  return nullptr;
}

// Presses the button directly, without moving the focus as the remote would. False means no active
// button shows the picture; true says nothing about whether the pick was right.
bool WritingFixture::Pick(const std::string& picture) {
  GameObject* button = ButtonOf(picture);
  if (!button) return false;
  button->GetComponent<platform::Button>()->Press();
  return true;
}

std::vector<std::string> WritingFixture::Dealt() const {
  std::vector<std::string> out;
  for (GameObject* button : C().AnswerButtons())
    if (button->ActiveSelf()) {
      auto* image = button->GetChild(0)->GetComponent<platform::Image>();
      // A button without a sprite adds an empty name, so the result keeps one entry per active
      // button, in button order.
      out.push_back(image->sprite ? image->sprite->Name() : "");
    }
  return out;
}

int WritingFixture::StrokesShown() const {
  int shown = 0;
  for (const auto& drawer : Animator().Drawers())
    if (drawer && drawer->percent >= 1) ++shown;
  return shown;
}

std::vector<std::string> WritingFixture::Played() const {
  std::vector<std::string> out;
  // Searching backwards from position 0 can match only at the start, so this accepts actions
  // beginning with "play". Clips stay in log order, and one played twice appears twice.
  for (const platform::AudioLogEntry& entry : h_.audio().Entries())
    if (entry.source == "GameController" && entry.action.rfind("play", 0) == 0) out.push_back(entry.clip);
  return out;
}

platform::testing::RawReply WritingFixture::Http(const std::string& target, const std::string& method,
                                                 const std::string& body) {
  return platform::testing::Serve(h_, static_cast<uint16_t>(server_->Port()), target, method, body);
}

std::string DrawingOf(const std::string& key) {
  // A key that is not in the table makes at() throw.
  const PY_Jiayouzhan::KeyStrokes& strokes = PY_Jiayouzhan::StrokeTable().at(key);
  std::string lines;
  for (const PY_Jiayouzhan::StrokePath& stroke : strokes) {
    std::string points;
    // Takes every fourth point: a stroke of 81 points gives 21, from index 0 to 80, and a dot
    // gives just its first. Coordinates are doubled around (400, 400) with y flipped to grow
    // downwards, so the first point of "i", (0.0127, 80.3903), becomes [400,239].
    for (size_t i = 0; i < stroke.size(); i += 4)
      points += fmt::format("{}[{},{}]", points.empty() ? "" : ",", std::lround(400 + stroke[i].x * 2),
                            std::lround(400 - stroke[i].y * 2));
    lines += fmt::format("{}[{}]", lines.empty() ? "" : ",", points);
  }
  // Doubled braces are fmt's escape for literal ones. The lines nest three deep: strokes, then
  // points, then x and y.
  return fmt::format(R"({{"pinyin":"{}","lines":[{}]}})", key, lines);
}

}  // namespace writing_test
