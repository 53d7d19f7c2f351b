// The writing game's phone mode: the handwriting message and its limits, joining only when a phone is awaited,
// the drawings and their snapshots, the replay of the written letter, and leaving phone mode.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "games/writing/phone_line.h"
#include "games/writing/write_data.h"
#include "platform/render/camera_capture.h"
#include "platform/testing/tagged_capture.h"
#include "services/trace_helper.h"
#include "tests/games/writing/writing_fixture.h"

namespace writing_test {
namespace {

using PY_Jiayouzhan::ReadWriteData;
using PY_Jiayouzhan::WriteLimits;
using Strings = std::vector<std::string>;

// Builds a valid message of the given size. The remainders keep points within 0..799 and 0..599,
// inside the 800 x 600 page, so a refusal can come only from the counts or the length. Strokes(2,
// 2) has the lines [[[0,0],[1,0]],[[0,1],[1,1]]].
std::string Strokes(size_t strokes, size_t points) {
  std::string lines;
  for (size_t s = 0; s < strokes; ++s) {
    std::string stroke;
    for (size_t p = 0; p < points; ++p) stroke += fmt::format("{}[{},{}]", p ? "," : "", p % 800, s % 600);
    lines += fmt::format("{}[{}]", s ? "," : "", stroke);
  }
  return R"({"pinyin":"b","lines":[)" + lines + "]}";
}

TEST(HandwritingMessage, IsReadWithinItsLimits) {
  struct Case {
    const char* name;
    std::string body;
    bool accepted;
    // Read only for accepted messages, so the refused cases leave it at 0.
    size_t strokes = 0;
  };
  // The drawing itself is valid and the padding alone is 256 KiB, so the length is what gets it
  // refused.
  const std::string big_body = R"({"pinyin":"b","lines":[[[1,2]]],"pad":")" + std::string(256 * 1024, ' ') + "\"}";
  // The limits are tried on both sides: 64 and 65 strokes, 2,000 and 2,001 points in a stroke. For
  // the total, 10 x 2,000 points pass, while 11 x 1,819 keep each stroke under its own limit and
  // still exceed 20,000. 1e39 is a valid JSON number but lies above the largest float, about
  // 3.4e38.
  const Case cases[] = {
      {"the example", R"({"pinyin":"b","lines":[[[10,5],[10,6],[10,7]],[[10,20],[12,19]]]})", true, 2},
      {"no strokes", R"({"pinyin":"m","lines":[]})", true, 0},
      {"fractions and more numbers", R"({"pinyin":"zh","lines":[[[10.5,5.25,0.7,1]]]})", true, 1},
      {"the page's corners", R"({"pinyin":"yuan","lines":[[[0,0],[800,600]]]})", true, 1},
      {"not JSON", R"({"pinyin":"b","lines":[[[1,2]])", false},
      {"a one-number point", R"({"pinyin":"b","lines":[[[1,2],[3]]]})", false},
      {"an empty point", R"({"pinyin":"b","lines":[[[]]]})", false},
      {"NaN", R"({"pinyin":"b","lines":[[[NaN,2]]]})", false},
      {"too large for a float", R"({"pinyin":"b","lines":[[[1e39,2]]]})", false},
      {"left of the page", R"({"pinyin":"b","lines":[[[-1,2]]]})", false},
      {"below the page", R"({"pinyin":"b","lines":[[[1,601]]]})", false},
      {"a string point", R"({"pinyin":"b","lines":[[["1","2"]]]})", false},
      {"no pinyin", R"({"lines":[]})", false},
      {"no lines", R"({"pinyin":"b"})", false},
      {"upper-case pinyin", R"({"pinyin":"ZH","lines":[]})", false},
      {"pinyin with markup", R"({"pinyin":"<b>","lines":[]})", false},
      {"empty pinyin", R"({"pinyin":"","lines":[]})", false},
      {"long pinyin", R"({"pinyin":"zhuangg","lines":[]})", false},
      {"nested too deep", R"({"pinyin":"b","lines":)" + std::string(300, '[') + std::string(300, ']') + "}", false},
      {"64 strokes", Strokes(64, 10), true, 64},
      {"65 strokes", Strokes(65, 10), false},
      {"2,000 points in a stroke", Strokes(1, 2000), true, 1},
      {"2,001 points in a stroke", Strokes(1, 2001), false},
      {"20,000 points", Strokes(10, 2000), true, 10},
      {"20,001 points", Strokes(11, 1819), false},
      {"a body over 256 KiB", big_body, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = ReadWriteData(c.body);
    EXPECT_EQ(read.data.has_value(), c.accepted) << read.error;
    if (read.data) EXPECT_EQ(read.data->lines.size(), c.strokes);
    else EXPECT_FALSE(read.error.empty());
    // A body must not be empty for this check to work, since an empty string is found at position
    // 0 of any reason.
    EXPECT_EQ(read.error.find(c.body.substr(0, 40)), std::string::npos) << "the reason never repeats the body";
  }
}

// Starts each test in single mode with the first round open for picking. Tests then either call
// Join for a joined phone or press the menu's buttons themselves to stop at an earlier state.
class PhoneMode : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.Loaded());
    f.Start();
    ASSERT_TRUE(f.UntilPicking());
  }
  // Loading "/" while a phone is awaited is what counts as joining, so the press has to come
  // before the request. The last wait lets isPlaying fall before the test goes on. A failed ASSERT
  // here ends only this helper, and the calling test continues.
  void Join() {
    f.Double().Press();
    ASSERT_TRUE(f.C().WaitingForPhone());
    ASSERT_EQ(f.Http("/").status, 200);
    ASSERT_TRUE(f.C().PhoneJoined());
    h.RunUntil([&] { return !f.C().isPlaying; }, 200);
  }
  platform::testing::RawReply Draw(const std::string& body) { return f.Http("/push", "POST", body); }
  // Keeps the order of the targets, so comparing with a list also checks which control comes
  // first.
  std::vector<platform::GameObject*> Focus() const {
    std::vector<platform::GameObject*> out;
    for (const auto& target : f.C().rowMajorNavi->_targets) out.push_back(target.Get());
    return out;
  }

  // The engine is declared before the fixture that is built on it, so it is also destroyed after
  // it.
  platform::testing::HeadlessEngine h;
  WritingFixture f{h};
};

