// Cursor movement through the tree, caret placement with scrolling, and the
// mouse hit test.
#pragma once

#include "structs.h"

extern unsigned xSkip;  // horizontal scroll offset of the view
extern int ySkip;       // vertical scroll offset of the view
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
