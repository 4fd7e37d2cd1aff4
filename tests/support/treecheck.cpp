// The tree checker. What it asserts:
//  - every line ends with its end item (NextItem null, Value 0, no sub-lines,
//    Type TypeNone or TypeChar, no accent), the item links run both ways, and
//    NrOfItems / NrOfLines equal the chain lengths;
//  - every item's type is one of the ten codes with exactly the sub-lines
//    its type allows, and its font, size, accent and parameters are in range;
//  - sub-lines have PrevLine = the line holding their item and ParentItem =
//    the item; matrix cells carry the cell links, in rows x cols cells;
//  - each record is reachable once (a matrix's last cell twice, by design);
//  - the cursor names an item of a reachable line; font and size are valid.
#include "tests/support/treecheck.h"

#include <cstdio>
#include <unordered_set>
#include <vector>
#include <sstream>

#include "editor/structs.h"
#include "formula/Formula.h"
#include "formula/Symbols.h"

namespace treecheck {
namespace {

// Where a record sits ("L1.3.p2.0"), put together only for a report.
struct Path {
  // Points at the caller's Path on the stack, so a Path is valid only while the check that built
  // it is still running. The null parent of a top-level line ends the recursion in Str.
  const Path* parent;
  const char* tag;
  unsigned index;
  std::string Str() const { return (parent ? parent->Str() : std::string()) + tag + std::to_string(index); }
};

// One Checker serves one walk. A false result climbs straight back through the recursion, so the
// walk stops at the first violation and err holds that one message.
struct Checker {
  // Addresses of lines and items share this set. A matrix's last cell enters it once, through the
  // cell chain, because CheckMatrix only compares ItemPtr2 and does not follow it.
  std::unordered_set<const void*> seen;
  std::ostringstream err;
  bool cursorLineFound = false;
  int depth = 0;

  // Returns false so that a caller can report and leave in one statement. Text is written only
  // while the stream is still empty, which keeps the first message if another one follows.
  bool Fail(const std::string& what) {
    if (err.tellp() == 0) err << what;
    return false;
  }

  // The insertion fails for an address already present, so a record shared by two owners, or a
  // chain that leads back to itself, ends the walk instead of repeating it.
  bool Visit(const void* p, const char* what) {
    if (!seen.insert(p).second) return Fail(std::string(what) + " reached twice");
    return true;
  }

  // One line and everything in it. `holder` is the line holding the owner item.
  bool CheckLine(const LineStruct* line, const Path& path) {
    if (!Visit(line, "line")) return false;
    if (!line->FirstItem) return Fail(path.Str() + ": FirstItem null");
    if (line == CurrentLine) cursorLineFound = true;
    unsigned count = 0;
    const ItemStruct* prev = nullptr;
    bool cursorItemHere = false;
    for (const ItemStruct* it = line->FirstItem; it; it = it->NextItem) {
      ++count;  // a chain that loops back is caught by Visit as an item reached twice
      // prev starts as null, so the first item must have a null PrevItem as well.
      if (it->PrevItem != prev) return Fail(path.Str() + ": PrevItem link broken at item " + std::to_string(count - 1));
      if (!Visit(it, "item")) return false;
      if (it == CurrentItem) cursorItemHere = true;
      const Path ipath{&path, ".", count - 1};
      // The end item is recognised by its position, not by its type. A TypeNone item with a
      // successor therefore goes to CheckItem, which rejects it.
      if (!it->NextItem) {
        if (it->Value != 0) return Fail(ipath.Str() + ": end item Value not 0");
        if (it->ItemPtr1 || it->ItemPtr2 || it->ItemPtr3) return Fail(ipath.Str() + ": end item has sub-lines");
        if (it->Type != TypeNone && it->Type != TypeChar) return Fail(ipath.Str() + ": end item type " + std::to_string(it->Type));
        if (it->Accent != 0) return Fail(ipath.Str() + ": end item has an accent");
      } else if (!CheckItem(it, line, ipath)) {
        return false;
      }
      // The end item's font may go no further than FontGreek, while the items before it may also
      // use FontUnicode. This runs after CheckItem, so a fault inside an item's sub-lines is
      // reported before the item's own font or size.
      if (it->Font > (it->NextItem ? FontUnicode : FontGreek)) return Fail(ipath.Str() + ": font out of range");
      if (it->Size < SizeLarge || it->Size > SizeScript) return Fail(ipath.Str() + ": size out of range");
      prev = it;
    }
    // NrOfItems includes the end item: an empty line has 1, and a line with the single character x
    // has 2.
    if (count != line->NrOfItems)
      return Fail(path.Str() + ": NrOfItems " + std::to_string(line->NrOfItems) + " but chain of " + std::to_string(count));
    // The end item is a valid cursor position too, since it takes part in the comparison above
    // like the other items.
    if (line == CurrentLine && !cursorItemHere) return Fail(path.Str() + ": CurrentItem not in CurrentLine");
    return true;
  }

