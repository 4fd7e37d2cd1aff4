// The formula tree: its records, codes and allocation. The layer every other
// one builds on (below it only the platform); the editing state lives in
// editor/structs.h.
//
// A formula is a chain of lines, a line a chain of items, and a structure item
// owns up to three sub-lines of its own. Every line ends with its end item
// (NextItem null, Value 0, no sub-lines), which stays the same record for the
// line's whole life. The cursor is the pair (CurrentLine, CurrentItem): the
// caret stands at the left edge of CurrentItem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

struct ItemStruct;

struct LineStruct {
  LineStruct* NextLine;    // next top-level line or next matrix cell
  LineStruct* PrevLine;    // previous top-level line; line holding the parent item; previous cell
  LineStruct* ParentMLine; // matrix cells: the line holding the matrix
  ItemStruct* ParentMItem; // matrix cells: the matrix item
  ItemStruct* ParentItem;  // owner item; for a later matrix cell the end item of the previous cell
  ItemStruct* FirstItem;   // never null
  unsigned NrOfItems;      // end item included
  int Xpos, Ypos;          // relative to the line holding the parent item (absolute while drawn)
  int Ytop, Ymin;          // extent above and below the base line
  int Width, Height;

  // Lines and items come from the record pools (see Formula.cpp).
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p) noexcept;
};

struct ItemStruct {
  ItemStruct* NextItem;
  ItemStruct* PrevItem;
  unsigned Type;
  unsigned Font;
  int Ypos, Xpos;
  int Width, Height;
  int Size;
  unsigned Value;
  unsigned Accent;
  unsigned Parentes;
  LineStruct* ItemPtr1;
  LineStruct* ItemPtr2;
  LineStruct* ItemPtr3;
  unsigned Color;  // the item's own colour: 0 the default ink, else ColorSet | 0xRRGGBB
  // 1 for a letter of the normal face set upright on purpose (\mathrm, the
  // Normal Font button): the Math style keeps it upright, where a letter of
  // the normal face is otherwise math italic. The Classic style ignores it.
  unsigned Upright;
  // A character drawn as a fence of fixed size: 1 to 4 for \big, \Big, \bigg
  // and \Bigg (TeX's fences around a box 8.5, 11.5, 14.5 or 17.5 pt high at
  // 10 pt), 0 for a character of its size.
  unsigned Big;

  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p) noexcept;
};

constexpr unsigned MaxBig = 4;
// The height of a fence of fixed size `big` (1 to 4) in units of its size's
// height: twice its box's height above the axis, a quarter of the size up
// (1.2, 1.8, 2.4 and 3.0).
constexpr double BigFenceHeight(unsigned big) { return 2 * ((5.5 + 3.0 * big) / 10 - 0.25); }

