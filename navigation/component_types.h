#pragma once
// Registers the components of this layer with the shared component registry, so that scene documents and object
// templates (the menu canvas among them) can hold them, each under its TypeName(). Call once at start-up, on the
// main thread; calling again replaces the same entries.

namespace QEVUtils_1_0 {

void RegisterNavigationComponents();

}  // namespace QEVUtils_1_0
