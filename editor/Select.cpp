// The selection on one line and Cut, Copy and Paste of item runs as file
// format fragments (editor/Select.h).
#include "editor/Select.h"

#include <algorithm>
#include <vector>

#include "display/Fonts.h"
#include "editor/Commands.h"
#include "editor/FileOps.h"
#include "editor/Host.h"
#include "editor/Process.h"
#include "editor/Undo.h"
#include "formula/File.h"

// Keeps the selection as two items on one line, the anchor and the caret, and moves runs of items
// in and out of the formula as text. The Shift moves and the drags only set these pointers;
// SelectionRange then puts the two ends in line order, and deletion and copying work on the
// half-open run it gives. Pasting tries the text as a fragment, then as a whole formula, then as
// typed characters. Insertion and deletion relink the line's item list in place, after announcing
// the change to the undo step.
LineStruct* SelLine = nullptr;
ItemStruct* SelAnchor = nullptr;
std::string LocalClipboard;

namespace {

// Starts a selection at the caret unless one is under way on this line.
void Anchor() {
  // An anchor already on this line stays put, even when the caret has come back to it, so further
  // moves measure from the same place.
  if (SelLine != CurrentLine) {
    SelLine = CurrentLine;
    SelAnchor = CurrentItem;
  }
}

// An item counts as before itself; SelectionRange never asks that, because HasSelection has
// already ruled out equal ends.
bool Before(const ItemStruct* a, const ItemStruct* b) {
  for (const ItemStruct* it = a; it; it = it->NextItem)
    if (it == b) return true;
  return false;
}

void Moved() { RequestView(ViewCaret); }

// Links a detached chain [first, last] of n items before CurrentItem.
void InsertChain(ItemStruct* first, ItemStruct* last, unsigned n) {
  // Has to precede the relinking: the undo step finds the place by counting items in the unchanged
  // line.
  UndoTouchInsert(CurrentLine, CurrentItem);
  ItemStruct* before = CurrentItem->PrevItem;
  first->PrevItem = before;
  last->NextItem = CurrentItem;
  if (before)
    before->NextItem = first;
  else
    CurrentLine->FirstItem = first;
  CurrentItem->PrevItem = last;
  // The undo step derives the number of inserted items from this count, so it must grow by exactly
  // the chain's length.
  CurrentLine->NrOfItems += n;
}

// Moves the sizes of items and of everything nested in them by delta (within
// Large to Script); an end item's height follows its size. A matrix item
// itself has no size (0); its cells have.
void ShiftSizes(ItemStruct* item, ItemStruct* stop, int delta, bool wholeLine);
void ShiftLineSizes(LineStruct* line, int delta) {
  for (; line; line = line->NextLine) ShiftSizes(line->FirstItem, nullptr, delta, true);
}
void ShiftSizes(ItemStruct* item, ItemStruct* stop, int delta, bool wholeLine) {
  for (; item && item != stop; item = item->NextItem) {
    const int size = std::clamp(int(item->Size) + delta, int(SizeLarge), int(SizeScript));
    if (item->Type != TypeMatrix) item->Size = size;
    if (wholeLine && !item->NextItem && item->Height != 0) item->Height = Heights[size];  // the end item
    // a matrix's cells are chained from its first cell; other structures
    // hold up to three separate lines
    if (item->ItemPtr1) ShiftLineSizes(item->ItemPtr1, delta);
    if (item->ItemPtr2 && item->Type != TypeMatrix) ShiftLineSizes(item->ItemPtr2, delta);
    if (item->ItemPtr3) ShiftLineSizes(item->ItemPtr3, delta);
  }
}

// A fragment's items are inserted at the caret at the size of the place they
// land in, as typed ones are: the first item takes the caret's size and the
// rest (nested structures too) keep their size relative to it.
bool PasteFragment(const std::string& text, bool* understood) {
  ItemStruct* first;
  ItemStruct* last;
  unsigned n;
  std::string error;
  FileRefusal refusal;
  *understood = false;
  if (!FragmentFromJson(text, CurrentLine, &first, &last, &n, &error, nullptr, Heights, &refusal)) {
    *understood = refusal != FileRefusal::NotJson && refusal != FileRefusal::OtherFormat;
    return false;
  }
  *understood = true;
  if (n) {
    ShiftSizes(first, last->NextItem, int(CurrentSize) - int(first->Size), false);
    InsertChain(first, last, n);
  }
  return n != 0;
}

}  // namespace

bool HasSelection() { return SelLine && SelLine == CurrentLine && SelAnchor != CurrentItem; }

void ClearSelection() {
  SelLine = nullptr;
  SelAnchor = nullptr;
}

void SelectLeft() {
  Anchor();
  if (CurrentItem->PrevItem) CurrentItem = CurrentItem->PrevItem; else host::Beep();
  Moved();
}

void SelectRight() {
  Anchor();
  if (CurrentItem->NextItem) CurrentItem = CurrentItem->NextItem; else host::Beep();
  Moved();
}

void SelectHome() {
  Anchor();
  CurrentItem = CurrentLine->FirstItem;
  Moved();
}

void SelectEnd() {
  Anchor();
  while (CurrentItem->NextItem) CurrentItem = CurrentItem->NextItem;
  Moved();
}

