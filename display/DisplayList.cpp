// The walk from a laid-out formula to its display list: each line at its
// absolute origin (the sum of the relative offsets the layout gave it and the
// lines above it), each item type by its own rule, nothing in the tree
// changed. Called by CalcFormular for the screen and by every export for a
// formula laid out at the export's own resolution.
#include "display/DisplayList.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "display/Calc.h"
#include "display/Ink.h"
#include "formula/Copy.h"

namespace {

struct Walk {
  const Metrics& m;
  DisplayList& out;
  int d, f;

  void Line(LineStruct* line, int B, int L);
  void Sub(LineStruct* sub, int B, int L) {
    if (sub) Line(sub, B + sub->Ypos, L + sub->Xpos);
  }
  unsigned color = 0;  // the colour of the item being walked
  void Push(const Primitive& p) {
    out.prims.push_back(p);
    out.prims.back().color = color;
  }
  // A primitive of a kind, filled in place by the caller.
  Primitive& New(PrimKind kind, unsigned font, int size, unsigned code, int x, int y) {
    Primitive& p = out.prims.emplace_back();
    p.color = color;
    p.kind = kind;
    p.font = (std::uint8_t)font;
    p.size = (std::int8_t)size;
    p.code = code;
    p.x = x;
    p.y = y;
    return p;
  }
  // A glyph of a byte code, or of a code point in the math face.
  void Glyph(int x, int y, unsigned font, int size, unsigned code) {
    New(PrimKind::Glyph, font, size, font == FontUnicode ? code : code & 0xFF, x, y);
  }

  // A glyph as wide as its size and `height` high, its base line a quarter of
  // its height above the enclosed line's bottom less d.
  void Stretched(int x, int B, const ItemStruct* it, unsigned font, unsigned code) {
    const LineStruct* p3 = it->ItemPtr3;
    const int y = B - (p3 ? p3->Ymin : 0) + it->Height / 4 - d;
    Push({PrimKind::Stretched, (std::uint8_t)font, (std::int8_t)it->Size, font == FontUnicode ? code : code & 0xFF, x,
          y, 0, 0, it->Height, 0, 0});
  }

  // Character with its dot accents: centred over the glyph's ink (its
  // advance's middle without ink), d below the top of the character's
  // height, or lower, down to a small gap over the ink.
  void Char(ItemStruct* it, int B, int L) {
    if (it->Big) return BigFence(it, B, L);
    const size_t glyph = out.prims.size();
    Glyph(L + it->Xpos, B - it->Ypos, it->Font, it->Size, it->Value);
    if (it->Accent != AccentDot && it->Accent != AccentDoubleDot) return;
    const InkBox ink = InkSince(glyph);
    const int c = ink.empty ? L + it->Xpos + it->Width / 2 : Middle(ink);
    Primitive& p = New(PrimKind::Dots, 0, it->Size, it->Accent, c, B + it->Height - d);
    if (!ink.empty) p.y = std::min(p.y, (int)std::ceil(ink.y1) + Gap() + DotSide(p, m) - 1);
  }

  // A fence of fixed size: its glyph stretched so that its ink is
  // BigFenceHeight times as high as the glyph's own at its size, about the
  // same middle (TeX's fences grow so from the parenthesis of the text size).
  void BigFence(ItemStruct* it, int B, int L) {
    const unsigned code = it->Font == FontUnicode ? it->Value : it->Value & 0xFF;
    Primitive plain{PrimKind::Glyph, (std::uint8_t)it->Font, (std::int8_t)it->Size, code, L + it->Xpos, B - it->Ypos};
    const InkBox own = InkOfRange(m, &plain, &plain + 1);
    Push({PrimKind::Stretched, (std::uint8_t)it->Font, (std::int8_t)it->Size, code, L + it->Xpos, B - it->Ypos, 0, 0,
          it->Height, 0, 0});
    if (own.empty) return;
    const double k = BigFenceHeight(it->Big), mid = (own.y0 + own.y1) / 2, half = k * (own.y1 - own.y0) / 2;
    InkBox want;
    want.Add(0, mid - half, 0, mid + half);
    Span(out.prims.back(), want);
  }

