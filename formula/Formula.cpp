// The formula tree's records: the allocator, which every builder, the
// interpreter and the macro replay use (it asks the fault injector once per
// allocation so that tests can make any allocation fail), and the release of
// items, lines and whole formulas.
#include "formula/Formula.h"

#include <cstring>
#include <new>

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
