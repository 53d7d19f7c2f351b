/*
 * Drives AudioSource through a headless engine frame by frame and checks its state, its clock and
 * the ordered lines that the audio side records. A frame lasts 1/64 s, so the times used here are
 * exact in binary and can be compared without drift. Most tests build a Speaker, call the source,
 * run a counted number of frames and look one frame before and at the expected end. The recorded
 * lines show commands such as play and stop, while a clip that runs out by itself adds none.
 */
#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/testing/headless_engine.h"

namespace platform::testing {
namespace {

// 0.5 s is 32 frames of 1/64 s.
constexpr int kClipFrames = 32;

// Creates an object with one source and a silent clip of 0.5 s. It keeps plain pointers to what
// the engine made and frees nothing, so h must outlive it. The object name matters because it
// appears in the recorded audio lines.
struct Speaker {
  explicit Speaker(HeadlessEngine& h, std::string name = "Speaker") {
    object = h.engine().CreateObject(std::move(name));
    source = object->AddComponent<AudioSource>();
    source->SetClip(AudioClip::Silent("hello", 0.5));
  }
  GameObject* object;
  AudioSource* source;
};

TEST(AudioSource, PlayingAtOnceAfterPlayAndUntilTheClipsLength) {
  HeadlessEngine h;
  Speaker s(h);
  EXPECT_FALSE(s.source->IsPlaying());
  s.source->Play();
  EXPECT_TRUE(s.source->IsPlaying()) << "straight after play, before any frame";
  // After 31 of 32 frames the clock stands at 31/64 = 0.484375 s, the last frame on which the clip
  // still plays.
  h.RunFrames(kClipFrames - 1);
  EXPECT_TRUE(s.source->IsPlaying());
  EXPECT_DOUBLE_EQ(s.source->Time(), 0.5 - 1.0 / 64);
  h.RunFrames(1);
  EXPECT_FALSE(s.source->IsPlaying());
  EXPECT_DOUBLE_EQ(s.source->Time(), 0.5) << "a clip that ended stays at its length";
  EXPECT_EQ(h.audio().Lines(), std::vector<std::string>{"play hello on Speaker"});
}

TEST(AudioSource, StopPauseAndResume) {
  HeadlessEngine h;
  Speaker s(h);
  s.source->Play();
  h.RunFrames(8);
  s.source->Pause();
  EXPECT_FALSE(s.source->IsPlaying());
  // These 100 frames are longer than the whole clip, so a clock that ran on during the pause could
  // not still read 8/64 = 0.125 s.
  h.RunFrames(100);
  EXPECT_DOUBLE_EQ(s.source->Time(), 0.125);
  s.source->UnPause();
  EXPECT_TRUE(s.source->IsPlaying());
  // Another 23 frames bring the played total to 31, one short of the end.
  h.RunFrames(kClipFrames - 8 - 1);
  EXPECT_TRUE(s.source->IsPlaying());
  s.source->Stop();
  EXPECT_FALSE(s.source->IsPlaying());
  // Stop puts the clock back to zero, whereas a clip that ends by itself keeps its full length.
  EXPECT_DOUBLE_EQ(s.source->Time(), 0.0);
  EXPECT_EQ(h.audio().Lines(), (std::vector<std::string>{"play hello on Speaker", "pause hello on Speaker",
                                                         "resume hello on Speaker", "stop hello on Speaker"}));
}

TEST(AudioSource, PlayAgainRestartsFromTheBeginning) {
  HeadlessEngine h;
  Speaker s(h);
  s.source->Play();
  h.RunFrames(20);
  s.source->Play();
  // 20 + 31 = 51 frames have run since the first Play, more than the clip's 32, so it can only
  // still be playing if the second Play began at zero.
  h.RunFrames(kClipFrames - 1);
  EXPECT_TRUE(s.source->IsPlaying());
  EXPECT_EQ(h.audio().Lines(),
            (std::vector<std::string>{"play hello on Speaker", "stop hello on Speaker", "play hello on Speaker"}));
}

TEST(AudioSource, OneShotPlaysOverTheClipAndLeavesIt) {
  HeadlessEngine h;
  Speaker s(h);
  // The one-shot lasts 64 frames, twice the clip, so there is a stretch where it alone keeps
  // IsPlaying true while Time stays at the clip's end.
  auto ding = AudioClip::Silent("ding", 1.0);
  s.source->Play();
  s.source->PlayOneShot(ding);
  EXPECT_EQ(s.source->Clip()->Name(), "hello");
  h.RunFrames(kClipFrames);
  EXPECT_TRUE(s.source->IsPlaying()) << "the one-shot still plays";
  EXPECT_DOUBLE_EQ(s.source->Time(), 0.5);
  h.RunFrames(kClipFrames);
  EXPECT_FALSE(s.source->IsPlaying());
  EXPECT_EQ(h.audio().Lines(), (std::vector<std::string>{"play hello on Speaker", "play once ding on Speaker"}));
  s.source->PlayOneShot(nullptr);
  EXPECT_TRUE(h.log().Contains("PlayOneShot without a clip"));
}

TEST(AudioSource, LoopingPlaysOnAndTurningItOffEndsTheCurrentCycle) {
  HeadlessEngine h;
  Speaker s(h);
  s.source->SetLoop(true);
  s.source->Play();
  h.RunFrames(40);  // 0.625 s: a quarter into the second cycle
  EXPECT_TRUE(s.source->IsPlaying());
  EXPECT_DOUBLE_EQ(s.source->Time(), 0.125);
  s.source->SetLoop(false);
  // 40 + 23 = 63 frames is one short of two full cycles. The next frame completes the second
  // cycle, and with looping off the clock stops at 0.5 instead of wrapping to 0.
  h.RunFrames(23);
  EXPECT_TRUE(s.source->IsPlaying());
  h.RunFrames(1);
  EXPECT_FALSE(s.source->IsPlaying());
  EXPECT_DOUBLE_EQ(s.source->Time(), 0.5);
}

TEST(AudioSource, ADisabledSourceIsSilent) {
  HeadlessEngine h;
  Speaker s(h);
  s.source->Play();
  s.source->SetEnabled(false);
  EXPECT_FALSE(s.source->IsPlaying());
  s.source->Play();
  EXPECT_FALSE(s.source->IsPlaying());
  EXPECT_TRUE(h.log().Contains("Play refused"));
  // Enabling the source again does not bring the stopped clip back: the recorded lines at the end
  // hold a single play.
  s.source->SetEnabled(true);
  s.object->SetActive(false);
  s.source->PlayOneShot(AudioClip::Silent("ding", 1));
  EXPECT_FALSE(s.source->IsPlaying());
  EXPECT_EQ(h.audio().Lines(), (std::vector<std::string>{"play hello on Speaker", "stop hello on Speaker"}));
}

TEST(AudioSource, SeveralSourcesOnOneObjectAndClipChanges) {
  HeadlessEngine h;
  Speaker s(h);
  auto* music = s.object->AddComponent<AudioSource>();
  music->SetClip(AudioClip::Silent("music", 2));
  music->SetLoop(true);
  music->Play();
  s.source->Play();
  s.source->SetClip(AudioClip::Silent("other", 1));  // a new clip stops the old one
  EXPECT_FALSE(s.source->IsPlaying());
  EXPECT_TRUE(music->IsPlaying());
  s.source->Play();
  // Three seconds outlast both the 1 s clip and one cycle of the 2 s music, so only the looping
  // source is still playing.
  h.RunFrames(64 * 3);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_FALSE(s.source->IsPlaying());
  EXPECT_EQ(h.audio().Lines(), (std::vector<std::string>{"play music on Speaker", "play hello on Speaker",
                                                         "stop hello on Speaker", "play other on Speaker"}));
}

TEST(AudioSource, PlayOnAwakeAndNoClip) {
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("Quiet");
  auto* none = o->AddComponent<AudioSource>();
  none->Play();  // without a clip: nothing
  EXPECT_FALSE(none->IsPlaying());
  GameObject* later = h.engine().CreateObject("Later");
  // The object is inactive while the source is added and set up, so the clip and the flag are in
  // place when activation starts the playback.
  later->SetActive(false);
  auto* auto_play = later->AddComponent<AudioSource>();
  auto_play->SetClip(AudioClip::Silent("intro", 1));
  auto_play->play_on_awake = true;
  later->SetActive(true);
  EXPECT_TRUE(auto_play->IsPlaying());
}

TEST(AudioClip, LengthsAndTones) {
  auto tone = AudioClip::Tone("beep", 0.25, 440, 8000);
  EXPECT_DOUBLE_EQ(tone->Length(), 0.25);
  // 0.25 s at 8000 samples per second gives 2000 samples.
  EXPECT_EQ(tone->Samples().size(), 2000u);
  float peak = 0;
  for (float v : tone->Samples()) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.2f);
  EXPECT_LE(peak, 0.3f);
  // A negative length is taken as zero.
  EXPECT_DOUBLE_EQ(AudioClip::Silent("x", -1)->Length(), 0.0);
}

}  // namespace
}  // namespace platform::testing
