// The one-bit bitmap painter of display lists, and the screen renderer: the
// window's list drawn into the off-screen image and copied into the
// equation window.
#pragma once

#include "display/DisplayList.h"
#include "platform/pmtypes.h"

extern RECTL bmpRecl;        // the formula's off-screen image: 0, 0, width, height
extern POINTL ImageOrigin;   // where in that image the bitmap drawn last starts (0, 0 for the whole)
extern bool ImageIsWhole;    // the bitmap drawn last holds the whole image

// Draws a list into the bitmap selected in hps, the list's y = 0 at row top
// and its x = 0 at column left; with a part (in the list's coordinates), what
// falls wholly outside it is skipped.
void PaintList(const DisplayList& list, HPS hps, int top, int left = 0, const RECTL* part = nullptr);
// The image a list is drawn in: width (cx with its three low bits set) + 1,
// height cy + H0/8.
SIZEL ImageSize(const DisplayList& list);
// A one-bit bitmap of a size for hps (0 when it cannot be made).
HBITMAP CreateImageBitmap(HPS hps, SIZEL size);

// The window's display list from the laid-out formula: every line (whole),
// or the lines the view can show and a margin.
void BuildScreenList(bool whole);
// Empties the window's list after a layout without a window: it is made,
// whole, when something asks for it (WindowList).
void DropScreenList();
// The window's list, made first when the last layout left it to be made on
// demand. The caret, the selection and the hit test read it through here.
const DisplayList& WindowList();

// The selection the window shows inverted: a rectangle in the list's
// coordinates (y up, 0 at the formula's top); empty for none. Set by the
// editing code before it draws.
extern RECTL ViewSelection;

void WriteLines(unsigned long hps);
void PaintRoutine(unsigned long hwnd);
