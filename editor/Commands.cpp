// The equation window's view (EqView) and what the editor does with it:
// caret placement and the mouse hit test, on the boxes of the view's layout
// (ViewItems: the Classic list or the Math layout). PlaceCursor lays the formula out,
// scrolls the view of the equation window so that the caret stays inside it,
// and shows a caret of two pixels by the current size's height; FindCursorPos
// puts the cursor before the item under a window point. The interpreter, the
// builders, the window procedures and the macro replay call them.
#include "editor/Commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "platform/pmwin.h"
#include "editor/Cursor.h"
#include "editor/FileOps.h"
#include "editor/Host.h"
#include "editor/Select.h"

View EqView;

void CalcFormular() { LayoutView(EqView); }

namespace {

// The line above a sub-line in the position sums: for a matrix cell the line
// holding the matrix, for any other sub-line the line holding its parent item.
const LineStruct* LineAbove(const LineStruct* line) {
  if (line->ParentMItem) return line->ParentMLine;
  if (line->ParentItem) return line->PrevLine;
  return nullptr;
}

// Absolute origin of a line: the sum of its own relative position and those of
// every line above it, up to and including the top-level line.
void AbsolutePosition(const LineStruct* line, long* x, long* y) {
  *x = 0;
  *y = 0;
  for (const LineStruct* l = line; l; l = LineAbove(l)) {
    *x += l->Xpos;
    *y += l->Ypos;
  }
}

// The view work asked for and not done yet, and whether it waits.
unsigned Pending = 0;
unsigned DeferDepth = 0;
bool DeferAlways = false;

// The caret item's left edge and base line in the window and its extent
// above and below, from the view's boxes (or, for an item the drawing does
// not reach, the tree's offsets). Classic: the height of the current size
// from the base line up; Math: the item's box, at least a quarter of its
// style's size below and three quarters above.
void CaretPoint(long* x, long* y, long* up, long* down) {
  long ix, iy;
  ViewItem box;
  const unsigned size = CurrentSize < 4 ? CurrentSize : 0;
  *up = Heights[size];
  *down = 0;
  if (FindViewItem(EqView, CurrentItem, &box)) {
    ix = box.x;
    iy = box.y;
    if (EqView.style == StyleMath) {
      *up = std::max(box.up, box.em * 3 / 4);
      *down = std::max(box.down, box.em / 4);
    }
  } else {
    AbsolutePosition(CurrentLine, &ix, &iy);
    ix += CurrentItem->Xpos;
    iy -= CurrentItem->Ypos;
  }
  *x = EqView.rect.xLeft + ix;
  *y = EqView.rect.yTop + iy;
}

// Scrolls the view so that the caret at window point (x, y) is inside it, in
// one step; true when the offsets changed.
//
// Horizontal: back to the left edge when the caret fits the width again; the
// caret 25 pixels left of the right edge when it would leave on the right;
// one size-0 height back when it comes near the left edge. The differences
// are compared as unsigned numbers, so a caret left of the view counts as
// beyond its right edge. Vertical, in size-0 heights: back to the top when
// the caret is well inside, up while it is too close to the top, down while
// it is below the bottom edge.
bool ScrollToCaret(long x, long y) {
  const RECTL& EqRecl = EqView.rect;
  unsigned& xSkip = EqView.xSkip;
  int& ySkip = EqView.ySkip;
  const unsigned oldX = xSkip;
  const int oldY = ySkip;
  const long h0 = Heights[0];
  const long W = EqRecl.xRight - EqRecl.xLeft - h0;
  if (W > x && xSkip != 0 && x > 0) xSkip = 0;
  if (static_cast<unsigned long>(static_cast<unsigned>(x - static_cast<long>(xSkip))) >
      static_cast<unsigned long>(static_cast<unsigned>(W))) {
    const long skip = x - EqRecl.xRight + h0 + 1;
    xSkip = skip > 0 ? static_cast<unsigned>(skip) : 0;  // never scroll left of the image
  }
  if (static_cast<unsigned>(x - static_cast<long>(xSkip)) < static_cast<unsigned>(EqRecl.xLeft + h0) &&
      xSkip != 0)
    xSkip = xSkip > static_cast<unsigned>(h0) ? xSkip - static_cast<unsigned>(h0) : 0;

  if (h0 > 0) {
    if (y > EqRecl.yBottom + h0 && ySkip != 0) ySkip = 0;
    while (y + ySkip > EqRecl.yTop - h0 && ySkip != 0) ySkip -= static_cast<int>(h0);
    while (y + ySkip < EqRecl.yBottom) ySkip += static_cast<int>(h0);
  }
  return xSkip != oldX || ySkip != oldY;
}

}  // namespace

