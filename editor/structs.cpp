// The editing state and the two primitive operations every editor starts
// from: InitVurk (the empty formula) and AllocNewItem (a fresh item at the
// cursor); the window-less start used by the batch converter and the tests.
#include "editor/structs.h"

#include <cstring>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/FileOps.h"
#include "editor/Select.h"
#include "editor/Undo.h"

LineStruct* CurrentLine = nullptr;
ItemStruct* CurrentItem = nullptr;
unsigned CurrentFont = 0;
unsigned CurrentUpright = 0;
unsigned NewFormulaStyle = StyleClassic;
unsigned CurrentSize = 0;
unsigned CurrentColor = 0;
unsigned Accent = 0;
unsigned FirstTime = 1;

void ReleaseFormula() {
  ClearSelection();
  ClearHistory();
  ReleaseFormel(&Formular);
  CurrentLine = nullptr;
  CurrentItem = nullptr;
  FollowCaret();
}

// The empty formula: one top-level line holding only its TypeNone end item at
// size 0, the caret at the end of that line. A formula left by an earlier start
// is released first, so that a fresh start never leaks the old tree.
int InitVurk() {
  ReleaseFormula();
  std::memset(FontWidth, 0, sizeof FontWidth);
  std::memset(FontWidth255, 0, sizeof FontWidth255);
  Accent = 0;
  EqView.xSkip = 0;
  EqView.ySkip = 0;

  ItemStruct* item = NewItem();
  if (!item) return 0;
  CurrentFont = 0;
  CurrentUpright = 0;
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
  Formel->Style = NewFormulaStyle;
  return 1;
}

void SelectFont(unsigned font) {
  CurrentFont = font;
  CurrentUpright = font == FontNormal ? 1 : 0;
}

// A fresh TypeChar item in front of CurrentItem, in the current font and size,
// becomes CurrentItem; on a failed allocation nothing changes.
void AllocNewItem() {
  ItemStruct* item = NewItem();
  if (!item) return;
  UndoTouchInsert(CurrentLine, CurrentItem);
  CurrentLine->NrOfItems++;
  item->NextItem = CurrentItem;
  if (CurrentItem->PrevItem == nullptr) {
    CurrentLine->FirstItem = item;
  } else {
    item->PrevItem = CurrentItem->PrevItem;
    CurrentItem->PrevItem->NextItem = item;
  }
  CurrentItem->PrevItem = item;
  MarkModified();
  item->Type = TypeChar;
  item->Font = CurrentFont;
  item->Size = static_cast<int>(CurrentSize);
  item->Color = CurrentColor;
  item->Height = Heights[CurrentSize < 4 ? CurrentSize : 0];
  item->Ypos = CurrentItem->Ypos;
  item->Xpos = CurrentItem->Xpos;
  CurrentItem = item;
}

int StartHeadless() {
  if (!hpsMemory) CreateMemoryResources();
  EqView.rect = {0, 0, 640, 480};
  EqView.window = 0;
  if (!InitVurk()) return 0;
  CalcNewResolution();
  return 1;
}
