// The Math style's layout (see MathLayout.h): TeX's math list rules
// (The TeXbook, Appendix G) with the measures OpenType math fonts give them,
// as LuaTeX applies them. Each line becomes a list of atoms (a nucleus with
// an optional superscript and subscript, and a class); every atom is set as a
// box in its style, the binary signs that cannot be binary become ordinary,
// and the boxes are joined with the inter-atom spaces of the classes.
#include "display/MathLayout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "display/MathFont.h"
#include "formula/Symbols.h"

MathSettings CurrentMathSettings;

namespace {

// ---- the items' signs ----------------------------------------------------

// A character item as a math sign: its code point and class.
struct Sign {
  char32_t cp = 0;
  AtomClass cls = AtomClass::Ord;
};

bool IsAsciiLetter(unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The math italic code point of an ASCII letter (Planck's h is U+210E).
char32_t ItalicLetter(unsigned c) {
  if (c == 'h') return 0x210E;
  return c >= 'a' ? 0x1D44E + (c - 'a') : 0x1D434 + (c - 'A');
}

// Greek as TeX sets it: lowercase italic (and the partial sign), capitals upright.
char32_t MathGreek(char32_t cp) {
  if (cp >= 0x3B1 && cp <= 0x3C9) return 0x1D6FC + (cp - 0x3B1);
  switch (cp) {
    case 0x3F5: return 0x1D716;  // lunate epsilon
    case 0x3D1: return 0x1D717;  // theta symbol
    case 0x3D5: return 0x1D719;  // phi symbol
    case 0x3F1: return 0x1D71A;  // rho symbol
    case 0x3D6: return 0x1D71B;  // pi symbol
    case 0x2202: return 0x1D715;  // partial
    default: return cp;
  }
}

// The sign of a character item in Math style: letters of the normal and
// italic faces are math italic (a normal-face letter marked upright stays
// upright), of the bold faces bold (upright or italic);
// digits upright (bold in the bold faces); the hyphen is the minus sign, the
// asterisk the asterisk operator and the apostrophe a prime; lowercase Greek
// italic.
Sign SignOf(unsigned font, unsigned value, bool upright = false) {
  Sign s;
  if (font == FontNormal && upright && IsAsciiLetter(value)) {
    s.cp = value;  // forced upright (\mathrm)
    return s;
  }
  if (font <= FontBoldItalic && IsAsciiLetter(value)) {
    const unsigned off = value >= 'a' ? 26 + (value - 'a') : value - 'A';
    if (font == FontBold)
      s.cp = 0x1D400 + off;
    else if (font == FontBoldItalic)
      s.cp = 0x1D468 + off;
    else
      s.cp = ItalicLetter(value);
    return s;
  }
  if (font <= FontBoldItalic && value >= '0' && value <= '9') {
    s.cp = font == FontBold || font == FontBoldItalic ? 0x1D7CE + (value - '0') : value;
    return s;
  }
  const SymbolEntry* e = SymbolForItem(font, value);
  s.cp = e ? e->cp : font <= FontBoldItalic ? value : 0;
  if (e) s.cls = e->cls;
  if (font <= FontBoldItalic && value == '\'') {
    s.cp = 0x2032;  // TeX's ' in math: a prime
    s.cls = AtomClass::Ord;
  } else if (s.cp == '-') {
    s.cp = 0x2212;
    s.cls = AtomClass::Bin;
  } else if (s.cp == '*') {
    s.cp = 0x2217;
    s.cls = AtomClass::Bin;
  } else {
    s.cp = MathGreek(s.cp);
  }
  return s;
}

// The integral signs (U+222B..U+2233, U+2A0B..U+2A1C): big operators whose
// scripts stay at the side in every style.
bool IntegralSign(char32_t cp) { return (cp >= 0x222B && cp <= 0x2233) || (cp >= 0x2A0B && cp <= 0x2A1C); }

// ---- boxes ----------------------------------------------------------------

// Boxes do not hold their contents: every glyph, rule and item box goes once
// into the arena of the layout under way, in the coordinates of the box that
// made it, and putting a box into another records only the offset. The
// layout's result is read off at the end by one walk from the formula's box,
// each position moved by the offsets from the innermost box outward (the
// same sums, in the same order, as moving a copy at every level).
struct Arena {
  // One entry of a box's contents, in the order they were put: a glyph, a
  // rule or an item box (an index into the vectors below) or another box
  // put at (x, y).
  struct Entry {
    enum Kind : unsigned char { Glyph, Rule, Mark, Child, Hidden } kind;  // Hidden: a box put as a phantom
    int index;
    int next;  // the box's next entry, -1 at its end
    double x, y;
  };
  struct Node {
    int first = -1, last = -1;
  };
  std::vector<Node> nodes;
  std::vector<Entry> entries;
  std::vector<MathGlyph> glyphs;
  std::vector<MathRule> rules;
  std::vector<MathBox> boxes;

  void Clear() {
    nodes.clear();
    entries.clear();
    glyphs.clear();
    rules.clear();
    boxes.clear();
  }
  int NewNode() {
    nodes.emplace_back();
    return (int)nodes.size() - 1;
  }
  void Append(int node, Entry::Kind kind, int index, double x = 0, double y = 0) {
    const int e = (int)entries.size();
    entries.push_back({kind, index, -1, x, y});
    Node& n = nodes[node];
    if (n.last < 0)
      n.first = e;
    else
      entries[n.last].next = e;
    n.last = e;
  }
  // The contents of `root` appended to dst's vectors in their order, each
  // position moved last by (x, y).
  template <class Dst>
  void Resolve(int root, Dst* dst, double x, double y) const;
};

// The arena of the layout under way on this thread.
thread_local Arena* CurrentArena = nullptr;

struct Box {
  double w = 0, h = 0, d = 0;
  int node = -1;  // its contents in the arena; -1 while empty

  void Glyph(const MathGlyph& g) { Add(Arena::Entry::Glyph, Store(CurrentArena->glyphs, g)); }
  void Rule(const MathRule& r) { Add(Arena::Entry::Rule, Store(CurrentArena->rules, r)); }
  void Mark(const MathBox& m) { Add(Arena::Entry::Mark, Store(CurrentArena->boxes, m)); }
  // Puts another box's contents with its origin at (x, y) of this one.
  void Put(const Box& b, double x, double y) {
    if (b.node >= 0) Add(Arena::Entry::Child, b.node, x, y);
  }
  // The same for a phantom's box: its item boxes count, its glyphs and rules are not drawn.
  void PutHidden(const Box& b, double x, double y) {
    if (b.node >= 0) Add(Arena::Entry::Hidden, b.node, x, y);
  }
  // Makes the box at least as big as b placed at (x, y).
  void Cover(const Box& b, double x, double y) {
    w = std::max(w, x + b.w);
    h = std::max(h, y + b.h);
    d = std::max(d, b.d - y);
  }

 private:
  template <class T>
  static int Store(std::vector<T>& v, const T& t) {
    v.push_back(t);
    return (int)v.size() - 1;
  }
  void Add(Arena::Entry::Kind kind, int index, double x = 0, double y = 0) {
    if (node < 0) node = CurrentArena->NewNode();
    CurrentArena->Append(node, kind, index, x, y);
  }
};

template <class Dst>
void Arena::Resolve(int root, Dst* out, double ox, double oy) const {
  if (root < 0) return;
  out->glyphs.reserve(out->glyphs.size() + glyphs.size());
  out->rules.reserve(out->rules.size() + rules.size());
  out->boxes.reserve(out->boxes.size() + boxes.size());
  // The walk's path: each box's next entry and its offset in its parent.
  struct Level {
    int entry;
    double x, y;
    bool hidden;  // inside a phantom: its glyphs and rules are not drawn
  };
  thread_local std::vector<Level> path;
  path.clear();
  path.push_back({nodes[root].first, ox, oy, false});
  while (!path.empty()) {
    const int e = path.back().entry;
    if (e < 0) {
      path.pop_back();
      continue;
    }
    const Entry& en = entries[e];
    path.back().entry = en.next;
    if (en.kind == Entry::Child || en.kind == Entry::Hidden) {
      path.push_back({nodes[en.index].first, en.x, en.y, path.back().hidden || en.kind == Entry::Hidden});
      continue;
    }
    double x, y;
    if (en.kind == Entry::Glyph)
      x = glyphs[en.index].x, y = glyphs[en.index].y;
    else if (en.kind == Entry::Rule)
      x = rules[en.index].x, y = rules[en.index].y;
    else
      x = boxes[en.index].x, y = boxes[en.index].y;
    for (size_t k = path.size(); k-- > 0;) x += path[k].x, y += path[k].y;
    if (en.kind == Entry::Glyph) {
      const MathGlyph& g = glyphs[en.index];
      if (!path.back().hidden) out->glyphs.push_back({g.glyph, g.text, g.size, x, y, g.color});
    } else if (en.kind == Entry::Rule) {
      const MathRule& r = rules[en.index];
      if (!path.back().hidden) out->rules.push_back({x, y, r.w, r.h, r.color});
    } else {
      const MathBox& m = boxes[en.index];
      out->boxes.push_back({m.item, m.line, x, y, m.width, m.height, m.depth, m.size});
    }
  }
}

// Styles: 0 display, 1 text, 2 script, 3 scriptscript, and cramped.
struct Style {
  int level = 0;
  bool cramped = false;
  bool Display() const { return level == 0; }
  int ScriptLevel() const { return level <= 1 ? 0 : level - 1; }
  Style Sup() const { return {level <= 1 ? 2 : 3, cramped}; }
  Style Sub() const { return {level <= 1 ? 2 : 3, true}; }
  Style Num() const { return {level == 0 ? 1 : level == 1 ? 2 : 3, cramped}; }
  Style Denom() const { return {Num().level, true}; }
  Style Cramped() const { return {level, true}; }
};

// One atom of a math list.
struct Atom {
  AtomClass cls = AtomClass::Ord;
  Box nucleus;
  unsigned glyph = 0;  // the nucleus is this one math glyph (its italic correction below)
  double italic = 0;
  bool bigOp = false;  // a big operator's glyph, centred on the axis
  bool limits = false;     // limits above and below in display style
  unsigned placement = 0;  // LimitsAbove or LimitsBeside: \\limits or \\nolimits, in every style
  const LineStruct* sup = nullptr;
  const LineStruct* sub = nullptr;
  bool scripted = false;
  const ItemStruct* first = nullptr;  // the items the atom was made of
  const ItemStruct* last = nullptr;
  const ItemStruct* script = nullptr;  // the script item attached
  std::u32string primes;               // primes after the nucleus, set as the start of its superscript
  std::vector<double> starts;          // a function name: where each letter starts in the nucleus
};

class Layouter {
 public:
  Layouter(MathFont& font, double size) : f(font), base(size) {}

  Box Line(const LineStruct* line, const Style& st, unsigned open = 0, unsigned close = 0, bool delimited = false,
           bool afterOrd = false);
  // A length of LaTeX's 10 pt setting, at the settings' size.
  double Pt(double pt) const { return pt * base / 10; }

 private:
  MathFont& f;
  double base;
  unsigned ink = 0;  // the colour of the item being set: its glyphs and rules take it

  double Size(const Style& st) const {
    if (st.level == 2) return base * f.Const(HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN) / 100;
    if (st.level == 3) return base * f.Const(HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN) / 100;
    return base;
  }
  // Font units to points at a style.
  double U(double units, const Style& st) const { return units * Size(st) / f.UnitsPerEm(); }
  double C(hb_ot_math_constant_t c, const Style& st) const { return U(f.Const(c), st); }
  double Mu(const Style& st) const { return Size(st) / 18; }
  void Atoms(const LineStruct* line, const Style& st, std::vector<Atom>& atoms);
  Box AtomBox(Atom& a, const LineStruct* line, const Style& st);
  Box Scripts(Atom& a, const Style& st);
  Box Limits(Atom& a, const Style& st);

  Box GlyphBox(unsigned glyph, const Style& st);
  Box TextWord(const std::u32string& word, const Style& st, std::vector<double>* starts = nullptr);
  Box Fraction(const ItemStruct* item, const Style& st);
  Box Root(const ItemStruct* item, const Style& st);
  Box Matrix(const ItemStruct* item, const Style& st);
  Box Aligned(const ItemStruct* item, const Style& st);
  // A matrix's cells, set, and its columns' widths and rows' extents.
  struct Grid {
    std::vector<Box> cells;
    std::vector<double> colW, rowH, rowD;
  };
  bool SetCells(const ItemStruct* item, const Style& cellStyle, bool aligned, Grid* g);
  Box Parentes(const ItemStruct* item, const Style& st);
  Box LineAccent(const ItemStruct* item, const Style& st);
  Box Accent(Box nucleus, unsigned baseGlyph, char32_t accent, bool wide, bool stretch, const Style& st);
  Box Bar(Box nucleus, bool under, const Style& st);
  Box Brace(Box nucleus, const ItemStruct* item, const Style& st);
  Box Frame(Box nucleus, const Style& st);
  Box Delimiter(char32_t cp, double size, const Style& st);
  Box Stretched(unsigned glyph, double size, bool horizontal, const Style& st);
  Box BigOperator(char32_t cp, const Style& st, unsigned* glyph, double* italic);
};

Box Layouter::GlyphBox(unsigned glyph, const Style& st) {
  Box b;
  const GlyphMetrics& m = f.Metrics(glyph);
  b.w = U(m.advance, st);
  b.h = std::max(0.0, U(m.ymax, st));
  b.d = std::max(0.0, -U(m.ymin, st));
  b.Glyph({glyph, false, Size(st), 0, 0, ink});
  return b;
}

// A word set upright in the text face (operator names), with its kerning;
// where each glyph starts, in starts when given.
Box Layouter::TextWord(const std::u32string& word, const Style& st, std::vector<double>* starts) {
  Box b;
  const double k = Size(st) / f.TextUnitsPerEm();
  for (const MathFont::Shaped& s : f.ShapeText(word)) {
    const GlyphMetrics& m = f.Metrics(s.glyph, true);
    if (starts) starts->push_back(b.w);
    b.Glyph({s.glyph, true, Size(st), b.w + s.dx * k, s.dy * k, ink});
    b.h = std::max(b.h, m.ymax * k);
    b.d = std::max(b.d, -m.ymin * k);
    b.w += s.advance * k;
  }
  return b;
}

// A glyph grown to at least `size` in one direction: the first variant that
// reaches it, else the glyph assembly, else the largest variant.
Box Layouter::Stretched(unsigned glyph, double size, bool horizontal, const Style& st) {
  const std::vector<GlyphVariant> vars = f.Variants(glyph, horizontal);
  unsigned pick = glyph;
  for (const GlyphVariant& v : vars) {
    pick = v.glyph;
    if (U(v.advance, st) >= size) return GlyphBox(v.glyph, st);
  }
  if (vars.empty()) {
    const GlyphMetrics& m = f.Metrics(glyph);
    if (U(horizontal ? m.advance : m.ymax - m.ymin, st) >= size) return GlyphBox(glyph, st);
  }
  double italic = 0;
  const std::vector<AssemblyPart> parts = f.Assembly(glyph, horizontal, &italic);
  if (parts.empty()) return GlyphBox(pick, st);
  // The fewest repeats of the extenders whose parts, overlapping by at least
  // the font's minimum, reach the size; then the overlap spread evenly.
  const double minOverlap = U(f.MinConnectorOverlap(horizontal), st);
  double fixed = 0, ext = 0;
  int nFixed = 0, nExt = 0;
  for (const AssemblyPart& p : parts) (p.extender ? ext : fixed) += U(p.full, st), (p.extender ? nExt : nFixed)++;
  int reps = 0;
  auto length = [&](int r, double overlap) {
    const int n = nFixed + r * nExt;
    return fixed + r * ext - (n - 1) * overlap;
  };
  while (nExt && length(reps, minOverlap) < size && reps < 1000) reps++;
  std::vector<const AssemblyPart*> seq;
  for (const AssemblyPart& p : parts)
    for (int i = 0; i < (p.extender ? reps : 1); i++) seq.push_back(&p);
  double overlap = minOverlap;
  if (seq.size() > 1) {
    double maxOverlap = 1e30;
    for (size_t i = 0; i + 1 < seq.size(); i++)
      maxOverlap = std::min(maxOverlap, U(std::min(seq[i]->end, seq[i + 1]->start), st));
    overlap = (fixed + reps * ext - size) / (seq.size() - 1);
    overlap = std::max(minOverlap, std::min(overlap, std::max(minOverlap, maxOverlap)));
  }
  Box b;
  double pos = 0;
  for (const AssemblyPart* p : seq) {
    const GlyphMetrics& m = f.Metrics(p->glyph);
    if (horizontal) {
      b.Glyph({p->glyph, false, Size(st), pos, 0, ink});
      b.h = std::max(b.h, U(m.ymax, st));
      b.d = std::max(b.d, -U(m.ymin, st));
    } else {
      b.Glyph({p->glyph, false, Size(st), 0, pos - U(m.ymin, st), ink});
      b.w = std::max(b.w, U(m.advance, st));
    }
    pos += U(p->full, st) - overlap;
  }
  pos += overlap;
  if (horizontal) {
    b.w = pos;
  } else {
    b.h = pos;
    b.d = 0;
  }
  return b;
}

// A delimiter of at least `size` in height, centred on the axis (a null
// delimiter for code 0).
Box Layouter::Delimiter(char32_t cp, double size, const Style& st) {
  Box b;
  const unsigned g = cp ? f.Glyph(cp) : 0;
  if (!g) {
    b.w = Pt(1.2);  // \nulldelimiterspace
    return b;
  }
  Box s = Stretched(g, size, false, st);
  const double shift = C(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, st) - (s.h - s.d) / 2;
  b.w = s.w;
  b.h = s.h + shift;
  b.d = s.d - shift;
  b.Put(s, 0, shift);
  return b;
}

// A big operator's glyph: in display style its display variant (the first at
// least DisplayOperatorMinHeight high), centred on the axis.
Box Layouter::BigOperator(char32_t cp, const Style& st, unsigned* glyph, double* italic) {
  unsigned g = f.Glyph(cp);
  if (st.Display()) {
    const double minH = f.Const(HB_OT_MATH_CONSTANT_DISPLAY_OPERATOR_MIN_HEIGHT);
    for (const GlyphVariant& v : f.Variants(g, false)) {
      g = v.glyph;
      if (v.advance >= minH) break;
    }
  }
  *glyph = g;
  *italic = U(f.Italic(g), st);
  Box s = GlyphBox(g, st);
  const double shift = C(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, st) - (s.h - s.d) / 2;
  Box b;
  b.w = s.w;
  b.h = s.h + shift;
  b.d = s.d - shift;
  b.Put(s, 0, shift);
  return b;
}

// The atoms of a line: characters by the symbol table's classes, runs of
// normal-face letters that spell a function name as operators, each
// structure one atom, a script item attached to the atom before it.
void Layouter::Atoms(const LineStruct* line, const Style& st, std::vector<Atom>& atoms) {
  const ItemStruct* it = line->FirstItem;
  for (unsigned n = 0; it && n < line->NrOfItems; n++, it = it->NextItem) {
    if (it->Type == TypeScript) {
      if (atoms.empty() || atoms.back().scripted) {
        atoms.emplace_back();
        atoms.back().first = it;
      }
      Atom& a = atoms.back();
      if (a.bigOp && !a.scripted) a.placement = it->Accent;
      a.sup = it->ItemPtr1;
      a.sub = it->ItemPtr2;
      a.scripted = true;
      a.script = it;
      a.last = it;
      continue;
    }
    if (it->Type == TypeNone || (it->Type == TypeChar && it->Value == 0 && !it->NextItem)) continue;
    ink = it->Color;
    Atom a;
    a.first = a.last = it;
    switch (it->Type) {
      case TypeChar: {
        if (const FunctionName* fn = FunctionNameAt(it)) {
          std::u32string word;
          for (const char* c = fn->name; *c; c++) {
            word += (char32_t)(unsigned char)*c;
            if (c[1]) it = it->NextItem, n++;
          }
          a.last = it;
          a.cls = AtomClass::Op;
          a.limits = fn->limits;
          a.nucleus = TextWord(word, st, &a.starts);
          break;
        }
        const Sign s = SignOf(it->Font, it->Value, it->Upright != 0);
        if (s.cp >= 0x2032 && s.cp <= 0x2034 && st.level < 2 && !atoms.empty() && !it->Accent &&
            !atoms.back().script) {
          // A prime is a superscript of what it follows, as TeX reads f'.
          atoms.back().primes += s.cp;
          atoms.back().scripted = true;
          atoms.back().last = it;
          continue;
        }
        a.cls = s.cls;
        if (it->Big) {
          // \big and its kin: the delimiter TeX sets around a box 8.5, 11.5,
          // 14.5 or 17.5 pt high, by the factor 901 and the shortfall 5 pt.
          const double around = 2 * (Pt(5.5 + 3.0 * it->Big) - C(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, st));
          a.nucleus = Delimiter(s.cp, std::max(around * 0.901, around - Pt(5)), st);
          break;
        }
        if (s.cls == AtomClass::Op && !it->Accent && f.Glyph(s.cp)) {
          // A large operator sign: its display size in display style; limits
          // above and below unless it is an integral sign.
          a.nucleus = BigOperator(s.cp, st, &a.glyph, &a.italic);
          a.bigOp = true;
          a.limits = !IntegralSign(s.cp);
          break;
        }
        unsigned g = f.Glyph(s.cp, st.ScriptLevel());
        if (!g) g = f.Glyph(s.cp);
        if (g) {
          a.nucleus = GlyphBox(g, st);
          a.glyph = g;
          a.italic = U(f.Italic(g), st);
        } else if (s.cp && f.TextGlyph(s.cp)) {
          a.nucleus = TextWord(std::u32string(1, s.cp), st);
        }
        if (it->Accent == AccentDot || it->Accent == AccentDoubleDot) {
          a.nucleus = Accent(std::move(a.nucleus), g, it->Accent == AccentDot ? 0x307 : 0x308, false, false, st);
          a.glyph = 0;
          a.cls = AtomClass::Ord;
        }
        break;
      }
      case TypeIntegral:
      case TypeSumma:
      case TypeLim: {
        // The operator with its limits, then its body as one ordinary atom.
        if (it->Type == TypeLim) {
          a.nucleus = TextWord(U"lim", st);
          a.limits = true;
          a.sub = it->ItemPtr1;
        } else {
          const char32_t cp = it->Type == TypeIntegral ? 0x222B : it->Value == GlyphProduct ? 0x220F : 0x2211;
          a.nucleus = BigOperator(cp, st, &a.glyph, &a.italic);
          a.bigOp = true;
          a.limits = it->Type == TypeSumma;
          a.placement = it->Accent;
          a.sup = it->ItemPtr1;
          a.sub = it->ItemPtr2;
        }
        a.cls = AtomClass::Op;
        a.scripted = true;
        atoms.push_back(std::move(a));
        Atom body;
        body.first = body.last = it;
        body.nucleus = Line(it->Type == TypeLim ? it->ItemPtr2 : it->ItemPtr3, st);
        atoms.push_back(std::move(body));
        continue;
      }
      case TypeFraction:
        a.cls = AtomClass::Inner;
        a.nucleus = Fraction(it, st);
        break;
      case TypeRoot: a.nucleus = Root(it, st); break;
      case TypeMatrix: a.nucleus = Matrix(it, st); break;
      case TypeParentes:
        a.cls = AtomClass::Inner;
        a.nucleus = Parentes(it, st);
        break;
      case TypeLineAccent:
        // A brace is a big operator, as in TeX (a binary sign after it is ordinary).
        if (IsBraceAccent(it->Accent)) a.cls = AtomClass::Op;
        a.nucleus = LineAccent(it, st);
        break;
      default: continue;
    }
    atoms.push_back(std::move(a));
  }
}

// Superscript and subscript of an atom (Appendix G rule 18 with the MATH
// constants): shifts from the base's height and depth, the minimum shifts,
// the gap between the two and the cut-in kerns of a glyph base.
Box Layouter::Scripts(Atom& a, const Style& st) {
  Box& nuc = a.nucleus;
  const bool hasSup = (a.sup && a.sup->NrOfItems > 1) || !a.primes.empty();
  const bool hasSub = a.sub && a.sub->NrOfItems > 1;
  Box sup, sub;
  if (hasSup) {
    // The primes first, then the superscript's own line.
    for (char32_t p : a.primes) {
      const unsigned g = f.Glyph(p, st.Sup().ScriptLevel());
      Box pb = GlyphBox(g ? g : f.Glyph(p), st.Sup());
      sup.Put(pb, sup.w, 0);
      sup.Cover(pb, sup.w, 0);
    }
    if (a.sup && a.sup->NrOfItems > 1) {
      Box rest = Line(a.sup, st.Sup());
      sup.Put(rest, sup.w, 0);
      sup.Cover(rest, sup.w, 0);
    }
  }
  if (hasSub) sub = Line(a.sub, st.Sub());
  // Each script ends with the space after scripts (inside its box, as in LuaTeX).
  const double space = C(HB_OT_MATH_CONSTANT_SPACE_AFTER_SCRIPT, st);
  sup.w += space;
  sub.w += space;
  Box out;
  out.Put(nuc, 0, 0);
  out.w = nuc.w;
  out.h = nuc.h;
  out.d = nuc.d;
  if (!hasSup && !hasSub) return out;
  double u = 0, v = 0;
  if (!a.glyph || a.bigOp) {
    u = nuc.h - C(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BASELINE_DROP_MAX, st);
    v = nuc.d + C(HB_OT_MATH_CONSTANT_SUBSCRIPT_BASELINE_DROP_MIN, st);
  }
  if (hasSup) {
    u = std::max(u, C(st.cramped ? HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP_CRAMPED
                                 : HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP,
                      st));
    u = std::max(u, sup.d + C(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MIN, st));
  }
  if (hasSub) {
    v = std::max(v, C(HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN, st));
    if (!hasSup) v = std::max(v, sub.h - C(HB_OT_MATH_CONSTANT_SUBSCRIPT_TOP_MAX, st));
  }
  if (hasSup && hasSub) {
    const double gap = (u - sup.d) - (sub.h - v);
    const double minGap = C(HB_OT_MATH_CONSTANT_SUB_SUPERSCRIPT_GAP_MIN, st);
    if (gap < minGap) {
      v += minGap - gap;
      const double psi = C(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MAX_WITH_SUBSCRIPT, st) - (u - sup.d);
      if (psi > 0) {
        u += psi;
        v -= psi;
      }
    }
  }
  // The superscript after the italic correction, the subscript without it
  // (a big operator's subscript that much to the left); a glyph base's math
  // kerns at the scripts' corners.
  double supX = nuc.w + a.italic, subX = nuc.w;
  if (a.bigOp) supX = nuc.w, subX = nuc.w - a.italic;
  if (a.glyph && !a.bigOp) {
    const double k = f.UnitsPerEm() / Size(st);
    if (hasSup) supX += U(f.Kern(a.glyph, HB_OT_MATH_KERN_TOP_RIGHT, (u - sup.d) * k), st);
    if (hasSub) subX += U(f.Kern(a.glyph, HB_OT_MATH_KERN_BOTTOM_RIGHT, (sub.h - v) * k), st);
  }
  if (hasSup) {
    out.Put(sup, supX, u);
    out.Cover(sup, supX, u);
  }
  if (hasSub) {
    out.Put(sub, subX, -v);
    out.Cover(sub, subX, -v);
  }
  return out;
}

// Limits above and below a big operator (display style): centred, moved by
// half the italic correction, at the MATH limit gaps.
Box Layouter::Limits(Atom& a, const Style& st) {
  const bool hasSup = a.sup && a.sup->NrOfItems > 1;
  const bool hasSub = a.sub && a.sub->NrOfItems > 1;
  Box sup, sub;
  if (hasSup) sup = Line(a.sup, st.Sup());
  if (hasSub) sub = Line(a.sub, st.Sub());
  const Box& nuc = a.nucleus;
  Box out;
  out.w = std::max({nuc.w, hasSup ? sup.w : 0.0, hasSub ? sub.w : 0.0});
  out.Put(nuc, (out.w - nuc.w) / 2, 0);
  out.h = nuc.h;
  out.d = nuc.d;
  if (hasSup) {
    const double gap = std::max(C(HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN, st),
                                C(HB_OT_MATH_CONSTANT_UPPER_LIMIT_BASELINE_RISE_MIN, st) - sup.d);
    const double y = nuc.h + gap + sup.d;
    const double x = (out.w - sup.w) / 2 + a.italic / 2;
    out.Put(sup, x, y);
    out.h = y + sup.h;
  }
  if (hasSub) {
    const double gap = std::max(C(HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN, st),
                                C(HB_OT_MATH_CONSTANT_LOWER_LIMIT_BASELINE_DROP_MIN, st) - sub.h);
    const double y = -(nuc.d + gap + sub.h);
    const double x = (out.w - sub.w) / 2 - a.italic / 2;
    out.Put(sub, x, y);
    out.d = -y + sub.d;
  }
  return out;
}

Box Layouter::AtomBox(Atom& a, const LineStruct* line, const Style& st) {
  Box b;
  const bool limits = a.placement ? a.placement == LimitsAbove : a.limits && st.Display();
  if (a.cls == AtomClass::Op && limits && (a.sup || a.sub))
    b = Limits(a, st);
  else if (a.scripted)
    b = Scripts(a, st);
  else
    b = std::move(a.nucleus);
  if (a.script && a.script != a.first) {
    // The script item's own box: the scripts right of the base.
    const double x = a.nucleus.w;
    b.Mark({a.script, line, x, 0, std::max(0.0, b.w - x), b.h, b.d, Size(st)});
  }
  return b;
}

// Inter-atom spaces (The TeXbook, chapter 18): 1 thin, 2 medium, 3 thick;
// +4 where the space is left out in script styles.
constexpr unsigned char Spacing[8][8] = {
    // Ord Op Bin Rel Open Close Punct Inner
    {0, 1, 6, 7, 0, 0, 0, 5},  // Ord
    {1, 1, 0, 7, 0, 0, 0, 5},  // Op
    {6, 6, 0, 0, 6, 0, 0, 6},  // Bin
    {7, 7, 0, 0, 7, 0, 0, 7},  // Rel
    {0, 0, 0, 0, 0, 0, 0, 0},  // Open
    {0, 1, 6, 7, 0, 0, 0, 5},  // Close
    {5, 5, 0, 5, 5, 5, 5, 5},  // Punct
    {5, 1, 6, 7, 5, 0, 5, 5},  // Inner
};

// A line as a math list: atoms, binary signs made ordinary where they
// cannot be binary (Appendix G rules 5 and 6), each atom's box, and the
// spaces between them. With `delimited`, the list is enclosed by \left and
// \right delimiters grown to cover it (rule 19).
// The atoms and boxes of the lines being set, one set a nesting level, kept
// for the next line at that level (a long sum has thousands of scripts).
struct LineScratch {
  std::vector<Atom> atoms;
  std::vector<Box> boxes;
};
thread_local std::vector<std::unique_ptr<LineScratch>> Scratch;
thread_local size_t ScratchDepth = 0;
struct ScratchLevel {
  LineScratch& s;
  ScratchLevel() : s(Take()) {}
  ~ScratchLevel() { ScratchDepth--; }
  static LineScratch& Take() {
    if (ScratchDepth == Scratch.size()) Scratch.push_back(std::make_unique<LineScratch>());
    LineScratch& s = *Scratch[ScratchDepth++];
    s.atoms.clear();
    s.boxes.clear();
    return s;
  }
};

Box Layouter::Line(const LineStruct* line, const Style& st, unsigned open, unsigned close, bool delimited,
                   bool afterOrd) {
  ScratchLevel level;
  std::vector<Atom>& atoms = level.s.atoms;
  const unsigned outer = ink;  // the holder's colour, for its delimiters
  if (line) Atoms(line, st, atoms);
  ink = outer;
  for (size_t i = 0; i < atoms.size(); i++) {
    AtomClass& c = atoms[i].cls;
    if (c == AtomClass::Bin) {
      const AtomClass p =
          i == 0 ? (delimited ? AtomClass::Open : afterOrd ? AtomClass::Ord : AtomClass::Bin) : atoms[i - 1].cls;
      if (p == AtomClass::Bin || p == AtomClass::Op || p == AtomClass::Rel || p == AtomClass::Open ||
          p == AtomClass::Punct)
        c = AtomClass::Ord;
    }
    if ((c == AtomClass::Rel || c == AtomClass::Close || c == AtomClass::Punct) && i > 0 &&
        atoms[i - 1].cls == AtomClass::Bin)
      atoms[i - 1].cls = AtomClass::Ord;
  }
  if (!atoms.empty() && atoms.back().cls == AtomClass::Bin) atoms.back().cls = AtomClass::Ord;

  std::vector<Box>& boxes = level.s.boxes;
  for (Atom& a : atoms) boxes.push_back(AtomBox(a, line, st));
  // A glyph without scripts keeps its italic correction before the next
  // atom (rule 17; as in LuaTeX, not at the end of its list).
  for (size_t i = 0; i + 1 < atoms.size(); i++)
    if (atoms[i].glyph && !atoms[i].bigOp && !atoms[i].scripted) boxes[i].w += atoms[i].italic;

  Box inner;
  double x = 0;
  const double mu = Mu(st);
  const double space[4] = {0, 3 * mu, 4 * mu, 5 * mu};
  for (size_t i = 0; i < atoms.size(); i++) {
    if (i > 0 || afterOrd) {
      const unsigned s = Spacing[i > 0 ? (int)atoms[i - 1].cls : (int)AtomClass::Ord][(int)atoms[i].cls];
      if (s < 4 || st.level < 2) x += space[s & 3];
    }
    Box& b = boxes[i];
    const ItemStruct* item = atoms[i].first;
    if (atoms[i].first == atoms[i].last || (atoms[i].script == atoms[i].last && item->NextItem == atoms[i].script)) {
      // A box for the item the atom was made of (character, structure).
      if (!(atoms[i].script && atoms[i].script == item)) {
        const double w = atoms[i].script ? atoms[i].nucleus.w : b.w;
        inner.Mark({item, line, x, 0, w, b.h, b.d, Size(st)});
      }
    } else {
      // Several items in one atom: a function name's letters from where
      // each starts; a sign and its primes, the sign as wide as the
      // nucleus and the primes sharing the rest.
      const Atom& a = atoms[i];
      size_t n = 0;
      for (const ItemStruct* p = a.first; p && p != a.script; p = p->NextItem) {
        n++;
        if (p == a.last) break;
      }
      const double end = a.script ? a.nucleus.w : b.w;
      auto edge = [&](size_t k) {
        if (k >= n) return end;
        if (a.starts.size() == n) return a.starts[k];
        return k == 0 ? 0.0 : a.nucleus.w + (end - a.nucleus.w) * (double)(k - 1) / (double)(n - 1);
      };
      size_t k = 0;
      for (const ItemStruct* p = a.first; p && k < n; p = p->NextItem, k++)
        inner.Mark({p, line, x + edge(k), 0, std::max(0.0, edge(k + 1) - edge(k)), b.h, b.d, Size(st)});
    }
    inner.Put(b, x, 0);
    inner.h = std::max(inner.h, b.h);
    inner.d = std::max(inner.d, b.d);
    x += b.w;
  }
  inner.w = x;
  if (line && line->NrOfItems) {
    // The end item's box: the caret's place at the end of the line.
    const ItemStruct* end = line->FirstItem;
    for (unsigned n = 1; end && end->NextItem && n < line->NrOfItems; n++) end = end->NextItem;
    if (end) inner.Mark({end, line, x, 0, 0, inner.h, inner.d, Size(st)});
  }
  if (!delimited) {
    if (line) inner.Mark({nullptr, line, 0, 0, inner.w, inner.h, inner.d, Size(st)});
    return inner;
  }
  // Rule 19: delimiters of at least 901/1000 of twice the larger extent
  // from the axis, and at most 5 pt short of it.
  const double axis = C(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, st);
  const double delta = std::max(inner.h - axis, inner.d + axis);
  const double size = std::max(2 * delta * 901 / 1000, 2 * delta - Pt(5));
  Box left = Delimiter(open, size, st), right = Delimiter(close, size, st);
  Box out;
  out.Put(left, 0, 0);
  out.Put(inner, left.w, 0);
  out.Put(right, left.w + inner.w, 0);
  out.Mark({nullptr, line, left.w, 0, inner.w, inner.h, inner.d, Size(st)});
  out.w = left.w + inner.w + right.w;
  out.h = std::max({left.h, inner.h, right.h});
  out.d = std::max({left.d, inner.d, right.d});
  return out;
}

// Fraction (rule 15 with the MATH constants): numerator and denominator one
// style smaller, at the fraction shifts and at least the gaps from the bar
// (or from each other without one), centred, with the null delimiters'
// space on both sides.
Box Layouter::Fraction(const ItemStruct* item, const Style& st) {
  Box num = Line(item->ItemPtr1, st.Num());
  Box den = Line(item->ItemPtr2, st.Denom());
  const bool d = st.Display();
  const double axis = C(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, st);
  double u, v;
  if (item->Parentes) {
    const double t = C(HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS, st);
    u = C(d ? HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP
            : HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_SHIFT_UP,
          st);
    v = C(d ? HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN
            : HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_SHIFT_DOWN,
          st);
    const double gapNum = C(d ? HB_OT_MATH_CONSTANT_FRACTION_NUM_DISPLAY_STYLE_GAP_MIN
                              : HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_GAP_MIN,
                            st);
    const double gapDen = C(d ? HB_OT_MATH_CONSTANT_FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN
                              : HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_GAP_MIN,
                            st);
    u = std::max(u, axis + t / 2 + gapNum + num.d);
    v = std::max(v, den.h + gapDen - (axis - t / 2));
    Box out;
    const double w = std::max(num.w, den.w);
    const double pad = Pt(1.2);
    out.Rule({pad, axis - t / 2, w, t, ink});
    out.Put(num, pad + (w - num.w) / 2, u);
    out.Put(den, pad + (w - den.w) / 2, -v);
    out.w = w + 2 * pad;
    out.h = std::max(u + num.h, axis + t / 2);
    out.d = std::max(v + den.d, t / 2 - axis);
    return out;
  }
  u = C(d ? HB_OT_MATH_CONSTANT_STACK_TOP_DISPLAY_STYLE_SHIFT_UP : HB_OT_MATH_CONSTANT_STACK_TOP_SHIFT_UP, st);
  v = C(d ? HB_OT_MATH_CONSTANT_STACK_BOTTOM_DISPLAY_STYLE_SHIFT_DOWN : HB_OT_MATH_CONSTANT_STACK_BOTTOM_SHIFT_DOWN,
        st);
  const double minGap = C(d ? HB_OT_MATH_CONSTANT_STACK_DISPLAY_STYLE_GAP_MIN : HB_OT_MATH_CONSTANT_STACK_GAP_MIN, st);
  const double gap = (u - num.d) - (den.h - v);
  if (gap < minGap) {
    u += (minGap - gap) / 2;
    v += (minGap - gap) / 2;
  }
  Box out;
  const double w = std::max(num.w, den.w);
  const double pad = Pt(1.2);
  out.Put(num, pad + (w - num.w) / 2, u);
  out.Put(den, pad + (w - den.w) / 2, -v);
  out.w = w + 2 * pad;
  out.h = u + num.h;
  out.d = v + den.d;
  return out;
}

// Radical (rule 11 with the MATH constants): the radicand cramped, the
// surd grown to cover it and the gap, the excess of its size split above
// and below, the rule over the radicand and the extra ascender above; the
// degree in scriptscript style raised by its percent of the surd's height.
Box Layouter::Root(const ItemStruct* item, const Style& st) {
  Box rad = Line(item->ItemPtr2, st.Cramped());
  const double t = C(HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS, st);
  double gap = C(st.Display() ? HB_OT_MATH_CONSTANT_RADICAL_DISPLAY_STYLE_VERTICAL_GAP
                              : HB_OT_MATH_CONSTANT_RADICAL_VERTICAL_GAP,
                 st);
  const double need = rad.h + rad.d + gap + t;
  Box surd = Stretched(f.Glyph(0x221A), need, false, st);
  const double total = surd.h + surd.d;
  if (total > need) gap += (total - need) / 2;
  const double top = rad.h + gap + t;  // the rule's top and the surd's
  const double surdShift = top - surd.h;
  Box out;
  double x = 0;
  const bool hasDegree = item->ItemPtr1 && item->ItemPtr1->NrOfItems > 1;
  if (hasDegree) {
    Box deg = Line(item->ItemPtr1, {3, false});
    const double before = C(HB_OT_MATH_CONSTANT_RADICAL_KERN_BEFORE_DEGREE, st);
    const double after = C(HB_OT_MATH_CONSTANT_RADICAL_KERN_AFTER_DEGREE, st);
    const double raise = f.Const(HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT) / 100 * total;
    const double y = top - total + raise;
    out.Put(deg, before, y);
    out.Cover(deg, before, y);
    x = std::max(0.0, before + deg.w + after);
  }
  out.Put(surd, x, surdShift);
  x += surd.w;
  out.Rule({x, top - t, rad.w, t, ink});
  out.Put(rad, x, 0);
  out.w = x + rad.w;
  out.h = std::max(out.h, top + C(HB_OT_MATH_CONSTANT_RADICAL_EXTRA_ASCENDER, st));
  out.d = std::max({out.d, rad.d, surd.d - surdShift});
  return out;
}

// An accent over a nucleus (rule 12): on a glyph at the two top-accent
// attachments, else centred; lowered by the nucleus's height up to the
// accent base height. A wide accent takes the widest variant not wider than
// the nucleus, a stretching one (arrows) grows to cover it.
Box Layouter::Accent(Box nucleus, unsigned baseGlyph, char32_t accent, bool wide, bool stretch, const Style& st) {
  unsigned g = f.Glyph(accent);
  Box acc;
  if (stretch) {
    acc = Stretched(g, nucleus.w, true, st);
  } else {
    if (wide)
      for (const GlyphVariant& v : f.Variants(g, true)) {
        if (U(v.advance, st) > nucleus.w) break;
        g = v.glyph;
      }
    acc = GlyphBox(g, st);
  }
  const double attach = baseGlyph ? U(f.TopAccent(baseGlyph), st) : nucleus.w / 2;
  const double accAttach = stretch ? acc.w / 2 : U(f.TopAccent(g), st);
  const double delta = std::min(nucleus.h, C(HB_OT_MATH_CONSTANT_ACCENT_BASE_HEIGHT, st));
  const double y = nucleus.h - delta;
  Box out;
  out.Put(nucleus, 0, 0);
  out.w = nucleus.w;
  out.h = nucleus.h;
  out.d = nucleus.d;
  const double x = attach - accAttach;
  out.Put(acc, x, y);
  out.h = std::max(out.h, y + acc.h);
  return out;
}

// Over- and underbar (rules 9 and 10): the gap, the rule and the extra
// ascender (descender).
Box Layouter::Bar(Box nucleus, bool under, const Style& st) {
  Box out;
  out.Put(nucleus, 0, 0);
  out.w = nucleus.w;
  out.h = nucleus.h;
  out.d = nucleus.d;
  if (!under) {
    const double gap = C(HB_OT_MATH_CONSTANT_OVERBAR_VERTICAL_GAP, st);
    const double t = C(HB_OT_MATH_CONSTANT_OVERBAR_RULE_THICKNESS, st);
    out.Rule({0, nucleus.h + gap, nucleus.w, t, ink});
    out.h = nucleus.h + gap + t + C(HB_OT_MATH_CONSTANT_OVERBAR_EXTRA_ASCENDER, st);
  } else {
    const double gap = C(HB_OT_MATH_CONSTANT_UNDERBAR_VERTICAL_GAP, st);
    const double t = C(HB_OT_MATH_CONSTANT_UNDERBAR_RULE_THICKNESS, st);
    out.Rule({0, -nucleus.d - gap - t, nucleus.w, t, ink});
    out.d = nucleus.d + gap + t + C(HB_OT_MATH_CONSTANT_UNDERBAR_EXTRA_DESCENDER, st);
  }
  return out;
}

// A line accent: the accent over its sub-line set cramped (a single glyph's
// own attachment where the line is one character).
Box Layouter::LineAccent(const ItemStruct* item, const Style& st) {
  const Style cst = st.Cramped();
  Box nuc = Line(item->ItemPtr1, cst);
  unsigned baseGlyph = 0;
  const LineStruct* l = item->ItemPtr1;
  if (l && l->NrOfItems == 2 && l->FirstItem->Type == TypeChar && !l->FirstItem->Accent) {
    const Sign s = SignOf(l->FirstItem->Font, l->FirstItem->Value, l->FirstItem->Upright != 0);
    baseGlyph = f.Glyph(s.cp, cst.ScriptLevel());
  }
  switch (item->Accent) {
    case AccentBar: return Bar(std::move(nuc), false, cst);
    case AccentUnderline: return Bar(std::move(nuc), true, cst);
    case AccentArrow: return Accent(std::move(nuc), 0, 0x20D7, false, true, cst);
    case AccentLeftArrow: return Accent(std::move(nuc), 0, 0x20D6, false, true, cst);
    case AccentLeftRightArrow: return Accent(std::move(nuc), 0, 0x20E1, false, true, cst);
    case AccentHat: return Accent(std::move(nuc), baseGlyph, 0x302, true, false, cst);
    case AccentWideTilde: return Accent(std::move(nuc), baseGlyph, 0x303, true, false, cst);
    case AccentCheck: return Accent(std::move(nuc), baseGlyph, 0x30C, false, false, cst);
    case AccentTilde: return Accent(std::move(nuc), baseGlyph, 0x303, false, false, cst);
    case AccentBreve: return Accent(std::move(nuc), baseGlyph, 0x306, false, false, cst);
    case AccentAcute: return Accent(std::move(nuc), baseGlyph, 0x301, false, false, cst);
    case AccentGrave: return Accent(std::move(nuc), baseGlyph, 0x300, false, false, cst);
    case AccentRing: return Accent(std::move(nuc), baseGlyph, 0x30A, false, false, cst);
    case AccentOverBrace:
    case AccentUnderBrace: return Brace(std::move(nuc), item, st);
    case AccentBox: return Frame(std::move(nuc), st);
    case AccentPhantom:
    case AccentHPhantom:
    case AccentVPhantom: {
      // The content's room (its boxes kept for the caret), nothing drawn.
      Box out;
      out.PutHidden(nuc, 0, 0);
      out.w = item->Accent == AccentVPhantom ? 0 : nuc.w;
      out.h = item->Accent == AccentHPhantom ? 0 : nuc.h;
      out.d = item->Accent == AccentHPhantom ? 0 : nuc.d;
      return out;
    }
    default: return nuc;
  }
}

// A brace over (under) its content: the stretchy brace U+23DE (U+23DF) from
// the font's variants or assembly, at the stretch stack gap from the
// content, and the label beyond it in script style at the limit gap, all
// centred.
Box Layouter::Brace(Box nuc, const ItemStruct* item, const Style& st) {
  const bool over = item->Accent == AccentOverBrace;
  Box brace = Stretched(f.Glyph(over ? 0x23DE : 0x23DF), nuc.w, true, st);
  const bool hasLabel = item->ItemPtr2 && item->ItemPtr2->NrOfItems > 1;
  Box label;
  if (hasLabel) label = Line(item->ItemPtr2, over ? st.Sup() : st.Sub());
  Box out;
  out.w = std::max({nuc.w, brace.w, hasLabel ? label.w : 0.0});
  out.Put(nuc, (out.w - nuc.w) / 2, 0);
  out.h = nuc.h;
  out.d = nuc.d;
  if (over) {
    // The brace's ink may stand above its base line: the gap is to its ink.
    const double lift = std::max(0.0, U(f.Metrics(f.Glyph(0x23DE)).ymin, st));
    const double y = nuc.h + C(HB_OT_MATH_CONSTANT_STRETCH_STACK_GAP_BELOW_MIN, st) + brace.d - lift;
    out.Put(brace, (out.w - brace.w) / 2, y);
    out.h = y + brace.h;
    if (hasLabel) {
      const double ly = out.h + C(HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN, st) + label.d;
      out.Put(label, (out.w - label.w) / 2, ly);
      out.h = ly + label.h;
    }
  } else {
    const double y = -(nuc.d + C(HB_OT_MATH_CONSTANT_STRETCH_STACK_GAP_ABOVE_MIN, st) + brace.h);
    out.Put(brace, (out.w - brace.w) / 2, y);
    out.d = -y + brace.d;
    if (hasLabel) {
      const double ly = -(out.d + C(HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN, st) + label.h);
      out.Put(label, (out.w - label.w) / 2, ly);
      out.d = -ly + label.d;
    }
  }
  return out;
}

// A frame around its content (\boxed, \fbox's measures): 3 pt of padding
// inside rules 0.4 pt thick.
Box Layouter::Frame(Box nuc, const Style& st) {
  (void)st;
  const double pad = Pt(3), t = Pt(0.4), in = pad + t;
  Box out;
  out.w = nuc.w + 2 * in;
  out.h = nuc.h + in;
  out.d = nuc.d + in;
  out.Put(nuc, in, 0);
  out.Rule({0, -out.d, out.w, t, ink});
  out.Rule({0, out.h - t, out.w, t, ink});
  out.Rule({0, -out.d, t, out.h + out.d, ink});
  out.Rule({out.w - t, -out.d, t, out.h + out.d, ink});
  return out;
}

// The bracket's code point: a text-face bracket, or the symbol face's sign
// of a single bracket.
char32_t BracketCodePoint(unsigned code, bool symbolFace) {
  if (!code) return 0;
  if (symbolFace) {
    const SymbolEntry* e = SymbolForItem(FontGreek, code);
    return e ? e->cp : 0;
  }
  return code;
}

// Brackets: \left and \right around the enclosed line.
Box Layouter::Parentes(const ItemStruct* item, const Style& st) {
  if (item->Font == FontUnicode) return Line(item->ItemPtr3, st, item->Parentes, item->Value, true);
  const bool single = item->Value == 0;
  const char32_t open = BracketCodePoint(item->Parentes, single && item->Font == FontGreek);
  const char32_t close = single ? 0 : BracketCodePoint(item->Value, false);
  return Line(item->ItemPtr3, st, open, close, true);
}

// The cells of a matrix set in a style (in chain order, column by column;
// the left columns of aligned equations after an empty ordinary atom), the
// columns' widths and the rows' heights and depths, at least those of the
// strut of a 12 pt base line skip. False when the cell chain is short.
bool Layouter::SetCells(const ItemStruct* item, const Style& cellStyle, bool aligned, Grid* g) {
  const unsigned rows = item->Value, cols = item->Parentes;
  const LineStruct* cell = item->ItemPtr1;
  for (unsigned k = 0; k < rows * cols && cell; k++, cell = cell->NextLine)
    g->cells.push_back(Line(cell, cellStyle, 0, 0, false, aligned && (k / rows) % 2 == 1));
  if (g->cells.size() != rows * cols) return false;
  g->colW.assign(cols, 0);
  g->rowH.assign(rows, Pt(8.4));
  g->rowD.assign(rows, Pt(3.6));
  for (unsigned c = 0; c < cols; c++)
    for (unsigned r = 0; r < rows; r++) {
      const Box& b = g->cells[c * rows + r];
      g->colW[c] = std::max(g->colW[c], b.w);
      g->rowH[r] = std::max(g->rowH[r], b.h);
      g->rowD[r] = std::max(g->rowD[r], b.d);
    }
  return true;
}

// An array (LaTeX's array in text style): columns centred, 5 pt of column
// separation on each side of a column, rows at least as high and deep as the
// strut of a 12 pt base line skip, the whole centred on the axis.
Box Layouter::Matrix(const ItemStruct* item, const Style& st) {
  const unsigned rows = item->Value, cols = item->Parentes;
  Box out;
  if (rows == 0 || cols == 0 || rows > MatrixMaxRows || cols > MatrixMaxCols) return out;
  if (item->Accent == MatrixAligned) return Aligned(item, st);
  Grid g;
  if (!SetCells(item, {std::max(1, st.level), st.cramped}, false, &g)) return out;
  const std::vector<Box>& cells = g.cells;
  const std::vector<double> &colW = g.colW, &rowH = g.rowH, &rowD = g.rowD;
  double total = 0;
  for (unsigned r = 0; r < rows; r++) total += rowH[r] + rowD[r];
  const double axis = C(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, st);
  const double sep = Pt(5);
  double x = 0;
  for (unsigned c = 0; c < cols; c++) {
    x += sep;
    double y = total / 2 + axis;
    for (unsigned r = 0; r < rows; r++) {
      y -= rowH[r];
      const Box& b = cells[c * rows + r];
      out.Put(b, x + (colW[c] - b.w) / 2, y);
      y -= rowD[r];
    }
    x += colW[c] + sep;
  }
  out.w = x;
  out.h = total / 2 + axis;
  out.d = total / 2 - axis;
  return out;
}

// Aligned equations (amsmath's aligned): cells in display style, columns
// right- and left-aligned by turns, a left column's cell set after an empty
// ordinary atom (so that a relation opening it keeps its space), no space
// inside a right-left pair and \minalignsep (10 pt) after each pair; rows at
// least as high and deep as the strut of a 12 pt base line skip, their base
// lines the skip spread by \jot (15 pt) apart, or \lineskip (1 pt + \jot)
// between them where the skip leaves less than \jot; the whole centred on
// the axis.
Box Layouter::Aligned(const ItemStruct* item, const Style& st) {
  const unsigned rows = item->Value, cols = item->Parentes;
  Box out;
  Grid g;
  if (!SetCells(item, {0, st.cramped}, true, &g)) return out;
  const std::vector<Box>& cells = g.cells;
  const std::vector<double> &colW = g.colW, &rowH = g.rowH, &rowD = g.rowD;
  // Each row's base line below the first one's.
  std::vector<double> base(rows, 0);
  const double skip = Pt(12) + Pt(3), lineskip = Pt(1) + Pt(3), limit = Pt(3);
  for (unsigned r = 1; r < rows; r++) {
    const double glue = skip - rowD[r - 1] - rowH[r];
    base[r] = base[r - 1] + rowD[r - 1] + rowH[r] + (glue >= limit ? glue : lineskip);
  }
  const double top = rowH[0], bottom = base[rows - 1] + rowD[rows - 1];
  const double axis = C(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, st);
  const double shift = (top + bottom) / 2 - top + axis;  // the first base line above the formula's
  double x = 0;
  for (unsigned c = 0; c < cols; c++) {
    if (c > 0 && c % 2 == 0) x += Pt(10);
    for (unsigned r = 0; r < rows; r++) {
      const Box& b = cells[c * rows + r];
      out.Put(b, c % 2 == 0 ? x + colW[c] - b.w : x, shift - base[r]);
    }
    x += colW[c];
  }
  out.w = x;
  out.h = (top + bottom) / 2 + axis;
  out.d = (top + bottom) / 2 - axis;
  return out;
}

// ---- the top-level lines kept between layouts ----------------------------

// What a line's layout read, in the order it read it: each record of the
// line and of every line inside it (matrix cells included), the classic
// layout's geometry left out (it is written at every pass and the Math
// layout does not read it), as words. The records' addresses need no words
// of their own: each is in the record before it (the line's first item, an
// item's next, its sub-lines, a cell's next cell), and the line's own is the
// key it is found by. Equal signatures are the same records holding the
// same values, so the line is set the same.
template <class T>
constexpr size_t WordsOf = sizeof(T) / 8;
static_assert(sizeof(LineStruct) % 8 == 0 && sizeof(ItemStruct) % 8 == 0, "records are read as words");

// The words of a record that count: all bits but those of the classic
// layout's geometry.
template <class T, class Geometry>
std::array<uint64_t, WordsOf<T>> MaskOf(Geometry clear) {
  T t;
  std::memset(static_cast<void*>(&t), 0xFF, sizeof t);
  clear(t);
  std::array<uint64_t, WordsOf<T>> m;
  std::memcpy(m.data(), &t, sizeof t);
  return m;
}
const auto LineMask = MaskOf<LineStruct>([](LineStruct& l) { l.Xpos = l.Ypos = l.Ytop = l.Ymin = l.Width = l.Height = 0; });
const auto ItemMask = MaskOf<ItemStruct>([](ItemStruct& i) { i.Xpos = i.Ypos = i.Width = i.Height = 0; });
const std::array<uint64_t, WordsOf<LineStruct>>& MaskFor(const LineStruct*) { return LineMask; }
const std::array<uint64_t, WordsOf<ItemStruct>>& MaskFor(const ItemStruct*) { return ItemMask; }

class Signature {
 public:
  // Compares with the signature `sig` (when given) or appends to `out`.
  explicit Signature(const std::vector<uint64_t>* sig, std::vector<uint64_t>* out = nullptr)
      : sig_(sig), out_(out) {}
  bool Line(const LineStruct* line) {
    if (!Record(line)) return false;
    const ItemStruct* it = line->FirstItem;
    for (unsigned n = 0; it && n < line->NrOfItems; n++, it = it->NextItem) {
      if (!Record(it)) return false;
      for (const LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
        for (; sub; sub = sub->NextLine)  // a matrix's cells follow one another
          if (!Line(sub)) return false;
    }
    return true;
  }
  bool Complete() const { return !sig_ || pos_ == sig_->size(); }

 private:
  template <class T>
  bool Record(const T* r) {
    constexpr size_t n = WordsOf<T>;
    uint64_t w[n];
    const auto& mask = MaskFor(r);
    const char* bytes = reinterpret_cast<const char*>(r);
    for (size_t k = 0; k < n; k++) {
      std::memcpy(&w[k], bytes + 8 * k, 8);
      w[k] &= mask[k];
    }
    if (out_) {
      out_->insert(out_->end(), w, w + n);
      return true;
    }
    if (pos_ + n > sig_->size()) return false;
    const uint64_t* s = sig_->data() + pos_;
    uint64_t diff = 0;
    for (size_t k = 0; k < n; k++) diff |= s[k] ^ w[k];
    pos_ += n;
    return diff == 0;
  }
  const std::vector<uint64_t>* sig_;
  std::vector<uint64_t>* out_;
  size_t pos_ = 0;
};

// Appends a line's contents (its own coordinates) at its place y.
template <class Dst, class Src>
void AppendLine(Dst* out, const Src& line, double y) {
  for (const MathGlyph& g : line.glyphs) out->glyphs.push_back({g.glyph, g.text, g.size, g.x + 0, g.y + y, g.color});
  for (const MathRule& r : line.rules) out->rules.push_back({r.x + 0, r.y + y, r.w, r.h, r.color});
  for (const MathBox& m : line.boxes) out->boxes.push_back({m.item, m.line, m.x + 0, m.y + y, m.width, m.height, m.depth, m.size});
}

// Puts src's elements in place of v's elements [at, end).
template <class T>
void Replace(std::vector<T>& v, size_t at, size_t end, const std::vector<T>& src) {
  const size_t old = end - at;
  if (src.size() > old) v.insert(v.begin() + (long)end, src.size() - old, T());
  else if (src.size() < old) v.erase(v.begin() + (long)(at + src.size()), v.begin() + (long)end);
  std::copy(src.begin(), src.end(), v.begin() + (long)at);
}

}  // namespace

// A top-level line as set: its box and its contents, x from its left edge
// and y from its base line, and where they stood in the last result.
struct MathLineCache::Line {
  const LineStruct* line = nullptr;
  std::vector<uint64_t> signature;
  double w = 0, h = 0, d = 0;
  std::vector<MathGlyph> glyphs;
  std::vector<MathRule> rules;
  std::vector<MathBox> boxes;
  double y = 0, yWas = 0;                  // its base line now and in the last result
  size_t glyph0 = 0, rule0 = 0, box0 = 0;  // its first entries in the last result
  bool placed = false;                     // it has a place in the last result
};

MathLineCache::MathLineCache() = default;
MathLineCache::~MathLineCache() = default;

bool LayoutMath(const FormelStruct& formel, const MathSettings& settings, MathLayout* out, MathLineCache* cache) {
  MathFont* font = MathFont::Get(settings.font);
  const double size = settings.pointSize > 0 ? settings.pointSize : 10;
  // With a cache, the result is changed only where its lines changed when
  // `out` is the result the cache made last; else it is made anew (the
  // vectors keep their room: a window lays out its formula again at every
  // key stroke).
  const bool sameOut = cache && font && cache->font == font && cache->size == size &&
                       cache->inlineStyle == settings.inlineStyle && cache->result == out &&
                       cache->glyphs == out->glyphs.size() && cache->rules == out->rules.size() &&
                       cache->boxes == out->boxes.size() && out->font == font;
  out->font = nullptr;
  out->width = out->height = out->depth = 0;
  if (!sameOut) {
    out->glyphs.clear();
    out->rules.clear();
    out->boxes.clear();
  }
  if (cache) cache->result = nullptr;
  if (!font) {
    *out = MathLayout();
    return false;
  }
  thread_local Arena arena;
  CurrentArena = &arena;
  try {
    Layouter lay(*font, size);
    const Style st{settings.inlineStyle ? 1 : 0, false};
    if (cache && (cache->font != font || cache->size != size || cache->inlineStyle != settings.inlineStyle)) {
      cache->lines.clear();
      cache->font = font;
      cache->size = size;
      cache->inlineStyle = settings.inlineStyle;
    }
    // The lines of the last layout, found by address.
    std::vector<MathLineCache::Line> last;
    if (cache) last.swap(cache->lines);
    size_t lastAt = 0;
    auto kept = [&](const LineStruct* line) -> MathLineCache::Line* {
      for (size_t k = 0; k < last.size(); k++) {
        MathLineCache::Line& l = last[(lastAt + k) % last.size()];
        if (l.line != line) continue;
        lastAt = (lastAt + k + 1) % last.size();
        Signature same(&l.signature);
        return same.Line(line) && same.Complete() ? &l : nullptr;
      }
      return nullptr;
    };
    // Each top-level line set in the style, the lines one under another at
    // least a 12 pt base line skip apart (1 pt between their boxes).
    double y = 0, prevDepth = 0;
    const LineStruct* line = formel.FirstLine;
    for (unsigned n = 0; line && n < formel.NrOfLines; n++, line = line->NextLine) {
      MathLineCache::Line* keep = cache ? kept(line) : nullptr;
      double w, h, d;
      int node = -1;
      if (keep) {
        w = keep->w, h = keep->h, d = keep->d;
      } else {
        arena.Clear();
        const Box b = lay.Line(line, st);
        w = b.w, h = b.h, d = b.d;
        node = b.node;
      }
      if (n == 0)
        out->height = h;
      else
        y -= std::max(lay.Pt(12), prevDepth + h + lay.Pt(1));
      prevDepth = d;
      out->width = std::max(out->width, w);
      out->depth = std::max(out->depth, d - y);
      if (!cache) {
        arena.Resolve(node, out, 0, y);
        continue;
      }
      if (keep) {
        cache->lines.push_back(std::move(*keep));
      } else {
        cache->lines.emplace_back();
        MathLineCache::Line& l = cache->lines.back();
        l.line = line;
        l.w = w, l.h = h, l.d = d;
        arena.Resolve(node, &l, 0, 0);
        Signature make(nullptr, &l.signature);
        make.Line(line);
      }
      cache->lines.back().y = y;
    }
    if (cache) {
      // The result: the lines that kept their place in the last result at
      // the start and at the end stay where they are, the ones between them
      // are written anew (the kept positions are a line's own, its place is
      // added last, as for a line set now).
      std::vector<MathLineCache::Line>& ls = cache->lines;
      size_t first = 0, end = ls.size();
      size_t g = 0, r = 0, b = 0;  // where the first line written anew goes
      if (sameOut) {
        for (; first < end; first++) {
          const MathLineCache::Line& l = ls[first];
          if (!l.placed || l.y != l.yWas || l.glyph0 != g || l.rule0 != r || l.box0 != b) break;
          g += l.glyphs.size(), r += l.rules.size(), b += l.boxes.size();
        }
        size_t ge = out->glyphs.size(), re = out->rules.size(), be = out->boxes.size();
        for (; end > first; end--) {
          const MathLineCache::Line& l = ls[end - 1];
          if (!l.placed || l.y != l.yWas || l.glyph0 + l.glyphs.size() != ge || l.rule0 + l.rules.size() != re ||
              l.box0 + l.boxes.size() != be || l.glyph0 < g || l.rule0 < r || l.box0 < b)
            break;
          ge = l.glyph0, re = l.rule0, be = l.box0;
        }
        struct Middle {
          std::vector<MathGlyph> glyphs;
          std::vector<MathRule> rules;
          std::vector<MathBox> boxes;
        };
        thread_local Middle mid;
        mid.glyphs.clear(), mid.rules.clear(), mid.boxes.clear();
        for (size_t k = first; k < end; k++) AppendLine(&mid, ls[k], ls[k].y);
        Replace(out->glyphs, g, ge, mid.glyphs);
        Replace(out->rules, r, re, mid.rules);
        Replace(out->boxes, b, be, mid.boxes);
      } else {
        for (const MathLineCache::Line& l : ls) AppendLine(out, l, l.y);
      }
      g = r = b = 0;
      for (MathLineCache::Line& l : ls) {
        l.glyph0 = g, l.rule0 = r, l.box0 = b;
        l.yWas = l.y;
        l.placed = true;
        g += l.glyphs.size(), r += l.rules.size(), b += l.boxes.size();
      }
      cache->result = out;
      cache->glyphs = out->glyphs.size();
      cache->rules = out->rules.size();
      cache->boxes = out->boxes.size();
    }
    out->font = font;
    CurrentArena = nullptr;
    return true;
  } catch (const std::bad_alloc&) {
    CurrentArena = nullptr;
    arena.Clear();
    *out = MathLayout();
    if (cache) cache->lines.clear();
    return false;
  }
}

void MathInk(const MathLayout& layout, double* x0, double* y0, double* x1, double* y1) {
  bool any = false;
  double a = 0, b = 0, c = 0, d = 0;
  auto add = [&](double xa, double ya, double xb, double yb) {
    if (!any) {
      a = xa, b = ya, c = xb, d = yb, any = true;
      return;
    }
    a = std::min(a, xa), b = std::min(b, ya), c = std::max(c, xb), d = std::max(d, yb);
  };
  if (layout.font) {
    MathFont& f = *layout.font;
    for (const MathGlyph& g : layout.glyphs) {
      const GlyphMetrics& m = f.Metrics(g.glyph, g.text);
      const double k = g.size / (g.text ? f.TextUnitsPerEm() : f.UnitsPerEm());
      if (m.xmax > m.xmin && m.ymax > m.ymin) add(g.x + m.xmin * k, g.y + m.ymin * k, g.x + m.xmax * k, g.y + m.ymax * k);
    }
  }
  for (const MathRule& r : layout.rules) add(r.x, r.y, r.x + r.w, r.y + r.h);
  if (!any) add(0, -layout.depth, layout.width, layout.height);
  *x0 = a, *y0 = b, *x1 = c, *y1 = d;
}
