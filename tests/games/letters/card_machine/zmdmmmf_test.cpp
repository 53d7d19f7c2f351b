// The syllable card machine on the headless engine: tables of the tests' own, the menu stand-in with the
// play-mode part's controls provided, voices of known lengths.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "games/letters/card_machine/zmdmmmf_game_logic.h"
#include "platform/settings/settings.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "tests/games/letters/letters_fixture.h"

namespace letters_test {
namespace {

using platform::GameObject;
using QEV_ZNDMMMF_1_0::ZMDMMMF_GameLogic;
using QEV_ZNDMMMF_1_0::ZMDMMMF_GetDesign;
using QEV_ZNDMMMF_1_0::ZMDMMMF_ReadJson;
using Strings = std::vector<std::string>;

// A syllable table of one unit: key -> picture ("" none); every voice is the key's plain form.
std::string Syllables(const std::vector<std::pair<std::string, std::string>>& entries) {
  // For one pair of bǎo and b the result is {"M5": {"bǎo": {"name_Pic": "b", "name_Voi": "v0"}}}.
  // Texts go in unescaped, so a quote in a key or picture would break the JSON.
  std::string out = R"({"M5": {)";
  // The voice is named by position: the third entry speaks v2. Reordering a table therefore
  // changes its voices, and more than 30 entries would outrun the clips that the fixture provides.
  for (size_t i = 0; i < entries.size(); ++i)
    out += (i ? "," : "") + ("\"" + entries[i].first + "\": {\"name_Pic\": \"" + entries[i].second +
                             "\", \"name_Voi\": \"v" + std::to_string(i) + "\"}");
  return out + "}}";
}

// Fixture of the card machine's tests. The constructor provides the voices and the menu's
// controls, a test then gives its tables with Tables and loads the scene with Start, and the
// helpers wait for, find and press the cards.
class CardMachineTest : public LettersTest {
 protected:
  CardMachineTest() {
    // The lengths decide how long the game's sequences take, and the quit question's test relies
    // on the 0.25 s of the parent's prompt.
    for (const char* clip : {"Right", "ParSelectCard", "ChildSelectCard", "LetterHasShow", "Rotate", "ShowCard",
                             "LetterWrong", "CardInto", "CardOut", "CardIntoPragrass"})
      game.Voice(std::string("Audios/zndmmmf/") + clip + ".mp3", 0.25);
    for (int i = 0; i < 3; ++i) game.Voice("Audios/zndmmmf/explain_" + std::to_string(i) + ".mp3", 0.5);
    for (int i = 0; i < 30; ++i) game.Voice("PY05/Audios/M5/v" + std::to_string(i) + ".mp3", 0.4);
    ProvideMenuControls();
  }
  // Builds the play-mode part that the game looks up in the menu by name. It has to run before
  // Start, so that the scene finds the controls when it loads.
  void ProvideMenuControls() {
    quit_panel_ = h.engine().CreateObject("playmode_quitDoubleModePanel", &game.MenuCanvas());
    quit_panel_->SetActive(false);
    game.Menu().Provide("playmode_quitDoubleModePanel", quit_panel_);
    // As on the menu, the quit question's answers show with their panel.
    const auto button = [&](const char* name, GameObject* parent) {
      GameObject* o = h.engine().CreateObject(name, parent);
      // The running count puts the buttons at y -100, -210, -320 and -430. Steps of 110 under a
      // height of 90 keep them from overlapping, which the tests of the remote's focus need.
      o->AddComponent<platform::RectTransform>()->Place({0, 1}, {100, -100 - 110.0f * objects_++}, {160, 90});
      o->AddComponent<platform::Image>();
      o->AddComponent<platform::Button>();
      // The two mode buttons start hidden and the game shows the one that fits. The two answers
      // are active themselves but stay out of sight as long as their panel is inactive.
      o->SetActive(parent == quit_panel_);
      game.Menu().Provide(name, o);
      return o;
    };
    single_ = button("playmode_single", &game.MenuCanvas());
    double_ = button("playmode_double", &game.MenuCanvas());
    ok_ = button("playmode_quitDoubleModeOK", quit_panel_);
    no_ = button("playmode_quitDoubleModeNO", quit_panel_);
    GameObject* ews = h.engine().CreateObject("playmode_ews", &game.MenuCanvas());
    ews->SetActive(false);  // never listens: the tests hand its events in
    server_ = ews->AddComponent<QEVUtils_1_0::EmbeddedWebServer>();
    game.Menu().Provide("playmode_ews", ews);
  }
  void Tables(const std::string& theme, const std::string& syllables) {
    ProvideTable("Json/data_theme", theme);
    ProvideTable("Json/data_pinyin", syllables);
  }
  // Loads the scene anew and refreshes the pointers into it, so it may be called again in one
  // test. It returns null when the scene does not load or holds no game logic.
  ZMDMMMF_GameLogic* Start() {
    if (!Load("PY05_ZNDMMMF")) return nullptr;
    logic_ = h.engine().FindObjectOfType<ZMDMMMF_GameLogic>();
    alive_ = logic_ ? logic_->HandleAs<ZMDMMMF_GameLogic>() : platform::Handle<ZMDMMMF_GameLogic>();
    design_ = h.engine().FindObjectOfType<ZMDMMMF_GetDesign>();
    return logic_;
  }
  // Runs until the child may pick a final card; false when the game is over first.
  bool UntilFinals() {
    // The wait ends on the first of three things: the logic is gone, the last card is reached, or
    // a final can be pressed. A true result alone does not prove that finals are open, so a test
    // that plays to the end looks at prograss afterwards. The handle is asked first, because
    // logic_ must not be read once its scene is gone.
    return h.RunUntil(
        [&] {
          if (!alive_ || alive_->prograss == ZMDMMMF_GameLogic::kCards) return true;
          for (const auto& b : logic_->btns_Y)
            if (b && b->Interactable()) return true;
          return false;
        },
        64 * 20);
  }
  // Finds a final by the exact text on its card, or returns null when none carries it. In the
  // layout of whole syllables the texts are the tone faces, voice_1 and so on.
  platform::GameObject* Final(const std::string& text) {
    for (const auto& b : logic_->btns_Y)
      if (b && games::letters::TextIn(&b->gameObject())->GetText() == text) return &b->gameObject();
    return nullptr;
  }
  // Counts over the whole audio log, including earlier loads of the scene in the same test. The
  // space after the name keeps explain_1 from matching a longer name such as explain_10.
  int Plays(const std::string& clip) {
    int n = 0;
    for (const std::string& line : h.audio().Lines()) n += line.rfind("play " + clip + " ", 0) == 0;
    return n;
  }
  // Calls the button's listeners directly, with neither pointer nor focus involved, so it also
  // works on a button that is hidden at the moment.
  void Click(GameObject* button) {
    button->GetComponent<platform::Button>()->on_click.Invoke(*button->GetComponent<platform::Button>());
  }