  // Checks the links of an ordinary sub-line before descending into it. Matrix cells cannot come
  // this way, because they have NextLine and matrix links that are refused here.
  bool CheckSub(const LineStruct* sub, const ItemStruct* owner, const LineStruct* holder, const Path& path) {
    if (sub->ParentItem != owner) return Fail(path.Str() + ": ParentItem is not the owner item");
    if (sub->PrevLine != holder) return Fail(path.Str() + ": PrevLine is not the line holding the owner");
    if (sub->NextLine) return Fail(path.Str() + ": sub-line has a NextLine");
    if (sub->ParentMLine || sub->ParentMItem) return Fail(path.Str() + ": sub-line has matrix links");
    ++depth;
    bool ok = CheckLine(sub, path);
    --depth;
    return ok;
  }

  // Walks the cells through NextLine, in column order, and checks each cell's links before its
  // contents.
  bool CheckMatrix(const ItemStruct* m, const LineStruct* holder, const Path& path) {
    if (m->Value < MatrixMinRows || m->Value > MatrixMaxRows) return Fail(path.Str() + ": matrix rows out of range");
    if (m->Parentes < MatrixMinCols || m->Parentes > MatrixMaxCols) return Fail(path.Str() + ": matrix columns out of range");
    if (m->Size != 0) return Fail(path.Str() + ": matrix Size not 0");
    if (!m->ItemPtr1 || !m->ItemPtr2 || m->ItemPtr3) return Fail(path.Str() + ": matrix sub-lines wrong");
    // The ranges were checked above, so the product is known to be bounded. With 2 rows and 3
    // columns it is 6: cells 0 to 5 are accepted, a seventh fails at k = 6, and a chain ending
    // early leaves k below 6.
    const unsigned cells = m->Value * m->Parentes;
    const LineStruct* prev = nullptr;
    const LineStruct* cell = m->ItemPtr1;
    unsigned k = 0;
    for (; cell; cell = cell->NextLine, ++k) {
      const Path cpath{&path, ".cell", k};
      if (k >= cells) return Fail(path.Str() + ": more cells than rows x columns");
      if (cell->ParentMLine != holder || cell->ParentMItem != m) return Fail(cpath.Str() + ": matrix links wrong");
      if (prev) {
        if (cell->PrevLine != prev) return Fail(cpath.Str() + ": PrevLine is not the previous cell");
        // This loop ends because CheckLine has already accepted the previous cell, and with it a
        // properly ended item chain.
        const ItemStruct* end = prev->FirstItem;
        while (end->NextItem) end = end->NextItem;
        if (cell->ParentItem != end) return Fail(cpath.Str() + ": ParentItem is not the previous cell's end item");
      } else {
        if (cell->PrevLine != holder || cell->ParentItem != m) return Fail(cpath.Str() + ": first cell links wrong");
      }
      ++depth;
      bool ok = CheckLine(cell, cpath);
      --depth;
      if (!ok) return false;
      prev = cell;
    }
    if (k != cells) return Fail(path.Str() + ": fewer cells than rows x columns");
    // After the loop prev is the last cell walked, the one ItemPtr2 has to name.
    if (m->ItemPtr2 != prev) return Fail(path.Str() + ": ItemPtr2 is not the last cell");
    return true;
  }