  // Integral: the limits and the integrand, then the sign stretched to the item's height.
  void Integral(ItemStruct* it, int B, int L) {
    Sub(it->ItemPtr1, B, L);
    Sub(it->ItemPtr2, B, L);
    Sub(it->ItemPtr3, B, L);
    Stretched(L + it->Xpos, B, it, it->Font, it->Parentes);
  }

  // Fraction: both parts, then (with a bar) the bar f in from both ends.
  void Fraction(ItemStruct* it, int B, int L) {
    Sub(it->ItemPtr1, B, L);
    Sub(it->ItemPtr2, B, L);
    if (it->Parentes != 1) return;
    const int x0 = L + it->Xpos + f;
    Push({PrimKind::FractionBar, 0, (std::int8_t)it->Size, 0, x0, B, L + it->Xpos + it->Width - f, it->Width, 0, 0, 0});
  }

  // Sum or product: limits and body, then the operator glyph at the item's size, not stretched.
  void Summa(ItemStruct* it, int B, int L) {
    Sub(it->ItemPtr1, B, L);
    Sub(it->ItemPtr2, B, L);
    Sub(it->ItemPtr3, B, L);
    Glyph(L + it->Xpos, B - it->Ypos, it->Font, it->Size, it->Value);
  }

  // Limit: the limit line and the expression, then "lim" in the normal face at the item's size.
  void Lim(ItemStruct* it, int B, int L) {
    Sub(it->ItemPtr1, B, L);
    Sub(it->ItemPtr2, B, L);
    const int s = it->Size;
    const int wl = s < 0 ? 0 : (int)m.W(FontNormal, (unsigned)s, 'l');
    const int wi = s < 0 ? 0 : (int)m.W(FontNormal, (unsigned)s, 'i');
    const int x = L + it->Xpos, y = B - it->Ypos;
    Glyph(x, y, FontNormal, s, 'l');
    Glyph(x + wl, y, FontNormal, s, 'i');
    Glyph(x + wl + wi, y, FontNormal, s, 'm');
  }

  // Matrix: its Value x Parentes cells along the cell chain.
  void Matrix(ItemStruct* it, int B, int L) {
    const unsigned long long cells = (unsigned long long)it->Value * it->Parentes;
    LineStruct* cell = it->ItemPtr1;
    for (unsigned long long i = 0; i < cells && cell; ++i, cell = cell->NextLine) Sub(cell, B, L);
  }

  // Script: the superscript, then the subscript, where present.
  void Script(ItemStruct* it, int B, int L) {
    Sub(it->ItemPtr1, B, L);
    Sub(it->ItemPtr2, B, L);
  }

  // Root: index and radicand, then the radical over the radicand.
  void Root(ItemStruct* it, int B, int L) {
    Sub(it->ItemPtr1, B, L);
    LineStruct* p2 = it->ItemPtr2;
    if (!p2) return;
    Sub(p2, B, L);
    const int px = L + p2->Xpos, py = B + p2->Ypos;
    const int s = p2->FirstItem ? p2->FirstItem->Size : 0;
    const int wW = s < 0 ? 0 : (int)m.W(FontNormal, (unsigned)s, 'W');
    const int w2 = wW / 2, w3 = wW / 3;
    Push({PrimKind::Radical, 0, (std::int8_t)it->Size, 0, px - 2 * w2, py - p2->Ymin + w2, 0, p2->Width, p2->Height, w2,
          w3});
  }

