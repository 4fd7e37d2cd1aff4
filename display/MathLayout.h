// The Math typesetting style's layout: a formula set by TeX's rules for
// OpenType math fonts (atom classes and inter-atom spacing, display, text,
// script and scriptscript styles with cramping, fractions, radicals, scripts,
// big operators, delimiters, accents and arrays), measured from the MATH
// table of a math font (display/MathFont.h).
//
// LayoutMath is a function of the formula, the settings and the font: it
// returns its own boxes, glyphs and rules and writes nothing into the
// formula's records. Coordinates are points, x to the right from the
// formula's left edge, y upward from the first top-level line's base line.
// Read by the Math painters (export/MathExport.h) and the window.
#pragma once

#include <string>
#include <vector>

#include "formula/Formula.h"

class MathFont;

// How a formula of the Math style is set: the math font, its size and
// whether it is set in display or text (inline) style. One set for every
// picture (the batch converter's options and the export dialog change it).
struct MathSettings {
  std::string font = "Latin Modern Math";
  double pointSize = 10;
  bool inlineStyle = false;
};
extern MathSettings CurrentMathSettings;

// A glyph at its base-line origin: of the math face, or of the text face.
struct MathGlyph {
  unsigned glyph;
  bool text;
  double size;  // points
  double x, y;
  unsigned color = 0;  // the colour of its item (an item's Color)
};

// A filled rectangle (fraction bars, radical and over- and underbars) by its
// lower left corner.
struct MathRule {
  double x, y, w, h;
  unsigned color = 0;  // the colour of its item (an item's Color)
};

// The box of an item or a line: left edge, base line and extent above and below.
struct MathBox {
  const ItemStruct* item;  // null for a line's box
  const LineStruct* line;  // the line holding the item, or the line itself
  double x, y, width, height, depth;
  double size;  // the size of the style it is set in (points)
};

struct MathLayout {
  MathFont* font = nullptr;
  double width = 0, height = 0, depth = 0;  // the formula's box: x 0..width, y -depth..height
  std::vector<MathGlyph> glyphs;
  std::vector<MathRule> rules;
  std::vector<MathBox> boxes;  // every item and line (nested ones not in a fixed order)
};

// The top-level lines of the last layout of a formula, kept to set it again
// after an edit: a line whose records (their addresses and every field but
// the classic layout's geometry) are those it was set from comes back from
// here instead of being set again, and when the result handed in is the one
// this cache made last, only the part from the first changed line to the
// last is written again. A window keeps one beside its layout; the layout
// reads nothing of a line but its records, the settings and the font.
struct MathLineCache {
  MathLineCache();
  ~MathLineCache();
  MathLineCache(const MathLineCache&) = delete;
  MathLineCache& operator=(const MathLineCache&) = delete;
  struct Line;
  std::vector<Line> lines;  // in the order of the last layout
  const MathFont* font = nullptr;
  double size = 0;
  bool inlineStyle = false;
  // The result made last and its sizes (it is trusted to be unchanged
  // when it comes back with the same sizes).
  const MathLayout* result = nullptr;
  size_t glyphs = 0, rules = 0, boxes = 0;
};

// Sets a formula in Math style, with the lines kept in `cache` where given
// (the result is the same with it and without; `out` may be the result of
// the last layout with that cache, left as it was, or any other). False
// (out empty) when the settings' font cannot be opened or memory ran out.
bool LayoutMath(const FormelStruct& formel, const MathSettings& settings, MathLayout* out,
                MathLineCache* cache = nullptr);

// The ink box of a layout in points (x0 <= x1, y0 <= y1, y upward); the box
// of the formula when it draws nothing.
void MathInk(const MathLayout& layout, double* x0, double* y0, double* x1, double* y1);
