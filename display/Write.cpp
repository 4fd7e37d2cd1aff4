// (placeholder until the renderer lands)
#include "Write.h"
RECTL bmpRecl = {0, 0, 640, 480};
HPS ihps = 0;
void WriteLines(unsigned long) {}
void PaintRoutine(unsigned long) {}
void WriteLine(LineStruct*, int, int) {}
void Write(int, int, long, long, unsigned char, LineStruct*) {}
void WriteParentes(int, long, long, unsigned char, LineStruct*, int, ItemStruct*) {}
