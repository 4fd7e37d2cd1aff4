// Cursor movement through the tree, caret placement with scrolling, and the
// mouse hit test.
#pragma once

#include "display/Globals.h"  // xSkip, ySkip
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
