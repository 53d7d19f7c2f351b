#pragma once
// Makes the framework's scene components nameable in scene documents and templates, under their TypeName()
// forms: "CorvixEngine.ScaleButton", "CorvixEngine.UIFocus", "WinDiff" (method "SetDiff"),
// "CommonShaders_1_0.Sprites_Stroke" (method "Refresh") and "CorvixEngine.CustomLayout". Call once at start-up,
// on the main thread, before the first scene loads.

namespace CorvixEngine {

void RegisterComponents();

}  // namespace CorvixEngine