  // Checks the item's own values by type, then descends into its sub-lines at the bottom.
  // Characters return early because they have none, and matrices because CheckMatrix walks their
  // cells.
  bool CheckItem(const ItemStruct* it, const LineStruct* holder, const Path& path) {
    const LineStruct* p1 = it->ItemPtr1;
    const LineStruct* p2 = it->ItemPtr2;
    const LineStruct* p3 = it->ItemPtr3;
    // Compares which of the three sub-lines are present with what the type requires; an extra one
    // fails just like a missing one.
    auto shape = [&](bool h1, bool h2, bool h3) {
      if ((p1 != nullptr) != h1 || (p2 != nullptr) != h2 || (p3 != nullptr) != h3)
        return Fail(path.Str() + ": sub-lines do not fit type " + std::to_string(it->Type));
      return true;
    };
    // Limits the recursion. Visit stops cycles, but a very deep tree without any cycle would still
    // use up the call stack.
    if (depth > 5000) return Fail(path.Str() + ": nesting too deep");
    // 0 is accepted as it is; a nonzero colour must come back from MakeColor unchanged.
    if (it->Color != 0 && it->Color != MakeColor(it->Color)) return Fail(path.Str() + ": colour not 0 or ColorSet | RGB");
    if (it->Upright > 1 || (it->Upright && (it->Type != TypeChar || it->Font != FontNormal || !UprightMarkable(it->Value))))
      return Fail(path.Str() + ": upright mark on no letter of the normal face");
    switch (it->Type) {
      case TypeChar:
        if (!shape(false, false, false)) return false;
        // The limit depends on the font: a Unicode scalar value for FontUnicode, at most 255 for
        // the others.
        if (it->Font == FontUnicode ? !IsUnicodeScalar(it->Value) : it->Value > 255)
          return Fail(path.Str() + (it->Font == FontUnicode ? ": no Unicode code point" : ": character code above 255"));
        if (it->Accent != 0 && it->Accent != AccentDot && it->Accent != AccentDoubleDot)
          return Fail(path.Str() + ": character accent " + std::to_string(it->Accent));
        return true;
      case TypeIntegral:
        if (!shape(true, true, true)) return false;
        // An integral keeps its glyph in Parentes, whereas a sum or product keeps it in Value.
        if (it->Font != FontGreek || it->Parentes != GlyphIntegral) return Fail(path.Str() + ": integral glyph wrong");
        break;
      case TypeFraction:
        if (!shape(true, true, false)) return false;
        if (it->Parentes > 1) return Fail(path.Str() + ": fraction Parentes not 0 or 1");
        break;
      case TypeSumma:
        if (!shape(true, true, true)) return false;
        if (it->Font != FontGreek || it->Value > 254) return Fail(path.Str() + ": operator glyph wrong");
        break;
      case TypeLim:
        if (!shape(true, true, false)) return false;
        break;
      case TypeMatrix:
        return CheckMatrix(it, holder, path);
      case TypeScript:
        // Either script may be missing but not both, a choice that shape cannot express.
        if (p3 || (!p1 && !p2)) return Fail(path.Str() + ": script sub-lines wrong");
        break;
      case TypeRoot:
        if (!shape(true, true, false)) return false;
        break;
      case TypeLineAccent:
        // The second sub-line is a brace's label, so it must be there for brace accents and absent
        // for other line accents.
        if (!shape(true, IsBraceAccent(it->Accent), false)) return false;
        if (!IsLineAccent(it->Accent)) return Fail(path.Str() + ": line accent out of range");
        break;
      case TypeParentes:
        if (!shape(false, false, true)) return false;
        if (it->Font == FontUnicode) {
          // Either side may be 0 for no bracket, but not both, and a side that is set must be a
          // Unicode bracket.
          if ((it->Parentes && !IsUnicodeBracket(it->Parentes)) || (it->Value && !IsUnicodeBracket(it->Value)) ||
              (!it->Parentes && !it->Value))
            return Fail(path.Str() + ": bracket signs wrong");
          break;
        }
        if (it->Parentes > 254) return Fail(path.Str() + ": bracket glyph out of range");
        // Value is the closing bracket, and 0 stands for a single opening one.
        if (it->Value != 0 && it->Value != 0x29 && it->Value != 0x5D && it->Value != 0x7C && it->Value != 0x7D)
          return Fail(path.Str() + ": closing bracket wrong");
        break;
      case TypeNone:
        return Fail(path.Str() + ": TypeNone item that is not an end item");
      default:
        return Fail(path.Str() + ": unknown type " + std::to_string(it->Type));
    }
    // holder is passed on unchanged because a sub-line's PrevLine is the line containing this
    // item. The temporary Path lives until the call returns, long enough for the reports made
    // inside it.
    if (p1 && !CheckSub(p1, it, holder, Path{&path, ".p", 1})) return false;
    if (p2 && !CheckSub(p2, it, holder, Path{&path, ".p", 2})) return false;
    if (p3 && !CheckSub(p3, it, holder, Path{&path, ".p", 3})) return false;
    return true;
  }

