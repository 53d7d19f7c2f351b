#pragma once
// Makes the UI layer's component types known to scene documents: each under its TypeName() ("Canvas", "Image",
// "Button", ...), RectTransform as the rect type (a document object's "rect"). Documents reach sprites and
// textures by resource path and bind the controls' events (a button's "on_click", a slider's "on_value_changed")
// to the method tables below. Call once at start-up, before documents are built; calling again changes nothing.
// Main thread only.

namespace platform {

void RegisterUiComponents();

}  // namespace platform