  // Plain pointers into the loaded scene, valid until the next load. Whether the logic still lives
  // is asked through alive_, which does not dangle.
  ZMDMMMF_GameLogic* logic_ = nullptr;
  platform::Handle<ZMDMMMF_GameLogic> alive_;
  ZMDMMMF_GetDesign* design_ = nullptr;
  GameObject *single_ = nullptr, *double_ = nullptr, *ok_ = nullptr, *no_ = nullptr, *quit_panel_ = nullptr;
  QEVUtils_1_0::EmbeddedWebServer* server_ = nullptr;
  // Number of buttons made so far; it gives the next one its place.
  int objects_ = 0;
};

// The second unit, m5, is a decoy with other initials, so that reading the wrong entry shows in
// the data.
TEST_F(CardMachineTest, WithoutAUnitIdTheTablesAreReadUnderM4AndKeysCompareExactly) {
  Tables(
      R"({"M4": {"list_S": ["b"], "list_Y": ["a"], "answerType": 1}, "m5": {"list_S": ["p"], "list_Y": ["a"], "answerType": 1}})",
      R"({"M4": {"bā": {"name_Pic": "", "name_Voi": "ba1"}}, "m5": {}})");
  SetUnit("");
  ASSERT_NE(Start(), nullptr);
  ZMDMMMF_ReadJson* data = h.engine().FindObjectOfType<ZMDMMMF_ReadJson>();
  EXPECT_EQ(data->lessonNum, "M4");
  EXPECT_TRUE(data->HasJsonData());
  // Initial b belongs to M4; the decoy would have given p.
  EXPECT_EQ(data->jsonData.list_S, Strings{"b"});
  ASSERT_TRUE(data->dic_Letter.Find("bā"));
  EXPECT_EQ(data->dic_Letter.Find("bā")->name_Pic, "") << "kept, though the wheel never offers it";
  EXPECT_TRUE(h.log().Contains("lessonNum:M4"));
}

// The missing unit shows in the data right after loading, yet the part ends at the press of OK and
// not before.
TEST_F(CardMachineTest, AUnitTheTablesLackByExactKeyEndsThePartAtPlay) {
  Tables(R"({"m5": {"list_S": ["p"], "list_Y": ["a"], "answerType": 1}})", R"({"m5": {}})");
  ASSERT_NE(Start(), nullptr);
  ZMDMMMF_ReadJson* data = h.engine().FindObjectOfType<ZMDMMMF_ReadJson>();
  EXPECT_FALSE(data->HasJsonData()) << "\"m5\" is not \"M5\"";
  EXPECT_FALSE(data->HasLetters());
  // Events from loading are dropped, so the Next counted below comes from the press.
  game.Menu().ClearEvents();
  game.Menu().PressOk();
  EXPECT_EQ(game.Menu().Count("Next"), 1) << "a unit the tables lack ends the part";
  game.Advance(0.5);
}

// The table mixes tone marks, tone digits, a syllable without a tone, an empty key and a syllable
// that does not exist. None of them may spoil the entries that can be read.
TEST_F(CardMachineTest, TheWheelLeavesOutTonesWithoutPicturesAndKeysItCannotRead) {
  Tables(R"({"M5": {"list_S": ["b"], "list_Y": ["ao"], "answerType": 1}})", Syllables({{"bāo", ""},
                                                                                       {"bǎo", "b3"},
                                                                                       {"bao4", "b4"},
                                                                                       {"máo", ""},
                                                                                       {"bao", "x"},
                                                                                       {"", "y"},
                                                                                       {"qqq2", ""},
                                                                                       {"dā", ""},
                                                                                       {"dá", ""},
                                                                                       {"dǎ", ""},
                                                                                       {"dà", ""}}));
  ASSERT_NE(Start(), nullptr);
  game.Menu().PressOk();
  // Tones count from 0 here. A tone drops out when the table lists it with no picture: bāo is
  // listed so, which leaves 1, 2 and 3 for bao, and máo takes 1 from mao. A tone the table lacks
  // altogether stays, so pao keeps all four, while da, with four empty pictures, keeps none.
  struct Case {
    const char* base;
    std::vector<int> tones;
  } cases[] = {{"bao", {1, 2, 3}}, {"mao", {0, 2, 3}}, {"da", {}}, {"pao", {0, 1, 2, 3}}};
  for (const Case& c : cases) EXPECT_EQ(logic_->WheelTones(c.base), c.tones) << c.base;
  // Entries are asked for by tone digit, whichever way the table writes them: bao3 finds bǎo. An
  // empty picture is still an entry, as bao1 shows, while null means there is none. The toneless
  // bao in the table does not turn up as bao5.
  struct Key {
    const char* key;
    const char* picture;
  } keys[] = {{"bao3", "b3"}, {"bao4", "b4"}, {"bao1", ""}, {"bao5", nullptr}, {"hao3", nullptr}};
  for (const Key& k : keys) {
    const auto* entry = logic_->Entry(k.key);
    if (!k.picture) EXPECT_EQ(entry, nullptr) << k.key;
    else {
      ASSERT_NE(entry, nullptr) << k.key;
      EXPECT_EQ(entry->name_Pic, k.picture) << k.key;
    }
  }
}

// All four tones of da have empty pictures, so the wheel has nothing to stop on. The question must
// still come to an end instead of waiting for a tone.
TEST_F(CardMachineTest, WithEveryToneLeftOutTheWheelRestsAndTheQuestionEndsAsWrong) {
  Tables(R"({"M5": {"list_S": ["d"], "list_Y": ["a"], "answerType": 1}})",
         Syllables({{"dā", ""}, {"dá", ""}, {"dǎ", ""}, {"dà", ""}}));
  ASSERT_NE(Start(), nullptr);
  game.Menu().PressOk();
  ASSERT_TRUE(UntilFinals());
  logic_->OnBtn_Y(Final("a"));
  ASSERT_TRUE(h.RunUntil([&] { return logic_->isShowVoice; }, 200));
  game.Advance(1.5);
  // The tones are 0 to 3, so 4 stands for none of them.
  EXPECT_EQ(logic_->ShownFace(), 4) << "the rest face";
  ASSERT_TRUE(h.RunUntil([&] { return Plays("LetterWrong") == 1; }, 200));
  // The question is over but has won no card.
  EXPECT_EQ(logic_->prograss, 0);
}

// With answerType 0 the initials' list holds whole syllables and the child picks a tone. The table
// has bao with the third and fourth tone, so those two can win and the first cannot.
TEST_F(CardMachineTest, ASyllableFoundOnceIsFoundBeforeAndAnotherToneIsNew) {
  Tables(R"({"M5": {"list_S": ["bao"], "list_Y": [], "answerType": 0}})", Syllables({{"bǎo", "b3"}, {"bào", "b4"}}));
  ASSERT_NE(Start(), nullptr);
  game.Menu().PressOk();
  EXPECT_TRUE(Find("Canvas/Area0")->ActiveSelf());
  // Waits before it picks, because the finals stay locked while the previous pick is judged.
  const auto press_tone = [&](const std::string& face) {
    EXPECT_TRUE(UntilFinals());
    logic_->OnBtn_Y(Final(face));
  };
  press_tone("voice_3");
  ASSERT_TRUE(h.RunUntil([&] { return logic_->prograss == 1; }, 64 * 20)) << "hǎo-like: bǎo is right";
  // Found syllables are kept with their tone digit; that is why bào still counts as new after bǎo.
  EXPECT_EQ(logic_->appearLetterList, Strings{"bao3"});
  press_tone("voice_3");
  ASSERT_TRUE(h.RunUntil([&] { return Plays("LetterHasShow") == 1; }, 64 * 20)) << "found before";
  press_tone("voice_4");
  ASSERT_TRUE(h.RunUntil([&] { return logic_->prograss == 2; }, 64 * 20)) << "another tone is new";
  press_tone("voice_1");
  ASSERT_TRUE(h.RunUntil([&] { return Plays("LetterWrong") == 1; }, 64 * 20)) << "not in the table";
}

// Six initials with one final make six syllables, one more than the five cards needed. In each
// syllable the third tone alone has a picture, so the wheel is left with that tone and the result
// does not hang on chance.
TEST_F(CardMachineTest, FiveCardsStoreTheFlagAndEndThePartOnceAndExplanationsPlayTwicePerDevice) {
  Tables(R"({"M5": {"list_S": ["b", "p", "m", "d", "n", "l"], "list_Y": ["i"], "answerType": 1}})",
         Syllables({{"bǐ", "1"}, {"pǐ", "2"}, {"mǐ", "3"}, {"dǐ", "4"}, {"nǐ", "5"}, {"lǐ", "6"},
                    {"bī", ""},  {"bí", ""},  {"bì", ""},  {"pī", ""},  {"pí", ""},  {"pì", ""},
                    {"mī", ""},  {"mí", ""},  {"mì", ""},  {"dī", ""},  {"dí", ""},  {"dì", ""},
                    {"nī", ""},  {"ní", ""},  {"nì", ""},  {"lī", ""},  {"lí", ""},  {"lì", ""}}));
  // Both games run on one engine, so the stored settings and the audio log carry over from the
  // first to the second.
  for (int game_played = 0; game_played < 2; ++game_played) {
    SCOPED_TRACE(game_played);
    // Without this the Next of the first game would be counted in the second.
    game.Menu().ClearEvents();
    ASSERT_NE(Start(), nullptr);
    game.Menu().PressOk();
    for (;;) {
      ASSERT_TRUE(UntilFinals());
      // UntilFinals also returns when the fifth card is won, so this is the way out of the loop.
      if (logic_->prograss == ZMDMMMF_GameLogic::kCards) break;
      logic_->OnBtn_Y(Final("i"));
      // Moves on past the pick, so that the next wait does not start on the same moment.
      game.Advance(0.1);
    }
    ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 200));
    EXPECT_EQ(platform::Settings::Default().GetInt("M5_CommonGame_Done"), 1);
    // Two more seconds would bring out a second Next.
    game.Advance(2);
    EXPECT_EQ(game.Menu().Count("Next"), 1);
  }
  EXPECT_EQ(Plays("explain_0"), 2) << "its first two occasions on the device, across games";
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(platform::Settings::Default().GetInt("explain_0", -1), 0);
}

