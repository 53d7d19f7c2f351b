#pragma once
// The demo scene qev shows until the application's own start-up replaces it: the document
// content/resources/Scenes/Demo.scene.json, with a title in Chinese and pinyin, three buttons that the arrow keys
// and Return (or the mouse) press through the input hub's virtual pointer and a grid navigator, a status line, a
// cursor, and a few world sprites and lines behind the canvas. Each click is logged as "qev demo: clicked <button>";
// the exit button quits.
//
// What a document cannot say lives here as components the document names: "qev.AttachToHub" (puts the navigator
// on the hub) and "qev.DemoActions" (the click log line, quitting).

#include "platform/scene/engine.h"

namespace qev {

inline constexpr const char* kDemoSceneName = "Demo";
inline constexpr const char* kDemoScenePath = "Scenes/Demo";  // among the built-in resources

// Makes every component type the application's documents use known: the platform's and the demo's. Once at start.
void RegisterAppComponents();
// Registers the component types and the demo scene document with the engine under kDemoSceneName.
void RegisterDemoScene(platform::Engine& engine);

}  // namespace qev
