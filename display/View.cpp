// The equation window's view (see View.h): the window formula's layout in its
// style, its picture drawn off-screen and copied, inverted, into the window,
// and the boxes the caret, the selection and the hit test read.
//
// Classic: the one-bit painter (display/Write.h) draws the display list;
// Math: the bitmap export's painter draws the layout's page, so that the
// window shows the pixels of the bitmap export at the screen's resolution.
// In the window only the part in view and a margin is drawn.
#include "display/View.h"

#include <algorithm>
#include <cmath>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"

MathPagePainterFn MathPagePainter = nullptr;

namespace {

// Rows of the view and its margin in picture pixels (y = 0 at the picture's
// top): the window shows y from -(height + ySkip) to -ySkip.
constexpr LONG ViewMargin = 32;
LONG ViewTop(const View& v) { return -(LONG)v.ySkip + ViewMargin; }
LONG ViewBottom(const View& v) { return -(v.rect.yTop - v.rect.yBottom) - (LONG)v.ySkip - ViewMargin; }

bool ListCoversView(const View& v) {
  return v.list.whole || (v.list.bandTop >= ViewTop(v) && v.list.bandBottom <= ViewBottom(v));
}

// The part of the picture (columns and rows, y up from its bottom) the window
// shows, with a margin, inside the picture.
RECTL VisiblePart(const View& v, SIZEL full) {
  constexpr LONG margin = ViewMargin;
  const LONG w = v.rect.xRight - v.rect.xLeft, h = v.rect.yTop - v.rect.yBottom;
  auto clamp = [](LONG x, LONG hi) { return x < 0 ? 0 : (x > hi ? hi : x); };
  RECTL part;
  part.xLeft = clamp(((LONG)v.xSkip - margin) & ~7L, full.cx);
  part.xRight = clamp((LONG)v.xSkip + w + margin, full.cx);
  part.yBottom = clamp(full.cy - h - v.ySkip - margin, full.cy);
  part.yTop = clamp(full.cy - v.ySkip + margin, full.cy);
  if (part.xRight <= part.xLeft || part.yTop <= part.yBottom) part = {0, 0, full.cx, full.cy};  // nothing in view
  return part;
}

// The window copy: the picture's row ySkip below its top at the rectangle's
// top, column xSkip at its left (the bitmap holds the picture from
// imageOrigin on).
void CopyPoints(const View& v, POINTL pts[3]) {
  pts[0] = {v.rect.xLeft, v.rect.yBottom};
  pts[1] = {v.rect.xRight, v.rect.yTop};
  pts[2] = {(LONG)v.xSkip - v.imageOrigin.x,
            v.image.yTop - (v.rect.yTop - v.rect.yBottom) - v.ySkip - v.imageOrigin.y};
}

// The Classic list: every line (whole), or a band a little larger than the
// view, so that small scrolls need no new list.
void BuildList(View& v, bool whole) {
  v.listMade = true;
  v.items.clear();
  const Metrics screen = ScreenMetrics();
  if (whole)
    BuildDisplayList(*Formel, screen, v.size, &v.list);
  else
    BuildDisplayList(*Formel, screen, v.size, &v.list, (int)(ViewTop(v) + 4 * ViewMargin),
                     (int)(ViewBottom(v) - 4 * ViewMargin));
}

// The Math layout at the screen's resolution and its page.
void BuildMath(View& v) {
  v.mathMade = true;
  v.items.clear();
  v.scale = Resolution / 72.0;
  long w = 0, h = 0;
  if (LayoutMath(*Formel, CurrentMathSettings, &v.math, &v.mathLines)) {
    MathPageBox(v.math, v.scale, &v.pageX0, &v.pageTop, &w, &h);
    // A margin of whole pixels, about 2 points, around the bitmap export's
    // page: the formula keeps clear of the window's edges and the ruler.
    const long pad = std::max(2L, std::lround(2 * v.scale));
    v.pageX0 -= pad / v.scale;
    v.pageTop += pad / v.scale;
    w += 2 * pad;
    h += 2 * pad;
  } else {
    v.pageX0 = v.pageTop = 0;
  }
  v.size = {(LONG)w, (LONG)h};
}

// The view's layout made, if it was left to be made on demand.
void Ensure(View& v) {
  if (v.style == StyleMath) {
    if (!v.mathMade) BuildMath(v);
  } else if (!v.listMade) {
    BuildList(v, v.window == 0);
  }
}

long Px(double points, double scale) { return std::lround(points * scale); }

// The height of a Classic item's size (size 0 for a size out of range).
long SizeHeight(const Metrics& m, const ItemStruct* item) {
  return m.heights[item->Size >= 0 && item->Size < NumSizes ? item->Size : 0];
}

// A dotted rectangle, every other pixel of its edges, for each empty place,
// in picture pixels moved by (left, top) as the image is.
void DrawPlaceholders(View& v, HPS hps, int top, int left) {
  for (const ViewItem& b : ViewItems(v)) {
    if (!IsEmptyPlace(b)) continue;
    const RECTL r = PlaceholderRect(v, b);
    auto dot = [&](LONG x, LONG y) {
      RECTL p = {x + left, y + top, x + left + 1, y + top + 1};
      WinFillRect(hps, &p, CLR_BLACK);
    };
    for (LONG x = r.xLeft; x < r.xRight; x += 2) dot(x, r.yBottom), dot(x, r.yTop - 1);
    for (LONG y = r.yBottom; y < r.yTop; y += 2) dot(r.xLeft, y), dot(r.xRight - 1, y);
  }
}

// A fresh image of a size selected into hpsMemory: white, or holding bits.
void NewImage(View& v, SIZEL size, const unsigned char* bits) {
  GpiSetBitmap(hpsMemory, 0);
  if (v.bitmap) GpiDeleteBitmap(v.bitmap);
  v.bitmap = CreateImageBitmap(hpsMemory, size, bits);
  GpiSetBitmap(hpsMemory, v.bitmap);
}

// Empties the Classic list and the boxes read from either layout.
void ClearList(View& v) {
  v.list.prims.clear();
  v.list.boxes.clear();
  v.list.lines.clear();
  v.list.whole = false;
  v.listMade = false;
  v.items.clear();
}

}  // namespace

