#pragma once
// Flags that outlive scene loads, shared by the flash-card contest and the selection screen's card panel. Main
// thread only; Reset puts them back as at start-up (tests).

struct StaticData {
  static inline int current_index = 0;  // not read by anyone
  static inline bool isFirst = true;    // not read by anyone
  // True from start-up; the contest's restart button sets it again.
  static inline bool isReset = true;
  // Set whenever the contest is left for the selection screen; the card panel opens and clears it.
  static inline bool isShowCardPanel = false;

  static void Reset() {
    current_index = 0;
    isFirst = true;
    isReset = true;
    isShowCardPanel = false;
  }
};
