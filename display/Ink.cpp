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
    const int n = StrokeCount(m, p.size);
    POINTL pts[5];
    bool move[5];
    const int count = n > 0 ? AccentPath(p, m, 0, 0, pts, move) : 0;
    Points(pts, count, n);
  }
  // Dots: two rows (the thick stroke) under row y, f or 5f wide about x.
  void Dots(const Primitive& p) {
    const int f = (int)m.forhold;
    if (p.code == AccentDot) box.Add(p.x - f / 2, p.y - 1, p.x - f / 2 + f, p.y + 1);
    else box.Add(p.x - 2 * f, p.y - 1, p.x + 2 * f, p.y + 1);
  }

  // End of a top-level line: no mark.
  void LineEnd(const Primitive&) {}
};

}  // namespace

InkBox InkOf(const DisplayList& list, bool halfBars) {
  InkBox box;
  InkWalk w{list.metrics, box, halfBars};
  for (const Primitive& p : list.prims) PaintPrimitive(w, p);
  return box;
}
