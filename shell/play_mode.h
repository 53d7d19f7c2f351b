#pragma once
// The play-mode part of the in-game menu, as games see it: the interface a game with a phone mode implements so
// that it can be bound to the part ("Bind" on the menu object "playmode"). Main thread only.

#include <string>

class PlayMode {
 public:
  // A game with a phone mode. The part calls it only through its own wiring of the mode buttons and the
  // phone-link server, which a game may clear ("ClearMode") to wire them itself.
  class DoubleMode {
   public:
    virtual ~DoubleMode() = default;
    virtual void OnModeChanged(int v) = 0;              // 1 play together, 0 single again
    virtual void OnMessaged(const std::string& v) = 0;  // a message from the phone
    virtual void OnScanSucceed() = 0;                   // a phone opened the page
  };
};
