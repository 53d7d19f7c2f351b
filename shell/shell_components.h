#pragma once
// Makes the shell's components nameable in scene documents and templates (the menu canvas, the start-up and the
// selection scenes among them), each under its TypeName(), and fills the by-name dispatcher's tables:
// "GameAnswerPart" ("Do", a no-argument callback), "JindutiaoController" and "JinDuTiao_Controller" ("DoShowStar",
// an integer). Call once at start-up on the main thread, after the layers below registered theirs; calling again
// replaces the same entries.

namespace RootScene {

void RegisterShellComponents();

}  // namespace RootScene
