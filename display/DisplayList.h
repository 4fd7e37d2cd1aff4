// The display list: a laid-out formula as an ordered list of absolutely placed
// primitives, in the order they are drawn, plus the box of every item for the
// caret and the hit test. Built from a formula whose layout has run
// (LayoutFormel) and the metrics it ran with; every picture of a formula (the
// screen image, the bitmap export, the clipboard, EPS) is drawn from one by a
// painter, so the geometry is walked once for all of them.
//
// Coordinates are layout pixels at the list's resolution, x to the right from
// the formula's left edge, y upward with the first line's top at 0 (so the
// formula lies at y from -height to 0). A painter adds its own vertical
// offset: the screen image its height, EPS the formula's height.
//
// Primitive kinds (the fields each one uses):
//   Glyph       font, size, code at base-line origin (x, y), an em box of H(size).
//   Stretched   font, size, code: a bracket or integral sign in a box H(size)
//               wide and `height` high; its base line StretchedBase(p, offset).
//   FractionBar size; strokes from x to x2 at BarRow(p, metrics, offset, k).
//   Radical     size; the radical sign over a radicand of width w and height
//               `height`: RadicalPath gives its five points for stroke k.
//   LineAccent  size, code (a line accent code, others drawn as nothing);
//               the figure over a line of width w whose top is y; the
//               underline's bar `height` below that top. A brace: its open
//               side's row y, from x over w; a frame: its outer box, from
//               (x, y) w wide and `height` + 1 high.
//   Dots        size, code (AccentDot or AccentDoubleDot); centred at x, the
//               dots' top row y.
//   LineEnd     the end of top-level line number `code` (EPS marks it).
// Thick figures are drawn as StrokeCount(size) strokes one pixel apart; the
// EPS painter draws fraction bars with half as many. Every primitive carries
// the colour of its item; the painters with colour (cairo, EPS) draw it, the
// one-bit painter ignores it.
#pragma once

#include <cstdint>
#include <vector>

#include "display/Fonts.h"
#include "formula/Formula.h"
#include "platform/pmtypes.h"

enum class PrimKind : std::uint8_t { Glyph, Stretched, FractionBar, Radical, LineAccent, Dots, LineEnd };

struct Primitive {
  PrimKind kind = PrimKind::Glyph;
  std::uint8_t font = 0;
  std::int8_t size = 0;
  unsigned code = 0;
  int x = 0, y = 0;
  int x2 = 0;      // FractionBar: right end
  int w = 0;       // Radical: radicand width; LineAccent: line width; FractionBar: item width
  int height = 0;  // Stretched: box height; Radical: radicand height; LineAccent: underline's depth
  int a = 0, b = 0;  // Radical: half and third of the radicand's 'W' advance
  // Stretched: placed by the ink of the platform's own outline of the glyph
  // (a sign of the math face, a tall bracket), which EPS then fills itself
  // rather than leave the glyph to the printer's font of that name.
  bool outline = false;
  unsigned color = 0;  // the colour of the item that made it (an item's Color)
};

// Hands a primitive to the painter's function for its kind: every painter
// (bitmap, EPS, cairo, the ink box) has one function per kind, Glyph,
// Stretched, FractionBar, Radical, LineAccent, Dots and LineEnd.
template <class Painter>
void PaintPrimitive(Painter& p, const Primitive& prim) {
  switch (prim.kind) {
    case PrimKind::Glyph: p.Glyph(prim); break;
    case PrimKind::Stretched: p.Stretched(prim); break;
    case PrimKind::FractionBar: p.FractionBar(prim); break;
    case PrimKind::Radical: p.Radical(prim); break;
    case PrimKind::LineAccent: p.LineAccent(prim); break;
    case PrimKind::Dots: p.Dots(prim); break;
    case PrimKind::LineEnd: p.LineEnd(prim); break;
  }
}

// An item's box: its left edge x and base line y (absolute) and its height;
// its width is the item's (the hit test measures the table width of its
// Value code instead).
struct ItemBox {
  ItemStruct* item = nullptr;
  LineStruct* line = nullptr;
  int x = 0, y = 0;
  int height = 0;
};

// A top-level line's run of primitives and its extent (y of its top and bottom).
struct LineSpan {
  size_t first = 0, end = 0;
  int top = 0, bottom = 0;
};

struct DisplayList {
  Metrics metrics;
  SIZEL size = {0, 0};  // the formula's width and height
  std::vector<Primitive> prims;
  std::vector<LineSpan> lines;  // one a top-level line, in order
  // A list may hold the primitives and boxes of only the top-level lines that
  // reach into a band of y (the window's list: what can be seen); whole when
  // it holds every line.
  bool whole = true;
  int bandTop = 0, bandBottom = 0;
  std::vector<ItemBox> boxes;  // in hit-test order: an item's nested lines before its own box
};

