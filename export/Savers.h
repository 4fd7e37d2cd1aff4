// The bitmap export and the export command that picks a writer by Format.
#pragma once

#include "export/OutFile.h"

// The Save-As dialog's bitmap export at SaveRes: the file, or the "Save Error:" box.
void SaveAsBitmap();
// The window's formula laid out at dpi (a copy) and written to path as a bitmap file.
ExportStatus WriteBitmapFile(const char* path, unsigned dpi);
void SaveAs();  // Format 0 bitmap, 1 EPS, 2 LaTeX, anything else nothing
