// What the in-process benchmarks start from: the empty formula after the
// editor's start-up pair of keys (a space and a Backspace set the fonts up),
// at 100 dpi and without the ruler, as vurk2-batch starts.
#pragma once

#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/Process.h"
#include "editor/structs.h"

inline void StartEmptyFormula() {
  Resolution = 100;
  Ruler = 0;
  StartHeadless();
  FirstTime = 1;
  ProcessKeyboard(0x20, 0, 0);
  ProcessKeyboard(8, 0, 0);
}
