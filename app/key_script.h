#pragma once
// Scripted input for qev --keys: entries separated by commas.
//   FRAME:KEY or FRAME:KEY*HOLD   the key goes down at FRAME (from 1) and stays down HOLD frames (1 when left
//                                 out). KEY is a key name (LeftArrow, RightArrow, UpArrow, DownArrow, Return,
//                                 KeypadEnter, Escape, Backspace, A to Z, Alpha0 to Alpha9, PageUp, PageDown,
//                                 ...).
//   FRAME:PointerDown@X,Y         the primary pointer button goes down at X, Y;
//   FRAME:PointerMove@X,Y         the pointer moves to X, Y;
//   FRAME:PointerUp@X,Y           the primary button is released at X, Y.
// X and Y are screen pixels from the top left, as in a screenshot (numbers, fractions allowed). Example:
// "30:RightArrow,60:Return*5,90:PointerDown@640,360,95:PointerMove@700,360,100:PointerUp@700,360".

#include <string>
#include <string_view>

#include "platform/input/input.h"
#include "platform/ui/screen.h"

namespace qev {

// Adds the script's steps to `input`; pointer rows are turned into the engine's bottom-left pixels for a
// screen `screen_height` pixels high. False, with `error` naming the bad entry, when any entry is malformed;
// then nothing is added.
bool ParseKeyScript(std::string_view script, platform::ScriptedInput& input, std::string& error,
                    int screen_height = platform::Screen::kDefaultHeight);

}  // namespace qev
