// The ink box of a display list (see Ink.h): each primitive kind by its own
// rule, on the geometry helpers the painters share, glyph outlines measured
// by the platform's fonts in font units (no size is set on any face).
#include "display/Ink.h"

#include <algorithm>

#include "display/Globals.h"
#include "platform/ftface.h"

void InkBox::Add(double ax0, double ay0, double ax1, double ay1) {
  if (empty) {
    x0 = ax0, y0 = ay0, x1 = ax1, y1 = ay1;
    empty = false;
    return;
  }
  x0 = std::min(x0, ax0), y0 = std::min(y0, ay0);
  x1 = std::max(x1, ax1), y1 = std::max(y1, ay1);
}

namespace {

struct InkWalk {
  const Metrics& m;
  InkBox& box;
  bool halfBars;

  // A glyph's outline box in an em box w by h at base-line origin (x, y).
  void Outline(const Primitive& p, double x, double y, double w, double h) {
    double gx0, gy0, gx1, gy1;
    if (platform::GlyphInkBox(hpsMemory, FontLcid(p.font, p.size), p.code, w, h, &gx0, &gy0, &gx1, &gy1))
      box.Add(x + gx0, y + gy0, x + gx1, y + gy1);
  }
  // Pixel (x, y) covers x..x+1 and y..y+1; n strokes reach n - 1 rows lower.
  void Points(const POINTL* pts, int count, int n) {
    for (int i = 0; i < count; ++i) box.Add(pts[i].x, pts[i].y - (n - 1), pts[i].x + 1, pts[i].y + 1);
  }

  // Glyph: the outline at its size's square em box.
  void Glyph(const Primitive& p) { Outline(p, p.x, p.y, m.H(p.size), m.H(p.size)); }
  // Stretched: the outline in a box its size wide and `height` high.
  void Stretched(const Primitive& p) { Outline(p, p.x, StretchedBase(p, 0), m.H(p.size), p.height); }
  // Fraction bar: the rows of its strokes (or half of them) from x to x2.
  void FractionBar(const Primitive& p) {
    const int n = halfBars ? StrokeCount(m, p.size) / 2 : StrokeCount(m, p.size);
    if (n <= 0) return;
    const POINTL ends[2] = {{p.x, BarRow(p, m, 0, 0)}, {p.x2, BarRow(p, m, 0, 0)}};
    Points(ends, 2, n);
  }
  // Radical: its five points, swept down by its strokes.
  void Radical(const Primitive& p) {
    const int n = StrokeCount(m, p.size);
    if (n <= 0) return;
    POINTL pts[5];
    RadicalPath(p, m, 0, 0, pts);
    Points(pts, 5, n);
  }
  // Line accent: its figure's points, swept down by its strokes.
  void LineAccent(const Primitive& p) {
    const int n = AccentStrokes(p, m);
    POINTL pts[MaxAccentPoints];
    bool move[MaxAccentPoints];
    const int count = n > 0 ? AccentPath(p, m, 0, 0, pts, move) : 0;
    Points(pts, count, n);
  }
  // Dots: squares DotSide wide from row y down.
  void Dots(const Primitive& p) {
    const int s = DotSide(p, m);
    int left[2];
    const int count = DotLefts(p, m, left);
    for (int i = 0; i < count; ++i) box.Add(left[i], p.y + 1 - s, left[i] + s, p.y + 1);
  }

  // End of a top-level line: no mark.
  void LineEnd(const Primitive&) {}
};

}  // namespace

InkBox InkOf(const DisplayList& list, bool halfBars) {
  return InkOfRange(list.metrics, list.prims.data(), list.prims.data() + list.prims.size(), halfBars);
}

InkBox InkOfRange(const Metrics& m, const Primitive* first, const Primitive* end, bool halfBars) {
  InkBox box;
  InkWalk w{m, box, halfBars};
  for (const Primitive* p = first; p != end; ++p) PaintPrimitive(w, *p);
  return box;
}