  bool CheckFormula() {
    if (Formel != &Formular) return Fail("Formel does not point to Formular");
    const LineStruct* line = Formel->FirstLine;
    if (!line) return Fail("no first line");
    const LineStruct* prev = nullptr;
    unsigned n = 0;
    for (; line; line = line->NextLine, ++n) {
      const Path path{nullptr, "L", n};
      if (line->PrevLine != prev) return Fail(path.Str() + ": PrevLine is not the previous line");
      if (line->ParentItem || line->ParentMLine || line->ParentMItem) return Fail(path.Str() + ": top-level line with parent links");
      if (!CheckLine(line, path)) return false;
      prev = line;
    }
    if (n != Formel->NrOfLines)
      return Fail("NrOfLines " + std::to_string(Formel->NrOfLines) + " but chain of " + std::to_string(n));
    // The cursor comes last because cursorLineFound is set during the walk. That CurrentItem
    // belongs to CurrentLine was already checked in CheckLine.
    if (!CurrentLine || !CurrentItem) return Fail("no cursor");
    if (!cursorLineFound) return Fail("CurrentLine not reachable");
    if (CurrentFont > FontGreek) return Fail("CurrentFont out of range");
    if (CurrentSize > SizeScript) return Fail("CurrentSize out of range");
    return true;
  }
};

// Declared ahead because items and lines dump each other recursively.
void DumpLine(const LineStruct* line, std::string& out);

void DumpItem(const ItemStruct* it, std::string& out) {
  // Comes before the end item test, so a cursor at the end of a line shows as "^." or "^,".
  if (it == CurrentItem) out += '^';
  if (!it->NextItem) {
    out += it->Type == TypeNone ? '.' : ',';
    return;
  }
  if (it->Color) {  // an item of its own colour: #RRGGBB: before it
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06X:", ColorRgb(it->Color));
    out += buf;
  }
  const char* name = nullptr;
  switch (it->Type) {
    case TypeChar: {
      if (it->Font == FontGreek) out += '~';
      // The excluded signs have a meaning of their own in the dump, so they are written in hex: a
      // minus sign becomes \x2D and cannot be taken for a missing sub-line.
      if (it->Value >= 0x21 && it->Value < 0x7F && it->Value != '^' && it->Value != '{' && it->Value != '}' &&
          it->Value != '|' && it->Value != '.' && it->Value != ',' && it->Value != '/' && it->Value != '~' &&
          it->Value != '-') {
        out += static_cast<char>(it->Value);
      } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", it->Value & 0xFFu);
        out += buf;
      }
      return;
    }
    case TypeIntegral: name = "Int"; break;
    case TypeFraction: name = "Frac"; break;
    case TypeSumma: name = "Sum"; break;
    case TypeLim: name = "Lim"; break;
    case TypeMatrix: name = "Mat"; break;
    case TypeScript: name = "Scr"; break;
    case TypeRoot: name = "Root"; break;
    case TypeLineAccent: name = "Acc"; break;
    case TypeParentes: name = "Par"; break;
    default: name = "?"; break;
  }
  out += name;
  // Only accents above AccentUnderline show their number; the others appear as plain Acc.
  if (it->Type == TypeLineAccent && it->Accent > AccentUnderline) out += std::to_string(it->Accent);
  out += '{';
  if (it->Type == TypeMatrix) {
    for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine) {
      if (c != it->ItemPtr1) out += '|';
      DumpLine(c, out);
    }
  } else if (it->Type == TypeParentes || it->Type == TypeLineAccent) {
    const LineStruct* sub = it->Type == TypeParentes ? it->ItemPtr3 : it->ItemPtr1;
    if (sub)
      DumpLine(sub, out);
    else
      out += '-';
    if (it->Type == TypeLineAccent && it->ItemPtr2) {  // a brace's label
      out += '|';
      DumpLine(it->ItemPtr2, out);
    }
  } else {
    const LineStruct* subs[3] = {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3};
    // The third place is written only when filled, while the first two always appear. A lone
    // subscript 2 thus gives Scr{-|2.}.
    int n = it->ItemPtr3 ? 3 : 2;
    for (int i = 0; i < n; ++i) {
      if (i) out += '|';
      if (subs[i])
        DumpLine(subs[i], out);
      else
        out += '-';
    }
  }
  out += '}';
}