TEST_F(PhoneMode, OnlyAnAwaitedPhoneJoinsAndOnlyAJoinedOneDraws) {
  TraceHelper::ClassIn("writing");
  EXPECT_EQ(f.Http("/").status, 200) << "the page is served";
  EXPECT_FALSE(f.C().InPhoneMode()) << "but a load of the page in single mode changes nothing";
  EXPECT_FALSE(f.C().Panel_Two->ActiveSelf());
  EXPECT_EQ(Draw(DrawingOf("b")).status, 200);
  EXPECT_TRUE(f.C().PhoneStrokes().empty());
  // The two besides the pictures are the button for phone mode and the round's own replay button.
  EXPECT_EQ(Focus().size(), f.Dealt().size() + 2) << "the focus stays on the round";
  EXPECT_TRUE(h.log().Contains("while no phone was awaited"));
  EXPECT_TRUE(h.log().Contains("while no phone has joined"));
  EXPECT_EQ(f.Http("/pull").body, "[]") << "nothing was sent to an uninvited phone";

  f.Double().Press();
  EXPECT_TRUE(f.C().WaitingForPhone());
  EXPECT_TRUE(f.QrPanel().ActiveSelf());
  EXPECT_TRUE(f.C().Panel_Two->ActiveSelf());
  EXPECT_FALSE(f.C().LetterObj->ActiveSelf());
  EXPECT_EQ(Focus(), (std::vector<platform::GameObject*>{&f.Single().gameObject(), f.QrPanel().GetChild(1)}));
  EXPECT_EQ(Draw(DrawingOf("b")).status, 200);
  EXPECT_TRUE(f.C().PhoneStrokes().empty()) << "no drawing before the phone joined";

  ASSERT_EQ(f.Http("/").status, 200);
  EXPECT_TRUE(f.C().PhoneJoined());
  EXPECT_FALSE(f.QrPanel().ActiveSelf());
  EXPECT_FALSE(f.C().Video_Btn2->Interactable());
  EXPECT_EQ(Focus(), (std::vector<platform::GameObject*>{&f.Single().gameObject()}));
  // The body is a JSON array of messages, and its one message is a string that itself holds JSON,
  // hence the escaped quotes. It lists the unit's keys in round order.
  EXPECT_EQ(f.Http("/pull").body, R"(["[\"b\",\"m\",\"o\",\"v\",\"w\",\"zh\",\"ang\",\"yuan\"]"])");
  Strings tags;
  for (const auto& record : TraceHelper::PendingRecords()) tags.push_back(record.tags);
  // The page was loaded twice, once before the button was pressed, yet each tag may appear only
  // once.
  EXPECT_EQ(std::count(tags.begin(), tags.end(), "click_play_together"), 1);
  EXPECT_EQ(std::count(tags.begin(), tags.end(), "play_together"), 1);
}

