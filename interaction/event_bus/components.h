#pragma once
// Makes the event bus's scene components nameable in scene documents: "CorvixEngine.INIT",
// "CorvixEngine.TempEventTest" (method "Input") and "demogame". Call once at start-up, on the main thread,
// before the first scene loads.

namespace CorvixEngine {

void RegisterEventBusComponents();

}  // namespace CorvixEngine