bool DeferLayout = false;

void RequestView(unsigned work) {
  if (DeferLayout) return;  // a reader building into a scratch formula: it updates the view itself
  Pending |= work;
  if (DeferDepth == 0 && !DeferAlways) FlushView();
}

// The selection's rectangle in the view's picture: from the left edge of
// its first item to that of the item after it, over its line's extent.
static RECTL SelectionRect() {
  ItemStruct *first = nullptr, *stop = nullptr;
  SelectionRange(&first, &stop);
  ViewItem a, b;
  long up = 0, down = 0;
  if (!SelLine || !FindViewItem(EqView, first, &a) || !FindViewItem(EqView, stop, &b) ||
      !ViewLineExtent(EqView, SelLine, &up, &down))
    return {0, 0, 0, 0};
  return {(LONG)a.x, (LONG)(a.y - down), (LONG)b.x, (LONG)(a.y + up)};
}

void FlushView() {
  const unsigned work = Pending;
  Pending = 0;
  if (work & ViewLayout) CalcFormular();
  bool draw = (work & ViewDraw) != 0;
  // A selection made, changed or ended is drawn anew.
  const RECTL sel = HasSelection() ? SelectionRect() : RECTL{0, 0, 0, 0};
  if (std::memcmp(&sel, &EqView.selection, sizeof sel) != 0) {
    EqView.selection = sel;
    draw = true;
  }
  const bool caret = (work & ViewCaret) && CurrentLine && CurrentItem;
  long x = 0, y = 0, up = 0, down = 0;
  if (caret) {
    CaretPoint(&x, &y, &up, &down);
    if (!ViewFree() && ScrollToCaret(x, y)) draw = true;
  }
  if (draw) {
    host::HideCaret();
    if (EqView.window) DrawView(EqView, EqView.window);  // no window, no screen image
  }
  if (caret) host::ShowCaret(x - static_cast<long>(EqView.xSkip), y - down + EqView.ySkip, up + down);
}

bool ViewPending() { return Pending != 0; }

namespace {
// The caret and the edit count when the user last moved the view; on while
// the view is free.
struct {
  bool on = false;
  LineStruct* line = nullptr;
  ItemStruct* item = nullptr;
  unsigned size = 0;
  unsigned long edits = 0;
} Free;
}  // namespace

void FreeView() { Free = {true, CurrentLine, CurrentItem, CurrentSize, FormulaEdits}; }
void FollowCaret() { Free.on = false; }

bool ViewFree() {
  if (Free.on && (Free.line != CurrentLine || Free.item != CurrentItem || Free.size != CurrentSize ||
                  Free.edits != FormulaEdits))
    Free.on = false;
  return Free.on;
}

void DeferViewAlways(bool on) { DeferAlways = on; }

void DropCaretWork() { Pending &= ~static_cast<unsigned>(ViewCaret); }

ViewBatch::ViewBatch() { ++DeferDepth; }
ViewBatch::~ViewBatch() {
  if (--DeferDepth == 0 && !DeferAlways) FlushView();
}

void RedrawView() { RequestView(ViewDraw); }

void PlaceCursor() { RequestView(ViewLayout | ViewCaret); }