// Layout 0 shows Area0 and layout 1 shows Area1, while layout 2 may deal either Area1 or Area2.
// The areas seen over several deals are collected and compared as a set.
TEST_F(CardMachineTest, EachLayoutShowsItsAnswerArea) {
  struct Case {
    int type;
    std::vector<int> areas;
  } cases[] = {{0, {0}}, {1, {1}}, {2, {1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The medial list is given to all three layouts, so its mere presence must not bring up Area2.
    // Layout 0 gets no finals, since its answers are tones.
    Tables(R"({"M5": {"list_S": ["b", "p"], "list_Y": )" + std::string(c.type == 0 ? "[]" : R"(["ao"])") +
               R"(, "list_M": ["i"], "answerType": )" + std::to_string(c.type) + "}}",
           Syllables({{"bǎo", "b"}}));
    ASSERT_NE(Start(), nullptr);
    game.Menu().PressOk();
    std::set<int> seen;
    // One deal of layout 2 can show just one of its two areas, hence the repeated deals.
    for (int deal = 0; deal < 12; ++deal) {
      h.RunFrames(2);
      for (int k = 0; k < 3; ++k)
        if (Find("Canvas/Area" + std::to_string(k))->ActiveSelf()) seen.insert(k);
      if (logic_->num_AnimType == 2) {
        // The medial list holds i alone, so no other text can be right.
        EXPECT_EQ(games::letters::TextIn(Find("Canvas/Area2/Medial"))->GetText(), "i");
      }
      logic_->ResetGame();
    }
    EXPECT_EQ(seen, std::set<int>(c.areas.begin(), c.areas.end()));
    EXPECT_EQ(logic_->btns_S.size(), 2u);
    // Four tone faces in layout 0, otherwise one card for the single final in the table.
    EXPECT_EQ(logic_->btns_Y.size(), c.type == 0 ? 4u : 1u);
  }
}

// The server's handler is called by hand in place of a phone: no value stands for a page being
// loaded, a text for the card chosen on it. The test walks through own play, waiting for a phone,
// the phone's turn and the child's turn, and sends messages that do not fit the state.
TEST_F(CardMachineTest, ThePhoneTakesPartOnlyAfterPlayTogetherWasChosen) {
  Tables(R"({"M5": {"list_S": ["b", "p"], "list_Y": ["ao"], "answerType": 1}})", Syllables({{"bǎo", "b"}}));
  ASSERT_NE(Start(), nullptr);
  EXPECT_EQ(game.Menu().Count("playmode.Do Bind"), 1);
  EXPECT_EQ(game.Menu().Count("playmode.Do SetIndex"), 1);
  game.Menu().PressOk();
  ASSERT_TRUE(UntilFinals());
  // A page load in own play: nothing changes.
  server_->_simple_handler.Invoke(std::nullopt);
  EXPECT_EQ(logic_->playType, QEV_ZNDMMMF_1_0::PlayType::Own);
  // The child chooses play together: the question freezes, the menu's own tweens run on.
  platform::Tween menus = platform::DOLocalMove(game.MenuCanvas(), {0, 0, 0}, 10);
  Click(double_);
  EXPECT_TRUE(menus.IsActive()) << "only the game's tweens stop";
  EXPECT_TRUE(single_->ActiveSelf());
  EXPECT_FALSE(double_->ActiveSelf());
  // It must leave no trace: the list of flying copies is still found empty after the phone has
  // joined.
  server_->_simple_handler.Invoke(std::string("b"));  // a choice before anyone joined
  game.Menu().ClearEvents();
  server_->_simple_handler.Invoke(std::nullopt);  // the phone joins
  EXPECT_EQ(logic_->playType, QEV_ZNDMMMF_1_0::PlayType::Together);
  // The initials are pushed in the frames after the join, not within the handler's call.
  h.RunFrames(2);
  EXPECT_EQ(game.Menu().Count("playmode.Do PushEvent"), 1) << "the initials went to the phone";
  // This flag marks the phone's turn. It goes up when the initials are out, survives an unknown
  // card and comes down with the first valid choice, which is what shuts out the second one.
  EXPECT_TRUE(design_->isParCanClick);
  server_->_simple_handler.Invoke(std::string("<script>"));  // no such card: still waiting
  EXPECT_TRUE(design_->isParCanClick);
  EXPECT_TRUE(logic_->cloneBtnList.empty());
  server_->_simple_handler.Invoke(std::string("p"));
  EXPECT_FALSE(design_->isParCanClick);
  ASSERT_EQ(logic_->cloneBtnList.size(), 1u);
  EXPECT_EQ(logic_->letter_Press_S, "p");
  server_->_simple_handler.Invoke(std::string("b"));  // a second choice for the same question
  EXPECT_EQ(logic_->cloneBtnList.size(), 1u);
  ASSERT_TRUE(UntilFinals());
  EXPECT_TRUE(design_->isChild);
}

// Follows one sound and the time scale through the quit question: NO with a sound cut short, NO
// with a sound that had ended, OK, and leaving the scene with the question open.
TEST_F(CardMachineTest, TheQuitQuestionStopsTimeIgnoresThePhoneAndNoResumesOnlyAPausedSound) {
  Tables(R"({"M5": {"list_S": ["b"], "list_Y": ["ao"], "answerType": 1}})", Syllables({{"bǎo", "b"}}));
  ASSERT_NE(Start(), nullptr);
  game.Menu().PressOk();
  Click(double_);
  server_->_simple_handler.Invoke(std::nullopt);
  h.RunFrames(2);
  ASSERT_TRUE(design_->isParCanClick);
  Click(single_);
  EXPECT_EQ(h.engine().Time().time_scale, 0);
  EXPECT_TRUE(quit_panel_->ActiveSelf());
  server_->_simple_handler.Invoke(std::string("b"));
  EXPECT_TRUE(logic_->cloneBtnList.empty()) << "no choice while time stands still";
  // A whole second passes at time scale 0, four times the prompt's length, and must not use it up.
  game.Advance(1);  // the parent's prompt (0.25 s) was paused: NO plays it on
  Click(no_);
  EXPECT_EQ(h.engine().Time().time_scale, 1);
  EXPECT_TRUE(design_->audioSource->IsPlaying());
  // With time running again, one second is more than what was left of the prompt.
  game.Advance(1);
  EXPECT_FALSE(design_->audioSource->IsPlaying());
  // The same two presses again, now that no sound is under way: NO must not start the old prompt
  // over.
  Click(single_);
  Click(no_);
  EXPECT_FALSE(design_->audioSource->IsPlaying()) << "a sound that had ended stays silent";
  Click(single_);
  Click(ok_);
  EXPECT_EQ(logic_->playType, QEV_ZNDMMMF_1_0::PlayType::Own);
  EXPECT_TRUE(double_->ActiveSelf());
  game.Menu().ClearEvents();
  server_->_simple_handler.Invoke(std::nullopt);  // a reload after leaving: ignored
  EXPECT_EQ(logic_->playType, QEV_ZNDMMMF_1_0::PlayType::Own);
  Click(single_);
  ASSERT_TRUE(game.LoadScene("RootScene"));
  // The time scale belongs to the engine and not to the scene, so a 0 left behind would freeze
  // whatever is loaded next.
  EXPECT_EQ(h.engine().Time().time_scale, 1) << "leaving the scene with the question open";
}

// PhoneData reads data_List at the call, so the test sets the list directly and needs no phone.
TEST_F(CardMachineTest, TheInitialsPushedToThePhoneAreAJsonArray) {
  Tables(R"({"M5": {"list_S": ["b"], "list_Y": ["ao"], "answerType": 1}})", Syllables({{"bǎo", "b"}}));
  ASSERT_NE(Start(), nullptr);
  // The cases cover an empty list, plain letters, a letter outside ASCII and a quote. In the raw
  // string the escape for ü stays six plain characters, so the expected text holds the escape and
  // not the letter.
  const std::pair<Strings, std::string> cases[] = {
      {{}, "[]"}, {{"b", "p"}, R"(["b","p"])"}, {{"ü", "\"x"}, R"(["\u00FC","\"x"])"}};
  for (const auto& [list, text] : cases) {
    design_->data_List = list;
    EXPECT_EQ(design_->PhoneData(), text);
  }
}

// The last card and the Next after it are apart in time. A restart between the two has to cancel
// the pending Next, or the new game would be cut off.
TEST_F(CardMachineTest, AModeChangeDuringTheLastSecondStopsItsNext) {
  Tables(R"({"M5": {"list_S": ["b"], "list_Y": ["ao"], "answerType": 1}})",
         Syllables({{"bāo", ""}, {"báo", ""}, {"bǎo", "b"}, {"bào", ""}}));
  ASSERT_NE(Start(), nullptr);
  game.Menu().PressOk();
  ASSERT_TRUE(UntilFinals());
  // Saves playing four questions. The third tone is the only one left on the wheel, so the pick
  // below is sure to be right.
  logic_->prograss = 4;  // the fifth card is the next one
  logic_->OnBtn_Y(Final("ao"));
  ASSERT_TRUE(h.RunUntil([&] { return logic_->prograss == 5; }, 64 * 30));
  game.Menu().ClearEvents();
  design_->OnBtnOwn.Invoke();  // a restart inside the last second
  // Long enough for the cancelled Next to have come.
  game.Advance(2);
  EXPECT_EQ(game.Menu().Count("Next"), 0);
  EXPECT_EQ(logic_->prograss, 0);
}

// Goes through the states of the game in order and checks in each that the remote's focus gets to
// what can be pressed. The blocks build on one another, so their order matters.
TEST_F(CardMachineTest, EveryStateIsPlayedByTheRemoteAlone) {
  Tables(R"({"M5": {"list_S": ["b", "p"], "list_Y": ["ao", "ai", "ei"], "answerType": 1}})",
         Syllables({{"bǎo", "b"}, {"pǎo", "p"}}));
  ASSERT_NE(Start(), nullptr);
  game.Menu().PressOk();
  auto* navi = design_->rowMagorNavi.Get();
  // Each search starts from the grid's first place; the frame lets the focus follow.
  const auto first = [&] {
    navi->SetPos(0, 0);
    h.RunFrames(1);
  };
  // The finals are dealt in the frame the grid of focus is built: it must see them where they are laid out.
  ASSERT_TRUE(UntilFinals());
  GameObject* canvas = Find("Canvas");
  {
    SCOPED_TRACE("own play, the finals");
    // The mode buttons hang under the menu's canvas and not under the game's, so the one on show
    // is named separately.
    EXPECT_TRUE(Reachable(*canvas, first, false, {double_}));
  }
  {
    SCOPED_TRACE("play together chosen, no phone yet");
    Click(double_);
    // While no phone has joined the question is frozen, so the search covers the menu's canvas
    // instead of the game's.
    EXPECT_TRUE(Reachable(game.MenuCanvas(), first, false));
  }
  {
    SCOPED_TRACE("the quit question, NO first");
    Click(single_);
    EXPECT_EQ(game.Hub().GetPos().x, QEVUtils_1_0::MultiInputHelper::GetScreenPos(no_).x);
    EXPECT_TRUE(Reachable(*quit_panel_, first, false));
    Click(no_);
  }
  server_->_simple_handler.Invoke(std::nullopt);  // the phone joins
  // Gives the game the frames it needs to push the initials and open the phone's turn.
  h.RunFrames(2);
  {
    SCOPED_TRACE("the phone's turn");
    EXPECT_TRUE(Reachable(*canvas, first, false, {single_}));
  }
  server_->_simple_handler.Invoke(std::string("p"));
  ASSERT_TRUE(UntilFinals());
  {
    SCOPED_TRACE("the child's finals in play together");
    EXPECT_TRUE(Reachable(*canvas, first, false, {single_}));
  }
  // A pick by the remote: the focused final is judged.
  navi->SetPos(1, 0);
  h.RunFrames(1);
  game.Tap(platform::KeyCode::Return);
  // A pick locks the finals, so a locked card shows that the key press arrived as a pick.
  EXPECT_FALSE(logic_->btns_Y.front()->Interactable());
}

}  // namespace
}  // namespace letters_test
