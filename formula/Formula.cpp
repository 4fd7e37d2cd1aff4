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

// An item owns its sub-lines; a matrix owns its whole cell chain (ItemPtr2 is
// the chain's last cell, reached twice, so it is not released separately).
void ReleaseItem(ItemStruct* item) {
  if (!item) return;
  if (item->Type == TypeMatrix) {
    LineStruct* cell = item->ItemPtr1;
    while (cell) {
      LineStruct* next = cell->NextLine;
      ReleaseLine(cell);
      cell = next;
    }
  } else {
    ReleaseLine(item->ItemPtr1);
    ReleaseLine(item->ItemPtr2);
  }
  ReleaseLine(item->ItemPtr3);
  delete item;
}

// A line owns its items, the end item included; its NextLine is not touched.
void ReleaseLine(LineStruct* line) {
  if (!line) return;
  ItemStruct* item = line->FirstItem;
  while (item) {
    ItemStruct* next = item->NextItem;
    ReleaseItem(item);
    item = next;
  }
  delete line;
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