  // Line accent: the line, then the accent figure at its top (the underline
  // at its bottom), as wide as the item, its middle over the line's ink. The
  // tilde, breve, acute, grave and ring come down to a small gap over the ink.
  void LineAccent(ItemStruct* it, int B, int L) {
    LineStruct* p1 = it->ItemPtr1;
    if (!p1) return;
    const size_t first = out.prims.size();
    Sub(p1, B, L);
    if (IsPhantomAccent(it->Accent)) {  // the content's boxes stay, for the caret; its marks go
      out.prims.resize(first);
      return;
    }
    if (IsBraceAccent(it->Accent) || it->Accent == AccentBox) return Enclosure(it, B, L);
    const InkBox ink = InkSince(first);
    const int w = it->Width ? it->Width : m.heights[2];
    const int x = ink.empty ? L + it->Xpos : Middle(ink) - w / 2;
    Primitive& p = New(PrimKind::LineAccent, 0, it->Size, it->Accent, x, B + p1->Ytop);
    p.w = it->Width;
    p.height = p1->Ytop + UnderlineDepth(m, it->Size, p1->Ymin);
    const unsigned a = it->Accent;
    const bool small = a == AccentTilde || a == AccentWideTilde || a == AccentBreve || a == AccentAcute ||
                       a == AccentGrave || a == AccentRing;
    if (small && !ink.empty) p.y = std::min(p.y, (int)std::ceil(ink.y1) + Gap() + f + AccentStrokes(p, m) - 1);
  }

  // Brace and frame: the figure by the content line's box, not its ink. A
  // brace spans the content, its open side d/2 + its strokes away from it,
  // the label beyond; the frame's outer edge is the item's box.
  void Enclosure(ItemStruct* it, int B, int L) {
    LineStruct* p1 = it->ItemPtr1;
    if (IsBraceAccent(it->Accent)) {
      Sub(it->ItemPtr2, B, L);
      const int g = BraceGap(m, it->Size);
      const bool over = it->Accent == AccentOverBrace;
      Primitive& p = New(PrimKind::LineAccent, 0, it->Size, it->Accent, L + p1->Xpos,
                         over ? B + p1->Ytop + g : B - BraceDepth(m, it->Size, p1->Ymin) - g);
      p.w = p1->Width;
      return;
    }
    const int in = FramePad(m, it->Size) + StrokeCount(m, it->Size);
    Primitive& p = New(PrimKind::LineAccent, 0, it->Size, it->Accent, L + it->Xpos, B + p1->Ytop + in - 1);
    p.w = it->Width;
    p.height = p1->Ytop + p1->Ymin + 2 * in - 1;
  }

  // The ink of the primitives pushed since `first`.
  InkBox InkSince(size_t first) {
    return InkOfRange(m, out.prims.data() + first, out.prims.data() + out.prims.size());
  }
  // The middle of an ink box, to whole pixels.
  static int Middle(const InkBox& ink) { return (int)std::floor((ink.x0 + ink.x1) / 2 + 0.5); }
  // The blank between a glyph's ink and an accent over it.
  int Gap() const { return d / 2 + 1; }

  // Brackets: the enclosed line, the opening glyph stretched to the item's height, and the closing one after the content unless single.
  // A side of a bracket of code points may be empty, or two glyphs (the double bar).
  void Parentes(ItemStruct* it, int B, int L) {
    LineStruct* p3 = it->ItemPtr3;
    const size_t first = out.prims.size();
    Sub(p3, B, L);
    // A glyph stretched by the rule above falls short of its content by a
    // share of its height (a few per cent at either end), which a tall bracket
    // (a large matrix) shows: one taller than four times its size reaches over
    // and under the content's ink with d to spare.
    InkBox content;
    if (it->Height > 4 * m.H(it->Size)) content = InkSince(first);
    const BracketGlyphs open = BracketSide(m, it, it->Parentes);
    for (int k = 0; k < open.count; ++k) Side(L + it->Xpos + k * open.advance, B, it, open, content);
    if (it->Value != 0) {
      const BracketGlyphs close = BracketSide(m, it, it->Value);
      // a bracket of the five faces closes as far from its content as the opening glyph is wide
      const int x = L + it->Xpos + (p3 ? p3->Width : 0) + (it->Font == FontUnicode ? open.count * open.advance : open.advance);
      for (int k = 0; k < close.count; ++k) Side(x + k * close.advance, B, it, close, content);
    }
  }

