// The screen renderer: draws the laid-out formula into the off-screen one-bit
// image and copies it into the equation window.
#pragma once

#include "formula/Formula.h"
#include "platform/pmtypes.h"

extern RECTL bmpRecl;  // the off-screen image: 0, 0, width, height
extern HPS ihps;       // where the primitives draw


void WriteLines(unsigned long hps);
void PaintRoutine(unsigned long hwnd);
void WriteLine(LineStruct* line, int Ypos, int Xpos);
void Write(int x, int y, long font, long size, unsigned char str, LineStruct* line);
void WriteParentes(int x, long font, long size, unsigned char str, LineStruct* line, int Height, ItemStruct* item);
