// The one way the programs put a written file at its name, for the exports'
// output (export/OutFile), the preferences and the small files the programs
// keep for themselves (the font cache, the equation window's size, the
// display setting).
//
// A new file is written unnamed in its target's directory (O_TMPFILE) where
// the file system allows it, so that a process killed while writing leaves
// nothing behind; the file gets its name only once every byte is written. A
// file that replaces another is linked under a temporary name and renamed
// over the old one, so that a reader never finds half a file. Where no
// unnamed file can be made, the file is written under the temporary name
// from the start. A temporary name says whose it is: "NAME.vurk2-PID-N.tmp".
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>

namespace platform {

// A file being written for `path`.
struct NewFile {
  int fd = -1;
  std::string path;  // the name it is to have
  std::string temp;  // its temporary name, while it has one
};

// Opens a file for path with `mode` (and old's owner and group where allowed,
// without set-id bits for another owner, when old is given): unnamed where
// possible, else under a temporary name. False with errno.
bool OpenNewFile(const std::string& path, mode_t mode, const struct stat* old, NewFile* f);

// Puts the written file at its name, with its descriptor still open: a new
// name by linking the file there (or, when a file of that name appeared in
// the meantime, as a replacement), an existing one by renaming over it. False
// with errno, with no temporary name left.
bool PlaceNewFile(NewFile* f, bool replacing);

// Removes the temporary name of a file that is not to be placed (the caller
// closes the descriptor).
void DropNewFile(NewFile* f);

// Replaces (or creates) path with a file of `mode` whose bytes `write` puts
// into the stream; synced before it is placed when `sync`. False with *err
// the reason's errno (no file left behind).
bool ReplaceFile(const std::string& path, mode_t mode, bool sync, const std::function<bool(FILE*)>& write, int* err);

// Writes text to path as above, the new file with the given mode; false (and
// no temporary file left) when it could not be written.
bool ReplaceFileWhole(const std::string& path, const std::string& text, mode_t mode);

// The process's umask. Reading it means setting it for a moment, so it is
// not to be asked while other threads create files.
mode_t CurrentUmask();

}  // namespace platform