// The codes of the normal face the upright mark applies to: the ASCII letters.
constexpr bool UprightMarkable(unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Typesetting styles: the classic layout (display/Calc.h) or TeX's rules on
// an OpenType math font (display/MathLayout.h).
enum : unsigned {
  StyleClassic = 0,
  StyleMath = 1,
};

struct FormelStruct {
  LineStruct* FirstLine;
  unsigned NrOfLines;
  unsigned Style = StyleClassic;  // how the formula is typeset; it belongs to the formula
};

// Item types.
enum : unsigned {
  TypeNone = 0,
  TypeChar = 2,
  TypeIntegral = 3,
  TypeFraction = 4,
  TypeSumma = 5,
  TypeLim = 6,
  TypeMatrix = 7,
  TypeScript = 16,
  TypeRoot = 32,
  TypeLineAccent = 64,
  TypeParentes = 128,
};

// Fonts.
enum : unsigned {
  FontNormal = 0,
  FontBold = 1,
  FontItalic = 2,
  FontBoldItalic = 3,
  FontGreek = 4,
  // A sign beyond the five faces: Value is its Unicode code point (see
  // formula/Symbols.h). Signs the five faces have keep their own font and code.
  FontUnicode = 5,
};

// Sizes (24, 18, 14 and 10 points).
enum : int {
  SizeLarge = 0,
  SizeNormal = 1,
  SizeSmall = 2,
  SizeScript = 3,
};

// Accents. AccentDot and AccentDoubleDot sit on a character item; every other
// code is a line accent's (TypeLineAccent), drawn over (or under) its sub-line.
enum : unsigned {
  AccentArrow = 1,
  AccentBar = 2,
  AccentHat = 3,
  AccentCheck = 4,
  AccentDot = 5,
  AccentDoubleDot = 6,
  AccentTilde = 7,           // a tilde of one letter's width, centred
  AccentWideTilde = 8,       // a tilde over the whole sub-line
  AccentBreve = 9,
  AccentAcute = 10,
  AccentGrave = 11,
  AccentRing = 12,
  AccentLeftArrow = 13,      // a left arrow over the whole sub-line
  AccentLeftRightArrow = 14, // an arrow with both heads over the whole sub-line
  AccentUnderline = 15,      // a bar under the whole sub-line
  AccentOverBrace = 16,      // a brace over the sub-line, its label (ItemPtr2) over the brace
  AccentUnderBrace = 17,     // a brace under the sub-line, its label (ItemPtr2) under it
  AccentBox = 18,            // a frame around the sub-line
  AccentPhantom = 19,        // the sub-line's room, nothing of it drawn
  AccentHPhantom = 20,       // its width only
  AccentVPhantom = 21,       // its height and depth only
};

// A letter the Math style sets in math italic: a letter of the normal face
// without the upright mark, in a formula of that style. The writers follow
// it so that LaTeX and MathML set what the Math picture shows.
inline bool MathItalicLetter(const FormelStruct& f, const ItemStruct* it) {
  return f.Style == StyleMath && it->Type == TypeChar && it->Font == FontNormal && !it->Upright &&
         UprightMarkable(it->Value);
}

// Matrix shapes the tree holds (Value rows, Parentes columns, at least two
// cells); the first file version and the builder of old took up to 10 x 10.
constexpr unsigned MatrixMinRows = 2, MatrixMaxRows = 50;
constexpr unsigned MatrixMinCols = 1, MatrixMaxCols = 50;
constexpr unsigned MatrixMaxRows1 = 10, MatrixMaxCols1 = 10;

// A matrix item's Accent, how its cells stand in their columns: 0 for the
// matrix of the editor (left-aligned), MatrixAligned for aligned equations
// (LaTeX's aligned: right- and left-aligned by turns, no gap inside a
// right-left pair), MatrixCentred for gathered equations (centred) and
// MatrixEqnarray for eqnarray's right, centre and left by threes.
constexpr unsigned MatrixAligned = 1;
constexpr unsigned MatrixCentred = 2;
constexpr unsigned MatrixEqnarray = 3;

enum class CellAlign : unsigned char { Left, Right, Centre };
// How the cells of column c stand in a matrix of that Accent.
constexpr CellAlign ColumnAlign(unsigned mode, unsigned c) {
  switch (mode) {
    case MatrixAligned: return c % 2 == 0 ? CellAlign::Right : CellAlign::Left;
    case MatrixCentred: return CellAlign::Centre;
    case MatrixEqnarray: return c % 3 == 0 ? CellAlign::Right : c % 3 == 1 ? CellAlign::Centre : CellAlign::Left;
    default: return CellAlign::Left;
  }
}

// A bracket item of font FontUnicode holds its signs' code points: Parentes
// the opening one, Value the closing one, 0 for a side without a sign (at
// least one side has one). Brackets of the five faces keep their codes.
// The double bar is one of them; the faces have no glyph for it.
constexpr unsigned DoubleBar = 0x2016;
// Whether `cp` is a sign such a bracket may hold: ( ) [ ] { } | and the
// double bar, the floor and ceiling signs and the angle brackets.
constexpr bool IsUnicodeBracket(unsigned cp) {
  switch (cp) {
    case '(': case ')': case '[': case ']': case '{': case '}': case '|':
    case DoubleBar: case 0x2308: case 0x2309: case 0x230A: case 0x230B: case 0x27E8: case 0x27E9: return true;
    default: return false;
  }
}

// Whether `acc` is a code a line accent may carry.
constexpr bool IsLineAccent(unsigned acc) {
  return (acc >= AccentArrow && acc <= AccentCheck) || (acc >= AccentTilde && acc <= AccentVPhantom);
}
// The braces carry a label line (ItemPtr2, possibly empty) besides their content.
constexpr bool IsBraceAccent(unsigned acc) { return acc == AccentOverBrace || acc == AccentUnderBrace; }
// The phantoms take room and draw nothing.
constexpr bool IsPhantomAccent(unsigned acc) { return acc >= AccentPhantom && acc <= AccentVPhantom; }

// An item's Color: ColorSet marks a colour other than the default ink; the
// low 24 bits are its red, green and blue. Black is stored as the default (0).
constexpr unsigned ColorSet = 0x1000000;
constexpr unsigned ColorRgb(unsigned color) { return color & 0xFFFFFF; }
constexpr unsigned MakeColor(unsigned rgb) { return (rgb & 0xFFFFFF) ? ColorSet | (rgb & 0xFFFFFF) : 0; }

// Where an operator's scripts go when \\limits or \\nolimits chose it: the
// Accent of a sum or integral item, or of the script item right after an
// operator sign (0: the operator's own placement).
constexpr unsigned LimitsAbove = 1;   // \\limits: above and below
constexpr unsigned LimitsBeside = 2;  // \\nolimits: at the side

// Symbol-font glyphs the structures use.
constexpr unsigned GlyphIntegral = 0xF2;
constexpr unsigned GlyphSumma = 0xE5;
constexpr unsigned GlyphProduct = 0xD5;

extern FormelStruct Formular;  // the formula in the window
extern FormelStruct* Formel;   // points at Formular

// Puts `item` at the end of the item chain being built for `line`, after
// *last (null: as its first item), and makes it *last. NrOfItems is the
// builder's to set.
void AppendItem(LineStruct* line, ItemStruct** last, ItemStruct* item);

// Links `cell` into the cell chain of `matrix` (held by `holder`) after
// `prev`, or as its first cell when prev is null, as the matrix builder links
// them: a later cell's ParentItem is the end item of the cell before it. The
// caller sets the matrix's ItemPtr2 to the last cell.
void LinkCell(ItemStruct* matrix, LineStruct* holder, LineStruct* prev, LineStruct* cell);

// Nesting limit: a line's depth is 0 for a top-level line and one more than
// the line holding its parent item (or matrix) for a sub-line or cell. No
// entry point builds a line deeper than MaxDepth; LaTeX stops near 255 grouping
// levels and a level of ours can open two of its groups.
constexpr unsigned MaxDepth = 100;
unsigned LineDepth(const LineStruct* line);

// Record allocation. Each returns a zeroed record, or shows the
// "Not Enough Memory to Proceed" box (titled "System Error, Cannot allocate
// Item" / "... Line") and returns null when the allocation fails (real or
// injected through platform/fault.h).
ItemStruct* NewItem();
LineStruct* NewLine();
// The same without the message box, for builders that report once for a group.
ItemStruct* NewItemQuiet();
LineStruct* NewLineQuiet();
void ItemAllocError();  // the item box
void LineAllocError();  // the line box
// Releases an item with everything it owns (sub-lines, a matrix's cell chain).
void ReleaseItem(ItemStruct* item);
// Releases a line with all its items (not its NextLine).
void ReleaseLine(LineStruct* line);
// Releases every line of a formula and leaves it empty.
void ReleaseFormel(FormelStruct* formel);
