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
#include "treecheck.h"

#include <set>
#include <sstream>

#include "editor/structs.h"

namespace treecheck {
namespace {

struct Checker {
  std::set<const void*> seen;
  std::ostringstream err;
  bool cursorLineFound = false;
  int depth = 0;

  bool Fail(const std::string& what) {
    if (err.tellp() == 0) err << what;
    return false;
  }

  bool Visit(const void* p, const char* what) {
    if (!seen.insert(p).second) return Fail(std::string(what) + " reached twice");
    return true;
  }

  // One line and everything in it. `holder` is the line holding the owner item.
  bool CheckLine(const LineStruct* line, const std::string& path) {
    if (!Visit(line, "line")) return false;
    if (!line->FirstItem) return Fail(path + ": FirstItem null");
    if (line == CurrentLine) cursorLineFound = true;
    unsigned count = 0;
    const ItemStruct* prev = nullptr;
    bool cursorItemHere = false;
    for (const ItemStruct* it = line->FirstItem; it; it = it->NextItem) {
      if (++count > 1000000) return Fail(path + ": item chain does not end");
      if (it->PrevItem != prev) return Fail(path + ": PrevItem link broken at item " + std::to_string(count - 1));
      if (!Visit(it, "item")) return false;
      if (it == CurrentItem) cursorItemHere = true;
      std::string ipath = path + "." + std::to_string(count - 1);
      if (!it->NextItem) {
        if (it->Value != 0) return Fail(ipath + ": end item Value not 0");
        if (it->ItemPtr1 || it->ItemPtr2 || it->ItemPtr3) return Fail(ipath + ": end item has sub-lines");
        if (it->Type != TypeNone && it->Type != TypeChar) return Fail(ipath + ": end item type " + std::to_string(it->Type));
        if (it->Accent != 0) return Fail(ipath + ": end item has an accent");
      } else if (!CheckItem(it, line, ipath)) {
        return false;
      }
      if (it->Font > FontGreek) return Fail(ipath + ": font out of range");
      if (it->Size < SizeLarge || it->Size > SizeScript) return Fail(ipath + ": size out of range");
      prev = it;
    }
    if (count != line->NrOfItems)
      return Fail(path + ": NrOfItems " + std::to_string(line->NrOfItems) + " but chain of " + std::to_string(count));
    if (line == CurrentLine && !cursorItemHere) return Fail(path + ": CurrentItem not in CurrentLine");
    return true;
  }

  bool CheckSub(const LineStruct* sub, const ItemStruct* owner, const LineStruct* holder, const std::string& path) {
    if (sub->ParentItem != owner) return Fail(path + ": ParentItem is not the owner item");
    if (sub->PrevLine != holder) return Fail(path + ": PrevLine is not the line holding the owner");
    if (sub->NextLine) return Fail(path + ": sub-line has a NextLine");
    if (sub->ParentMLine || sub->ParentMItem) return Fail(path + ": sub-line has matrix links");
    ++depth;
    bool ok = CheckLine(sub, path);
    --depth;
    return ok;
  }

  bool CheckMatrix(const ItemStruct* m, const LineStruct* holder, const std::string& path) {
    if (m->Value < 2 || m->Value > 10) return Fail(path + ": matrix rows out of range");
    if (m->Parentes < 1 || m->Parentes > 10) return Fail(path + ": matrix columns out of range");
    if (m->Size != 0) return Fail(path + ": matrix Size not 0");
    if (!m->ItemPtr1 || !m->ItemPtr2 || m->ItemPtr3) return Fail(path + ": matrix sub-lines wrong");
    const unsigned cells = m->Value * m->Parentes;
    const LineStruct* prev = nullptr;
    const LineStruct* cell = m->ItemPtr1;
    unsigned k = 0;
    for (; cell; cell = cell->NextLine, ++k) {
      std::string cpath = path + ".cell" + std::to_string(k);
      if (k >= cells) return Fail(path + ": more cells than rows x columns");
      if (cell->ParentMLine != holder || cell->ParentMItem != m) return Fail(cpath + ": matrix links wrong");
      if (prev) {
        if (cell->PrevLine != prev) return Fail(cpath + ": PrevLine is not the previous cell");
        const ItemStruct* end = prev->FirstItem;
        while (end->NextItem) end = end->NextItem;
        if (cell->ParentItem != end) return Fail(cpath + ": ParentItem is not the previous cell's end item");
      } else {
        if (cell->PrevLine != holder || cell->ParentItem != m) return Fail(cpath + ": first cell links wrong");
      }
      ++depth;
      bool ok = CheckLine(cell, cpath);
      --depth;
      if (!ok) return false;
      prev = cell;
    }
    if (k != cells) return Fail(path + ": fewer cells than rows x columns");
    if (m->ItemPtr2 != prev) return Fail(path + ": ItemPtr2 is not the last cell");
    return true;
  }