  // One glyph of a bracket's side. A sign of the math face is stretched so
  // that its ink spans the rows the text face's ( would cover there, so that
  // it reaches over and under the content as the brackets of the faces do;
  // any glyph is stretched over the content's ink when it is given.
  void Side(int x, int B, const ItemStruct* it, const BracketGlyphs& g, const InkBox& content) {
    Stretched(x, B, it, g.font, g.code);
    Primitive& p = out.prims.back();
    if (g.font == FontUnicode) {
      Primitive paren = p;
      paren.font = FontNormal;
      paren.code = '(';
      Span(p, InkOfRange(m, &paren, &paren + 1));
    }
    if (!content.empty) {
      InkBox want = InkOfRange(m, &p, &p + 1);
      if (want.empty || (want.y0 <= content.y0 - d && want.y1 >= content.y1 + d)) return;
      want.y0 = std::min(want.y0, content.y0 - d);
      want.y1 = std::max(want.y1, content.y1 + d);
      Span(p, want);
    }
  }
  // Stretches a glyph so that its ink spans the rows of `want`.
  void Span(Primitive& p, const InkBox& want) {
    const InkBox have = InkOfRange(m, &p, &p + 1);
    if (want.empty || have.empty || have.y1 <= have.y0) return;
    p.outline = true;
    const double k = (want.y1 - want.y0) / (have.y1 - have.y0);
    p.height = (int)std::lround(p.height * k);
    p.y = (int)std::lround(want.y0 - (have.y0 - p.y) * k);
  }

  void Item(ItemStruct* it, int B, int L) {
    const unsigned outer = color;
    color = it->Color;
    switch (it->Type) {
      case TypeChar: Char(it, B, L); break;
      case TypeIntegral: Integral(it, B, L); break;
      case TypeFraction: Fraction(it, B, L); break;
      case TypeSumma: Summa(it, B, L); break;
      case TypeLim: Lim(it, B, L); break;
      case TypeMatrix: Matrix(it, B, L); break;
      case TypeScript: Script(it, B, L); break;
      case TypeRoot: Root(it, B, L); break;
      case TypeLineAccent: LineAccent(it, B, L); break;
      case TypeParentes: Parentes(it, B, L); break;
      default: break;  // TypeNone and unknown codes draw nothing
    }
    color = outer;
  }
};

// One line at absolute base line B and origin L: its items in order, each
// after its nested lines' boxes and before the next item.
void Walk::Line(LineStruct* line, int B, int L) {
  ItemStruct* it = line->FirstItem;
  for (unsigned i = 0; i < line->NrOfItems && it; ++i, it = it->NextItem) {
    Item(it, B, L);
    // Filled in place: a box built aside and copied in stalls on its own stores.
    ItemBox& box = out.boxes.emplace_back();
    box.item = it;
    box.line = line;
    box.x = L + it->Xpos;
    box.y = B - it->Ypos;
    box.height = it->Height;
  }
}

}  // namespace

namespace {

void Build(const FormelStruct& formel, const Metrics& metrics, SIZEL size, DisplayList* out, bool whole, int bandTop,
           int bandBottom) {
  out->metrics = metrics;
  out->size = size;
  out->prims.clear();
  out->boxes.clear();
  out->lines.clear();
  out->whole = whole;
  out->bandTop = bandTop;
  out->bandBottom = bandBottom;
  Walk w{out->metrics, *out, (int)metrics.dpiforhold, (int)metrics.forhold};
  // What a line draws may reach a little past its extent (glyph overhang, the
  // radical's tail): lines that near the band count as in it.
  const int slack = 4 * metrics.H(0) + 8;
  LineStruct* line = formel.FirstLine;
  for (unsigned i = 0; i < formel.NrOfLines && line; ++i, line = line->NextLine) {
    const size_t first = out->prims.size();
    const int top = line->Ypos + line->Ytop, bottom = line->Ypos - line->Ymin;
    if (whole || (top + slack >= bandBottom && bottom - slack <= bandTop)) w.Line(line, line->Ypos, line->Xpos);
    out->prims.push_back({PrimKind::LineEnd, 0, 0, i, 0, 0, 0, 0, 0, 0, 0});
    out->lines.push_back({first, out->prims.size(), top, bottom});
  }
}

}  // namespace

