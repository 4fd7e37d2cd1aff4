// The one-bit bitmap painter and the screen renderer built on it. PaintList
// draws a display list into the bitmap selected in a presentation space
// (the screen image, the bitmap export, the clipboard); WriteLines draws the
// window's list (ScreenList, made by the last CalcFormular) into a fresh
// off-screen image the size of the formula and copies it, inverted, into the
// equation window; a paint request only copies the last image again.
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

RECTL bmpRecl = {0, 0, 640, 480};
POINTL ImageOrigin = {0, 0};
bool ImageIsWhole = true;
RECTL ViewSelection = {0, 0, 0, 0};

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

// The window copy: the formula image's row ySkip below its top at the rectangle's top, column xSkip at its left
// (the bitmap holds the image from ImageOrigin on).
void CopyPoints(POINTL pts[3]) {
  pts[0] = {EqRecl.xLeft, EqRecl.yBottom};
  pts[1] = {EqRecl.xRight, EqRecl.yTop};  // the upper right corner (the same as the size while the rectangle starts at 0, 0)
  pts[2] = {(LONG)xSkip - ImageOrigin.x, bmpRecl.yTop - (EqRecl.yTop - EqRecl.yBottom) - ySkip - ImageOrigin.y};
}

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

HBITMAP CreateImageBitmap(HPS hps, SIZEL size) {
  BITMAPINFOHEADER2 bmp{};
  bmp.cbFix = sizeof(BITMAPINFOHEADER2);
  bmp.cx = (ULONG)(size.cx > 0 ? size.cx : 0);
  bmp.cy = (ULONG)(size.cy > 0 ? size.cy : 0);
  bmp.cPlanes = 1;
  bmp.cBitCount = 1;
  return GpiCreateBitmap(hps, &bmp, 0, nullptr, nullptr);
}

// Rows of the view and its margin in the list's y (y = 0 at the image's top):
// the window shows y from -(height + ySkip) to -ySkip.
constexpr LONG ViewMargin = 32;
LONG ViewTop() { return -(LONG)ySkip + ViewMargin; }
LONG ViewBottom() { return -(EqRecl.yTop - EqRecl.yBottom) - (LONG)ySkip - ViewMargin; }

bool ListCoversView(const DisplayList& list) {
  return list.whole || (list.bandTop >= ViewTop() && list.bandBottom <= ViewBottom());
}

