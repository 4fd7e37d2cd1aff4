// The formula tree's records: the allocator, which every builder, the
// interpreter and the macro replay use (it asks the fault injector once per
// allocation so that tests can make any allocation fail), and the release of
// items, lines and whole formulas.
#include "formula/Formula.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/fault.h"
#include "platform/pmwin.h"

FormelStruct Formular = {nullptr, 0};
FormelStruct* Formel = &Formular;

namespace {
const char* const NoMemoryText = "Not Enough Memory to Proceed";
}

void ItemAllocError() {
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, NoMemoryText, "System Error, Cannot allocate Item", 0,
                MB_OK | MB_ERROR | MB_MOVEABLE);
}

void LineAllocError() {
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, NoMemoryText, "System Error, Cannot allocate Line", 0,
                MB_OK | MB_ERROR | MB_MOVEABLE);
}

ItemStruct* NewItemQuiet() {
  if (fault::AllocationFails()) return nullptr;
  return new (std::nothrow) ItemStruct{};
}

LineStruct* NewLineQuiet() {
  if (fault::AllocationFails()) return nullptr;
  return new (std::nothrow) LineStruct{};
}

ItemStruct* NewItem() {
  ItemStruct* item = NewItemQuiet();
  if (!item) ItemAllocError();
  return item;
}

LineStruct* NewLine() {
  LineStruct* line = NewLineQuiet();
  if (!line) LineAllocError();
  return line;
}

namespace {
// Release walks the tree without recursion, whatever its depth: lines still to
// be released wait in a work list chained through their own NextLine fields
// (each is dropped anyway, and no line is reached twice).

// Puts a line (and for a matrix its whole cell chain) on the work list.
void Push(LineStruct* first, LineStruct*& work) {
  if (!first) return;
  LineStruct* last = first;
  while (last->NextLine) last = last->NextLine;
  last->NextLine = work;
  work = first;
}

// An item owns its sub-lines; a matrix owns its whole cell chain (ItemPtr2 is
// the chain's last cell, reached through the chain, so it is not pushed again).
void PushSubLines(ItemStruct* item, LineStruct*& work) {
  if (item->Type == TypeMatrix) {
    Push(item->ItemPtr1, work);
  } else {
    if (item->ItemPtr1) item->ItemPtr1->NextLine = nullptr;
    if (item->ItemPtr2) item->ItemPtr2->NextLine = nullptr;
    Push(item->ItemPtr1, work);
    Push(item->ItemPtr2, work);
  }
  if (item->ItemPtr3) item->ItemPtr3->NextLine = nullptr;
  Push(item->ItemPtr3, work);
}

// Releases every line on the work list with all its items.
void ReleaseWork(LineStruct* work) {
  while (work) {
    LineStruct* line = work;
    work = line->NextLine;
    ItemStruct* item = line->FirstItem;
    while (item) {
      ItemStruct* next = item->NextItem;
      PushSubLines(item, work);
      delete item;
      item = next;
    }
    delete line;
  }
}
}  // namespace

void ReleaseItem(ItemStruct* item) {
  if (!item) return;
  LineStruct* work = nullptr;
  PushSubLines(item, work);
  delete item;
  ReleaseWork(work);
}

// A line owns its items, the end item included; its NextLine is not followed.
void ReleaseLine(LineStruct* line) {
  if (!line) return;
  line->NextLine = nullptr;
  ReleaseWork(line);
}

void ReleaseFormel(FormelStruct* formel) {
  LineStruct* line = formel->FirstLine;
  while (line) {
    LineStruct* next = line->NextLine;
    ReleaseLine(line);
    line = next;
  }
  *formel = {nullptr, 0};
}


// A cell's depth counts from the line holding its matrix; any other sub-line's
// from the line holding its parent item.
unsigned LineDepth(const LineStruct* line) {
  unsigned depth = 0;
  while (line) {
    const LineStruct* above = line->ParentMItem ? line->ParentMLine : (line->ParentItem ? line->PrevLine : nullptr);
    if (!above) break;
    ++depth;
    line = above;
  }
  return depth;
}

namespace {

// Every record reachable from a formula, each once: lines through NextLine and
// the items' sub-line pointers, items through FirstItem and NextItem.
struct Reach {
  std::vector<const LineStruct*> lines;
  std::vector<const ItemStruct*> items;
  std::unordered_map<const void*, void*> copy;
};

void Collect(const FormelStruct& f, Reach& r) {
  std::vector<const LineStruct*> todo;
  if (f.FirstLine) todo.push_back(f.FirstLine);
  while (!todo.empty()) {
    const LineStruct* line = todo.back();
    todo.pop_back();
    if (!line || r.copy.count(line)) continue;
    r.copy[line] = nullptr;
    r.lines.push_back(line);
    if (line->NextLine) todo.push_back(line->NextLine);
    for (const ItemStruct* it = line->FirstItem; it && !r.copy.count(it); it = it->NextItem) {
      r.copy[it] = nullptr;
      r.items.push_back(it);
      for (const LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
        if (sub) todo.push_back(sub);
    }
  }
}

template <class T>
T* Mapped(const Reach& r, T* p) {
  if (!p) return nullptr;
  auto found = r.copy.find(p);
  return found == r.copy.end() ? nullptr : static_cast<T*>(found->second);
}

}  // namespace

bool CloneFormel(const FormelStruct& from, FormelStruct* copy) {
  *copy = {nullptr, 0};
  Reach r;
  try {
    Collect(from, r);
  } catch (const std::bad_alloc&) {
    return false;
  }
  bool ok = true;
  for (const LineStruct* l : r.lines)
    if (!(r.copy[l] = new (std::nothrow) LineStruct(*l))) ok = false;
  for (const ItemStruct* it : r.items)
    if (!(r.copy[it] = new (std::nothrow) ItemStruct(*it))) ok = false;
  if (!ok) {
    for (const LineStruct* l : r.lines) delete static_cast<LineStruct*>(r.copy[l]);
    for (const ItemStruct* it : r.items) delete static_cast<ItemStruct*>(r.copy[it]);
    return false;
  }
  for (const LineStruct* l : r.lines) {
    LineStruct* c = static_cast<LineStruct*>(r.copy[l]);
    c->NextLine = Mapped(r, l->NextLine);
    c->PrevLine = Mapped(r, l->PrevLine);
    c->ParentMLine = Mapped(r, l->ParentMLine);
    c->ParentMItem = Mapped(r, l->ParentMItem);
    c->ParentItem = Mapped(r, l->ParentItem);
    c->FirstItem = Mapped(r, l->FirstItem);
  }
  for (const ItemStruct* it : r.items) {
    ItemStruct* c = static_cast<ItemStruct*>(r.copy[it]);
    c->NextItem = Mapped(r, it->NextItem);
    c->PrevItem = Mapped(r, it->PrevItem);
    c->ItemPtr1 = Mapped(r, it->ItemPtr1);
    c->ItemPtr2 = Mapped(r, it->ItemPtr2);
    c->ItemPtr3 = Mapped(r, it->ItemPtr3);
  }
  copy->FirstLine = Mapped(r, from.FirstLine);
  copy->NrOfLines = from.NrOfLines;
  return true;
}
