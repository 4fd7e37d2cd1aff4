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
// is standard output. The writers are handed it as an OutStream.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pmtypes.h"

// The export's Save-As file dialog, centred on the main dialog, with no initial
// name and the format's name filter, "Description (*.ext)" (see
// FILEDLG::pszIType; a name typed without extension gets .ext): true with the
// chosen full path in dlg when it ended with OK.
bool AskExportPath(const char* title, const char* filter, FILEDLG* dlg);

// The stream a writer is handed and writes to: bytes into a C stream (an
// export output's file, standard output, a device, or memory). Every write
// to a file asks the fault injector first, so that tests can make any one
// fail as a full disk would; the first failed write is remembered with its errno and every
// later one is skipped, so that the failure is reported once, at the close.
class OutStream {
 public:
  explicit OutStream(FILE* f = nullptr) : f_(f) {}
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;
  // printf-style text.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Raw bytes; a C string without its NUL.
  void Put(const void* data, size_t count);
  void Put(const char* text);
  void Put(const std::string& text) { Put(text.data(), text.size()); }
  // True while every write succeeded.
  bool Ok() const { return ok_; }

 protected:
  void Failed(int err);
  FILE* f_ = nullptr;
  bool ok_ = true;
  int err_ = 0;          // the first failed write's errno
  bool counted_ = true;  // the fault injector is asked (memory is no file)
};

// A stream into memory, for a writer's text wanted as a string (and for
// tests); its writes are no file writes for the fault injector.
class MemoryStream : public OutStream {
 public:
  MemoryStream();
  ~MemoryStream();
  // What was written so far ("" when memory ran out).
  std::string Text();

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

struct ExportSink;  // how an open output reaches its target (export/OutFile.cpp)

// The export output for one path, opened by the kind of its target (above);
// the writers are handed it as their stream. One that is destroyed unclosed
// is abandoned.
class ExportFile : public OutStream {
 public:
  ExportFile();
  ~ExportFile();
  // False when path cannot be opened; ExportFailure then says why.
  bool Open(const char* path);
  // Flushes and closes; on success puts the file at the target's name and
  // returns true, else drops it and returns false (ExportFailure says why). A
  // replaced target is untouched on failure.
  bool Close();
  // Drops the output without writing the target (the file written goes).
  void Abandon();

 private:
  std::unique_ptr<ExportSink> sink_;
};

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
// in the order they were closed. ExportFile::Close then reports only what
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
