// A structural copy of a whole formula, for the undo history: every line and
// item copied with the links the builders make. Called by editor/Undo.cpp.
#pragma once

#include <cstddef>

#include "formula/Formula.h"

// Copies `from` into *to (a fresh detached tree). *records receives the
// number of lines and items copied. False when memory ran out: nothing is
// left allocated and *to is empty. No message box is shown.
bool CopyFormel(const FormelStruct& from, FormelStruct* to, size_t* records);
// The same for `count` top-level lines from `first` on, as a detached chain
// held in *to.
bool CopyLines(const LineStruct* first, unsigned count, FormelStruct* to, size_t* records);
// One item with everything it owns, detached (no neighbours), its sub-lines
// naming `holder` as the line holding it; null when memory ran out. Adds the
// records copied to *records.
ItemStruct* CopyItem(const ItemStruct* item, LineStruct* holder, size_t* records);
// Makes `line` the line holding `item`: its sub-lines' PrevLine, a matrix's
// cells' ParentMLine and its first cell's PrevLine.
void SetHolder(ItemStruct* item, LineStruct* line);
// Lines and items an item owns, itself included.
size_t RecordsOf(const ItemStruct* item);