// Follows NextItem until null without the checker's guard against loops, so it needs a properly
// ended chain.
void DumpLine(const LineStruct* line, std::string& out) {
  for (const ItemStruct* it = line->FirstItem; it; it = it->NextItem) DumpItem(it, out);
}

}  // namespace

std::string Dump() {
  std::string out;
  for (const LineStruct* l = Formel->FirstLine; l; l = l->NextLine) {
    if (l != Formel->FirstLine) out += '/';
    DumpLine(l, out);
  }
  return out;
}

namespace {
// Set by Check and read by Records; it stays 0 until the first Check.
size_t lastRecords = 0;

void FieldsOfLine(const LineStruct* line, std::string& out);

void FieldsOfItem(const ItemStruct* it, std::string& out) {
  char buf[160];
  // Ten numbers of at most 11 characters and 20 characters of labels make 130, which fits the
  // buffer.
  std::snprintf(buf, sizeof buf, "(t%u f%u s%d v%u a%u p%u x%d y%d w%d h%d", it->Type, it->Font, it->Size, it->Value,
                it->Accent, it->Parentes, it->Xpos, it->Ypos, it->Width, it->Height);
  out += buf;
  if (it->Type == TypeMatrix) {
    for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine) {
      out += " cell";
      FieldsOfLine(c, out);
    }
    // The last cell was already written in the chain, so ItemPtr2 is reduced to whether it is set.
    out += it->ItemPtr2 ? " last" : " nolast";
  } else {
    // The dash for an absent sub-line keeps the places apart, so a superscript and a subscript
    // with equal contents give different texts.
    for (const LineStruct* sub : {it->ItemPtr1, it->ItemPtr2}) {
      out += ' ';
      if (sub) FieldsOfLine(sub, out); else out += '-';
    }
  }
  out += ' ';
  if (it->ItemPtr3) FieldsOfLine(it->ItemPtr3, out); else out += '-';
  out += ')';
}

void FieldsOfLine(const LineStruct* line, std::string& out) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "[n%u x%d y%d t%d m%d w%d h%d", line->NrOfItems, line->Xpos, line->Ypos, line->Ytop,
                line->Ymin, line->Width, line->Height);
  out += buf;
  for (const ItemStruct* it = line->FirstItem; it; it = it->NextItem) FieldsOfItem(it, out);
  out += ']';
}
}  // namespace

std::string Fields() {
  // The lines need no separator, as each one is enclosed in square brackets.
  std::string out = "lines " + std::to_string(Formel->NrOfLines);
  for (const LineStruct* l = Formel->FirstLine; l; l = l->NextLine) FieldsOfLine(l, out);
  return out;
}

std::string Check() {
  Checker c;
  c.seen.reserve(1024);
  // The result can be ignored because a failure has left its message in err, and an empty err
  // means success.
  c.CheckFormula();
  // Counts lines and items, end items included: one line holding only x gives 3. After a failure
  // it covers just the records reached up to that point.
  lastRecords = c.seen.size();
  return c.err.str();
}

size_t Records() { return lastRecords; }

}  // namespace treecheck
