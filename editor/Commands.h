// Caret placement and the mouse hit test.
#pragma once

#include "structs.h"

void PlaceCursor();
void FindCursorPos(unsigned xpos, unsigned ypos);
void CheckLine(LineStruct* line, unsigned x, unsigned y);