LineStruct* TopLevelLine(LineStruct* line) {
  while (const LineStruct* above = LineAbove(line)) line = const_cast<LineStruct*>(above);
  return line;
}

namespace {

// The last item of a line: its end item.
ItemStruct* EndItem(LineStruct* line) {
  ItemStruct* item = line->FirstItem;
  while (item && item->NextItem) item = item->NextItem;
  return item;
}

// A point on no item beside the lines: in the height of a top-level line
// (the boxes of its items and of everything nested in them) and right of all
// of them, the caret's place is that line's end; left of all of them, its
// start; below the formula's last line, the formula's end. Null elsewhere.
ItemStruct* BesideLine(long x, long y, LineStruct** line) {
  struct Band { LineStruct* line; long left, right, bottom, top; };
  std::vector<Band> bands;
  long lowest = 0;
  LineStruct* lowestLine = nullptr;
  for (const ViewItem& b : ViewItems(EqView)) {
    if (!b.item) continue;
    LineStruct* top = TopLevelLine(b.line);
    const long left = b.x - static_cast<long>(EqView.xSkip);
    const long right = left + b.width;
    const long bottom = EqView.rect.yTop + b.y - b.down + EqView.ySkip, up = EqView.rect.yTop + b.y + b.up + EqView.ySkip;
    Band* band = !bands.empty() && bands.back().line == top ? &bands.back() : nullptr;
    for (size_t k = 0; !band && k < bands.size(); ++k)
      if (bands[k].line == top) band = &bands[k];
    if (!band) {
      bands.push_back({top, left, right, bottom, up});
      band = &bands.back();
    }
    band->left = std::min(band->left, left), band->right = std::max(band->right, right);
    band->bottom = std::min(band->bottom, bottom), band->top = std::max(band->top, up);
    if (!lowestLine || bottom < lowest) lowest = bottom, lowestLine = top;
  }
  for (const Band& band : bands) {
    if (y < band.bottom || y >= band.top) continue;
    *line = band.line;
    if (x >= band.right) return EndItem(band.line);
    if (x < band.left) return band.line->FirstItem;
    return nullptr;
  }
  if (lowestLine && !lowestLine->NextLine && y < lowest) {
    *line = lowestLine;
    return EndItem(lowestLine);
  }
  return nullptr;
}

}  // namespace

// Puts the cursor before the item under the point, or beside a line's items
// at its end or start (BesideLine); a click elsewhere leaves the cursor where
// it was. Only the size is taken from the item.
void FindCursorPos(unsigned xpos, unsigned ypos) {
  // The boxes of a fresh display list, in hit-test order (an item's nested
  // lines before its own box, earlier items before later ones), under the
  // view as it stands once pending work is done: the first that holds the
  // point wins. An item's box is the table width of its Value code at its
  // left edge by its Height; the comparisons are unsigned.
  Pending |= ViewLayout;  // a fresh layout, done once with any work still pending
  FlushView();
  Line = nullptr;
  Item = nullptr;
  for (const ViewItem& b : ViewItems(EqView)) {
    if (!b.item) continue;
    const long left = b.x - static_cast<long>(EqView.xSkip);
    const long right = left + b.width;
    const long bottom = EqView.rect.yTop + b.y - b.down + EqView.ySkip;
    const long top = EqView.rect.yTop + b.y + b.up + EqView.ySkip;
    if (static_cast<unsigned>(left) <= xpos && xpos < static_cast<unsigned>(right) &&
        static_cast<unsigned>(bottom) <= ypos && ypos < static_cast<unsigned>(top)) {
      Line = b.line;
      Item = b.item;
      break;
    }
  }
  if (!Line) Item = BesideLine(static_cast<long>(xpos), static_cast<long>(ypos), &Line);
  if (!Item) Line = nullptr;
  if (Line) {
    CurrentItem = Item;
    CurrentLine = Line;
    CurrentSize = static_cast<unsigned>(Item->Size);
  }
}

