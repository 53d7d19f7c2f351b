#pragma once
// Scripted key presses for qev --keys: entries separated by commas, each FRAME:KEY or FRAME:KEY*HOLD, where FRAME is
// the frame (from 1) at which the key goes down, KEY a key name (LeftArrow, RightArrow, UpArrow, DownArrow, Return,
// KeypadEnter, Escape, Backspace, A to Z, Alpha0 to Alpha9, PageUp, PageDown, ...) and HOLD the frames it stays
// down (1 when left out). Example: "30:RightArrow,60:Return*5".

#include <string>
#include <string_view>

#include "platform/input/input.h"

namespace qev {

// Adds the script's presses to `keys`. False, with `error` naming the bad entry, when any entry is malformed; then
// nothing is added.
bool ParseKeyScript(std::string_view script, platform::ScriptedInput& keys, std::string& error);

}  // namespace qev
