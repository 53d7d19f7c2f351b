#pragma once
// The demo scene qev shows until the application's own start-up replaces it: a title in Chinese and pinyin, three
// buttons that the arrow keys and Return (or the mouse) press through the UI pointer, a status line, a cursor, and
// a few world sprites and lines behind the canvas. Each click is logged as "qev demo: clicked <button>"; the exit
// button quits.

#include <string>

#include "platform/scene/scene.h"

namespace qev {

inline constexpr const char* kDemoSceneName = "Demo";

void BuildDemoScene(platform::Scene& scene);

}  // namespace qev
