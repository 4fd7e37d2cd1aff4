// The layout engine: one recursive pass that gives every line of the formula
// its extents and every item its offset, width and height, and stacks the
// top-level lines. Called after every change to the tree (the editing
// operations, the macro interpreter) and the preference dialogs after a
// resolution or font change, with the screen's metrics; the exports lay out a
// copy of the formula with the metrics of their own resolution.
//
// Everything is integer pixels at the resolution of the metrics the layout is
// given, y upward, a line's origin at the left end of its base line. Sub-line
// positions are relative to the line that holds their parent item; the
// display list (display/DisplayList.h) turns them into absolute ones for the
// painters, the caret and the hit test.
// Divisions truncate toward zero; the factor 0.7 of a script over a
// structure is applied in floating point and the result truncated. Widths come
// from the width table, heights and spacing from the size heights and the
// spacing units; nothing is measured here and nothing is allocated, except
// that a fraction reads the ink of its parts (LineInk) to keep them off its bar.
#include "display/Calc.h"

#include <cmath>

#include "display/DisplayList.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Ink.h"

namespace {

// Spacing units and sizes as signed values, so that no expression below turns
// unsigned when a position goes negative.
// The metrics of the layout under way travel with them.
struct Units {
  int d;  // dpiforhold
  int f;  // forhold
  const Metrics* m;
};

Units UnitsOf(const Metrics& m) { return {(int)m.dpiforhold, (int)m.forhold, &m}; }

// Height of a size code; the table is read as signed bytes, an unknown size is 0.
int SizeH(const Units& u, int size) { return u.m->H(size); }

// Advance of a code in a font and size; code 255 and out-of-range codes safe.
int W(const Units& u, unsigned font, int size, unsigned code) {
  return size < 0 ? 0 : (int)u.m->W(font, (unsigned)size, code);
}

void LayoutLine(LineStruct* line, const Units& u);

int Max(int a, int b) { return a > b ? a : b; }

// Size of a line's first item (the size the line was made in).
int FirstSize(const LineStruct* line) { return line->FirstItem ? line->FirstItem->Size : 0; }
int FirstHeight(const LineStruct* line) { return line->FirstItem ? line->FirstItem->Height : 0; }

// The running extents of the line being laid out: a rule that leaves one of
// them alone keeps the value of the item before.
struct Extent {
  int ymax;  // above the base line
  int ymin;  // below the base line, positive downward
};

// Character: as high as its size, as wide as its advance; 9/10 above, 1/10 below, 2d more above for an accent.
// A fence of fixed size: BigFenceHeight times the size's height, centred a quarter of that height up, d room each side.
void LayoutChar(ItemStruct* it, Extent& e, const Units& u) {
  it->Height = SizeH(u, it->Size);
  it->Width = W(u, it->Font, it->Size, it->Value);
  if (it->Big) {
    const int h = (int)(BigFenceHeight(it->Big) * it->Height);
    e.ymin = Max(it->Height / 10, h / 2 - it->Height / 4 + u.d);
    e.ymax = it->Height / 4 + h / 2 + u.d;
    it->Height = h;
    return;
  }
  e.ymin = it->Height / 10;
  e.ymax = it->Height * 9 / 10 + (it->Accent != 0 ? 2 * u.d : 0);
}

// Integral: sign, then both limits left-aligned right of it (upper on the integrand's top, lower under its bottom), then the integrand, then 6d.
void LayoutIntegral(ItemStruct* it, Extent& e, const Units& u) {
  LineStruct *p1 = it->ItemPtr1, *p2 = it->ItemPtr2, *p3 = it->ItemPtr3;
  if (!p1 || !p2 || !p3) return;
  LayoutLine(p1, u);
  LayoutLine(p2, u);
  LayoutLine(p3, u);
  const int X = it->Xpos;
  const int m = Max(p1->Width, p2->Width);
  const int g = W(u, it->Font, it->Size, it->Parentes);
  it->Width = p3->Width + g + 6 * u.d + m;
  it->Height = p3->Height + SizeH(u, FirstSize(p1)) / 2 + SizeH(u, FirstSize(p2)) / 2;
  p1->Ypos = p3->Ytop;
  p2->Ypos = -p3->Ymin - p2->Ytop;
  p3->Ypos = 0;
  p1->Xpos = X + g;
  p2->Xpos = p1->Xpos;
  p3->Xpos = X + g + m;
  e.ymin = p2->Ymin - p2->Ypos;
  e.ymax = p1->Ypos + p1->Ytop;
}

// Fraction: both parts centred (shifted right by f), numerator's bottom on the axis H/2 up, denominator's top 2f below it; 4f wider than the wider part.
// A part whose ink would come within a pixel row of the bar moves away from it until one blank row lies between.
void LayoutFraction(ItemStruct* it, Extent& e, const Units& u) {
  LineStruct *p1 = it->ItemPtr1, *p2 = it->ItemPtr2;
  if (!p1 || !p2) return;
  LayoutLine(p1, u);
  LayoutLine(p2, u);
  const int X = it->Xpos, H = SizeH(u, it->Size);
  it->Width = Max(p1->Width, p2->Width) + 4 * u.f;
  it->Height = p1->Height + p2->Height + u.f;
  p1->Xpos = X + it->Width / 2 - p1->Width / 2 + u.f;
  p2->Xpos = X + it->Width / 2 - p2->Width / 2 + u.f;
  p1->Ypos = H / 2 + p1->Ymin;
  p2->Ypos = H / 2 - p2->Ytop - 2 * u.f;
  if (it->Parentes == 1) {
    // The bar's top row lies at most ceil(r) above the base line, its last
    // stroke's row at least floor(r) - (n - 1) (BarRow truncates r after
    // adding the absolute base line).
    const double r = (H / 2) / 1.5;
    const int n = StrokeCount(*u.m, it->Size);
    const InkBox num = LineInk(p1, *u.m), den = LineInk(p2, *u.m);
    if (!num.empty) {
      const double clear = std::ceil(r) + 2 - (p1->Ypos + num.y0);
      if (clear > 0) {
        p1->Ypos += (int)std::ceil(clear);
        it->Height += (int)std::ceil(clear);
      }
    }
    if (!den.empty) {
      const double clear = (p2->Ypos + den.y1) - (std::floor(r) - n);
      if (clear > 0) {
        p2->Ypos -= (int)std::ceil(clear);
        it->Height += (int)std::ceil(clear);
      }
    }
  }
  e.ymax = p1->Ypos + p1->Ytop + u.f;
  e.ymin = p2->Ymin - p2->Ypos;
}

// Sum or product: glyph at the base line, limits centred over and under it (a wide limit reaches out left), body d after the glyph, 6d after the body.
void LayoutSumma(ItemStruct* it, Extent& e, const Units& u) {
  LineStruct *p1 = it->ItemPtr1, *p2 = it->ItemPtr2, *p3 = it->ItemPtr3;
  if (!p1 || !p2 || !p3) return;
  LayoutLine(p1, u);
  LayoutLine(p2, u);
  LayoutLine(p3, u);
  const int X = it->Xpos, H = SizeH(u, it->Size);
  const int g = W(u, it->Font, it->Size, it->Value);
  it->Width = p3->Width + 6 * u.d + g;
  it->Height = H + SizeH(u, FirstSize(p1)) / 2 + SizeH(u, FirstSize(p2)) / 2;
  p1->Ypos = H * 9 / 10 + p1->Ymin;
  p2->Ypos = (-H) / 10 - p2->Ytop;
  p3->Ypos = 0;
  p1->Xpos = X + g / 2 - p1->Width / 2;
  p2->Xpos = X + g / 2 - p2->Width / 2;
  p3->Xpos = X + g + u.d;
  e.ymin = Max(p2->Ymin - p2->Ypos, p3->Ymin);
  e.ymax = Max(p1->Ypos + p1->Ytop, p3->Ytop);
}

// Limit: the word lim, the limit line centred under it, the expression 3d after it, 3d more at the end.
void LayoutLim(ItemStruct* it, Extent& e, const Units& u) {
  LineStruct *p1 = it->ItemPtr1, *p2 = it->ItemPtr2;
  if (!p1 || !p2) return;
  LayoutLine(p1, u);
  LayoutLine(p2, u);
  const int X = it->Xpos, H = SizeH(u, it->Size);
  it->Width = W(u, FontNormal, it->Size, 'l') + W(u, FontNormal, it->Size, 'i') + W(u, FontNormal, it->Size, 'm');
  it->Height = H + p1->Height;
  if (it->Height < p2->Height) it->Height = p2->Height;
  p1->Ypos = (-H) / 10 - p1->Ytop;
  p2->Ypos = 0;
  p1->Xpos = X + it->Width / 2 - p1->Width / 2;
  p2->Xpos = X + it->Width + 3 * u.d;
  it->Width = it->Width + p2->Width + 6 * u.d;
  e.ymin = Max(p1->Ymin - p1->Ypos, p2->Ymin);
  e.ymax = Max(10 * (H / 9), p2->Ytop);
}

// Matrix: cells left-aligned in columns (2d in from both sides, 4d between), rows sharing a base line (2d between), the block centred on the axis H/2 up, 4d room above and below.
// Aligned equations (Accent MatrixAligned): columns right- and left-aligned by turns, no gap inside a pair; the
// other modes align their columns as ColumnAlign says, 4d apart.
void LayoutMatrix(ItemStruct* it, Extent& e, const Units& u) {
  constexpr unsigned N = MatrixMaxRows > MatrixMaxCols ? MatrixMaxRows : MatrixMaxCols;  // the per-row and per-column tables
  const unsigned R = it->Value, C = it->Parentes;
  const int X = it->Xpos, H = SizeH(u, it->Size);
  int mw[N] = {0}, mh[N] = {0}, yt[N] = {0};
  // Table slot of a row or column; a matrix larger than the tables (never
  // built by the editor) folds its extra rows and columns onto the last slot.
  auto slot = [](unsigned i) { return i < N ? i : N - 1; };
  const unsigned rows = R < N ? R : N, cols = C < N ? C : N;

  // Lay out every cell (column order, as chained) and collect the tables.
  LineStruct* cell = it->ItemPtr1;
  for (unsigned c = 0; c < C && cell; ++c)
    for (unsigned r = 0; r < R && cell; ++r, cell = cell->NextLine) {
      LayoutLine(cell, u);
      mw[slot(c)] = Max(mw[slot(c)], cell->Width);
      mh[slot(r)] = Max(mh[slot(r)], cell->Height);
      yt[slot(r)] = Max(yt[slot(r)], cell->Ytop);
    }
  const bool aligned = it->Accent == MatrixAligned;
  // The gap before column c: 4d, none before the left half of an aligned pair.
  auto gap = [&](unsigned c) { return aligned && c % 2 == 1 ? 0 : 4 * u.d; };
  int width = 0, height = 0, cw[N] = {0};
  for (unsigned c = 0; c < cols; ++c) width += mw[c] + (c > 0 ? gap(c) : 0);
  for (unsigned r = 0; r < rows; ++r) height += mh[r];
  for (unsigned c = 0; c < cols; ++c) cw[c] = mw[c];
  // The cells, the gaps between columns and the 2d margin on both sides.
  it->Width = width + 4 * u.d;
  it->Height = height + 2 * u.d * (int)rows;

  // Right edge of each column and bottom of each row, from the matrix's left and top.
  for (unsigned c = 1; c < cols; ++c) mw[c] = mw[c] + mw[c - 1] + gap(c);
  for (unsigned r = 1; r < rows; ++r) mh[r] = mh[r] + mh[r - 1] + 2 * u.d;
  const int T = it->Height / 2 + H / 2;
  cell = it->ItemPtr1;
  for (unsigned c = 0; c < C && cell; ++c)
    for (unsigned r = 0; r < R && cell; ++r, cell = cell->NextLine) {
      const unsigned cs = slot(c), rs = slot(r);
      cell->Xpos = cs == 0 ? X + 2 * u.d : X + (it->Accent != 0 ? 2 * u.d + gap(cs) : 4 * u.d) + mw[cs - 1];
      switch (ColumnAlign(it->Accent, cs)) {
        case CellAlign::Right: cell->Xpos += cw[cs] - cell->Width; break;
        case CellAlign::Centre: cell->Xpos += (cw[cs] - cell->Width) / 2; break;
        case CellAlign::Left: break;
      }
      cell->Ypos = rs == 0 ? T - yt[0] : T - mh[rs - 1] - yt[rs] - 2 * u.d;
    }
  e.ymin = it->Height / 2 - H / 2 + 4 * u.d;
  e.ymax = it->Height / 2 + H / 2 + 4 * u.d;
}

// The base kinds of a script: the item before it in the line.
enum class ScriptBase { Char, Body, None };

// A structure with a third sub-line (integral, sum, bracket) places scripts by
// its body; no base puts them on the base line; every other base (a
// character, or a structure without a body line) uses the character rule.
ScriptBase BaseKind(const ItemStruct* base) {
  if (!base) return ScriptBase::None;
  if ((base->Type == TypeIntegral || base->Type == TypeSumma || base->Type == TypeParentes) && base->ItemPtr3)
    return ScriptBase::Body;
  return ScriptBase::Char;
}

// Superscript over a body B: its bottom 0.7 of a script height below B's top (floating point, truncated).
int SupOverBody(const LineStruct* b, const LineStruct* p1) {
  return (int)((double)(b->Ytop + p1->Ymin) - 0.7 * FirstHeight(p1));
}
// Subscript under a body B: its top one script height above B's bottom.
int SubUnderBody(const LineStruct* b, const LineStruct* p2) { return -b->Ymin - p2->Ytop + FirstHeight(p2); }

// Script: superscript's bottom H/2 up and subscript's top 3H/10 up for a character base; by the body for a bracket, integral or sum; on the base line without a base.
void LayoutScript(ItemStruct* it, Extent& e, const Units& u) {
  LineStruct *p1 = it->ItemPtr1, *p2 = it->ItemPtr2;
  if (!p1 && !p2) return;
  const int X = it->Xpos, H = SizeH(u, it->Size);
  const ItemStruct* base = it->PrevItem;
  const ScriptBase kind = BaseKind(base);
  const LineStruct* body = kind == ScriptBase::Body ? base->ItemPtr3 : nullptr;

  if (!p1) {  // subscript only
    LayoutLine(p2, u);
    it->Width = p2->Width;
    it->Height = p2->Height;
    switch (kind) {
      case ScriptBase::Char: p2->Ypos = 3 * H / 10 - p2->Ytop; break;
      case ScriptBase::Body: p2->Ypos = SubUnderBody(body, p2); break;
      case ScriptBase::None: p2->Ypos = -p2->Ytop; break;
    }
    p2->Xpos = X;
    e.ymin = p2->Ymin - p2->Ypos;
    return;
  }
  if (!p2) {  // superscript only
    LayoutLine(p1, u);
    it->Width = p1->Width;
    it->Height = p1->Height;
    switch (kind) {
      case ScriptBase::Char: p1->Ypos = H / 2 + p1->Ymin; break;
      case ScriptBase::Body: p1->Ypos = SupOverBody(body, p1); break;
      case ScriptBase::None: p1->Ypos = -p1->Ytop; break;
    }
    p1->Xpos = X;
    e.ymax = p1->Ypos + p1->Ytop;
    return;
  }
  LayoutLine(p1, u);
  LayoutLine(p2, u);
  it->Width = Max(p1->Width, p2->Width);
  it->Height = p1->Ytop - p2->Ymin;
  p1->Xpos = X;
  p2->Xpos = X;
  switch (kind) {
    case ScriptBase::Char:
      p2->Ypos = 3 * H / 10 - p2->Ytop;
      p1->Ypos = H / 2 + p1->Ymin;
      break;
    case ScriptBase::Body:
      p1->Ypos = SupOverBody(body, p1);
      p2->Ypos = SubUnderBody(body, p2);
      break;
    case ScriptBase::None:
      p1->Ypos = -p1->Ytop;
      p2->Ypos = p1->Ypos - p1->Height;
      break;
  }
  e.ymin = p2->Ymin - p2->Ypos;
  e.ymax = p1->Ypos + p1->Ytop;
}

// Root: index w over the radicand's base line at the left, radical about 2w wide, radicand after it lowered by half its excess height, 4d after it.
void LayoutRoot(ItemStruct* it, Extent& e, const Units& u) {
  LineStruct *p1 = it->ItemPtr1, *p2 = it->ItemPtr2;
  if (!p1 || !p2) return;
  LayoutLine(p1, u);
  LayoutLine(p2, u);
  const int X = it->Xpos, H = SizeH(u, it->Size);
  const int w = W(u, FontNormal, FirstSize(p2), 'W') / 2;
  p1->Xpos = X;
  if (w >= p1->Width) {
    it->Width = 2 * w + p2->Width + u.f;
    p2->Xpos = X + 2 * w;
  } else {
    it->Width = p1->Width + p2->Width + w + u.f;
    p2->Xpos = X + p1->Width + w;
  }
  // These two comparisons are made on unsigned values.
  if ((unsigned)(p2->Height + u.f + u.d) < (unsigned)(p1->Height + w / 2))
    it->Height = p1->Ytop + w / 2 + u.d;
  else
    it->Height = p2->Ytop + 2 * u.d;
  const int t = (it->Height - H) / 2;
  p2->Ypos = -t;
  p1->Ypos = -t + w + p1->Ymin;
  if ((unsigned)(p2->Height + 2 * u.d) < (unsigned)(p1->Height + w / 2))
    e.ymax = p1->Ypos + p1->Ytop + u.d;
  else
    e.ymax = p2->Ypos + p2->Ytop + 2 * u.d;
  it->Width = it->Width + 4 * u.d;
  e.ymin = p2->Ymin - p2->Ypos;
}

// Brace: the content, the brace over (under: below its descenders,
// BraceDepth) it in its band (BraceBand), the label beyond the brace a gap of d away, content and label centred on the
// wider of the two. An empty label takes no room.
void LayoutBrace(ItemStruct* it, Extent& e, const Units& u) {
  LineStruct *p1 = it->ItemPtr1, *p2 = it->ItemPtr2;
  const bool over = it->Accent == AccentOverBrace;
  LayoutLine(p2, u);
  const bool label = p2 && p2->NrOfItems > 1;
  const int w2 = label ? p2->Width : 0;
  it->Width = Max(p1->Width, w2);
  p1->Xpos = it->Xpos + (it->Width - p1->Width) / 2;
  p1->Ypos = 0;
  const int band = BraceBand(*u.m, it->Size);
  if (over) {
    e.ymin = p1->Ymin;
    e.ymax = p1->Ytop + band;
  } else {
    e.ymin = BraceDepth(*u.m, it->Size, p1->Ymin) + band;
    e.ymax = p1->Ytop;
  }
  if (p2) {
    p2->Xpos = it->Xpos + (it->Width - p2->Width) / 2;
    p2->Ypos = over ? e.ymax + u.d + p2->Ymin : -(e.ymin + u.d + p2->Ytop);
    if (label && over) e.ymax += u.d + p2->Height;
    if (label && !over) e.ymin += u.d + p2->Height;
  }
  it->Height = e.ymax + e.ymin;
}

// Frame: the content FramePad(size) in from a frame of StrokeCount pixels on every side.
void LayoutFrame(ItemStruct* it, Extent& e, const Units& u) {
  LineStruct* p1 = it->ItemPtr1;
  const int in = FramePad(*u.m, it->Size) + StrokeCount(*u.m, it->Size);
  it->Width = p1->Width + 2 * in;
  p1->Xpos = it->Xpos + in;
  p1->Ypos = 0;
  e.ymax = p1->Ytop + in;
  e.ymin = p1->Ymin + in;
  it->Height = e.ymax + e.ymin;
}

// Phantoms: the content's width and extents (the horizontal one its width
// only, the vertical one its extents only); nothing of it is drawn.
void LayoutPhantom(ItemStruct* it, Extent& e, const Units& u) {
  LineStruct* p1 = it->ItemPtr1;
  (void)u;
  p1->Xpos = it->Xpos;
  p1->Ypos = 0;
  it->Width = it->Accent == AccentVPhantom ? 0 : p1->Width;
  it->Height = it->Accent == AccentHPhantom ? 0 : p1->Height;
  if (it->Accent != AccentHPhantom) {
    e.ymax = p1->Ytop;
    e.ymin = p1->Ymin;
  }
}

// Line accent: the line itself, with 3d of room above it for the accent; an
// underline's room is below: down to its bar (UnderlineDepth) and the bar's strokes.
void LayoutLineAccent(ItemStruct* it, Extent& e, const Units& u) {
  LineStruct* p1 = it->ItemPtr1;
  if (!p1) return;
  LayoutLine(p1, u);
  if (IsBraceAccent(it->Accent)) return LayoutBrace(it, e, u);
  if (it->Accent == AccentBox) return LayoutFrame(it, e, u);
  if (IsPhantomAccent(it->Accent)) return LayoutPhantom(it, e, u);
  const int H = SizeH(u, it->Size);
  it->Width = p1->Width != 0 ? p1->Width : SizeH(u, SizeSmall);
  it->Height = H > p1->Height ? H : p1->Height + 2 * u.d;
  p1->Ypos = 0;
  p1->Xpos = it->Xpos;
  if (it->Accent == AccentUnderline) {
    e.ymin = UnderlineDepth(*u.m, it->Size, p1->Ymin) + StrokeCount(*u.m, it->Size);
    e.ymax = p1->Ytop;
    return;
  }
  e.ymin = p1->Ymin;
  e.ymax = p1->Ytop + 3 * u.d;
}

// Brackets: opening glyph, the enclosed line, the closing glyph as wide as the opening one; 2d taller than the content.
// A bracket of code points takes each side's own width (none for a side without a sign).
void LayoutParentes(ItemStruct* it, Extent& e, const Units& u) {
  LineStruct* p3 = it->ItemPtr3;
  if (!p3) return;
  LayoutLine(p3, u);
  if (p3->Height == 0) p3->Height = SizeH(u, SizeLarge);
  const int b = BracketWidth(*u.m, it, it->Parentes);
  const int close = it->Value == 0 ? 0 : it->Font == FontUnicode ? BracketWidth(*u.m, it, it->Value) : b;
  it->Width = p3->Width + b + close;
  it->Height = p3->Height + 2 * u.d;
  p3->Ypos = 0;
  p3->Xpos = it->Xpos + b;
  e.ymin = p3->Ymin + 3 * u.d;
  e.ymax = p3->Ytop + 2 * u.d;
}

void LayoutItem(ItemStruct* it, Extent& e, const Units& u) {
  switch (it->Type) {
    case TypeChar: LayoutChar(it, e, u); break;
    case TypeIntegral: LayoutIntegral(it, e, u); break;
    case TypeFraction: LayoutFraction(it, e, u); break;
    case TypeSumma: LayoutSumma(it, e, u); break;
    case TypeLim: LayoutLim(it, e, u); break;
    case TypeMatrix: LayoutMatrix(it, e, u); break;
    case TypeScript: LayoutScript(it, e, u); break;
    case TypeRoot: LayoutRoot(it, e, u); break;
    case TypeLineAccent: LayoutLineAccent(it, e, u); break;
    case TypeParentes: LayoutParentes(it, e, u); break;
    default: break;  // TypeNone and unknown codes keep their fields and the running extents
  }
}

// One line: items side by side from the origin, the line's extents the maxima of theirs; an empty line is h/2 wide, 9h/10 up and h/10 down.
void LayoutLine(LineStruct* line, const Units& u) {
  if (!line) return;
  line->Ytop = 0;
  line->Ymin = 0;
  int x = 0;
  Extent e = {0, 0};
  ItemStruct* it = line->FirstItem;
  for (unsigned i = 0; i < line->NrOfItems && it; ++i, it = it->NextItem) {
    it->Xpos = x;
    LayoutItem(it, e, u);
    x += it->Width;
    line->Ytop = Max(line->Ytop, e.ymax);
    line->Ymin = Max(line->Ymin, e.ymin);
  }
  if (line->FirstItem && (!line->FirstItem->NextItem || line->NrOfItems == 1)) {
    const int h = SizeH(u, line->FirstItem->Size);
    line->Ytop = h * 9 / 10;
    line->Ymin = h / 10;
    x = h / 2;
  }
  line->Height = line->Ymin + line->Ytop;
  line->Width = x;
  if (!line->PrevLine) line->Ypos = -line->Ytop;
}

}  // namespace


// The formula: top-level lines stacked downward from the origin, f between the bottom of one and the top of the next.
SIZEL LayoutFormel(FormelStruct* formel, const Metrics& metrics) {
  const Units u = UnitsOf(metrics);
  const int f = u.f;
  int maxw = 0;
  LineStruct* prev = nullptr;
  LineStruct* line = formel ? formel->FirstLine : nullptr;
  for (unsigned i = 0; formel && i < formel->NrOfLines && line; ++i, line = line->NextLine) {
    LayoutLine(line, u);
    maxw = Max(maxw, line->Width);
    if (prev) line->Ypos = prev->Ypos - prev->Ymin - line->Ytop - f;
    prev = line;
  }
  return {maxw, prev ? prev->Ymin - prev->Ypos : 0};
}
