#pragma once
// The interaction kit's demo scene "Kit/Demo" (content/resources/Scenes/Kit/Demo.scene.json): a UI piece to
// drag onto its target, where it snaps, with a badge that follows it; a crate dragged with the pointer; a
// ball pulled by a target joint along a track it is held on, inside the track's area; and a goal box that
// lights up when the ball is in it.
//
// The wiring a scene's game code would do lives here as components the document names:
//   "qev.KitSnapper"     on a piece with DragUI and AdsorbUI: at the release, snaps it onto the target when
//   within
//                        the snapping distance, else sends it back where the press began;
//   "qev.KitPathRider"   on a body: after each update, holds it on `path` (a ConstraintPath) and shows the
//   fraction
//                        of the path it has come along in `label`;
//   "qev.KitTriggerLamp" on an object with a Collider2DTrigger: tints `lamp` and sets `label` while something
//   is in.
// Main thread only.

#include "platform/scene/engine.h"

namespace qev {

inline constexpr const char* kKitDemoSceneName = "Kit/Demo";
inline constexpr const char* kKitDemoScenePath = "Scenes/Kit/Demo";  // among the built-in resources

// Registers the kit's and the demo's component types and the scene document under kKitDemoSceneName.
void RegisterKitDemo(platform::Engine& engine);

}  // namespace qev
