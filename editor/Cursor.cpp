// (placeholder until cursor movement lands)
#include "Cursor.h"
unsigned xSkip = 0;
int ySkip = 0;
LineStruct* Line = nullptr;
ItemStruct* Item = nullptr;
void CursorRight() {}
void CursorLeft() {}
void CursorUp() {}
void CursorDown() {}
void CursorHome() {}
void CursorEnd() {}
void CTRLCursorHome() {}
void CTRLCursorEnd() {}
