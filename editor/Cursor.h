// Cursor movement through the tree: the arrow keys, Home and End, with and
// without Ctrl. Line and Item hold the result of the mouse hit test
// (FindCursorPos in editor/Commands.h, which also places the caret).
#pragma once

#include "editor/structs.h"

extern LineStruct* Line;  // hit-test result
extern ItemStruct* Item;

void CursorRight();
void CursorLeft();
void CursorUp();
void CursorDown();
void CursorHome();
void CursorEnd();
void CTRLCursorHome();
void CTRLCursorEnd();
