#pragma once
// Makes the microphone's scene component nameable in scene documents: "CorvixEngine.MicTrigger". Call once at
// start-up, on the main thread, before the first scene loads.

namespace CorvixEngine {

void RegisterMicComponents();

}  // namespace CorvixEngine
