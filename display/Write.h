// The one-bit bitmap painter of display lists, and the screen renderer: the
// window's list drawn into the off-screen image and copied into the
// equation window.
#pragma once

#include "display/DisplayList.h"
#include "platform/pmtypes.h"

extern RECTL bmpRecl;  // the off-screen image: 0, 0, width, height
extern HPS ihps;       // where the screen image is drawn

// Draws a list into the bitmap selected in hps, the list's y = 0 at row top.
void PaintList(const DisplayList& list, HPS hps, int top);
// The image a list is drawn in: width (cx with its three low bits set) + 1,
// height cy + H0/8.
SIZEL ImageSize(const DisplayList& list);
// A one-bit bitmap of a size for hps (0 when it cannot be made).
HBITMAP CreateImageBitmap(HPS hps, SIZEL size);

void WriteLines(unsigned long hps);
void PaintRoutine(unsigned long hwnd);