void MathPageBox(const MathLayout& layout, double scale, double* x0, double* top, long* w, long* h) {
  double ix0, iy0, ix1, iy1;
  MathInk(layout, &ix0, &iy0, &ix1, &iy1);
  ix0 = std::min(ix0, 0.0);
  ix1 = std::max(ix1, layout.width);
  iy0 = std::min(iy0, -layout.depth);
  iy1 = std::max(iy1, layout.height);
  *x0 = std::floor(ix0 * scale) / scale;
  *top = std::ceil(iy1 * scale) / scale;
  const double pw = std::ceil(ix1 * scale) / scale - *x0, ph = *top - std::floor(iy0 * scale) / scale;
  *w = std::max(1L, std::lround(pw * scale));
  *h = std::max(1L, std::lround(ph * scale));
}

void LayoutView(View& v) {
  const Metrics screen = ScreenMetrics();
  v.size = LayoutFormel(Formel, screen);
  v.style = Formel->Style == StyleMath ? StyleMath : StyleClassic;
  // The Math layout is kept: the next one sets again only the lines edited.
  ClearList(v);
  v.mathMade = false;
  // With a window the picture's layout is made now, to be drawn; without one,
  // when the caret, a selection or a click needs it (often nothing does: the
  // batch converter's last layout is read only by the dump).
  if (v.style == StyleMath)
    BuildMath(v);
  else if (v.window)
    BuildList(v, false);
}

void DropViewList(View& v) {
  ClearList(v);
  v.math = MathLayout();
  v.mathMade = false;
}

const DisplayList& ViewList(View& v) {
  if (!v.listMade) BuildList(v, v.window == 0);
  return v.list;
}

