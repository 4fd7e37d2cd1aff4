// The equation window's view of the formula: everything the window shows and
// the editor reads back from it, in one record. The editor owns the one view
// of the window (EqView, editor/Commands.h) and drives it; the functions here
// lay a view out and draw it, for whichever view they are handed.
//
// A view draws its formula in the formula's style. Classic: the layout of
// display/Calc.h at the screen's metrics and its display list; Math: the
// layout of display/MathLayout.h at the screen's resolution, its page the
// picture the bitmap export draws (the painter the export layer installs,
// MathPagePainter) with a margin of about 2 points. Either way the picture's pixels have x to the right from
// its left edge and y upward with 0 at its top row (the formula lies at y
// from -size.cy to 0), and the caret, the selection and the hit test read
// the boxes of the same layout (ViewItems).
#pragma once

#include <vector>

#include "display/DisplayList.h"
#include "display/MathLayout.h"
#include "platform/pmtypes.h"

// An item's or a line's place in the picture: its left edge and base line,
// its extent above and below the base line, and the width a click on it
// takes. Classic: the list's item box, `up` its height, `down` 0 and the width
// that of its Value code (the described hit box); Math: the layout's box.
struct ViewItem {
  ItemStruct* item;  // null for a line's box (Math only)
  LineStruct* line;
  long x, y, width, up, down;
  long em;  // the height of its size (Classic) or its style's size (Math), in pixels
};
struct View {
  unsigned style = StyleClassic;  // the style of the last layout

  // The window: its presentation space (0 without a window) and the drawing
  // rectangle in it (window pixels, y up), and how far the picture is scrolled
  // (its column xSkip at the rectangle's left edge, its row ySkip below the
  // top at the rectangle's top).
  HPS window = 0;
  RECTL rect = {0, 0, 0, 0};
  // The window's zoom in percent (100 at start): the window shows the
  // picture magnified by it; the layout, the exports and the file never see it.
  unsigned zoom = 100;
  unsigned xSkip = 0;
  int ySkip = 0;

  // The formula's size in picture pixels, from the last layout.
  SIZEL size = {0, 0};
  // Classic: the display list at the screen's metrics: every top-level line,
  // or those the window can show and a margin; made on demand after a layout
  // without a window (listMade false).
  DisplayList list;
  bool listMade = false;
  // Math: the layout in points, and its page: picture pixels to the point and
  // the page's left and top edges in points (y upward).
  MathLayout math;
  MathLineCache mathLines;  // the lines of the last layout, set again only where edited
  bool mathMade = false;
  double scale = 1, pageX0 = 0, pageTop = 0;
  // The boxes of either, in picture pixels (ViewItems), made on first use.
  std::vector<ViewItem> items;

  // The off-screen image of the picture (one bit a pixel, selected into
  // hpsMemory while it is drawn), the picture's whole rectangle, and where in
  // it the image drawn last starts (it may hold only the part in view).
  HBITMAP bitmap = 0;
  RECTL image = {0, 0, 0, 0};
  POINTL imageOrigin = {0, 0};
  bool imageWhole = false;

  // The selection shown inverted: a rectangle in picture pixels; empty for none.
  RECTL selection = {0, 0, 0, 0};
  // Empty places (an empty numerator, script, root index, limit or matrix
  // cell) drawn as dotted boxes (never in an export).
  bool showPlaceholders = true;
};

// Lays the window's formula (Formel) out for the view in its style at the
// screen's metrics. The Classic layout runs in every style (it gives the
// tree its positions); with a window the picture's list is made at once,
// without one when something asks for it.
void LayoutView(View& v);
// Draws the picture into a fresh off-screen image and, with the window's
// presentation space as hps (not 0), copies it inverted into the window with
// the empty places and the selection; then only the part in view and a
// margin is drawn. With hps 0 the whole picture, without either.
void DrawView(View& v, unsigned long hps);
// A paint request: the update rectangle cleared, the ruler strip and the
// last image copied in again; no layout, no drawing.
void PaintView(View& v, unsigned long hwnd);

// The Classic view's display list, made first when the last layout left it
// to be made on demand.
const DisplayList& ViewList(View& v);
// Empties the view's list and layout: no box of it may outlive its item.
void DropViewList(View& v);

// Every box of the view in hit-test order: an item's nested lines before its
// own box.
const std::vector<ViewItem>& ViewItems(View& v);
// The place of an item, false when the view has none for it.
bool FindViewItem(View& v, const ItemStruct* item, ViewItem* out);
// The extent of a line (up above, down below its base line), false when the
// view does not know it.
bool ViewLineExtent(View& v, const LineStruct* line, long* up, long* down);
// Whether a box is an empty place, and its dotted box in picture pixels.
bool IsEmptyPlace(const ViewItem& b);
RECTL PlaceholderRect(const View& v, const ViewItem& b);

// The Math painter of the bitmap export, installed by the export layer
// (export/Cairo.h): a layout's page at scale pixels to the point, w by h
// pixels with its left and top edges at page points (x0, top), the part of
// it given (columns and rows, y up from the page's bottom) as one-bit rows
// (ink 1, the leftmost pixel the highest bit, rows bottom first, padded to 4
// bytes), the same pixels as in the whole page. False when it cannot draw.
using MathPagePainterFn = bool (*)(const MathLayout& layout, double scale, double x0, double top, long w, long h,
                                   const RECTL& part, std::vector<unsigned char>* bits);
extern MathPagePainterFn MathPagePainter;
// The page of a Math layout at scale: its left and top edges in points and
// its size in pixels (the layout's box and ink, to whole pixels).
void MathPageBox(const MathLayout& layout, double scale, double* x0, double* top, long* w, long* h);