TEST_F(PhoneMode, BadDrawingsAreAnswered400AndDrawNothing) {
  Join();
  // Each body breaks a different rule: a point with one number, JSON cut short, an x of 900 on a
  // page 800 wide, and one stroke too many.
  for (const std::string& body : {std::string(R"({"pinyin":"b","lines":[[[1,2],[3]]]})"), std::string("[1,2"),
                                  std::string(R"({"pinyin":"b","lines":[[[900,2]]]})"), Strokes(65, 2)}) {
    SCOPED_TRACE(body.substr(0, 60));
    EXPECT_EQ(Draw(body).status, 400);
    EXPECT_TRUE(f.C().PhoneStrokes().empty());
    EXPECT_EQ(f.C().timer_Num, 0);
  }
  // The web server's own cap answers 413, unlike the 400 that the game's checks lead to.
  EXPECT_EQ(Draw(std::string(QEVUtils_1_0::EmbeddedWebServer::kMaxBodyBytes + 1, ' ')).status, 413);
  // Calls the handler directly to reach the message's own size limit without the server's cap.
  // Trailing spaces are legal in JSON, so only the length can be at fault.
  platform::net::ListenerRequest oversized;
  oversized.body = R"({"pinyin":"b","lines":[]})" + std::string(PY_Jiayouzhan::WriteLimits().max_body_bytes, ' ');
  EXPECT_THROW(f.C().OnPhoneRequest(&oversized), QEVUtils_1_0::BadRequest) << "what a listener with a larger cap gives";
  EXPECT_EQ(Draw(R"({"pinyin":"b","lines":[[[10,5],[10,6],[10,7]],[[10,20],[12,19]]]})").status, 200);
  ASSERT_EQ(f.C().PhoneStrokes().size(), 2u);
  EXPECT_EQ(f.C().letterPhone, "b");
  EXPECT_EQ(f.C().jibi_Count, 2);
  auto* line = f.C().PhoneStrokes()[0]->GetComponent<platform::LineRenderer>();
  ASSERT_EQ(line->PositionCount(), 3);
  // The third point [10,7] becomes (10, -7, 1): y is negated because the page counts downwards,
  // and z is fixed at 1.
  EXPECT_EQ(line->GetPosition(2), (platform::Vec3{10, -7, 1})) << "page points, y down, onto the drawing's parent";
  EXPECT_EQ(line->start_color, platform::Color::Black());
  EXPECT_EQ(line->start_width, PY_Jiayouzhan::PhoneLine::kWidth);
  // With a drawing present the replay button joins the focus and comes first; right after joining,
  // only the single-mode button was listed.
  EXPECT_EQ(Focus(), (std::vector<platform::GameObject*>{&f.C().Video_Btn2->gameObject(), &f.Single().gameObject()}));
  EXPECT_TRUE(f.C().Video_Btn2->Interactable());
}

