// Cursor movement through the formula tree in document order: into and out of
// structures, between the sub-lines of a structure, between matrix cells and
// between top-level lines. The interpreter's grey keys, the main dialog's
// Ctrl+Home/Ctrl+End and the macro replay call these; none of them lays out
// or draws (callers follow them with CalcFormular and PlaceCursor).
#include "editor/Cursor.h"

#include "editor/Process.h"

LineStruct* Line = nullptr;
ItemStruct* Item = nullptr;

namespace {

bool IsCell(const LineStruct* line) { return line->ParentMItem != nullptr; }
bool IsSubLine(const LineStruct* line) { return line->ParentItem != nullptr; }  // cells included

ItemStruct* EndItemOf(LineStruct* line) {
  ItemStruct* item = line->FirstItem;
  while (item->NextItem) item = item->NextItem;
  return item;
}

void GoStart(LineStruct* line) {
  CurrentLine = line;
  CurrentItem = line->FirstItem;
}

void GoEnd(LineStruct* line) {
  CurrentLine = line;
  CurrentItem = EndItemOf(line);
}

void GoBefore(ItemStruct* item, LineStruct* line) {
  CurrentLine = line;
  CurrentItem = item;
}

// Typing continues in the style of the text at the caret; a sign of a code
// point carries its face in the sign itself, so typing after it continues in
// the normal face.
void TakeStyle() {
  CurrentFont = CurrentItem->Font == FontUnicode ? FontNormal : CurrentItem->Font;
  CurrentUpright = CurrentItem->Upright;
  CurrentSize = static_cast<unsigned>(CurrentItem->Size);
}

// Leaves a sub-line or cell to the structure's side: before the structure, or
// for a later matrix cell at the end of the previous cell.
void GoToParent() { GoBefore(CurrentLine->ParentItem, CurrentLine->PrevLine); }

}  // namespace

// Right visits a structure's sub-lines in the order ItemPtr1, ItemPtr2,
// ItemPtr3 and the matrix cells in chain order, then leaves the structure.
void CursorRight() {
  LineStruct* L = CurrentLine;
  ItemStruct* X = CurrentItem;
  if (X->NextItem == nullptr && (!IsSubLine(L) || IsCell(L))) {
    if (L->NextLine) {
      GoStart(L->NextLine);
    } else if (!IsSubLine(L)) {
      RefuseBeep();
      return;
    } else {
      GoBefore(L->ParentMItem->NextItem, L->ParentMLine);
    }
  } else if (X->NextItem == nullptr) {
    ItemStruct* P = L->ParentItem;
    if (L == P->ItemPtr1 && P->ItemPtr2) {
      GoStart(P->ItemPtr2);
    } else if (L == P->ItemPtr2 && P->ItemPtr3) {
      GoStart(P->ItemPtr3);
    } else {
      GoBefore(P->NextItem, L->PrevLine);
    }
  } else if (X->ItemPtr1) {
    GoStart(X->ItemPtr1);
  } else if (X->ItemPtr2) {
    GoStart(X->ItemPtr2);
  } else if (X->ItemPtr3) {
    GoStart(X->ItemPtr3);
  } else {
    GoBefore(X->NextItem, L);
  }
  TakeStyle();
}

// Left enters a structure at the end of its last sub-line and walks its
// sub-lines backwards; at the start of a top-level line it goes to the end of
// the previous line.
void CursorLeft() {
  LineStruct* L = CurrentLine;
  ItemStruct* X = CurrentItem;
  if (X->PrevItem == nullptr && !IsSubLine(L)) {
    if (!L->PrevLine) {
      RefuseBeep();
      return;
    }
    GoStart(L->PrevLine);
    CursorEnd();
  } else if (X->PrevItem) {
    ItemStruct* P = X->PrevItem;
    if (P->ItemPtr3) {
      GoEnd(P->ItemPtr3);
    } else if (P->ItemPtr2) {
      GoEnd(P->ItemPtr2);
    } else if (P->ItemPtr1) {
      GoEnd(P->ItemPtr1);
    } else {
      GoBefore(P, L);
    }
  } else if (IsCell(L)) {
    if (L == L->ParentMItem->ItemPtr1) {
      GoToParent();
    } else {
      GoEnd(L->PrevLine);
    }
  } else {
    ItemStruct* P = L->ParentItem;
    if (L == P->ItemPtr3 && P->ItemPtr2) {
      GoEnd(P->ItemPtr2);
    } else if (L == P->ItemPtr2 && P->ItemPtr1) {
      GoEnd(P->ItemPtr1);
    } else {
      GoToParent();
    }
  }
  TakeStyle();
}

// Up leaves a sub-line (a denominator goes before its fraction, not into the
// numerator), enters the first sub-line of a structure in a top-level line,
// or goes to the start of the previous top-level line.
void CursorUp() {
  LineStruct* L = CurrentLine;
  if (IsSubLine(L)) {
    GoToParent();
  } else if (CurrentItem->ItemPtr1) {
    GoStart(CurrentItem->ItemPtr1);
  } else if (L->PrevLine) {
    GoStart(L->PrevLine);
  } else {
    return;  // nowhere to go: the typing style stays as it is
  }
  TakeStyle();
}

// Down enters the second sub-line of the structure at the caret (denominator,
// subscript, lower limit, radicand, last cell), leaves a sub-line, or goes to
// the start of the next top-level line.
void CursorDown() {
  LineStruct* L = CurrentLine;
  if (CurrentItem->ItemPtr2) {
    GoStart(CurrentItem->ItemPtr2);
  } else if (IsSubLine(L)) {
    GoToParent();
  } else if (L->NextLine) {
    GoStart(L->NextLine);
  } else {
    return;
  }
  TakeStyle();
}

// Home: the start of the line; from a sub-line one step further left, out of it.
void CursorHome() {
  GoStart(CurrentLine);
  TakeStyle();
  if (IsSubLine(CurrentLine)) CursorLeft();
}

// End: the end of the line; from a sub-line one step further right, out of it.
void CursorEnd() {
  GoEnd(CurrentLine);
  TakeStyle();
  if (IsSubLine(CurrentLine)) CursorRight();
}

// The start of the top-level line that holds the cursor.
void CTRLCursorHome() {
  CurrentItem = CurrentLine->FirstItem;
  while (IsSubLine(CurrentLine)) CursorLeft();
  CursorHome();
}

// The end of the top-level line that holds the cursor.
void CTRLCursorEnd() {
  do {
    GoEnd(CurrentLine);
    if (IsSubLine(CurrentLine)) CursorRight();
  } while (IsSubLine(CurrentLine) || CurrentItem->NextItem != nullptr);
  TakeStyle();
}
