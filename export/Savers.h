// The bitmap export and the export command that picks a writer by Format.
#pragma once

#include "export/OutFile.h"

// The "Save Error:" box: the text, then the file and the system's reason when
// the output layer has one.
void SaveError(const char* txt);
// The Save-As flow of every export: the file dialog with its title and name
// filter, then write(path); a failure shows its message in the "Save Error:"
// box.
void SaveAsWith(const char* title, const char* filter, ExportStatus (*write)(const char*));
// The Save-As dialog's bitmap export at SaveRes: the file, or the "Save Error:" box.
void SaveAsBitmap();
// The window's formula laid out at dpi (a copy) and written to path as a bitmap file.
ExportStatus WriteBitmapFile(const char* path, unsigned dpi);
// The export formats of the Format preference; a configuration file written
// before the later ones came keeps its meaning, and any other value makes
// Save As do nothing.
enum : unsigned {
  FormatBitmap = 0,
  FormatEPS = 1,
  FormatLaTeX = 2,
  FormatPNG = 3,
  FormatSVG = 4,
  FormatPDF = 5,
  FormatMathML = 6,
  NumFormats = 7
};
void SaveAs();  // the writer of Format; anything else nothing
