#pragma once
// The interaction kit's event-network setup scene "Kit/EventSetup"
// (content/resources/Scenes/Kit/EventSetup.scene.json): the role, the two address rows, the port, the confirm button
// and a test panel that exchanges texts with the other devices. Confirm loads the scene at build index 1. Main thread
// only.
//
// The remote reaches the controls through the menu's input hub, as in a game: "qev.KitSetupNavigation" puts the
// screen's grid navigator (`screen`) on the hub's stack when the scene starts, keeps its targets to the controls that
// show (`controls` in order; the host-address field only while the role is not the host), and, while the role list
// (`role`) is open, puts a second navigator (`list`) over the list's entries on top.

#include "platform/scene/engine.h"

namespace qev {

inline constexpr const char* kKitSetupSceneName = "Kit/EventSetup";
inline constexpr const char* kKitSetupScenePath = "Scenes/Kit/EventSetup";  // among the built-in resources

// Registers the event bus's, the camera's and the microphone's component types and the setup scene document.
void RegisterKitSetup(platform::Engine& engine);

// Before the first scene: the type registry, holding the event-network parameters that the setup screen stored
// ("init.json") when they are usable. The bus reads them once, when something first uses it; without this a bus
// made on the setup screen itself (its test panel) would never join the network chosen in an earlier run.
void PrepareEventNetwork(platform::Engine& engine);

}  // namespace qev
