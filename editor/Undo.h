// The undo history: every user action that changes the formula (a typed
// character, a structure built, a deletion, a palette symbol, a whole macro,
// a paste) is one step holding a copy of the top-level lines it could change
// as they were before, with the caret before and after. Undo puts the earlier
// lines and caret back, Redo the later. The callers of the editing operations (the batch
// converter's replay, the desktop's key and command handlers) open an
// EditStep around each action; New and Load clear the history.
#pragma once

#include <cstddef>

#include "editor/structs.h"

// Around one user action: records a step when the formula changed in between.
// Nested steps count as the outer one. A copy that runs out of memory records
// nothing (the action itself still runs); an action that changed lines beyond
// those the step copied clears the history rather than record a wrong step.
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
// Every edit tells the step under way (MarkModified): an edit on a top-level
// line outside the copied ones makes the step unusable.
void NoteEditForUndo();
// Undo and Redo; false (with the refusal beep) when there is nothing to do.
bool Undo();
bool Redo();
bool CanUndo();
bool CanRedo();
size_t UndoDepth();
// Drops the whole history (New, Load, releasing the formula).
void ClearHistory();
// The history's memory bound: the oldest steps go first beyond it.
extern size_t HistoryLimitBytes;  // 64 MB
