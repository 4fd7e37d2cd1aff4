// The one-bit bitmap painter. PaintList draws a display list into the bitmap
// selected in a presentation space (the screen image of display/View.h, the
// bitmap export, the clipboard).
//
// Image y grows upward: the list's y = 0 (the first line's top) lies at the
// image's top row. Characters are drawn in an em box of their size's height,
// stretched glyphs in a box as wide as their size's height and as high as the
// item; thick figures are StrokeCount one-pixel strokes one pixel apart, and
// a dot is a square as wide as the strokes are many (at least f).
#include "display/Write.h"

#include <algorithm>
#include <cmath>

#include "display/Calc.h"
#include "display/DisplayList.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Ink.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"

namespace {

struct Painter {
  HPS hps;
  const Metrics& m;
  int top;
  int left;  // added to every x: the bitmap's first column in the list's x

  void MoveTo(int x, int y) {
    POINTL p = {x + left, y};
    GpiMove(hps, &p);
  }
  void LineTo(int x, int y) {
    POINTL p = {x + left, y};
    GpiLine(hps, &p);
  }
  void Show(int x, int y, int boxW, int boxH, unsigned font, int size, unsigned code) {
    SIZEF box = {MAKEFIXED(boxW, 0), MAKEFIXED(boxH, 0)};
    GpiSetCharBox(hps, &box);
    GpiSetCharSet(hps, FontLcid(font, size));
    POINTL p = {x + left, y};
    if (font == FontUnicode) {
      const ULONG cp = code;
      GpiCodePointsAt(hps, &p, 1, &cp);
      return;
    }
    const char c = (char)code;
    GpiCharStringAt(hps, &p, 1, &c);
  }

  // A character in a box of its size's height at its base-line origin.
  void Glyph(const Primitive& p) {
    const int h = m.H(p.size);
    Show(p.x, top + p.y, h, h, p.font, p.size, p.code);
  }

  // A bracket or integral sign in a box as wide as its size and as high as the item.
  void Stretched(const Primitive& p) { Show(p.x, StretchedBase(p, top), m.H(p.size), p.height, p.font, p.size, p.code); }

  // Fraction bar: StrokeCount strokes from x to x2, each one pixel lower.
  void FractionBar(const Primitive& p) {
    const int n = StrokeCount(m, p.size);
    GpiSetLineWidth(hps, LINEWIDTH_NORMAL);
    for (int k = 0; k < n; ++k) {
      const int y = BarRow(p, m, top, k);
      MoveTo(p.x, y);
      LineTo(p.x2, y);
    }
  }

  // Radical: StrokeCount copies of its path, each one pixel lower.
  void Radical(const Primitive& p) {
    const int n = StrokeCount(m, p.size);
    GpiSetLineWidth(hps, LINEWIDTH_NORMAL);
    for (int k = 0; k < n; ++k) {
      POINTL pts[5];
      RadicalPath(p, m, top, k, pts);
      MoveTo(pts[0].x, pts[0].y);
      for (int i = 1; i < 5; ++i) LineTo(pts[i].x, pts[i].y);
    }
  }

  // Line accent: AccentStrokes copies of its figure at the line's top, each one pixel lower.
  void LineAccent(const Primitive& p) {
    const int n = AccentStrokes(p, m);
    GpiSetLineWidth(hps, LINEWIDTH_NORMAL);
    for (int k = 0; k < n; ++k) {
      POINTL pts[MaxAccentPoints];
      bool move[MaxAccentPoints];
      const int count = AccentPath(p, m, top, k, pts, move);
      if (count == 0) return;
      for (int i = 0; i < count; ++i) move[i] ? MoveTo(pts[i].x, pts[i].y) : LineTo(pts[i].x, pts[i].y);
    }
  }

  // Dots: one or two squares DotSide wide, drawn as one-pixel rows from row y down.
  void Dots(const Primitive& p) {
    const int s = DotSide(p, m), yd = top + p.y;
    int left[2];
    const int count = DotLefts(p, m, left);
    GpiSetLineWidth(hps, LINEWIDTH_NORMAL);
    for (int i = 0; i < count; ++i)
      for (int r = 0; r < s; ++r) {
        MoveTo(left[i], yd - r);
        LineTo(left[i] + s - 1, yd - r);
      }
  }

