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
// The frame of an exported bitmap file, in the list's coordinates: the image
// above (x from 0, y from -height to 0) grown where needed to hold every mark
// with a margin of dpimult pixels (at least one) on every side, so that no
// ink lies on a picture's outer rows and columns: the foot of an italic
// letter left of the origin, a bar's top.
RECTL PictureFrame(const DisplayList& list);
// The frame of the smooth pictures (PNG, SVG, PDF): the same from the
// formula's own width instead of the image's whole bytes, so that their
// sizes scale with the resolution.
RECTL SmoothFrame(const DisplayList& list);
// Its size.
inline SIZEL FrameSize(const RECTL& r) { return {r.xRight - r.xLeft, r.yTop - r.yBottom}; }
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
// Empty places (an empty numerator, script, root index, limit or matrix
// cell: a sub-line holding only its end item) are drawn in the window as
// dotted boxes while this is on (the default); never in an export.
extern bool ShowPlaceholders;
bool IsEmptyPlace(const ItemBox& b);
// The box of an empty place in list coordinates: at its end item, the item's
// height by two fifths of its size's height.
RECTL PlaceholderRect(const ItemBox& b);
void DrawPlaceholders(unsigned long hps, int top, int left);

void WriteLines(unsigned long hps);
void PaintRoutine(unsigned long hwnd);