TEST_F(PhoneMode, SixDrawingsKeepTheSnapshotsOfTheFourBeforeTheLast) {
  platform::testing::TaggedCaptureBackend captures;
  platform::ScopedCaptureBackend scoped(&captures);
  Join();
  // A weak pointer watches the first snapshot without keeping it alive, so it can show that the
  // game let go of it.
  std::weak_ptr<platform::Texture> first;
  for (int drawing = 1; drawing <= 6; ++drawing) {
    ASSERT_EQ(Draw(DrawingOf(drawing % 2 ? "b" : "m")).status, 200);
    EXPECT_EQ(captures.Requests().size(), static_cast<size_t>(drawing - 1))
        << "a drawing is kept as a snapshot when the next one comes";
    // At the second drawing the list holds just the snapshot of the first, so front() is the one
    // that must be dropped later.
    if (drawing == 2) first = f.C().texLis.front();
    h.RunFrames(1);
    // "b" has two strokes and "m" three, so a leftover from the drawing before would change the
    // count. It is read after a frame, by which time the old strokes must be gone.
    EXPECT_EQ(f.C().PhoneStrokes().size(), drawing % 2 ? 2u : 3u) << "the earlier drawing's strokes are gone";
  }
  // Comparing with the request's own tag leaves the tag out of the check; the camera and the 1920
  // x 1080 size are what count.
  for (const auto& request : captures.Requests())
    EXPECT_EQ(request, (platform::testing::TaggedCaptureBackend::Request{"shotCam", 1920, 1080, request.tag}));
  std::vector<int> shown;
  for (const auto& image : f.C().rawImage) {
    ASSERT_NE(image->texture, nullptr);
    EXPECT_EQ(image->texture->Width(), 960);
    EXPECT_EQ(image->texture->Height(), 540);
    shown.push_back(platform::testing::TaggedCaptureBackend::TagOf(*image->texture));
  }
  // Six drawings make five captures, tagged 1 to 5. Four places hold 5, 4, 3 and 2, so capture 1
  // has been pushed out.
  EXPECT_EQ(shown, (std::vector<int>{5, 4, 3, 2})) << "newest first";
  EXPECT_EQ(f.C().texLis.size(), 4u);
  EXPECT_TRUE(first.expired()) << "the dropped snapshot is freed";
  // An empty drawing still counts as the next one: the sixth is captured as tag 6 before its
  // strokes are cleared.
  EXPECT_EQ(Draw(R"({"pinyin":"b","lines":[]})").status, 200);
  h.RunFrames(1);
  EXPECT_TRUE(f.C().PhoneStrokes().empty()) << "no strokes clear the drawing";
  EXPECT_EQ(platform::testing::TaggedCaptureBackend::TagOf(*f.C().rawImage[0]->texture), 6);
}

// Draws the quarters of the drawing's rectangle (1343 x 829 from 350 across and 1 down) in four colours.
class QuarterCapture final : public platform::CaptureBackend {
 public:
  platform::PixelImage RenderView(const platform::Camera&, const platform::DrawList&, int width, int height) override {
    platform::PixelImage picture;
    picture.width = width;
    picture.height = height;
    // Filling with 255 sets the alpha once, since the loop writes only the first three bytes of
    // each pixel.
    picture.rgba.resize(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = picture.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
        // Red marks the left half and green the upper half, split at x = 350 + 671 = 1021 and y =
        // 1 + 414 = 415. The quarters are therefore red and green, green alone, red alone, and
        // neither.
        p[0] = x < 350 + 1343 / 2 ? 255 : 0;
        p[1] = y < 1 + 829 / 2 ? 255 : 0;
        p[2] = 0;
      }
    return picture;
  }
};