void BuildDisplayList(const FormelStruct& formel, const Metrics& metrics, SIZEL size, DisplayList* out) {
  Build(formel, metrics, size, out, true, 0, 0);
}

void BuildDisplayList(const FormelStruct& formel, const Metrics& metrics, SIZEL size, DisplayList* out, int bandTop,
                      int bandBottom) {
  Build(formel, metrics, size, out, false, bandTop, bandBottom);
}

const ItemBox* FindBox(const DisplayList& list, const ItemStruct* item) {
  for (const ItemBox& b : list.boxes)
    if (b.item == item) return &b;
  return nullptr;
}

InkBox LineInk(LineStruct* line, const Metrics& m) {
  // One scratch list, reused: the layout asks for the ink of many small lines.
  static DisplayList scratch;
  scratch.prims.clear();
  scratch.boxes.clear();
  Walk w{m, scratch, (int)m.dpiforhold, (int)m.forhold};
  if (line) w.Line(line, 0, 0);
  return InkOfRange(m, scratch.prims.data(), scratch.prims.data() + scratch.prims.size());
}

BracketGlyphs BracketSide(const Metrics& m, const ItemStruct* it, unsigned code) {
  BracketGlyphs g = {it->Font, code, 1, 0};
  if (it->Font == FontUnicode) {
    if (code == 0) return {FontNormal, 0, 0, 0};
    if (code < 0x80) {
      g.font = FontNormal;
    } else if (code == DoubleBar) {
      g = {FontNormal, '|', 2, 0};
    }
  }
  g.advance = it->Size < 0 ? 0 : (int)m.W(g.font, (unsigned)it->Size, g.code);
  return g;
}

int StrokeCount(const Metrics& m, int size) {
  const unsigned h3 = m.heights[3];
  return h3 ? (int)((unsigned)m.H(size) * m.dpimult / h3) : 0;
}

int StretchedBase(const Primitive& p, int offset) {
  int y = offset + p.y;
  if (p.code == GlyphIntegral) y = (int)(y - 0.3 * p.height);
  return y;
}

int BarRow(const Primitive& p, const Metrics& m, int offset, int k) {
  return (int)(p.y + (m.H(p.size) / 2) / 1.5 + offset - k);
}

void RadicalPath(const Primitive& p, const Metrics& m, int offset, int k, POINTL pts[5]) {
  const int x = p.x, y = offset + p.y - k;
  const int xe = x + 3 * p.b + p.w + (int)m.forhold, yt = y - p.a + p.height;
  pts[0] = {x, y};
  pts[1] = {x + p.b, y - p.a};
  pts[2] = {x + 3 * p.b, yt};
  pts[3] = {xe, yt};
  pts[4] = {xe, yt - (int)m.dpiforhold};
}

