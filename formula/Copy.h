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
