// The ink box of a display list: the box of the marks a painter draws, as
// opposed to the layout's box (a radical's tail, descenders and limits that
// reach left of their item lie outside the latter). Glyphs count with the
// box of their outline at their em box, strokes with the pixels the bitmap
// painter covers. Used by the EPS bounding box and the cropped vector pages.
#pragma once

#include "display/DisplayList.h"

// In list coordinates (layout pixels, x right, y upward, the first line's
// top at 0). empty when nothing draws.
struct InkBox {
  bool empty = true;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  void Add(double ax0, double ay0, double ax1, double ay1);
};

// The ink of every primitive of a list, glyphs measured on the fonts of the
// off-screen presentation space. halfBars: fraction bars of half their
// strokes, as the EPS painter draws them.
InkBox InkOf(const DisplayList& list, bool halfBars = false);
// The ink of the primitives from first to end, drawn with metrics m.
InkBox InkOfRange(const Metrics& m, const Primitive* first, const Primitive* end, bool halfBars = false);
