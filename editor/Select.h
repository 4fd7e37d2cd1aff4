// The selection and the clipboard operations of the editor: Shift with Left,
// Right, Home and End selects a run of items on the caret's line (a structure
// always as a whole; a selection never leaves its line); Cut, Copy and Paste
// move runs of items as fragments of the file format (formula/File.h). The
// batch converter's key tokens and the desktop's keys call these; any edit or
// plain cursor move ends the selection.
#pragma once

#include <string>

#include "editor/structs.h"

// The selection: the items between SelAnchor and the caret (CurrentItem) on
// SelLine, the left one included, the right one not. SelLine is null when
// nothing is selected.
extern LineStruct* SelLine;
extern ItemStruct* SelAnchor;

bool HasSelection();  // a non-empty run is selected
void ClearSelection();
// The caret moves along its line and the selection grows or shrinks with it.
void SelectLeft();
void SelectRight();
void SelectHome();
void SelectEnd();
// A mouse drag on one line: the items from `from` to `to` (either order, both
// included) of `line` selected, the caret after the right one.
void SelectDrag(LineStruct* line, ItemStruct* from, ItemStruct* to);
// A drag from item `from` of `fromLine` to item `to` of `toLine`, which may lie
// at different depths: each end stands for the item on the innermost line
// holding both (a structure the drag entered or left is selected whole), and
// those are selected as SelectDrag does. False, with nothing changed, when the
// two have no line in common (two top-level lines).
bool SelectDragAcross(LineStruct* fromLine, ItemStruct* from, LineStruct* toLine, ItemStruct* to);

// The selected run as [first, stop); both null when nothing is selected.
void SelectionRange(ItemStruct** first, ItemStruct** stop);

// Removes the selected items (one edit); the caret stands at the gap. False
// when nothing is selected.
bool DeleteSelection();
// The selected items as a fragment text; with nothing selected, the whole
// formula as its .vurk text.
std::string CopySelection();
// Inserts at the caret: a fragment, or every line's items of a whole formula
// text, one after another; any other text is typed character by character
// (bytes from 0x20). A fragment that cannot be read or would nest too deep
// beeps and inserts nothing. False when nothing was inserted.
bool PasteText(const std::string& text);

// The clipboard of a window-less run (the batch converter's <cut>, <copy>,
// <paste>).
extern std::string LocalClipboard;
