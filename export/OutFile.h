// What the three file writers (EPS, LaTeX, bitmap) share: the output file and
// the switch of the working resolution.
//
// The output file is written beside its target under a temporary name and
// renamed over the target only when every write and the close succeeded, so
// that a failed export never leaves a truncated file that passes for a good
// one. The writers reach it through `fp` and Out/OutBytes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/pmtypes.h"

// The export's Save-As file dialog, centred on the main dialog, with no initial
// name and no filter: true with the chosen full path in dlg when it ended with OK.
bool AskExportPath(const char* title, FILEDLG* dlg);
// The same with a name filter, "Description (*.ext)" (see FILEDLG::pszIType).
bool AskExportPath(const char* title, const char* filter, FILEDLG* dlg);

extern FILE* fp;  // the export output stream

// Opens a temporary file in the target's directory and makes it `fp`.
// False (and `fp` null) when it cannot be created.
bool OpenExportFile(const char* path);
// printf-style write to `fp`; a failed write marks the export as failed and
// makes the following writes no-ops.
void Out(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raw bytes to `fp`, with the same failure tracking.
void OutBytes(const void* data, size_t count);
// True while every write since OpenExportFile succeeded.
bool ExportWritesOk();
// Flushes and closes `fp`; on success renames the temporary file over the
// target and returns true, else removes it and returns false. The target is
// untouched on failure.
bool CloseExportFile();
// Drops an opened export without writing the target (the temporary file goes).
void AbandonExportFile();

// What an export reports to its caller: ok, or the text of the failure (the
// editor shows it in the "Save Error:" box, the batch converter prints it).
struct ExportStatus {
  bool ok = true;
  std::string message;
};

// The text of a failed allocation during an export.
extern const char* const NoMemoryText;  // "Not Enough Memory to Proceed"

// The text shown by SaveError when a write or the close failed.
extern const char* const WriteErrorText;  // "Unable to write file !! The file was not saved."