  // End of a top-level line: nothing to draw.
  void LineEnd(const Primitive&) {}
};

// A primitive's reach: a box, in the list's coordinates (y up), that holds
// every pixel it can mark, generously (a glyph's ink may overhang its box).
RECTL Reach(const Primitive& p, const Metrics& m) {
  const int h = m.H(p.size) > 0 ? m.H(p.size) : m.H(0);
  const int slack = 2 * m.H(0) + 4;
  switch (p.kind) {
    case PrimKind::Glyph: return {p.x - slack, p.y - h - slack, p.x + 2 * h + slack, p.y + h + slack};
    case PrimKind::Stretched:
      return {p.x - slack, p.y - p.height - slack, p.x + 2 * h + slack, p.y + 2 * p.height + slack};
    case PrimKind::FractionBar: return {p.x - slack, p.y - slack, p.x2 + slack, p.y + h + slack};
    case PrimKind::Radical:
      return {p.x - slack, p.y - p.a - h - slack, p.x + 3 * p.b + p.w + slack, p.y + p.height + slack};
    case PrimKind::LineAccent:
      return {p.x - slack, p.y - p.height - h - slack, p.x + p.w + slack, p.y + h + slack};
    case PrimKind::Dots: return {p.x - h - slack, p.y - h - slack, p.x + h + slack, p.y + slack};
    case PrimKind::LineEnd: break;
  }
  return {0, 0, 0, 0};
}

}  // namespace

void PaintList(const DisplayList& list, HPS hps, int top, int left, const RECTL* part) {
  Painter p{hps, list.metrics, top, left};
  auto paint = [&](size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
      const Primitive& prim = list.prims[i];
      if (part) {  // skip what falls wholly outside the part of the image drawn
        const RECTL r = Reach(prim, list.metrics);
        if (r.xRight < part->xLeft || r.xLeft > part->xRight || r.yTop < part->yBottom || r.yBottom > part->yTop)
          continue;
      }
      PaintPrimitive(p, prim);
    }
  };
  if (!part || list.lines.empty()) {
    paint(0, list.prims.size());
    return;
  }
  // Whole top-level lines far above or below the part are passed over.
  const int slack = 4 * list.metrics.H(0) + 8;
  size_t done = 0;
  for (const LineSpan& l : list.lines) {
    if (l.first > done) paint(done, l.first);  // anything between lines
    if (l.top + slack >= part->yBottom && l.bottom - slack <= part->yTop) paint(l.first, l.end);
    done = l.end;
  }
  paint(done, list.prims.size());
}

SIZEL ImageSize(const DisplayList& list) {
  return {(list.size.cx | 7) + 1, list.size.cy + list.metrics.H(0) / 8};
}

namespace {
// An image of the list's size grown to hold every mark with its margin.
RECTL FrameAround(const DisplayList& list, SIZEL image) {
  RECTL r = {0, -image.cy, image.cx, 0};
  const InkBox ink = InkOf(list);
  if (ink.empty) return r;
  const int margin = list.metrics.dpimult > 1 ? (int)list.metrics.dpimult : 1;
  r.xLeft = std::min<LONG>(r.xLeft, (LONG)std::floor(ink.x0) - margin);
  r.yBottom = std::min<LONG>(r.yBottom, (LONG)std::floor(ink.y0) - margin);
  r.xRight = std::max<LONG>(r.xRight, (LONG)std::ceil(ink.x1) + margin);
  r.yTop = std::max<LONG>(r.yTop, (LONG)std::ceil(ink.y1) + margin);
  return r;
}
}  // namespace

RECTL PictureFrame(const DisplayList& list) { return FrameAround(list, ImageSize(list)); }

RECTL SmoothFrame(const DisplayList& list) {
  return FrameAround(list, {list.size.cx, list.size.cy + list.metrics.H(0) / 8});
}

HBITMAP CreateImageBitmap(HPS hps, SIZEL size, const unsigned char* bits) {
  BITMAPINFOHEADER2 bmp{};
  bmp.cbFix = sizeof(BITMAPINFOHEADER2);
  bmp.cx = (ULONG)(size.cx > 0 ? size.cx : 0);
  bmp.cy = (ULONG)(size.cy > 0 ? size.cy : 0);
  bmp.cPlanes = 1;
  bmp.cBitCount = 1;
  return GpiCreateBitmap(hps, &bmp, 0, bits, nullptr);
}
