// The LaTeX writer: one displayed equation per top-level line.
#pragma once

#include <string>

#include "editor/structs.h"

#include "export/OutFile.h"

// The header comments, the carried formula and the fragment, to path.
ExportStatus WriteTeXFile(const char* path);
// The Save-As dialog's LaTeX export: the file, or the "Save Error:" box.
void SaveAsTEX();
// The fragment of the formula in the window, and the parts it is made of, to out.
void WriteTexLines(OutStream& out);
void WriteTexLine(OutStream& out, LineStruct* line);
void WriteTex(OutStream& out, long font, unsigned char str);
void WriteGreek(OutStream& out, unsigned char str);
void WriteTexParentes(OutStream& out, unsigned char str);