int AccentPath(const Primitive& p, const Metrics& m, int offset, int k, POINTL pts[MaxAccentPoints],
               bool move[MaxAccentPoints]) {
  const int d = (int)m.dpiforhold, f = (int)m.forhold;
  const int x0 = p.x, yk = offset + p.y - k;
  const int W = p.w ? p.w : m.heights[2];  // a line accent is never narrower than a small letter
  const int H = m.H(p.size) > 0 ? m.H(p.size) : m.H(0);
  // The small accents (one letter wide, centred) lie in the hat's band, from
  // f below the line's top to 2d above that.
  const int c = x0 + W / 2, yb = yk - f, yt = yb + 2 * d;
  int n = 0;
  auto at = [&](int x, int y, bool start) {
    pts[n] = {x, y};
    move[n++] = start;
  };
  // A curve of `count` + 1 points: x from xl over width w, y from its function of t in 0..1.
  auto curve = [&](int xl, int w, int count, auto y) {
    for (int i = 0; i <= count; ++i) {
      const double t = (double)i / count;
      at(xl + (int)std::lround(w * t), (int)std::lround(y(t)), i == 0);
    }
  };
  constexpr double Pi = 3.14159265358979323846;
  switch (p.code) {
    case AccentArrow:
      at(x0, yk, true);
      at(x0 + W, yk, false);
      at(x0 + W - 2 * d, yk - d, false);
      at(x0 + W - 2 * d, yk + d, true);
      at(x0 + W, yk, false);
      break;
    case AccentBar:
      at(x0, yk, true);
      at(x0 + W, yk, false);
      break;
    case AccentHat: {
      const int h = p.w ? p.w / 2 - 1 : m.heights[2] / 2, y = yk - f;
      at(x0, y, true);
      at(x0 + h, y + 2 * d, false);
      at(x0 + 2 * h, y, false);
      break;
    }
    case AccentCheck: {
      const int h = p.w ? p.w / 2 : m.heights[2] / 2, y = yk + 2 * d;
      at(x0, y, true);
      at(x0 + h, y - 2 * d, false);
      at(x0 + 2 * h, y, false);
      break;
    }
    case AccentTilde:
    case AccentWideTilde: {
      // One wave about the band's middle: up first, then down, then up to its end.
      const int w = p.code == AccentTilde ? (W < H / 2 ? W : H / 2) : W;
      const double a = d * 2 / 3 > 0 ? d * 2 / 3 : 1, ym = yb + d;
      curve(c - w / 2, w, p.code == AccentTilde ? 8 : 12, [&](double t) { return ym + a * std::sin(2 * Pi * t); });
      break;
    }
    case AccentBreve: {
      // The lower half of an ellipse filling the band.
      const int w = W < H / 3 ? W : H / 3;
      curve(c - w / 2, w, 8, [&](double t) { return yt - 2.0 * d * std::sin(Pi * t); });
      break;
    }
    case AccentAcute:  // one stroke rising to the right across the band, d wide
      at(c - d / 2, yb, true);
      at(c - d / 2 + d, yt, false);
      break;
    case AccentGrave:  // one stroke falling to the right
      at(c - d / 2, yt, true);
      at(c - d / 2 + d, yb, false);
      break;
    case AccentRing: {
      // A closed ring of 12 segments in the band's middle.
      const int r = d * 3 / 4 > 2 ? d * 3 / 4 : 2, ym = yb + d;
      for (int i = 0; i <= 12; ++i) {
        const double t = 2 * Pi * i / 12;
        at(c + (int)std::lround(r * std::cos(t)), ym + (int)std::lround(r * std::sin(t)), i == 0);
      }
      break;
    }
    case AccentLeftArrow:
      at(x0 + W, yk, true);
      at(x0, yk, false);
      at(x0 + 2 * d, yk - d, false);
      at(x0 + 2 * d, yk + d, true);
      at(x0, yk, false);
      break;
    case AccentLeftRightArrow:
      at(x0, yk, true);
      at(x0 + W, yk, false);
      at(x0 + W - 2 * d, yk - d, false);
      at(x0 + W - 2 * d, yk + d, true);
      at(x0 + W, yk, false);
      at(x0 + 2 * d, yk - d, true);
      at(x0, yk, false);
      at(x0 + 2 * d, yk + d, false);
      break;
    case AccentUnderline: {
      const int y = yk - p.height;
      at(x0, y, true);
      at(x0 + W, y, false);
      break;
    }
    case AccentOverBrace:
    case AccentUnderBrace: {
      // Hooks at both ends rising from the open side (row yk) to the middle
      // bar, and the tip at the middle: quarter ellipses of BraceHeight / 2,
      // mirrored for the underbrace.
      const int s = p.code == AccentOverBrace ? 1 : -1;
      const int r = BraceHeight(m, p.size) / 2, rx = std::max(1, std::min(r, W / 4));
      const int x1 = x0 + W, cx = x0 + W / 2;
      const double q = Pi / 6;  // a quarter ellipse in three steps
      for (int i = 0; i <= 3; ++i)
        at(x0 + (int)std::lround(rx * (1 - std::cos(i * q))), yk + s * (int)std::lround(r * std::sin(i * q)), i == 0);
      at(cx - rx, yk + s * r, false);
      for (int i = 1; i <= 3; ++i)
        at(cx - rx + (int)std::lround(rx * std::sin(i * q)), yk + s * (r + (int)std::lround(r * (1 - std::cos(i * q)))),
           false);
      for (int i = 1; i <= 3; ++i)
        at(cx + (int)std::lround(rx * (1 - std::cos(i * q))), yk + s * (2 * r - (int)std::lround(r * std::sin(i * q))),
           false);
      at(x1 - rx, yk + s * r, false);
      for (int i = 1; i <= 3; ++i)
        at(x1 - rx + (int)std::lround(rx * std::sin(i * q)), yk + s * (int)std::lround(r * std::cos(i * q)), false);
      break;
    }
    case AccentBox: {
      // StrokeCount rectangles, each one pixel inside the one before: the
      // frame's rows and columns are drawn by one-pixel strokes alike.
      const int t = StrokeCount(m, p.size), xr = x0 + p.w - 1, yb = yk - p.height;
      for (int j = 0; j < t && n + 5 <= MaxAccentPoints && xr - j > x0 + j && yk - j > yb + j; ++j) {
        at(x0 + j, yk - j, true);
        at(xr - j, yk - j, false);
        at(xr - j, yb + j, false);
        at(x0 + j, yb + j, false);
        at(x0 + j, yk - j, false);
      }
      break;
    }
    default: break;
  }
  return n;
}

