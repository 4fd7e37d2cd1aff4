// The EPS writer: the formula laid out again at 360 dots per inch and written
// as Encapsulated PostScript.
#pragma once

#include <cstdio>

#include "display/DisplayList.h"
#include "editor/structs.h"
#include "export/OutFile.h"

// The Save-As dialog's EPS export: the file, or the "Save Error:" box.
void SaveAsEPS();
// The window's formula laid out at 360 dpi (a copy; the window's layout stays)
// and written to path.
ExportStatus WriteEPSFile(const char* path);
// The body and trailer of any display list, to out.
void PaintEPS(OutStream& out, const DisplayList& list);
// The header and prolog for a display list's bounding box, to out.
void WriteEPSPrologue(OutStream& out, const char* path, unsigned year, unsigned month, unsigned day,
                      const DisplayList& list);
