// Building formula trees directly in tests, without the editing operations,
// and giving the layout a known set of metrics.
//
// Every constructor returns a fresh record whose links follow the formula
// model: items of a line are chained both ways and end with the line's end
// item; a sub-line's PrevLine is the line that holds its parent item and its
// ParentItem the structure item; matrix cells are chained in column order
// (cell of row r, column c is number c * rows + r), the first cell's PrevLine
// is the line holding the matrix, every cell has ParentMLine / ParentMItem,
// a later cell's ParentItem is the end item of the cell before it, and
// ItemPtr2 is the last cell. End items are TypeNone, except in the sub-lines
// whose builders make TypeChar end items of code 0: fraction and root parts,
// the limit line and expression of a limit, the two limit lines of an integral
// or a sum, and matrix cells. The structure constructors retype the end items
// of the lines they receive accordingly.
//
// Example: x squared plus a fraction, one top-level line at size 0:
//
//   tb::Install({tb::Line({tb::Char('x'),
//                          tb::Script(tb::Line({tb::Char('2', SizeSmall)}), nullptr),
//                          tb::Char('+'),
//                          tb::Fraction(tb::Line({tb::Char('1')}), tb::Line({tb::Char('2')}))})});
//   CalcFormular();
//   ...
//   tb::Clear();
//
// A line is owned by the structure (or the formula) it is passed to; pass each
// line and item exactly once. Records come from new (as the model's records
// do, but without the fault injector) and are released by tb::Clear /
// tb::FreeLine with delete, so the model's ReleaseItem / ReleaseLine may
// release them too, and tb::Clear releases what the editing operations added.
//
// Metrics: tb::UseMetrics(dpi) sets Resolution, dpimult, Heights, forhold and
// dpiforhold exactly as the resolution switch computes them, and fills
// FontWidth (and the code 255 width) with the synthetic widths of tb::Width,
// so layout tests run without fonts. Tests that draw use the real fonts instead.
#pragma once

#include <initializer_list>
#include <vector>

#include "editor/structs.h"
#include "editor/Commands.h"

namespace tb {

using Items = std::vector<ItemStruct*>;

// --- metrics ----------------------------------------------------------------
// Synthetic advance: code 0 is 1 pixel (as for the real fonts), every other
// code H(size) / 2 + code % 3 + font. Codes above 255 are 0.
long Width(unsigned font, unsigned size, unsigned code);
// Resolution scale as the resolution switch computes it, plus synthetic widths.
void UseMetrics(unsigned dpi);

// --- items ------------------------------------------------------------------
// A character (Accent 0, AccentDot or AccentDoubleDot).
ItemStruct* Char(unsigned code, int size = SizeLarge, unsigned font = FontNormal, unsigned accent = 0);
// One character item per byte of text.
Items Text(const char* text, int size = SizeLarge, unsigned font = FontNormal);
// Superscript and/or subscript (either may be null) after the preceding item.
ItemStruct* Script(LineStruct* sup, LineStruct* sub, int size = SizeLarge);
// Numerator over denominator; bar = false gives a fraction without bar (Parentes 0).
ItemStruct* Fraction(LineStruct* num, LineStruct* den, int size = SizeLarge, bool bar = true);
// Root with an index (degree) and a radicand.
ItemStruct* Root(LineStruct* index, LineStruct* radicand, int size = SizeLarge);
// Integral sign with upper and lower limit and integrand.
ItemStruct* Integral(LineStruct* upper, LineStruct* lower, LineStruct* body, int size = SizeLarge);
// Summation (GlyphSumma) or product (GlyphProduct) with limits and body.
ItemStruct* Summa(LineStruct* upper, LineStruct* lower, LineStruct* body, int size = SizeLarge,
                  unsigned glyph = GlyphSumma);
// "lim" with the limit under it and the expression after it.
ItemStruct* Lim(LineStruct* under, LineStruct* expr, int size = SizeLarge);
// A rows x cols matrix; cells in column order (row 0 of column 0, row 1 of
// column 0, ...). Missing cells (cells shorter than rows * cols) become empty
// size-0 lines. Value and Parentes take rows and cols as given, so a test can
// build an out-of-range matrix on purpose.
ItemStruct* Matrix(unsigned rows, unsigned cols, std::vector<LineStruct*> cells);
// Accent over a whole line: AccentArrow, AccentBar, AccentHat or AccentCheck.
ItemStruct* LineAccent(unsigned accent, LineStruct* line, int size = SizeLarge);
// An overbrace or underbrace over `line` with its label line.
ItemStruct* Brace(unsigned accent, LineStruct* line, LineStruct* label, int size = SizeLarge);
// Brackets around a line: open '(' '[' '{', close ')' ']' '}' or 0 for a
// single opening bracket (which then has Font 4).
ItemStruct* Brackets(LineStruct* body, unsigned open = '(', unsigned close = ')', int size = SizeLarge);

// --- lines ------------------------------------------------------------------
// A line of the given items followed by its new TypeNone end item. The end
// item takes the size of the last item, or endSize when given (>= 0); an empty
// line (no items) has an end item of endSize, or size 0.
LineStruct* Line(const Items& items, int endSize = -1);
LineStruct* Line(std::initializer_list<ItemStruct*> items, int endSize = -1);
// An empty line of the given size.
LineStruct* Empty(int size = SizeLarge);
// Concatenation of item lists.
Items Join(std::initializer_list<Items> parts);

// --- the formula --------------------------------------------------------------
// Releases what Formular holds if this helper built it, then makes the lines
// the top-level lines of Formular (Formel points to it), and places the cursor
// at the end of the last line (CurrentLine, CurrentItem).
void Install(std::initializer_list<LineStruct*> lines);
void Install(const std::vector<LineStruct*>& lines);
// Releases the formula built by Install and leaves Formular empty.
void Clear();
// Releases one line with everything it owns.
void FreeLine(LineStruct* line);

// --- inspection ---------------------------------------------------------------
// The n-th item of a line (0 = first), or null.
ItemStruct* At(LineStruct* line, unsigned n);
// The n-th top-level line of Formular, or null.
LineStruct* TopLine(unsigned n);
// The cell of row r and column c of a matrix item, or null.
LineStruct* Cell(ItemStruct* matrix, unsigned r, unsigned c);
// Every geometry field of the formula (lines: Xpos, Ypos, Ytop, Ymin, Width,
// Height; items: Xpos, Width, Height) in tree order, to compare two passes.
std::vector<long> Geometry();

}  // namespace tb