void SelectionRange(ItemStruct** first, ItemStruct** stop) {
  *first = *stop = nullptr;
  if (!HasSelection()) return;
  // With items a, b, c, end and the caret on end, two SelectLeft calls leave the anchor on end and
  // the caret on b, giving [b, end), that is b and c.
  if (Before(SelAnchor, CurrentItem)) {
    *first = SelAnchor;
    *stop = CurrentItem;
  } else {
    *first = CurrentItem;
    *stop = SelAnchor;
  }
}

bool DeleteSelection() {
  ItemStruct *first, *stop;
  SelectionRange(&first, &stop);
  if (!first) return false;
  // The undo step copies the originals here, so this must run before they are unlinked and
  // released.
  UndoTouchItems(CurrentLine, first, stop->PrevItem);
  ItemStruct* before = first->PrevItem;
  stop->PrevItem = before;
  if (before)
    before->NextItem = stop;
  else
    CurrentLine->FirstItem = stop;
  for (ItemStruct* it = first; it != stop;) {
    ItemStruct* next = it->NextItem;
    ReleaseItem(it);
    CurrentLine->NrOfItems--;
    it = next;
  }
  // The caret may have stood on a released item; stop lies outside the run and survives.
  CurrentItem = stop;
  MarkModified();
  RequestView(ViewLayout | ViewDraw | ViewCaret);
  return true;
}

std::string CopySelection() {
  ItemStruct *first, *stop;
  SelectionRange(&first, &stop);
  if (!first) return FormulaToJson(Formular, true);
  return FragmentToJson(first, stop);
}

bool PasteText(const std::string& text) {
  if (!CurrentLine) return false;
  bool understood;
  bool inserted = PasteFragment(text, &understood);
  if (!inserted && !understood) {
    // A whole formula: its lines' items one after another.
    FormelStruct whole;
    std::string error;
    FileRefusal refusal;
    if (FormulaFromJson(text, &whole, &error, nullptr, Heights, &refusal)) {
      understood = true;
      std::vector<std::string> runs;
      for (const LineStruct* l = whole.FirstLine; l; l = l->NextLine) runs.push_back(FragmentToJson(l->FirstItem, nullptr));
      ReleaseFormel(&whole);
      for (const std::string& run : runs) {
        bool ok;
        inserted = PasteFragment(run, &ok) || inserted;
        if (!ok) break;
      }
    } else if (refusal == FileRefusal::NotJson || refusal == FileRefusal::OtherFormat) {
      // Plain text: typed in.
      for (unsigned char c : text)
        if (c >= 0x20) {
          ProcessKeyboard(c, 0, 0);
          inserted = true;
        }
      return inserted;
    } else {
      understood = true;
      inserted = false;
    }
  }
  if (!inserted) {
    if (understood) host::Beep();
    return false;
  }
  MarkModified();
  RequestView(ViewLayout | ViewDraw | ViewCaret);
  return true;
}

namespace {
// One level up: the line holding the structure that line belongs to, and that
// structure's item (a matrix cell's is its matrix). False for a top-level line.
bool LiftOnce(LineStruct** line, ItemStruct** item) {
  // A matrix cell has its holding line in ParentMLine, while any other sub-line has it in
  // PrevLine, which on a top-level line is the neighbour above.
  LineStruct* l = *line;
  if (l->ParentMItem) {
    *item = l->ParentMItem;
    *line = l->ParentMLine;
  } else if (l->ParentItem) {
    *item = l->ParentItem;
    *line = l->PrevLine;
  } else {
    return false;
  }
  return *line != nullptr;
}
}  // namespace

bool SelectDragAcross(LineStruct* fromLine, ItemStruct* from, LineStruct* toLine, ItemStruct* to) {
  if (!fromLine || !from || !toLine || !to) return false;
  // The deeper end rises first: depths 3 and 1 lift it twice, after which both rise together until
  // their lines coincide. Only the local pointers move until then.
  unsigned a = LineDepth(fromLine), b = LineDepth(toLine);
  for (; a > b; --a)
    if (!LiftOnce(&fromLine, &from)) return false;
  for (; b > a; --b)
    if (!LiftOnce(&toLine, &to)) return false;
  while (fromLine != toLine)
    if (!LiftOnce(&fromLine, &from) || !LiftOnce(&toLine, &to)) return false;
  SelectDrag(fromLine, from, to);
  return true;
}

void SelectDrag(LineStruct* line, ItemStruct* from, ItemStruct* to) {
  if (!line || !from || !to) return;
  bool toIsRight = false;  // does `to` come after `from` along the line?
  for (ItemStruct* it = from; it; it = it->NextItem)
    if (it == to) toIsRight = true;
  ItemStruct* left = toIsRight ? from : to;
  ItemStruct* right = toIsRight ? to : from;
  CurrentLine = line;
  SelLine = line;
  if (toIsRight) {
    SelAnchor = left;
    CurrentItem = right->NextItem ? right->NextItem : right;  // the end item is never selected
  } else {
    // Dragging from b back to a in a, b, c puts the anchor on c and the caret on a, so b is still
    // included.
    SelAnchor = right->NextItem ? right->NextItem : right;
    CurrentItem = left;
  }
  // Both ends coincide when the drag covered only the end item.
  if (!HasSelection()) ClearSelection();
}