int BraceHeight(const Metrics& m, int size) {
  const int d = (int)m.dpiforhold, h = m.H(size) / 4;
  return h > 2 * d ? h : 2 * d;
}

int BraceGap(const Metrics& m, int size) { return (int)m.dpiforhold / 2 + (StrokeCount(m, size) + 1) / 2; }

int BraceBand(const Metrics& m, int size) { return BraceGap(m, size) + BraceHeight(m, size) + (StrokeCount(m, size) + 1) / 2; }

int BraceDepth(const Metrics& m, int size, int ymin) {
  const int low = m.H(size) * 3 / 10;
  return ymin > low ? ymin : low;
}

int FramePad(const Metrics& m, int size) {
  const int d = (int)m.dpiforhold, h = m.H(size) / 6;
  return h > d ? h : d;
}

int UnderlineDepth(const Metrics& m, int size, int ymin) {
  const int d = (int)m.dpiforhold, low = m.H(size) * 3 / 10;
  return ymin + 2 * d > low ? ymin + 2 * d : low;
}

int AccentStrokes(const Primitive& p, const Metrics& m) {
  const int n = StrokeCount(m, p.size);
  switch (p.code) {
    case AccentTilde:
    case AccentWideTilde:
    case AccentBreve:
    case AccentRing:
    case AccentOverBrace:
    case AccentUnderBrace: return (n + 1) / 2;
    case AccentBox: return n > 0 ? 1 : 0;  // its path holds every stroke
    default: return n;
  }
}

int DotSide(const Primitive& p, const Metrics& m) {
  const int n = StrokeCount(m, p.size), f = (int)m.forhold;
  return n > f ? n : f;
}

int DotLefts(const Primitive& p, const Metrics& m, int left[2]) {
  const int s = DotSide(p, m);
  if (p.code == AccentDot) {
    left[0] = p.x - s / 2;
    return 1;
  }
  // Two dots with a gap of 2f between them, or of a dot's side when that is larger.
  const int g = s > 2 * (int)m.forhold ? s : 2 * (int)m.forhold;
  left[0] = p.x - g / 2 - s;
  left[1] = p.x - g / 2 + g;
  return 2;
}

LaidOutCopy::LaidOutCopy(const Metrics& metrics, const FormelStruct& from) {
  size_t records = 0;
  if (!CopyFormel(from, &formel, &records)) return;
  try {
    BuildDisplayList(formel, metrics, LayoutFormel(&formel, metrics), &list);
    ok = true;
  } catch (const std::bad_alloc&) {
    ok = false;
  }
}

LaidOutCopy::~LaidOutCopy() { ReleaseFormel(&formel); }
