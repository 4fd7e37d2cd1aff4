// Small files the programs keep for themselves (the font cache, the equation
// window's size, the display setting) are replaced whole: the text goes into
// a temporary file beside the target, which is renamed over it only when
// every byte was written, so that a reader never finds half a file.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {
// Writes text to path as above, the new file with the given mode; false (and
// no temporary file left) when it could not be written.
bool ReplaceFileWhole(const std::string& path, const std::string& text, mode_t mode);
// The process's umask. Reading it means setting it for a moment, so it is
// not to be asked while other threads create files.
mode_t CurrentUmask();
}  // namespace platform