  bool CheckItem(const ItemStruct* it, const LineStruct* holder, const std::string& path) {
    const LineStruct* p1 = it->ItemPtr1;
    const LineStruct* p2 = it->ItemPtr2;
    const LineStruct* p3 = it->ItemPtr3;
    auto shape = [&](bool h1, bool h2, bool h3) {
      if ((p1 != nullptr) != h1 || (p2 != nullptr) != h2 || (p3 != nullptr) != h3)
        return Fail(path + ": sub-lines do not fit type " + std::to_string(it->Type));
      return true;
    };
    if (depth > 5000) return Fail(path + ": nesting too deep");
    switch (it->Type) {
      case TypeChar:
        if (!shape(false, false, false)) return false;
        if (it->Value > 255) return Fail(path + ": character code above 255");
        if (it->Accent != 0 && it->Accent != AccentDot && it->Accent != AccentDoubleDot)
          return Fail(path + ": character accent " + std::to_string(it->Accent));
        return true;
      case TypeIntegral:
        if (!shape(true, true, true)) return false;
        if (it->Font != FontGreek || it->Parentes != GlyphIntegral) return Fail(path + ": integral glyph wrong");
        break;
      case TypeFraction:
        if (!shape(true, true, false)) return false;
        if (it->Parentes > 1) return Fail(path + ": fraction Parentes not 0 or 1");
        break;
      case TypeSumma:
        if (!shape(true, true, true)) return false;
        if (it->Font != FontGreek || it->Value > 254) return Fail(path + ": operator glyph wrong");
        break;
      case TypeLim:
        if (!shape(true, true, false)) return false;
        break;
      case TypeMatrix:
        return CheckMatrix(it, holder, path);
      case TypeScript:
        if (p3 || (!p1 && !p2)) return Fail(path + ": script sub-lines wrong");
        break;
      case TypeRoot:
        if (!shape(true, true, false)) return false;
        break;
      case TypeLineAccent:
        if (!shape(true, false, false)) return false;
        if (it->Accent < AccentArrow || it->Accent > AccentCheck) return Fail(path + ": line accent out of range");
        break;
      case TypeParentes:
        if (!shape(false, false, true)) return false;
        if (it->Parentes > 254) return Fail(path + ": bracket glyph out of range");
        if (it->Value != 0 && it->Value != 0x29 && it->Value != 0x5D && it->Value != 0x7D)
          return Fail(path + ": closing bracket wrong");
        break;
      case TypeNone:
        return Fail(path + ": TypeNone item that is not an end item");
      default:
        return Fail(path + ": unknown type " + std::to_string(it->Type));
    }
    if (p1 && !CheckSub(p1, it, holder, path + ".p1")) return false;
    if (p2 && !CheckSub(p2, it, holder, path + ".p2")) return false;
    if (p3 && !CheckSub(p3, it, holder, path + ".p3")) return false;
    return true;
  }

  bool CheckFormula() {
    if (Formel != &Formular) return Fail("Formel does not point to Formular");
    const LineStruct* line = Formel->FirstLine;
    if (!line) return Fail("no first line");
    const LineStruct* prev = nullptr;
    unsigned n = 0;
    for (; line; line = line->NextLine, ++n) {
      std::string path = "L" + std::to_string(n);
      if (line->PrevLine != prev) return Fail(path + ": PrevLine is not the previous line");
      if (line->ParentItem || line->ParentMLine || line->ParentMItem) return Fail(path + ": top-level line with parent links");
      if (!CheckLine(line, path)) return false;
      prev = line;
    }
    if (n != Formel->NrOfLines)
      return Fail("NrOfLines " + std::to_string(Formel->NrOfLines) + " but chain of " + std::to_string(n));
    if (!CurrentLine || !CurrentItem) return Fail("no cursor");
    if (!cursorLineFound) return Fail("CurrentLine not reachable");
    if (CurrentFont > FontGreek) return Fail("CurrentFont out of range");
    if (CurrentSize > SizeScript) return Fail("CurrentSize out of range");
    return true;
  }
};

}  // namespace

std::string Check() {
  Checker c;
  c.CheckFormula();
  return c.err.str();
}

}  // namespace treecheck
