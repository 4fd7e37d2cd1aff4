// (placeholder until caret placement lands)
#include "Commands.h"
void PlaceCursor() {}
void FindCursorPos(unsigned, unsigned) {}
void CheckLine(LineStruct*, unsigned, unsigned) {}