TEST_F(PhoneMode, TheSnapshotHoldsTheWholeRectangleOfTheDrawing) {
  QuarterCapture quarters;
  platform::ScopedCaptureBackend scoped(&quarters);
  Join();
  ASSERT_EQ(Draw(DrawingOf("b")).status, 200);
  // The second drawing is what makes the game capture the first.
  ASSERT_EQ(Draw(DrawingOf("m")).status, 200);
  ASSERT_EQ(f.C().texLis.size(), 1u);
  const platform::Texture& picture = *f.C().texLis[0];
  ASSERT_EQ(picture.Width(), 960);
  ASSERT_EQ(picture.Height(), 540);
  // The threshold of 128 leaves room for colours blended when the capture is scaled.
  auto red_green = [&](int x, int y) {
    const uint8_t* p = picture.Rgba().data() + (static_cast<size_t>(y) * 960 + x) * 4;
    return std::pair(p[0] > 128, p[1] > 128);
  };
  // The middle of 960 x 540 is (480, 270), and the probes lie 10 pixels to each side. Column 470
  // comes from about x = 1007 in the capture and column 490 from about 1035, either side of 1021.
  // A crop shifted by some 15 pixels, or a flipped picture, would change a colour.
  EXPECT_EQ(red_green(470, 260), std::pair(true, true)) << "the rectangle's middle falls on the picture's";
  EXPECT_EQ(red_green(490, 260), std::pair(false, true));
  EXPECT_EQ(red_green(470, 280), std::pair(true, false));
  EXPECT_EQ(red_green(955, 535), std::pair(false, false)) << "its far corner is in the picture";
}

TEST_F(PhoneMode, TheReplaySpeaksOnlyForAKeyOfTheUnit) {
  struct Case {
    const char* written;
    const char* drawn;  // the model's key
    Strings heard;
  };
  // "m" is heard stroke by stroke and then by name, while "zh" gives only its name. "p" has a
  // model but is not among the unit's keys, so it is drawn in silence. "qq" has no model of its
  // own, so "a" is drawn, also in silence.
  const Case cases[] = {
      {"m", "m", {"diyibi", "dierbi", "disanbi", "m"}},
      {"zh", "zh", {"zh"}},
      {"p", "p", {}},
      {"qq", "a", {}},
  };
  Join();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // Doubled braces are how fmt writes a literal brace. One stroke is sent whatever the letter,
    // so what is heard follows the key and not the number of strokes written.
    ASSERT_EQ(Draw(fmt::format(R"({{"pinyin":"{}","lines":[[[1,2],[3,4]]]}})", c.written)).status, 200);
    const size_t before = f.Played().size();
    f.C().Video_Btn2->Press();
    EXPECT_TRUE(f.C().LetterObj->ActiveSelf());
    EXPECT_FALSE(f.C().lineObjParentTran->ActiveSelf()) << "the drawing makes way for the model";
    EXPECT_TRUE(f.C().phone4x3->gameObject().ActiveSelf());
    // The button becoming interactable again marks the end of the replay, so the checks below see
    // the drawing restored.
    ASSERT_TRUE(h.RunUntil([&] { return f.C().Video_Btn2->Interactable(); }, 3000));
    EXPECT_EQ(f.Animator().letter, c.drawn);
    // Kept in one vector so that both iterators below belong to the same container.
    const Strings played = f.Played();
    EXPECT_EQ(Strings(played.begin() + before, played.end()), c.heard);
    EXPECT_TRUE(f.C().lineObjParentTran->ActiveSelf());
    EXPECT_TRUE(f.C().zimu_Img->gameObject().ActiveSelf());
    EXPECT_FALSE(f.C().phone4x3->gameObject().ActiveSelf());
    h.RunFrames(1);
    EXPECT_EQ(f.C().LetterObj->GetChild(2)->ChildCount(), 0u) << "the outlines are gone";
    // isPlaying can last longer than the button's pause, so the next case waits for it too.
    ASSERT_TRUE(h.RunUntil([&] { return !f.C().isPlaying; }, 200));
  }
}

