// The one-bit bitmap painter of display lists (the screen image, the bitmap
// export, the clipboard).
#pragma once

#include "display/DisplayList.h"
#include "platform/pmtypes.h"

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
// A one-bit bitmap of a size for hps (0 when it cannot be made), white, or
// holding bits (rows bottom first, padded to 4 bytes, ink 1).
HBITMAP CreateImageBitmap(HPS hps, SIZEL size, const unsigned char* bits = nullptr);
