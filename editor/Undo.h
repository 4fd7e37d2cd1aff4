// The undo history: every user action that changes the formula (a typed
// character, a structure built, a deletion, a palette symbol, a whole macro,
// a paste) is one step holding copies of what it changed as it was before,
// with the caret before and after. Undo puts the earlier state and caret
// back, Redo the later. The callers of the editing operations (the batch
// converter's replay, the desktop's key and command handlers) open an
// EditStep around each action; New and Load clear the history.
#pragma once

#include <cstddef>

#include "editor/structs.h"

// Around one user action: records a step when the formula changed in between.
// Nested steps count as the outer one. A copy that runs out of memory records
// nothing and clears the history (the action itself still runs).
struct EditStep {
  EditStep();
  ~EditStep();
  EditStep(const EditStep&) = delete;
  EditStep& operator=(const EditStep&) = delete;
};

// An action that may change lines away from the caret (a macro, a markup
// run, a paste) widens the step under way to the whole formula before it
// edits anything.
void WidenEditStep();
// The editing primitives announce a change before they make it, so that the
// step under way copies the originals first: an item inserted into `line`
// before `before`; items first .. last of `line` changed or removed; an empty
// top-level line added after `after`; a top-level line removed. An edit
// without an announcement clears the history (the step could not restore it).
void UndoTouchInsert(LineStruct* line, ItemStruct* before);
void UndoTouchItems(LineStruct* line, ItemStruct* first, ItemStruct* last);
void UndoTouchNewLine(LineStruct* after);
void UndoTouchRemoveLine(LineStruct* line);
// Undo and Redo; false (with the refusal beep) when there is nothing to do.
bool Undo();
bool Redo();
bool CanUndo();
bool CanRedo();
size_t UndoDepth();
// Drops the whole history (New, Load, releasing the formula).
void ClearHistory();
// The formula as it is now is the saved one (a save, an export, New, Load):
// an Undo or Redo that comes back to it clears the modified mark.
void UndoMarkSaved();
// The history's memory bound: the oldest steps go first beyond it.
extern size_t HistoryLimitBytes;  // 64 MB
