#pragma once
// Makes the quiz games' components nameable in scene documents under their TypeName() forms:
// "QEV_Math_Dati_1_0.DT_Controller", "CommonGame_2_0.AgainDaTi_Controller", "PY_Shequ.GameController",
// "PY_Shequ.QuestionPanel", "PY_Shequ.PreOverPanel", "PY_Shequ.OverPanel", "PY_Shequ.PKController", "PY_Shequ.Cards",
// "Loading", "ZJYFS_Controller",
// "Fanfankan_1_0.GameController", "Fanfankan_1_0.Panel", "Fanfankan_1_0.ButtonController",
// "ExpandingPart.TZYS_Controller". Call once at start-up, on the main thread, before the first scene loads.

namespace games::quiz {

void RegisterQuizComponents();

}  // namespace games::quiz
