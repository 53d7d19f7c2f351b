#pragma once
// What qev sets up before its first scene, apart from the host (window, sound, options), so that tests and
// benchmarks start the application the same way: every component type the documents name, the built-in scene
// documents, and the asset lookup of documents through the resource loader. Main thread, once per engine.
//
// Built-in scenes: "Logo" (the start-up scene, where the application begins), "RootScene" (the lesson selection),
// "Empty" (a camera and nothing else, what benchmarks compare with), the platform's and the interaction kit's
// demos "Demo" and "Kit/Demo" (fixtures of the tests) and the kit's event-network setup "Kit/EventSetup". The lesson
// parts are scene documents inside the unit bundles.

#include <string>
#include <string_view>

#include "platform/scene/engine.h"

namespace qev {

inline constexpr const char* kFirstScene = "Logo";
inline constexpr const char* kEmptyScene = "Empty";

void SetUpApplication(platform::Engine& engine);

// Whether `name` can be loaded as the first scene: a built-in scene, or a scene in a unit or common bundle already
// on the device (those bundles are opened for it).
bool PrepareFirstScene(platform::Engine& engine, std::string_view name);

}  // namespace qev
