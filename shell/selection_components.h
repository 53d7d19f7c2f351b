#pragma once
// Registers the components of the start-up and selection scenes (the start-up scene's Logo, the selection
// controller, its page stack and widgets) with the shared component registry, each under its TypeName(), so that
// their scene documents can hold them. Call once at start-up, on the main thread; calling again replaces the same
// entries.

namespace RootScene {

void RegisterSelectionComponents();

}  // namespace RootScene