TEST_F(PhoneMode, TheReplayButtonBeforeAnyDrawingDoesNothing) {
  Join();
  const std::string before = f.Animator().letter;
  // The button is not interactable until something is drawn, so the handler is called directly to
  // test its own guard.
  f.C().ButtonTwoClick();
  h.RunFrames(200);
  EXPECT_EQ(f.Animator().letter, before) << "nothing replayed as \"a\"";
  EXPECT_FALSE(f.C().LetterObj->ActiveSelf());
}

TEST_F(PhoneMode, LeavingWithOkRestartsTheRoundDealtAnewAndNoSendsBack) {
  TraceHelper::ClassIn("writing");
  f.C().huihe = 3;  // "v": five pictures
  f.C().Init();
  ASSERT_TRUE(f.UntilPicking());
  // Taken before phone mode, to be compared with the order dealt after leaving it.
  const Strings dealt = f.Dealt();
  Join();
  ASSERT_EQ(Draw(DrawingOf("b")).status, 200);
  f.Single().Press();
  EXPECT_TRUE(f.QuitPanel().ActiveSelf());
  // No is listed before OK, so the question's first control is the one that stays in phone mode.
  EXPECT_EQ(Focus(), (std::vector<platform::GameObject*>{&f.QuitNo().gameObject(), &f.QuitOk().gameObject()}));
  f.QuitNo().Press();
  EXPECT_FALSE(f.QuitPanel().ActiveSelf());
  // No restores the focus of the state it was asked in, here a joined phone with a drawing.
  EXPECT_EQ(Focus(), (std::vector<platform::GameObject*>{&f.C().Video_Btn2->gameObject(), &f.Single().gameObject()}));
  EXPECT_TRUE(f.C().PhoneJoined());
  f.Single().Press();
  f.QuitOk().Press();
  EXPECT_FALSE(f.C().InPhoneMode());
  EXPECT_FALSE(f.QuitPanel().ActiveSelf());
  EXPECT_TRUE(f.Double().gameObject().ActiveSelf());
  EXPECT_FALSE(f.Single().gameObject().ActiveSelf());
  EXPECT_TRUE(f.C().Panel_One->ActiveSelf());
  EXPECT_EQ(f.C().huihe, 3);
  EXPECT_NE(f.Dealt(), dealt) << "dealt anew";
  h.RunFrames(1);
  EXPECT_TRUE(f.C().PhoneStrokes().empty());
  ASSERT_TRUE(f.UntilPicking()) << "the round starts again from its model";
  EXPECT_EQ(f.C().currentZimu, "v");
  const auto traces = TraceHelper::PendingRecords();
  EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [](const auto& r) { return r.tags == "exit_play_together"; }));
}

TEST_F(PhoneMode, NoWhileWaitingKeepsTheFocusOnTheQrPanel) {
  f.Double().Press();
  f.Single().Press();
  f.QuitNo().Press();
  // The question was asked before any phone joined, so No returns to the two controls of the
  // waiting state, without the replay button.
  EXPECT_EQ(Focus(), (std::vector<platform::GameObject*>{&f.Single().gameObject(), f.QrPanel().GetChild(1)}));
  EXPECT_TRUE(f.C().WaitingForPhone());
}

TEST_F(PhoneMode, EnteringDuringTheModelStopsTheRound) {
  f.C().huihe = 1;
  f.C().Init();
  f.Game().Advance(2.0);  // the model of "m" is being drawn
  ASSERT_TRUE(f.C().isPlaying);
  f.Double().Press();
  // Twenty seconds would let a model left running finish and open the picking, which would replace
  // the focus checked below.
  f.Game().Advance(20);
  EXPECT_EQ(f.C().huihe, 1);
  EXPECT_EQ(Focus(), (std::vector<platform::GameObject*>{&f.Single().gameObject(), f.QrPanel().GetChild(1)}))
      << "no picking of the round opened inside phone mode";
  EXPECT_FALSE(f.C().Panel_One->ActiveSelf());
}

