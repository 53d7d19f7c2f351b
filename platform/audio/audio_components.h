#pragma once
// Makes the audio layer's component types known to scene documents ("AudioSource": its clip by resource path, and
// Play, Stop, Pause and UnPause for event bindings). Call once at start-up; calling again changes nothing. Main
// thread only.

namespace platform {

void RegisterAudioComponents();

}  // namespace platform
