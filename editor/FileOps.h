// The formula's file state in the editor: the name of its .vurk file, whether
// it has changes that are neither saved nor exported, and the two ways a
// whole formula is replaced (a loaded one, a new empty one). The file
// commands (export/FormulaFile.h, the shell's dialogs, the batch converter)
// call these; every edit of the tree calls MarkModified.
#pragma once

#include <string>

#include "editor/structs.h"

extern bool FormulaModified;        // set by every edit, cleared by save, load, new and export
extern std::string FormulaFileName; // the .vurk file of the formula, "" before the first save

// Counts every edit of the tree (the undo history compares it around an action).
extern unsigned long FormulaEdits;
// Notes an edit of the tree (and tells the window layer, through the hook);
// any selection ends.
void MarkModified();
// Called whenever FormulaModified or FormulaFileName may have changed (the
// window title); none by default.
extern void (*FileStateHook)();
// Clears the modified mark (after a save or a successful export).
void MarkSaved();

// Puts a fresh detached tree in place of the formula (the old one is
// released): the caret at the end of the last top-level line, as Ctrl+End
// leaves it there, no pending accent, the view unscrolled, laid out and drawn.
// The file state is the caller's.
void ReplaceFormula(const FormelStruct& fresh);
// The empty formula, as at start-up (the width tables filled again), with no
// file name and nothing modified.
// Returns 0 when memory ran out (the old formula is gone then too, as with InitVurk).
int NewFormula();
