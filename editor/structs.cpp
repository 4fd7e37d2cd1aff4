// The formula tree's records, the editing state, and the two primitive
// operations every editor starts from: InitVurk (the empty formula) and
// AllocNewItem (a fresh item at the cursor). Also the record allocator, which
// every builder, the interpreter and the macro replay use; it asks the fault
// injector once per allocation so that tests can make any allocation fail.
#include "structs.h"

#include <cstring>
#include <new>

#include "../display/Fonts.h"
#include "../platform/fault.h"
#include "../platform/pmwin.h"
#include "Cursor.h"

FormelStruct Formular = {nullptr, 0};
FormelStruct* Formel = &Formular;
LineStruct* CurrentLine = nullptr;
ItemStruct* CurrentItem = nullptr;
unsigned CurrentFont = 0;
unsigned CurrentSize = 0;
unsigned Accent = 0;
unsigned FirstTime = 1;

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

void ReleaseFormula() {
  LineStruct* line = Formular.FirstLine;
  while (line) {
    LineStruct* next = line->NextLine;
    ReleaseLine(line);
    line = next;
  }
  Formular = {nullptr, 0};
  CurrentLine = nullptr;
  CurrentItem = nullptr;
}

// The empty formula: one top-level line holding only its TypeNone end item at
// size 0, the caret at the end of that line. A formula left by an earlier start
// is released first, so that a fresh start never leaks the old tree.
int InitVurk() {
  ReleaseFormula();
  std::memset(FontWidth, 0, sizeof FontWidth);
  std::memset(FontWidth255, 0, sizeof FontWidth255);
  Accent = 0;
  xSkip = 0;
  ySkip = 0;

  ItemStruct* item = NewItem();
  if (!item) return 0;
  CurrentFont = 0;
  CurrentSize = 0;
  item->Type = TypeNone;
  item->Font = 0;
  item->Size = 0;
  item->Height = Heights[0];

  LineStruct* line = NewLine();
  if (!line) {
    ReleaseItem(item);
    return 0;
  }
  line->FirstItem = item;
  line->NrOfItems = 1;
  line->Ypos = -24;

  CurrentItem = item;
  CurrentLine = line;
  Formel->FirstLine = line;
  Formel->NrOfLines = 1;
  return 1;
}

// A fresh TypeChar item in front of CurrentItem, in the current font and size,
// becomes CurrentItem; on a failed allocation nothing changes.
void AllocNewItem() {
  ItemStruct* item = NewItem();
  if (!item) return;
  CurrentLine->NrOfItems++;
  item->NextItem = CurrentItem;
  if (CurrentItem->PrevItem == nullptr) {
    CurrentLine->FirstItem = item;
  } else {
    item->PrevItem = CurrentItem->PrevItem;
    CurrentItem->PrevItem->NextItem = item;
  }
  CurrentItem->PrevItem = item;
  item->Type = TypeChar;
  item->Font = CurrentFont;
  item->Size = static_cast<int>(CurrentSize);
  item->Height = Heights[CurrentSize < 4 ? CurrentSize : 0];
  item->Ypos = CurrentItem->Ypos;
  item->Xpos = CurrentItem->Xpos;
  CurrentItem = item;
}