const std::vector<ViewItem>& ViewItems(View& v) {
  Ensure(v);
  if (!v.items.empty()) return v.items;
  if (v.style == StyleMath) {
    const double s = v.scale;
    for (const MathBox& b : v.math.boxes)
      v.items.push_back({const_cast<ItemStruct*>(b.item), const_cast<LineStruct*>(b.line), Px(b.x - v.pageX0, s),
                         Px(b.y - v.pageTop, s), Px(b.width, s), Px(b.height, s), Px(b.depth, s), Px(b.size, s)});
    // The deepest box holding a point wins: nested lines before the items
    // holding them (deepest first, in their order within a depth; each
    // box's depth is found once).
    std::vector<unsigned> depth(v.items.size());
    unsigned deepest = 0;
    for (size_t i = 0; i < v.items.size(); i++) {
      depth[i] = v.items[i].line ? LineDepth(v.items[i].line) : 0;
      deepest = std::max(deepest, depth[i]);
    }
    std::vector<size_t> start(deepest + 2, 0);
    for (unsigned d : depth) start[deepest - d + 1]++;
    for (size_t k = 1; k < start.size(); k++) start[k] += start[k - 1];
    std::vector<ViewItem> sorted(v.items.size());
    for (size_t i = 0; i < v.items.size(); i++) sorted[start[deepest - depth[i]]++] = v.items[i];
    v.items.swap(sorted);
  } else {
    const Metrics& m = v.list.metrics;
    for (const ItemBox& b : v.list.boxes)
      v.items.push_back({b.item, b.line, b.x, b.y, m.W(b.item->Font, (unsigned)b.item->Size, b.item->Value),
                         b.height, 0, SizeHeight(m, b.item)});
  }
  return v.items;
}

bool FindViewItem(View& v, const ItemStruct* item, ViewItem* out) {
  if (!item) return false;
  Ensure(v);
  if (v.style != StyleMath) {
    const ItemBox* b = FindBox(v.list, item);
    if (!b) return false;
    const Metrics& m = v.list.metrics;
    *out = {b->item, b->line, b->x, b->y, m.W(item->Font, (unsigned)item->Size, item->Value), b->height, 0,
            SizeHeight(m, item)};
    return true;
  }
  for (const MathBox& b : v.math.boxes)
    if (b.item == item && b.line) {
      *out = {const_cast<ItemStruct*>(b.item), const_cast<LineStruct*>(b.line), Px(b.x - v.pageX0, v.scale),
              Px(b.y - v.pageTop, v.scale), Px(b.width, v.scale), Px(b.height, v.scale), Px(b.depth, v.scale),
              Px(b.size, v.scale)};
      return true;
    }
  return false;
}

bool ViewLineExtent(View& v, const LineStruct* line, long* up, long* down) {
  if (!line) return false;
  Ensure(v);
  if (v.style != StyleMath) {
    *up = line->Ytop;
    *down = line->Ymin;
    return true;
  }
  for (const MathBox& b : v.math.boxes)
    if (!b.item && b.line == line) {
      *up = Px(b.height, v.scale);
      *down = Px(b.depth, v.scale);
      return true;
    }
  return false;
}

bool IsEmptyPlace(const ViewItem& b) {
  const LineStruct* l = b.line;
  return l && b.item && b.item == l->FirstItem && l->NrOfItems == 1 && (l->ParentItem || l->ParentMItem);
}

// At its end item, two fifths of its size wide; Classic as high as the
// item, Math seven tenths of its size high, both on the base line; never
// above the picture's top row (an empty numerator's item reaches above the
// formula's top, and its box would lose its top edge there).
RECTL PlaceholderRect(const View& v, const ViewItem& b) {
  const LONG x = (LONG)b.x, y = (LONG)b.y;
  const LONG w = std::max<LONG>(4, (LONG)(b.em * 2 / 5));
  const LONG h = (LONG)(v.style == StyleMath ? b.em * 7 / 10 : b.up);
  return {x, y, x + w, std::min<LONG>(0, y + std::max<LONG>(4, h))};
}