// Builds the list of a laid-out formula (reusing out's storage): every line,
// or, with a band (y from bandBottom to bandTop), the lines reaching into it.
void BuildDisplayList(const FormelStruct& formel, const Metrics& metrics, SIZEL size, DisplayList* out);
void BuildDisplayList(const FormelStruct& formel, const Metrics& metrics, SIZEL size, DisplayList* out, int bandTop,
                      int bandBottom);

// The box of an item in a list, or null.
const ItemBox* FindBox(const DisplayList& list, const ItemStruct* item);

// A formula copied and laid out with other metrics (an export's resolution),
// with its display list; the original, its layout and the screen's state stay
// as they are. ok is false when memory ran out.
struct LaidOutCopy {
  explicit LaidOutCopy(const Metrics& metrics, const FormelStruct& from = *Formel);
  ~LaidOutCopy();
  LaidOutCopy(const LaidOutCopy&) = delete;
  LaidOutCopy& operator=(const LaidOutCopy&) = delete;
  bool ok = false;
  FormelStruct formel = {nullptr, 0};
  DisplayList list;
};

// The ink of a laid-out line (its nested lines laid out too) relative to its
// own origin and base line, as the painters would draw it. The layout reads it
// where a figure must keep clear of a line's marks.
struct InkBox;
InkBox LineInk(LineStruct* line, const Metrics& m);

// One side of a bracket item as drawn: `count` glyphs of a font's code side
// by side, each `advance` wide (count 0 for a side without a sign). A bracket
// of the five faces draws its code in its own font; one of code points draws
// the text face's glyph where that face has the sign, the double bar as two
// bars of the text face, and the rest from the math face.
struct BracketGlyphs {
  unsigned font, code;
  int count, advance;
};
BracketGlyphs BracketSide(const Metrics& m, const ItemStruct* it, unsigned code);
inline int BracketWidth(const Metrics& m, const ItemStruct* it, unsigned code) {
  const BracketGlyphs g = BracketSide(m, it, code);
  return g.count * g.advance;
}

// Geometry both painters share.
// Strokes of a thick figure at a size: H(size) x dpimult / H(3).
int StrokeCount(const Metrics& m, int size);
// Base line of a stretched glyph with the painter's offset added; the integral
// sign 0.3 of its height lower (floating point, then truncated).
int StretchedBase(const Primitive& p, int offset);
// Row of fraction-bar stroke k: (H/2)/1.5 above the base line, k below that.
int BarRow(const Primitive& p, const Metrics& m, int offset, int k);
// The radical's stroke k: a short stroke down to the radicand's bottom, the
// long one up to its top, the bar over it and the end tick (five points).
void RadicalPath(const Primitive& p, const Metrics& m, int offset, int k, POINTL pts[5]);
// Line-accent stroke k at the line's top (the underline's at its bottom), k
// pixels lower: the figure as up to MaxAccentPoints points, move[i] true where
// a new stroke starts. Returns the number of points (0 for a code that draws
// nothing).
constexpr int MaxAccentPoints = 64;
int AccentPath(const Primitive& p, const Metrics& m, int offset, int k, POINTL pts[MaxAccentPoints],
               bool move[MaxAccentPoints]);
// A brace: the height of its figure (a quarter of its size, at least 2d),
// the gap between the content and its open side, and the room it takes
// beyond the content (gap, figure and strokes).
int BraceHeight(const Metrics& m, int size);
int BraceGap(const Metrics& m, int size);
int BraceBand(const Metrics& m, int size);
// How far below the base line an underbrace's content reaches: its line's
// extent, and never less than 3/10 of the size (descenders).
int BraceDepth(const Metrics& m, int size, int ymin);
// The frame's padding between the content and its strokes: a sixth of the
// size, at least d.
int FramePad(const Metrics& m, int size);
// The underline's first stroke under the base line of a line reaching ymin
// below it: 2d under the line, and never above 3/10 of the size (descenders).
int UnderlineDepth(const Metrics& m, int size, int ymin);
// Strokes of a line accent: StrokeCount, half of it for the small curved
// accents (tilde, breve, ring), which would fill up otherwise.
int AccentStrokes(const Primitive& p, const Metrics& m);
// The dots of a dot accent: each a square DotSide pixels wide, its top row the
// primitive's y; the left edges of the one or two squares in left[], their
// number returned. Their side is the stroke count of the size, and never less
// than f, so that a dot grows with the resolution as the strokes do.
int DotSide(const Primitive& p, const Metrics& m);
int DotLefts(const Primitive& p, const Metrics& m, int left[2]);
