// Saving the formula as a .vurk file and loading a formula from a .vurk file
// or from an export that carries one. The shell's Save and Load commands and
// the batch converter's --save and --load call these; the dialogs and the
// unsaved-changes question are the caller's.
#pragma once

#include <string>
#include <vector>

#include "formula/Formula.h"

// Why the formula in the window cannot be written to `path` as a file that
// Load reads back: "Cannot save PATH: the formula has more than 100000 items,
// more than a file can hold; nothing was written", or "" when it can. Save
// and every export that carries the formula (EPS, LaTeX, PNG, SVG, PDF) ask
// it before they write anything.
std::string StoreRefusal(const std::string& path);

// Writes the formula to `path` through a temporary file renamed over it; on
// success the path becomes the formula's file and the modified mark goes. On
// failure *error is "Cannot save PATH: what" and any old file is untouched.
bool SaveFormulaFile(const std::string& path, std::string* error);

// Reads a formula from `path` into a fresh detached tree (*out) without
// touching the formula in the window. *isVurk tells a .vurk text from an
// export carrying one. On failure *error is "Cannot load PATH: what"; each
// warning is "PATH: what".
bool ReadFormulaFile(const std::string& path, FormelStruct* out, bool* isVurk, std::string* error,
                     std::vector<std::string>* warnings);

// ReadFormulaFile, then the formula in the window is replaced (the caret at
// the end of the last line), nothing is modified, and a .vurk file becomes the
// formula's file (an export does not: Save then asks for a name). On failure
// the formula stays as it was.
bool LoadFormulaFile(const std::string& path, std::string* error, std::vector<std::string>* warnings);
