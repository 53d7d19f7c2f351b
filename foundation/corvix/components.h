#pragma once
// Makes the framework's scene components nameable in scene documents and templates, under their TypeName()
// forms: "CorvixEngine.ScaleButton", "CorvixEngine.UIFocus", "WinDiff" (method "SetDiff"),
// "CommonShaders_1_0.Sprites_Stroke" (method "Refresh"), "CorvixEngine.CustomLayout" and the registry
// "CorvixEngine.CorGlobal" (placed in the first scene). Call once at start-up,
// on the main thread, before the first scene loads.

namespace CorvixEngine {

void RegisterComponents();

}  // namespace CorvixEngine
