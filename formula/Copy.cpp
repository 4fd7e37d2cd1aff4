// The structural copy of a formula (formula/Copy.h): lines, items, sub-lines
// and matrix cell chains, linked exactly as the builders link them.
#include "formula/Copy.h"

namespace {

// Line and Item call each other down the tree. A null result means memory ran out, and each level
// on the way up releases what it had built.
struct Copier {
  size_t records = 0;
  bool ok = true;

  LineStruct* Line(const LineStruct* src);

  // One item; its sub-lines name `holder` (the copy of the line holding it).
  ItemStruct* Item(const ItemStruct* src, LineStruct* holder) {
    ItemStruct* it = NewItemQuiet();
    if (!it) return Fail();
    ++records;
    *it = *src;
    // The assignment above also copied the source's pointers. They are cleared before anything can
    // fail, since Drop would otherwise release lines that belong to the source.
    it->NextItem = it->PrevItem = nullptr;
    it->ItemPtr1 = it->ItemPtr2 = it->ItemPtr3 = nullptr;
    if (src->Type == TypeMatrix) {
      LineStruct* prev = nullptr;
      for (const LineStruct* c = src->ItemPtr1; c; c = c->NextLine) {
        LineStruct* cell = Line(c);
        if (!cell) return Drop(it);
        LinkCell(it, holder, prev, cell);
        prev = cell;
      }
      // A matrix's ItemPtr2 names the last cell of the chain in ItemPtr1, not a line of its own,
      // so it is set here and never copied as a sub-line.
      it->ItemPtr2 = prev;
    } else {
      LineStruct* const* srcs[2] = {&src->ItemPtr1, &src->ItemPtr2};
      LineStruct** dsts[2] = {&it->ItemPtr1, &it->ItemPtr2};
      for (int k = 0; k < 2; ++k)
        if (*srcs[k] && !(*dsts[k] = Sub(*srcs[k], it, holder))) return Drop(it);
    }
    if (src->ItemPtr3 && !(it->ItemPtr3 = Sub(src->ItemPtr3, it, holder))) return Drop(it);
    return it;
  }

  LineStruct* Sub(const LineStruct* src, ItemStruct* owner, LineStruct* holder) {
    LineStruct* line = Line(src);
    if (!line) return nullptr;
    line->ParentItem = owner;
    // A sub-line has no neighbour before it; its PrevLine leads up to the line that holds its
    // item.
    line->PrevLine = holder;
    return line;
  }

  ItemStruct* Fail() {
    ok = false;
    return nullptr;
  }
  ItemStruct* Drop(ItemStruct* it) {
    ReleaseItem(it);
    return Fail();
  }
};

// A line without its own parent links (the caller sets them).
LineStruct* Copier::Line(const LineStruct* src) {
  LineStruct* line = NewLineQuiet();
  if (!line) {
    ok = false;
    return nullptr;
  }
  ++records;
  *line = *src;
  line->NextLine = line->PrevLine = nullptr;
  line->ParentMLine = nullptr;
  line->ParentMItem = nullptr;
  line->ParentItem = nullptr;
  line->FirstItem = nullptr;
  ItemStruct* last = nullptr;
  for (const ItemStruct* s = src->FirstItem; s; s = s->NextItem) {
    // The new line is passed as holder, so the sub-lines below point into the copy and not into
    // the source.
    ItemStruct* it = Item(s, line);
    if (!it) {
      ReleaseLine(line);
      return nullptr;
    }
    AppendItem(line, &last, it);
  }
  return line;
}

}  // namespace

// *records is added to, not set, and stays as it was on failure, so a caller can sum over several
// items.
ItemStruct* CopyItem(const ItemStruct* item, LineStruct* holder, size_t* records) {
  Copier c;
  ItemStruct* it = c.Item(item, holder);
  if (it) *records += c.records;
  return it;
}

void SetHolder(ItemStruct* item, LineStruct* line) {
  if (item->Type == TypeMatrix) {
    // Every cell names the holding line, but only the first does so through PrevLine. The general
    // branch would be wrong here, as ItemPtr2 is the last cell.
    for (LineStruct* c = item->ItemPtr1; c; c = c->NextLine) c->ParentMLine = line;
    if (item->ItemPtr1) item->ItemPtr1->PrevLine = line;
  } else {
    if (item->ItemPtr1) item->ItemPtr1->PrevLine = line;
    if (item->ItemPtr2) item->ItemPtr2->PrevLine = line;
  }
  if (item->ItemPtr3) item->ItemPtr3->PrevLine = line;
}

namespace {
size_t RecordsOfLine(const LineStruct* l) {
  size_t k = 1;
  for (const ItemStruct* it = l->FirstItem; it; it = it->NextItem) k += RecordsOf(it);
  return k;
}
}  // namespace

// Counts as Copier does, one for each line and item: a fraction whose two lines hold one item each
// gives 1 + 2 + 2 = 5. A matrix's ItemPtr2 is left out, or its last cell would count twice.
size_t RecordsOf(const ItemStruct* it) {
  size_t k = 1;
  if (it->Type == TypeMatrix) {
    for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine) k += RecordsOfLine(c);
  } else {
    if (it->ItemPtr1) k += RecordsOfLine(it->ItemPtr1);
    if (it->ItemPtr2) k += RecordsOfLine(it->ItemPtr2);
  }
  if (it->ItemPtr3) k += RecordsOfLine(it->ItemPtr3);
  return k;
}

bool CopyFormel(const FormelStruct& from, FormelStruct* to, size_t* records) {
  const bool ok = CopyLines(from.FirstLine, from.NrOfLines, to, records);
  // Set after CopyLines, which resets the whole of *to at its start.
  to->Style = from.Style;
  return ok;
}

bool CopyLines(const LineStruct* first, unsigned count, FormelStruct* to, size_t* records) {
  *to = {nullptr, 0};
  Copier c;
  LineStruct* prev = nullptr;
  // Stops at `count` lines or at the end of the chain, whichever comes first.
  for (const LineStruct* l = first; l && to->NrOfLines < count; l = l->NextLine) {
    LineStruct* line = c.Line(l);
    if (!line) {
      ReleaseFormel(to);
      *records = 0;
      return false;
    }
    // The first copy gets a null PrevLine even when `first` has a line before it in the source,
    // which keeps the chain detached.
    line->PrevLine = prev;
    if (prev)
      prev->NextLine = line;
    else
      to->FirstLine = line;
    to->NrOfLines++;
    prev = line;
  }
  *records = c.records;
  return true;
}
