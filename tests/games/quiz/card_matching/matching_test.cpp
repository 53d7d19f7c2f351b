// The card-matching game of unit 3: every round's deal, pairs judged by the word and kind each card was dealt (also
// when pictures failed to load), the four rounds to the part's end, the intro dialog's re-deal forgetting the turn
// under way, and a unit the table lacks.
#include <map>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "games/common/game_kit.h"
#include "games/quiz/card_matching/game_controller.h"
#include "games/quiz/card_matching/panel.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "tests/games/quiz/quiz_fixture.h"

namespace quiz_test {
namespace {

using Fanfankan_1_0::ButtonController;
using Fanfankan_1_0::GameController;
using platform::GameObject;

// Length in seconds given to every word's voice. The end-of-part test adds it to its expected
// time, 1.5 + 0.75 + 6 = 8.25 s, so the two move together.
constexpr double kWordVoice = 0.75;

class MatchingTest : public QuizTest {
 protected:
  // Word indices count from 0 and the clips from 1: word 4 speaks with yin05. Fifteen voices are
  // registered, yin01 to yin15, and the effects get a shorter 0.2 s.
  MatchingTest() {
    for (int i = 1; i <= 15; ++i) game.Voice(fmt::format("PY03/Audios1/yin{:02d}.mp3", i), kWordVoice);
    for (const char* clip : {"da", "bad", "good", "kaimen", "walk"})
      game.Voice(fmt::format("Sounds/Quiz/{}.mp3", clip), 0.2);
  }
  // Returns null when the scene does not start, so callers assert on the result before they use
  // it.
  GameController* Start(int unit = 3) {
    EnterUnit(unit, 3);
    if (!StartScene("PY03_Matching")) return nullptr;
    return GameController::_instance.Get();
  }
  static ButtonController* Card(GameObject* o) { return o->GetComponent<ButtonController>(); }
  // The card dealt word `word` of kind `kind` in the current layout.
  GameObject* CardOf(GameController& c, int word, ButtonController::Kind kind) {
    // Looks through the cards as they lie now, so the answer holds only until the next deal. A
    // word and kind not in the layout gives null, which Turn would dereference.
    for (GameObject* o : c.Cards())
      if (Card(o)->Word() == word && Card(o)->CardKind() == kind) return o;
    return nullptr;
  }
  // Each card gets a frame of its own, so two calls in a row reach the controller as a first and a
  // second card, never as two clicks in one frame.
  void Turn(GameObject* card) {
    card->GetComponent<platform::Button>()->Press();
    h.RunFrames(1);
  }
  // Turns every pair of the round, each after the previous one was judged.
  void SolveRound(GameController& c) {
    // Every word lies on two cards, and the set keeps it once. The words are collected before the
    // first card is turned, so the loop does not depend on the layout while it plays.
    std::set<int> words;
    for (GameObject* o : c.Cards()) words.insert(Card(o)->Word());
    for (int w : words) {
      Turn(CardOf(c, w, ButtonController::Kind::Word));
      Turn(CardOf(c, w, ButtonController::Kind::Picture));
      // singleOrDouble counts the cards turned in the current attempt: 1, then 2, then 0 again
      // once the pair is judged. Turning the next card earlier would mix two attempts. At 64
      // frames a second the limit is three seconds. A failed assertion leaves only this helper,
      // and the calling test runs on.
      ASSERT_TRUE(h.RunUntil([&] { return c.singleOrDouble == 0; }, 64 * 3));
      game.Advance(0.9);  // the mask lifts
    }
  }
};

TEST_F(MatchingTest, EachRoundDealsItsWordsOnceAsAWordCardAndOnceAsAPictureCard) {
  GameController* c = Start();
  ASSERT_NE(c, nullptr);
  game.Menu().PressOk();
  // Cards per round, two for each word: 2, 3, 4 and then 6 words. No two rounds have the same
  // count, so the wait below cannot be met by the round just finished.
  for (const int cards : {4, 6, 8, 12}) {
    SCOPED_TRACE(fmt::format("{} cards", cards));
    ASSERT_TRUE(h.RunUntil([&] { return c->Cards().size() == static_cast<size_t>(cards); }, 64 * 20));
    h.RunFrames(16);  // the navigator takes the cards
    std::map<int, std::multiset<ButtonController::Kind>> dealt;
    for (GameObject* o : c->Cards()) {
      // The word is used as an index into the name tables below, so its range has to be asserted
      // first.
      ASSERT_GE(Card(o)->Word(), 0);
      ASSERT_LT(Card(o)->Word(), GameController::kWordsDrawnFrom);
      // A multiset keeps duplicates: a word dealt as two word cards and a picture would pass for a
      // proper pair in a plain set.
      dealt[Card(o)->Word()].insert(Card(o)->CardKind());
      const std::string& name = Card(o)->CardKind() == ButtonController::Kind::Word ? c->cicard_Name[Card(o)->Word()]
                                                                                    : c->tucard_Name[Card(o)->Word()];
      ASSERT_NE(Card(o)->Face(), nullptr);
      EXPECT_EQ(games::AssetName(Card(o)->Face()->sprite), name) << "the face shows the card's own picture";
    }
    EXPECT_EQ(dealt.size(), static_cast<size_t>(cards / 2));
    for (const auto& [word, kinds] : dealt)
      EXPECT_EQ(kinds,
                (std::multiset<ButtonController::Kind>{ButtonController::Kind::Word, ButtonController::Kind::Picture}))
          << word;
    EXPECT_EQ(c->rowMajorNavi->_targets.size(), static_cast<size_t>(cards));
    // Solving the round is what brings the next deal, so every check of this layout has to come
    // before it.
    SolveRound(*c);
  }
}

TEST_F(MatchingTest, OnlyAWordCardAndItsOwnPictureAreAPairWhateverThePicturesAre) {
  enum class Second { OwnPicture, OtherPicture, OtherWord };
  struct Case {
    Second second;
    bool pictures_missing;
    bool pair;
  };
  // The three choices of second card appear once with pictures and once without, with the same
  // verdicts. The missing half matters because two cleared faces are equal: a judgement by sprite
  // would call OtherPicture a pair, while its expected result is false.
  const Case cases[] = {{Second::OwnPicture, false, true},   {Second::OtherPicture, false, false},
                        {Second::OtherWord, false, false},   {Second::OwnPicture, true, true},
                        {Second::OtherPicture, true, false}, {Second::OtherWord, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(
        fmt::format("case {}, pictures {}", static_cast<int>(k.second), k.pictures_missing ? "missing" : "loaded"));
    GameController* c = Start();
    ASSERT_NE(c, nullptr);
    // Closing the intro dialog deals again, so the cards are read only after it.
    game.Menu().PressOk();
    h.RunFrames(16);
    std::vector<int> words;
    for (GameObject* o : c->Cards())
      if (Card(o)->CardKind() == ButtonController::Kind::Word) words.push_back(Card(o)->Word());
    // The first round has two words, and both are needed: words[0] for the first card, words[1]
    // for the wrong partners.
    ASSERT_EQ(words.size(), 2u);
    GameObject* first = CardOf(*c, words[0], ButtonController::Kind::Word);
    GameObject* second = k.second == Second::OwnPicture     ? CardOf(*c, words[0], ButtonController::Kind::Picture)
                         : k.second == Second::OtherPicture ? CardOf(*c, words[1], ButtonController::Kind::Picture)
                                                            : CardOf(*c, words[1], ButtonController::Kind::Word);
    // The sprites are cleared after the deal, and only on the two cards about to be turned.
    if (k.pictures_missing)
      for (GameObject* o : {first, second}) Card(o)->Face()->sprite = nullptr;
    // Sounds played up to here are left out of both lists below. The later list starts from the
    // same mark, so it also contains what was heard at once.
    const size_t played = h.audio().Entries().size();
    Turn(first);
    Turn(second);
    EXPECT_EQ(c->singleOrDouble, 2);
    EXPECT_TRUE(c->maskpanel->ActiveSelf());
    h.RunFrames(2);
    const std::vector<std::string> at_once = Played(h, played);
    // The right sound comes within the first frames, the wrong one only by the later check.
    EXPECT_EQ(std::count(at_once.begin(), at_once.end(), "good"), k.pair ? 1 : 0);
    // Just past the 1.5 s after which a pair's word is spoken.
    game.Advance(1.6);
    // fanpai_Count counts cards, not pairs, so one pair makes 2.
    EXPECT_EQ(c->fanpai_Count, k.pair ? 2 : 0);
    for (GameObject* o : {first, second})
      EXPECT_EQ(o->GetComponent<platform::Button>()->Interactable(), !k.pair) << "a pair stays turned";
    const std::vector<std::string> later = Played(h, played);
    EXPECT_EQ(std::count(later.begin(), later.end(), "bad"), k.pair ? 0 : 1);
    EXPECT_EQ(std::count(later.begin(), later.end(), fmt::format("yin{:02d}", words[0] + 1)), k.pair ? 1 : 0);
    game.Advance(1);
    EXPECT_FALSE(c->maskpanel->ActiveSelf());
    EXPECT_EQ(c->singleOrDouble, 0);
  }
}

TEST_F(MatchingTest, TheFourthRoundEndsThePartSevenAndAHalfSecondsAndTheVoiceAfterTheLastCard) {
  GameController* c = Start();
  ASSERT_NE(c, nullptr);
  game.Menu().PressOk();
  // The first three rounds only lead up to the fourth, which is played by hand because SolveRound
  // would wait past the moment the timing starts from.
  for (const int cards : {4, 6, 8}) {
    ASSERT_TRUE(h.RunUntil([&] { return c->Cards().size() == static_cast<size_t>(cards); }, 64 * 20));
    h.RunFrames(16);
    SolveRound(*c);
  }
  ASSERT_TRUE(h.RunUntil([&] { return c->Cards().size() == 12u; }, 64 * 20));
  h.RunFrames(16);
  std::set<int> words;
  for (GameObject* o : c->Cards()) words.insert(Card(o)->Word());
  // The set is sorted, so this is the highest word. It is kept back to make the final pair a known
  // one.
  const int last = *words.rbegin();
  words.erase(last);
  for (int w : words) {
    Turn(CardOf(*c, w, ButtonController::Kind::Word));
    Turn(CardOf(*c, w, ButtonController::Kind::Picture));
    // Covers the 1.5 s before the pair's voice and the voice itself, 2.25 s together.
    game.Advance(2.5);
  }
  Turn(CardOf(*c, last, ButtonController::Kind::Word));
  Turn(CardOf(*c, last, ButtonController::Kind::Picture));
  // Read after the frame that Turn runs, so it can lie a frame, about 0.016 s, behind the press.
  // The tolerance of 0.06 s below leaves nearly four frames.
  const double turned = game.Now();
  EXPECT_EQ(game.Menu().Count("Next"), 0);
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 20));
  // 1.5 s to the pair's voice, then the won round's chain: the voice, 1 + 1 + 2 + 2 s.
  EXPECT_NEAR(game.Now() - turned, 1.5 + kWordVoice + 6, 0.06);
  // The round counter has moved one past the fourth and last round.
  EXPECT_EQ(c->huihe, 5);
}

TEST_F(MatchingTest, TheIntroDialogsRedealForgetsACardTurnedBehindIt) {
  GameController* c = Start();
  ASSERT_NE(c, nullptr);
  // The dialog is still open here: the first deal already lies behind it and its cards can be
  // pressed.
  h.RunFrames(16);
  Turn(c->Cards().front());
  EXPECT_EQ(c->singleOrDouble, 1);
  game.Menu().PressOk();
  h.RunFrames(16);
  EXPECT_EQ(c->singleOrDouble, 0);
  EXPECT_TRUE(c->current_AllTrans.empty());
  ASSERT_EQ(c->Cards().size(), 4u);
  // These two may or may not be a pair, since the deal is not looked at. Either way three seconds
  // bring the count back to 0. A card left over from the old deal would have made the first of
  // them count as the second.
  Turn(c->Cards()[0]);
  Turn(c->Cards()[1]);
  game.Advance(3);
  EXPECT_EQ(c->singleOrDouble, 0) << "the new attempt is judged on its own";
  EXPECT_FALSE(c->maskpanel->ActiveSelf());
}

TEST_F(MatchingTest, AUnitTheTableLacksEndsThePart) {
  // The controller is not asserted here, because the test needs only the menu's Next event,
  // expected within two seconds.
  GameController* c = Start(9);
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 2));
  (void)c;
}

}  // namespace
}  // namespace quiz_test
