// The screen renderer: draws the laid-out formula into the off-screen one-bit
// image and copies it into the equation window.
#pragma once

#include "../editor/structs.h"
#include "../platform/pmtypes.h"

extern RECTL bmpRecl;  // the off-screen image: 0, 0, width, height
extern HPS ihps;       // where the primitives draw

// The paint presentation space of a window and the rectangle to repaint, and
// the end of painting: installed by the window layer. While they are null,
// PaintRoutine paints into hpsVurk over EqRecl.
extern HPS (*BeginPaintHook)(HWND hwnd, RECTL* update);
extern void (*EndPaintHook)(HPS hps);

void WriteLines(unsigned long hps);
void PaintRoutine(unsigned long hwnd);
void WriteLine(LineStruct* line, int Ypos, int Xpos);
void Write(int x, int y, long font, long size, unsigned char str, LineStruct* line);
void WriteParentes(int x, long font, long size, unsigned char str, LineStruct* line, int Height, ItemStruct* item);
