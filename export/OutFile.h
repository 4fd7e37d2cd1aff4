// The output every export writes through (EPS, LaTeX, MathML, BMP, PNG, SVG,
// PDF, the .vurk file and the batch converter's dump), the write-behind of
// the batch converter's list runs, and the exports' Save-As file dialog.
//
// The output is treated by the kind of its target: a regular file, new or
// replaced, is written as a file of its own that takes the target's name only
// when every write and the close succeeded (platform/filewrite.h), so that a
// failed export never leaves a truncated file that passes for a good one; a
// replaced file keeps its mode, and one the user may not write is refused
// with the system's reason, as cp refuses it; a symlink is followed and its
// final target treated so; a device, FIFO or socket is written in place; "-"
// is standard output. The writers reach it through `fp` and Out/OutBytes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/pmtypes.h"

// The export's Save-As file dialog, centred on the main dialog, with no initial
// name and the format's name filter, "Description (*.ext)" (see
// FILEDLG::pszIType; a name typed without extension gets .ext): true with the
// chosen full path in dlg when it ended with OK.
bool AskExportPath(const char* title, const char* filter, FILEDLG* dlg);

extern FILE* fp;  // the export output stream

// Opens the output for path as its kind asks (above) and makes it `fp`.
// False (and `fp` null) when it cannot be opened; ExportFailure then says why.
bool OpenExportFile(const char* path);
// printf-style write to `fp`; a failed write marks the export as failed and
// makes the following writes no-ops.
void Out(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raw bytes to `fp`, with the same failure tracking.
void OutBytes(const void* data, size_t count);
// True while every write since OpenExportFile succeeded.
bool ExportWritesOk();
// Flushes and closes `fp`; on success puts the file at the target's name and
// returns true, else drops it and returns false (ExportFailure says why). A
// replaced target is untouched on failure.
bool CloseExportFile();
// Drops an opened export without writing the target (the file written goes).
void AbandonExportFile();

// What an export reports to its caller: ok, or the text of the failure (the
// editor shows it in the "Save Error:" box, the batch converter prints it).
struct ExportStatus {
  bool ok = true;
  std::string message;
};

// The text of a failed allocation during an export.
extern const char* const NoMemoryText;  // "Not Enough Memory to Proceed"

// Whether a replaced file is synced to disk before the rename: on for the
// editor's saves, off for the batch converter, which writes many files and
// leaves durability to the file system.
extern bool SyncExportFiles;
// The reason of the last failed open or close, "PATH: system reason", or ""
// when the last one succeeded; ExportErrorText uses it up.
const std::string& ExportFailure();
// The message text for a failed export: txt, then on a second line the file
// and the system's reason when the output layer recorded one (which it then
// forgets, so that an unrelated later message gets none).
std::string ExportErrorText(const char* txt);

// The text shown by SaveError when a write or the close failed.
extern const char* const WriteErrorText;  // "Unable to write file !! The file was not saved."

// Write-behind, for a run that writes many files (the batch converter's
// list): from StartWriteBehind on, an export to a file (not "-") is written
// into memory, and its close hands it to one of `threads` writer threads,
// which put it at its target as above; outputs for the same path are written
// in the order they were closed. CloseExportFile then reports only what
// happened before the hand-over; the writers' failures come from
// FinishWriteBehind (in the order of their tags), which waits for every
// output and ends write-behind.
// StartWriteBehind is false when no thread could be started (the exports
// then write as usual).
struct WriteBehindFailure {
  unsigned long tag;    // the tag current when the output was closed
  std::string failure;  // "PATH: reason"
};
bool StartWriteBehind(unsigned threads);
// The tag given to the outputs closed from now on (the batch: the list line).
void SetWriteBehindTag(unsigned long tag);
std::vector<WriteBehindFailure> FinishWriteBehind();
// Under write-behind, an output to path whose bytes `make` produces on the
// writer thread (so it must need nothing the drawing goes on changing);
// `expected` is about how many bytes it holds, for the bound on what is
// queued. A `make` that fails is reported as memory that ran out. False when
// write-behind is off, path is "-" or the output could not be queued: the
// caller then writes it as usual.
bool QueueMadeOutput(const char* path, size_t expected, std::function<bool(std::string*)> make);