TEST_F(PhoneMode, EnteringDuringTheWinSequenceStopsIt) {
  for (const std::string& picture : f.C().answer_Lis) {
    // The mask holds input back after an accepted pick, so each answer waits for it to hide.
    // Picking in the order of answer_Lis suits every key's rule.
    ASSERT_TRUE(h.RunUntil([&] { return !f.C().maskPanel->ActiveSelf(); }, 400));
    ASSERT_TRUE(f.Pick(picture));
  }
  ASSERT_TRUE(h.RunUntil([&] { return f.C().isBlue; }, 200));
  f.Double().Press();
  // Time enough for a win sequence still running to raise huihe to the next round.
  f.Game().Advance(20);
  EXPECT_EQ(f.C().huihe, 0) << "the round does not move on in phone mode";
  EXPECT_EQ(f.C().currentZimu, "b");
  // Join presses the phone-mode button again although a phone is already awaited; that must leave
  // the game waiting, so the page load still joins.
  Join();
  f.Single().Press();
  f.QuitOk().Press();
  EXPECT_EQ(f.C().huihe, 0);
  ASSERT_TRUE(f.UntilPicking()) << "the round starts again";
}

TEST_F(PhoneMode, LeavingInTheSecondBeforeTheEndEndsThePart) {
  const int last = static_cast<int>(f.C().question_Lis.size()) - 1;
  f.C().huihe = last;
  f.C().Init();
  ASSERT_TRUE(f.UntilPicking());
  for (const std::string& picture : f.C().answer_Lis) {
    ASSERT_TRUE(h.RunUntil([&] { return !f.C().maskPanel->ActiveSelf(); }, 400));
    ASSERT_TRUE(f.Pick(picture));
  }
  // huihe one past the last index means the last win sequence has moved on, but the part has not
  // yet called Next. Entering phone mode in this gap must not cancel the ending.
  ASSERT_TRUE(h.RunUntil([&] { return f.C().huihe == last + 1; }, 2000));
  f.Double().Press();  // in the second before Navigator::Next
  f.Single().Press();
  f.QuitOk().Press();
  ASSERT_TRUE(h.RunUntil([&] { return f.Game().Menu().Count("Next") == 1; }, 200));
  // Another 100 frames, over a second and a half, give a second Next time to appear. Leaving with
  // OK must not add one to the pending call.
  h.RunFrames(100);
  EXPECT_EQ(f.Game().Menu().Count("Next"), 1);
  EXPECT_FALSE(h.log().Contains("AddressSanitizer"));
}

TEST_F(PhoneMode, NothingLeftOnTheMenuCallsTheGameOnceItsSceneIsGone) {
  Join();
  // The menu's buttons, the web server and the static events outlive the game's scene, so a
  // listener left on one of them would call into a destroyed controller.
  ASSERT_TRUE(f.Game().LoadScene(Navigator::kRootScene));
  h.RunFrames(2);
  EXPECT_EQ(PY_Jiayouzhan::GameController::_instance.Get(), nullptr);
  EXPECT_FALSE(f.Server()._complex_handler.hasListener);
  for (platform::Button* button : {&f.Single(), &f.Double(), &f.QuitOk(), &f.QuitNo()})
    EXPECT_EQ(button->on_click.RuntimeListenerCount(), 0u) << button->gameObject().Name();
  EXPECT_EQ(PY_Jiayouzhan::LinerenderAnimation::writeStep.Count(), 0u);
  EXPECT_EQ(PY_Jiayouzhan::LinerenderAnimation::writeAutoFinish.Count(), 0u);
  // The server still serves the page by itself, while a drawing needs the game's listener and gets
  // 500.
  EXPECT_EQ(f.Http("/").status, 200);
  EXPECT_EQ(Draw(DrawingOf("b")).status, 500) << "no listener is left";
}

}  // namespace
}  // namespace writing_test