// The part of the formula image (columns and rows, y up from its bottom) the
// window shows, with a margin, inside the image.
RECTL VisiblePart(SIZEL full) {
  constexpr LONG margin = ViewMargin;
  const LONG w = EqRecl.xRight - EqRecl.xLeft, h = EqRecl.yTop - EqRecl.yBottom;
  auto clamp = [](LONG v, LONG hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
  RECTL part;
  part.xLeft = clamp(((LONG)xSkip - margin) & ~7L, full.cx);
  part.xRight = clamp((LONG)xSkip + w + margin, full.cx);
  part.yBottom = clamp(full.cy - h - ySkip - margin, full.cy);
  part.yTop = clamp(full.cy - ySkip + margin, full.cy);
  if (part.xRight <= part.xLeft || part.yTop <= part.yBottom) part = {0, 0, full.cx, full.cy};  // nothing in view
  return part;
}

// Whether ScreenList was built since the last layout: a layout without a
// window leaves it unbuilt until the list is asked for (WindowList).
bool ScreenListMade = false;

void BuildScreenList(bool whole) {
  ScreenListMade = true;
  const Metrics screen = ScreenMetrics();
  if (whole)
    BuildDisplayList(*Formel, screen, FormelSize, &ScreenList);
  else  // a band a little larger than the view, so that small scrolls need no new list
    BuildDisplayList(*Formel, screen, FormelSize, &ScreenList, (int)(ViewTop() + 4 * ViewMargin),
                     (int)(ViewBottom() - 4 * ViewMargin));
}

void DropScreenList() {
  ScreenList.prims.clear();  // no box of it may outlive its item
  ScreenList.boxes.clear();
  ScreenList.lines.clear();
  ScreenList.whole = false;
  ScreenListMade = false;
}

const DisplayList& WindowList() {
  if (!ScreenListMade) BuildScreenList(hpsVurk == 0);
  return ScreenList;
}

bool ShowPlaceholders = true;

bool IsEmptyPlace(const ItemBox& b) {
  const LineStruct* l = b.line;
  return l && b.item && b.item == l->FirstItem && l->NrOfItems == 1 && (l->ParentItem || l->ParentMItem);
}

RECTL PlaceholderRect(const ItemBox& b) {
  const int size = b.item->Size >= 0 && b.item->Size < 4 ? b.item->Size : 0;
  const LONG w = std::max<LONG>(4, Heights[size] * 2 / 5);
  return {b.x, b.y, b.x + w, b.y + std::max(4, b.height)};
}

// A dotted rectangle, every other pixel of its edges, for each empty place of
// the window's list, in list coordinates moved by (left, top) as the image is.
void DrawPlaceholders(unsigned long hps, int top, int left) {
  for (const ItemBox& b : ScreenList.boxes) {
    if (!IsEmptyPlace(b)) continue;
    const RECTL r = PlaceholderRect(b);
    auto dot = [&](LONG x, LONG y) {
      RECTL p = {x + left, y + top, x + left + 1, y + top + 1};
      WinFillRect(hps, &p, CLR_BLACK);
    };
    for (LONG x = r.xLeft; x < r.xRight; x += 2) dot(x, r.yBottom), dot(x, r.yTop - 1);
    for (LONG y = r.yBottom; y < r.yTop; y += 2) dot(r.xLeft, y), dot(r.xRight - 1, y);
  }
}

// The formula's image (width rounded up past the next multiple of 8, H0/8
// spare rows): the whole of it, or, when it is copied inverted into the window
// (hps not 0), the part the window shows with a margin; items outside it are
// not drawn.
void WriteLines(unsigned long hps) {
  const bool window = hps != 0 && hpsVurk != 0;
  if (window ? !ListCoversView(ScreenList) : !ScreenList.whole) BuildScreenList(!window);
  const SIZEL full = ImageSize(ScreenList);
  bmpRecl = {0, 0, full.cx, full.cy};
  const RECTL part = window ? VisiblePart(full) : RECTL{0, 0, full.cx, full.cy};
  ImageOrigin = {part.xLeft, part.yBottom};
  ImageIsWhole = part.xLeft == 0 && part.yBottom == 0 && part.xRight == full.cx && part.yTop == full.cy;
  const SIZEL size = {part.xRight - part.xLeft, part.yTop - part.yBottom};

  GpiSetBitmap(hpsMemory, 0);
  if (bmpMemory) GpiDeleteBitmap(bmpMemory);
  bmpMemory = CreateImageBitmap(hpsMemory, size);
  GpiSetBitmap(hpsMemory, bmpMemory);
  RECTL all = {0, 0, size.cx, size.cy};
  WinFillRect(hpsMemory, &all, CLR_BACKGROUND);
  // The list's y = 0 lies at image row full.cy, bitmap row full.cy - yBottom.
  const int top = (int)(full.cy - part.yBottom), left = (int)-part.xLeft;
  if (window) {
    const RECTL inList = {part.xLeft, part.yBottom - full.cy, part.xRight, part.yTop - full.cy};
    PaintList(ScreenList, hpsMemory, top, left, &inList);
  } else {
    PaintList(ScreenList, hpsMemory, top, left, nullptr);
  }

  if (window && ShowPlaceholders) DrawPlaceholders(hpsMemory, top, left);
  // The selection inverted in the window's image (the inverted copy of the rectangle onto itself).
  if (window && ViewSelection.xRight > ViewSelection.xLeft && ViewSelection.yTop > ViewSelection.yBottom) {
    const LONG x0 = ViewSelection.xLeft + left, x1 = ViewSelection.xRight + left;
    const LONG y0 = ViewSelection.yBottom + top, y1 = ViewSelection.yTop + top;
    POINTL sel[3] = {{x0, y0}, {x1, y1}, {x0, y0}};
    GpiBitBlt(hpsMemory, hpsMemory, 3, sel, ROP_NOTSRCCOPY, BBO_IGNORE);
  }
  if (hps != 0 && hpsVurk != 0) {
    POINTL pts[3];
    CopyPoints(pts);
    WinFillRect(hpsVurk, &EqRecl, CLR_BACKGROUND);
    GpiBitBlt(hpsVurk, hpsMemory, 3, pts, ROP_NOTSRCCOPY, BBO_IGNORE);
  }
}

// A paint request: clear the update rectangle, the ruler strip above the drawing rectangle, and the last image copied in again; no layout, no drawing.
void PaintRoutine(unsigned long hwnd) {
  RECTL update = EqRecl;
  const bool hooked = BeginPaintHook != nullptr;
  HPS hps = hooked ? BeginPaintHook(hwnd, &update) : hpsVurk;
  if (!hps) return;
  WinFillRect(hps, &update, CLR_BACKGROUND);
  if (Ruler != 0 && hpsRuler != 0 && hpsVurk != 0) {
    POINTL ruler[3] = {{EqRecl.xLeft, EqRecl.yTop}, {EqRecl.xRight, EqRecl.yTop + 10}, {0, 0}};
    GpiBitBlt(hpsVurk, hpsRuler, 3, ruler, ROP_SRCCOPY, BBO_IGNORE);
  }
  POINTL pts[3];
  CopyPoints(pts);
  GpiBitBlt(hps, hpsMemory, 3, pts, ROP_NOTSRCCOPY, BBO_IGNORE);
  if (hooked && EndPaintHook) EndPaintHook(hps);
}
