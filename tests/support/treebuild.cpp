// Test-side construction of formula trees with the links of the formula
// model, their release, and synthetic metrics for the layout tests. Used by
// the layout, renderer, export and editor tests; see treebuild.h.
#include "tests/support/treebuild.h"

#include <cstddef>


#include "display/Fonts.h"

namespace tb {
namespace {

bool built = false;  // Formular holds a tree made by Install

// Zeroed records from the same allocator as the model's (new / delete), so
// that the editing operations may release what these builders made; never
// through the fault injector, so an armed failure hits the code under test.
ItemStruct* NewRecordItem() { return new ItemStruct{}; }
LineStruct* NewRecordLine() { return new LineStruct{}; }

// An index outside the sizes gives height 0. The table entry is read as a signed byte, so only
// heights up to 127 stay positive.
int SizeHeight(int size) { return size >= 0 && size < NumSizes ? (signed char)Heights[size] : 0; }

// Finds the closing item by walking the chain; a null line gives null, which lets the builders
// pass on parts that are absent.
ItemStruct* EndItem(LineStruct* line) {
  ItemStruct* it = line ? line->FirstItem : nullptr;
  while (it && it->NextItem) it = it->NextItem;
  return it;
}

// The builders of these sub-lines close them with a TypeChar item of code 0.
void CharEnd(LineStruct* line) {
  if (ItemStruct* end = EndItem(line)) end->Type = TypeChar;
}

// Sets only the link up to the owning item. The sub-line's PrevLine waits until Line places the
// owner in a line.
void Adopt(LineStruct* sub, ItemStruct* owner) {
  if (sub) sub->ParentItem = owner;
}

ItemStruct* Structure(unsigned type, int size) {
  ItemStruct* it = NewRecordItem();
  it->Type = type;
  it->Size = size;
  it->Height = SizeHeight(size);
  return it;
}

}  // namespace

// A made-up but repeatable width that varies with size, code and font, so that mixed-up arguments
// tend to show. With a height of 24, font 1 and code 97 it is 12 + 1 + 1 = 14. Code 0 is 1 wide,
// and codes above 255 are 0.
long Width(unsigned font, unsigned size, unsigned code) {
  if (code > 255 || size >= NumSizes) return 0;
  if (code == 0) return 1;
  return SizeHeight((int)size) / 2 + code % 3 + font;
}

void UseMetrics(unsigned dpi) {
  static const double base[NumSizes] = {24.0, 18.0, 14.0, 10.0};
  Resolution = dpi;
  // The division is between whole numbers: 100 dpi gives 1 and 300 gives 4, so the heights at 300
  // are 96, 72, 56 and 40.
  dpimult = dpi / 72;
  for (int s = 0; s < NumSizes; ++s) Heights[s] = (unsigned char)(int)(base[s] * dpimult);
  // Below 72 dpi the heights are all 0, and the test avoids dividing by it. Otherwise the quotient
  // is cut to a whole number, 24 / 10 giving 2.
  unsigned ratio = Heights[3] ? Heights[0] / Heights[3] : 0;
  dpiforhold = dpimult * ratio;
  forhold = ratio;
  for (unsigned f = 0; f < NumFonts; ++f)
    for (unsigned s = 0; s < NumSizes; ++s) {
      // Depends on Heights, which Width reads, so the heights must be filled first.
      for (unsigned c = 0; c < NumCodes; ++c) FontWidth[f][s][c] = Width(f, s, c);
      FontWidth255[f][s] = Width(f, s, 255);
    }
}

ItemStruct* Char(unsigned code, int size, unsigned font, unsigned accent) {
  ItemStruct* it = Structure(TypeChar, size);
  it->Font = font;
  it->Value = code;
  it->Accent = accent;
  // The width is taken when the item is built, so the metrics a test wants must be in place before
  // it calls Char or Text.
  it->Width = (int)CharWidth(font, (unsigned)size, code);
  return it;
}

Items Text(const char* text, int size, unsigned font) {
  Items items;
  // The cast keeps bytes above 127 positive; a signed char would turn into a huge code.
  for (const char* p = text; *p; ++p) items.push_back(Char((unsigned char)*p, size, font));
  return items;
}

// Either script may be null: its pointer then stays null and Adopt skips it.
ItemStruct* Script(LineStruct* sup, LineStruct* sub, int size) {
  ItemStruct* it = Structure(TypeScript, size);
  it->ItemPtr1 = sup;
  it->ItemPtr2 = sub;
  Adopt(sup, it);
  Adopt(sub, it);
  return it;
}

ItemStruct* Fraction(LineStruct* num, LineStruct* den, int size, bool bar) {
  ItemStruct* it = Structure(TypeFraction, size);
  // Parentes serves as the flag for the fraction bar here, not as a bracket.
  it->Parentes = bar ? 1 : 0;
  it->ItemPtr1 = num;
  it->ItemPtr2 = den;
  Adopt(num, it);
  Adopt(den, it);
  CharEnd(num);
  CharEnd(den);
  return it;
}

ItemStruct* Root(LineStruct* index, LineStruct* radicand, int size) {
  ItemStruct* it = Structure(TypeRoot, size);
  it->ItemPtr1 = index;
  it->ItemPtr2 = radicand;
  Adopt(index, it);
  Adopt(radicand, it);
  CharEnd(index);
  CharEnd(radicand);
  return it;
}

// An operator of the symbol font with upper and lower limits (character end
// items) and a body line.
static ItemStruct* Operator(unsigned type, LineStruct* upper, LineStruct* lower, LineStruct* body, int size) {
  // Only the limits get a character end item; the body keeps the TypeNone end that Line gave it.
  ItemStruct* it = Structure(type, size);
  it->Font = FontGreek;
  it->ItemPtr1 = upper;
  it->ItemPtr2 = lower;
  it->ItemPtr3 = body;
  Adopt(upper, it);
  Adopt(lower, it);
  Adopt(body, it);
  CharEnd(upper);
  CharEnd(lower);
  return it;
}

ItemStruct* Integral(LineStruct* upper, LineStruct* lower, LineStruct* body, int size) {
  ItemStruct* it = Operator(TypeIntegral, upper, lower, body, size);
  // The integral carries its glyph in Parentes, whereas Summa puts it in Value.
  it->Parentes = GlyphIntegral;
  return it;
}

ItemStruct* Summa(LineStruct* upper, LineStruct* lower, LineStruct* body, int size, unsigned glyph) {
  ItemStruct* it = Operator(TypeSumma, upper, lower, body, size);
  it->Value = glyph;
  return it;
}

ItemStruct* Lim(LineStruct* under, LineStruct* expr, int size) {
  ItemStruct* it = Structure(TypeLim, size);
  it->ItemPtr1 = under;
  it->ItemPtr2 = expr;
  Adopt(under, it);
  Adopt(expr, it);
  CharEnd(under);
  CharEnd(expr);
  return it;
}

// Cells are given column by column, the order Cell looks them up in. Missing ones are filled with
// empty lines: three cells for a 2 x 2 matrix leave row 1, column 1 empty.
ItemStruct* Matrix(unsigned rows, unsigned cols, std::vector<LineStruct*> cells) {
  ItemStruct* it = Structure(TypeMatrix, SizeLarge);
  it->Value = rows;
  it->Parentes = cols;
  std::size_t n = (std::size_t)rows * cols;
  while (cells.size() < n) cells.push_back(Empty(SizeLarge));
  LineStruct* prev = nullptr;
  for (LineStruct* cell : cells) {
    CharEnd(cell);
    cell->ParentMItem = it;
    if (prev) {
      prev->NextLine = cell;
      cell->PrevLine = prev;
      // The first cell hangs from the matrix item, each later one from the end item of the cell
      // before it. ParentMItem gives the matrix directly for every cell.
      cell->ParentItem = EndItem(prev);
    } else {
      cell->ParentItem = it;
      it->ItemPtr1 = cell;
    }
    prev = cell;
  }
  // A second pointer to the end of the chain, not a further sub-line; code that visits sub-lines
  // must treat matrices separately.
  it->ItemPtr2 = prev;
  return it;
}

ItemStruct* LineAccent(unsigned accent, LineStruct* line, int size) {
  ItemStruct* it = Structure(TypeLineAccent, size);
  it->Accent = accent;
  it->ItemPtr1 = line;
  Adopt(line, it);
  return it;
}

ItemStruct* Brace(unsigned accent, LineStruct* line, LineStruct* label, int size) {
  ItemStruct* it = LineAccent(accent, line, size);
  // The label takes the second pointer, which a plain line accent leaves null.
  it->ItemPtr2 = label;
  Adopt(label, it);
  return it;
}

ItemStruct* Brackets(LineStruct* body, unsigned open, unsigned close, int size) {
  ItemStruct* it = Structure(TypeParentes, size);
  it->Parentes = open;
  it->Value = close;
  if (close == 0) it->Font = FontGreek;
  it->ItemPtr3 = body;
  Adopt(body, it);
  return it;
}

// Chains the items, closes them with an end item and hooks their sub-lines to the new line. A
// negative endSize takes the size of the last item, or SizeLarge when there is none. An item holds
// its own links, so it may stand in one line only.
LineStruct* Line(const Items& items, int endSize) {
  LineStruct* line = NewRecordLine();
  int size = endSize >= 0 ? endSize : (items.empty() ? SizeLarge : items.back()->Size);
  ItemStruct* end = Structure(TypeNone, size);
  ItemStruct* prev = nullptr;
  unsigned n = 0;
  auto append = [&](ItemStruct* it) {
    it->PrevItem = prev;
    it->NextItem = nullptr;
    if (prev)
      prev->NextItem = it;
    else
      line->FirstItem = it;
    prev = it;
    ++n;
  };
  for (ItemStruct* it : items) {
    append(it);
    // Sub-lines of the item hang from this line.
    if (it->Type == TypeMatrix) {
      LineStruct* cell = it->ItemPtr1;
      // Only the first cell points back to the enclosing line, because the others already point to
      // their preceding cell. All cells get ParentMLine.
      if (cell) cell->PrevLine = line;
      for (; cell; cell = cell->NextLine) cell->ParentMLine = line;
    } else {
      for (LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
        if (sub) sub->PrevLine = line;
    }
  }
  append(end);
  line->NrOfItems = n;
  return line;
}

LineStruct* Line(std::initializer_list<ItemStruct*> items, int endSize) { return Line(Items(items), endSize); }

LineStruct* Empty(int size) { return Line(Items{}, size); }

// Copies the pointers, not the items, so the parts must not be used to build another line
// afterwards.
Items Join(std::initializer_list<Items> parts) {
  Items all;
  for (const Items& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

namespace {
void FreeItem(ItemStruct* it);

// Frees a line with everything below it, in mutual recursion with FreeItem. The successor is read
// first because the item is gone after the call.
void FreeLineItems(LineStruct* line) {
  ItemStruct* it = line->FirstItem;
  while (it) {
    ItemStruct* next = it->NextItem;
    FreeItem(it);
    it = next;
  }
  delete line;
}

void FreeItem(ItemStruct* it) {
  if (it->Type == TypeMatrix) {
    // The cell chain from the first cell; ItemPtr2 is its last cell, not a second owner.
    LineStruct* cell = it->ItemPtr1;
    while (cell) {
      LineStruct* next = cell->NextLine;
      FreeLineItems(cell);
      cell = next;
    }
  } else {
    for (LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
      if (sub) FreeLineItems(sub);
  }
  delete it;
}
}  // namespace

void FreeLine(LineStruct* line) {
  if (line) FreeLineItems(line);
}

// Takes ownership of the lines and frees the tree installed before, so none of that tree's lines
// may be passed in again. The links between top-level lines are set here, and the caret ends up on
// the end item of the last line.
void Install(const std::vector<LineStruct*>& lines) {
  Clear();
  LineStruct* prev = nullptr;
  for (LineStruct* line : lines) {
    line->PrevLine = prev;
    line->NextLine = nullptr;
    line->ParentItem = nullptr;
    if (prev)
      prev->NextLine = line;
    else
      Formular.FirstLine = line;
    prev = line;
  }
  Formular.NrOfLines = (unsigned)lines.size();
  Formel = &Formular;
  CurrentLine = prev;
  CurrentItem = EndItem(prev);
  built = true;
}

void Install(std::initializer_list<LineStruct*> lines) { Install(std::vector<LineStruct*>(lines)); }

void Clear() {
  // Only a tree made by Install is released; without one the formula and the caret are left alone,
  // and a second call does nothing.
  if (built) {
    LineStruct* line = Formular.FirstLine;
    while (line) {
      LineStruct* next = line->NextLine;
      FreeLineItems(line);
      line = next;
    }
    Formular.FirstLine = nullptr;
    Formular.NrOfLines = 0;
    CurrentLine = nullptr;
    CurrentItem = nullptr;
  }
  built = false;
}

// Counts from 0 and can reach the end item: for "x+1", 3 gives the end item and 4 gives null.
ItemStruct* At(LineStruct* line, unsigned n) {
  ItemStruct* it = line ? line->FirstItem : nullptr;
  while (it && n--) it = it->NextItem;
  return it;
}

LineStruct* TopLine(unsigned n) {
  LineStruct* line = Formel ? Formel->FirstLine : nullptr;
  while (line && n--) line = line->NextLine;
  return line;
}

LineStruct* Cell(ItemStruct* matrix, unsigned r, unsigned c) {
  if (!matrix || matrix->Type != TypeMatrix || r >= matrix->Value || c >= matrix->Parentes) return nullptr;
  // Cells are chained by columns: with 2 rows and 3 columns, row 1 of column 2 is 2 * 2 + 1 = 5,
  // the last of the six.
  unsigned n = c * matrix->Value + r;
  LineStruct* cell = matrix->ItemPtr1;
  while (cell && n--) cell = cell->NextLine;
  return cell;
}

namespace {
// Appends six numbers for the line and four for each item, followed by the item's sub-lines, depth
// first. A line "x+1" gives 6 + 4 * 4 = 22 numbers.
void GeometryOf(const LineStruct* line, std::vector<long>& out) {
  out.insert(out.end(), {line->Xpos, line->Ypos, line->Ytop, line->Ymin, line->Width, line->Height});
  for (const ItemStruct* it = line->FirstItem; it; it = it->NextItem) {
    out.insert(out.end(), {(long)it->Type, it->Xpos, it->Width, it->Height});
    if (it->Type == TypeMatrix) {
      // Follows the cell chain, since going through the pointers would record the last cell twice.
      for (const LineStruct* cell = it->ItemPtr1; cell; cell = cell->NextLine) GeometryOf(cell, out);
    } else {
      for (const LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
        if (sub) GeometryOf(sub, out);
    }
  }
}
}  // namespace

// Lets a test compare two layouts as plain vectors. Codes and fonts are not recorded, so two
// formulas with equal types, positions and sizes compare equal.
std::vector<long> Geometry() {
  std::vector<long> out;
  for (const LineStruct* line = Formel ? Formel->FirstLine : nullptr; line; line = line->NextLine)
    GeometryOf(line, out);
  return out;
}

}  // namespace tb
