#pragma once
// Makes the writing game's components nameable in scene documents under their TypeName() forms
// ("PY_Jiayouzhan.GameController", "PY_Jiayouzhan.ButtonController", "PY_Jiayouzhan.LinerenderAnimation",
// "PY_Jiayouzhan.DrawLineRender", "PY_Jiayouzhan.PhoneLine", "PY_Jiayouzhan.CZwriteGuiHandler"). Call once at
// start-up, on the main thread, before the first scene loads.

namespace PY_Jiayouzhan {

void RegisterWritingComponents();

}  // namespace PY_Jiayouzhan