void DrawView(View& v, unsigned long hps) {
  const bool window = hps != 0 && v.window != 0;
  int top = 0, left = 0;
  if (v.style == StyleMath) {
    Ensure(v);
    // In the window the part in view and a margin, as for Classic.
    const SIZEL full = v.size;
    const RECTL part = window ? VisiblePart(v, full) : RECTL{0, 0, full.cx, full.cy};
    std::vector<unsigned char> bits;
    const bool drawn = MathPagePainter && v.math.font &&
                       MathPagePainter(v.math, v.scale, v.pageX0, v.pageTop, full.cx, full.cy, part, &bits);
    NewImage(v, {part.xRight - part.xLeft, part.yTop - part.yBottom}, drawn ? bits.data() : nullptr);
    v.image = {0, 0, full.cx, full.cy};
    v.imageOrigin = {part.xLeft, part.yBottom};
    v.imageWhole = part.xLeft == 0 && part.yBottom == 0 && part.xRight == full.cx && part.yTop == full.cy;
    top = (int)(full.cy - part.yBottom), left = (int)-part.xLeft;
  } else {
    if (window ? !v.listMade || !ListCoversView(v) : !v.listMade || !v.list.whole) BuildList(v, !window);
    const SIZEL full = ImageSize(v.list);
    v.image = {0, 0, full.cx, full.cy};
    const RECTL part = window ? VisiblePart(v, full) : RECTL{0, 0, full.cx, full.cy};
    v.imageOrigin = {part.xLeft, part.yBottom};
    v.imageWhole = part.xLeft == 0 && part.yBottom == 0 && part.xRight == full.cx && part.yTop == full.cy;
    NewImage(v, {part.xRight - part.xLeft, part.yTop - part.yBottom}, nullptr);
    RECTL all = {0, 0, part.xRight - part.xLeft, part.yTop - part.yBottom};
    WinFillRect(hpsMemory, &all, CLR_BACKGROUND);
    // The list's y = 0 lies at picture row full.cy, bitmap row full.cy - yBottom.
    top = (int)(full.cy - part.yBottom), left = (int)-part.xLeft;
    if (window) {
      const RECTL inList = {part.xLeft, part.yBottom - full.cy, part.xRight, part.yTop - full.cy};
      PaintList(v.list, hpsMemory, top, left, &inList);
    } else {
      PaintList(v.list, hpsMemory, top, left, nullptr);
    }
  }
  if (window && v.showPlaceholders) DrawPlaceholders(v, hpsMemory, top, left);
  // The selection inverted in the window's image (the inverted copy of the rectangle onto itself).
  const RECTL& sel = v.selection;
  if (window && sel.xRight > sel.xLeft && sel.yTop > sel.yBottom) {
    const LONG x0 = sel.xLeft + left, x1 = sel.xRight + left;
    const LONG y0 = sel.yBottom + top, y1 = sel.yTop + top;
    POINTL pts[3] = {{x0, y0}, {x1, y1}, {x0, y0}};
    GpiBitBlt(hpsMemory, hpsMemory, 3, pts, ROP_NOTSRCCOPY, BBO_IGNORE);
  }
  if (window) {
    POINTL pts[3];
    CopyPoints(v, pts);
    WinFillRect(v.window, &v.rect, CLR_BACKGROUND);
    GpiBitBlt(v.window, hpsMemory, 3, pts, ROP_NOTSRCCOPY, BBO_IGNORE);
  }
}

void PaintView(View& v, unsigned long hwnd) {
  RECTL update = v.rect;
  const bool hooked = BeginPaintHook != nullptr;
  HPS hps = hooked ? BeginPaintHook(hwnd, &update) : v.window;
  if (!hps) return;
  WinFillRect(hps, &update, CLR_BACKGROUND);
  if (Ruler != 0 && hpsRuler != 0 && v.window != 0) {
    POINTL ruler[3] = {{v.rect.xLeft, v.rect.yTop}, {v.rect.xRight, v.rect.yTop + 10}, {0, 0}};
    GpiBitBlt(v.window, hpsRuler, 3, ruler, ROP_SRCCOPY, BBO_IGNORE);
  }
  POINTL pts[3];
  CopyPoints(v, pts);
  GpiBitBlt(hps, hpsMemory, 3, pts, ROP_NOTSRCCOPY, BBO_IGNORE);
  if (hooked && EndPaintHook) EndPaintHook(hps);
}
