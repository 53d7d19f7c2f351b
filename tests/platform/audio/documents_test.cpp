/*
 * Builds a scene from JSON text and follows an audio source from its document fields to the
 * recorded playback. The component types are registered and the resource folder is set before the
 * scene is built, and an EventList then calls Play by its name.
 */
#include <gtest/gtest.h>

#include "platform/assets/resources.h"
#include "platform/audio/audio_components.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/event_list.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"
#include "platform/testing/scene_text.h"

namespace platform::testing {
namespace {

TEST(AudioDocuments, ASourceWithItsClipByPathPlaysWhenABindingCallsIt) {
  HeadlessEngine h;
  RegisterAudioComponents();
  Paths::SetResourcesFolder(SourceContent() / "resources");
  BuildSceneText(h.engine().ActiveScene(), R"([
    {"name": "Speaker", "components": [
      {"type": "AudioSource", "fields": {"clip": "Sounds/tone.wav", "volume": 0.5, "loop": true}}]}])");
  // The streamed text is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(h.log().Entries().empty()) << h.log().Entries().front().text;
  auto* source = h.engine().Find("Speaker")->GetComponent<AudioSource>();
  EXPECT_EQ(source->Clip(), Resources::Load<AudioClip>("Sounds/tone"));
  EXPECT_FLOAT_EQ(source->Volume(), 0.5f);
  EXPECT_TRUE(source->Loop());
  EventList calls;
  ASSERT_TRUE(calls.Add(*source, "Play"));
  calls.Invoke();
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(h.audio().Lines(), std::vector<std::string>{"play tone on Speaker"});
}

}  // namespace
}  // namespace platform::testing
