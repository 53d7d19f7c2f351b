/*
 * Checks how the JSON texts of camera results become typed records, and how two sets of desk cards
 * are compared. Each reading test builds a CameraResult from a literal text and asks it for one or
 * more record kinds; a getter's result is empty when the text does not read. The comparison test
 * needs no text and hands hand-built card lists to ResultTools. The fixture captures the log, so
 * the tests can also check when a warning is written.
 */
#include "interaction/camera/camera_result.h"

#include <gtest/gtest.h>

namespace kit_test {
namespace {

using CorvixEngine::Camera::CameraResult;
using CorvixEngine::Camera::ResultTools;
using Desk = CameraResult::DeskCardResult;
using Card = Desk::CardCore;

class CameraResultTest : public ::testing::Test {
 protected:
  // The sink must be declared before the scoped registration, whose initialiser uses it and which
  // is destroyed first.
  std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
  platform::ScopedLogSink scoped{log};
};

TEST_F(CameraResultTest, TextsWithEveryKeyAreReadIntoTheirRecords) {
  const CameraResult card(R"({"card":"b"})");
  EXPECT_EQ(card.GetCard()->card, "b");
  const auto multi = CameraResult(R"({"cards":[{"card":"p","x":0.5,"y":-1},{"card":"m","x":2,"y":3}]})").GetCardMulti();
  ASSERT_EQ(multi->cards.size(), 2u);
  EXPECT_EQ(multi->cards[1].card, "m");
  EXPECT_EQ(multi->cards[0].x, 0.5f);
  const auto desk =
      CameraResult(R"({"state":2,"cards":[{"id":4,"inst_id":9,"state":"in","card":"f","x":1.5,"y":2.5}]})")
          .GetDeskCard();
  EXPECT_EQ(desk->state, 2);
  EXPECT_EQ(desk->cards[0].inst_id, 9);
  EXPECT_EQ(desk->cards[0].state, "in");
  const auto tangram = CameraResult(R"({"results":[true,false,true],"bricks":"abc"})").GetTangramResult();
  EXPECT_EQ(tangram->results, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(tangram->bricks, "abc");
  const auto count = CameraResult(R"({"state":true,"homo":[1,0,0,1],"items":[{"x":1,"y":2}]})").GetDeskCount();
  EXPECT_TRUE(count->state);
  EXPECT_EQ(count->homo.size(), 4u);
  EXPECT_EQ(count->items[0].y, 2.0f);
  const auto zone = CameraResult(R"({"main_zone_idle":1,"covered":[0.5],"touching":[],"pressed":[1,2]})").GetFuncZone();
  EXPECT_EQ(zone->main_zone_idle, 1);
  EXPECT_EQ(zone->pressed, (std::vector<float>{1, 2}));
  EXPECT_TRUE(log->Entries().empty());
}

TEST_F(CameraResultTest, ATextThatIsNoJsonGivesNothingButStaysRaw) {
  const CameraResult result("not json at all");
  EXPECT_FALSE(result.GetCard());
  EXPECT_FALSE(result.GetCardMulti());
  EXPECT_FALSE(result.GetDeskCard());
  EXPECT_FALSE(result.GetTangramResult());
  EXPECT_FALSE(result.GetDeskCount());
  EXPECT_FALSE(result.GetFuncZone());
  EXPECT_EQ(result.GetRaw(), "not json at all");
  // One warning for each of the six getters called above; GetRaw adds none.
  EXPECT_EQ(log->Lines(platform::LogLevel::Warning).size(), 6u);
}

TEST_F(CameraResultTest, ReadingIntoARecordStoresItOnlyWhenTheTextReads) {
  CameraResult::CardResult kept{"kept"};
  // The key is there, but its value is a number where the record wants a string, so nothing may be
  // written into kept.
  EXPECT_FALSE(CameraResult(R"({"card":5})").GetCameraResult(kept));
  EXPECT_EQ(kept.card, "kept");
  EXPECT_EQ(CameraResult(R"({"card":"new"})").GetCameraResult(kept)->card, "new");
  EXPECT_EQ(kept.card, "new");
}

// Only the text and the instance number vary, since these are what the two comparisons look at.
Card C(std::string card, int32_t inst) { return Card{0, inst, "", std::move(card), 0, 0}; }

// Joins text and instance into one word, so text "a" with instance 7 reads "a7" in the table
// below.
std::vector<std::string> Names(const std::vector<Card>& cards) {
  std::vector<std::string> out;
  for (const Card& c : cards) out.push_back(c.card + std::to_string(c.inst_id));
  return out;
}

// Both comparisons return two lists: cards only in last, then cards only in storage. A null side
// counts as having no cards.
TEST_F(CameraResultTest, DeskCardsDifferByTextOrByInstance) {
  using Names2 = std::vector<std::vector<std::string>>;
  const Desk ab{0, {C("a", 1), C("b", 2)}};
  const Desk ba{0, {C("b", 2), C("a", 1)}};
  const Desk a_other{0, {C("a", 7)}};
  // By text, the single "a" in storage matches both of these, so only c6 remains. By instance, 1
  // and 3 meet 5 and 6, so all four cards differ.
  const Desk aa{0, {C("a", 1), C("a", 3)}};
  const Desk ac{0, {C("a", 5), C("c", 6)}};
  const struct {
    const char* what;
    const Desk* last;
    const Desk* storage;
    Names2 by_text, by_instance;
  } cases[] = {
      {"same cards in another order", &ab, &ba, {{}, {}}, {{}, {}}},
      {"last missing", nullptr, &ab, {{}, {"a1", "b2"}}, {{}, {"a1", "b2"}}},
      {"storage missing", &ab, nullptr, {{"a1", "b2"}, {}}, {{"a1", "b2"}, {}}},
      {"one text, another instance", &a_other, &ab, {{}, {"b2"}}, {{"a7"}, {"a1", "b2"}}},
      {"a text twice in last, once in storage", &aa, &ac, {{}, {"c6"}}, {{"a1", "a3"}, {"a5", "c6"}}},
  };
  for (const auto& c : cases) {
    const auto by_text = ResultTools::DeskCardDiff(c.last, c.storage);
    const auto by_instance = ResultTools::DeskCardIDDiff(c.last, c.storage);
    // Stops the test here if a list is missing, because the next lines index both.
    ASSERT_EQ(by_text.size(), 2u);
    EXPECT_EQ((Names2{Names(by_text[0]), Names(by_text[1])}), c.by_text) << c.what;
    EXPECT_EQ((Names2{Names(by_instance[0]), Names(by_instance[1])}), c.by_instance) << c.what;
  }
}

}  // namespace
}  // namespace kit_test
