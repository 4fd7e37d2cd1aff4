// Caret placement and the mouse hit test.
#pragma once

#include "editor/structs.h"

// Hides the caret and draws the laid-out formula into the equation window.
void RedrawView();
void PlaceCursor();
void FindCursorPos(unsigned xpos, unsigned ypos);
void CheckLine(LineStruct* line, unsigned x, unsigned y);
