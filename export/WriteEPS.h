// The EPS writer: the formula laid out again at 360 dots per inch and written
// as Encapsulated PostScript.
#pragma once

#include <cstdio>

#include "editor/structs.h"

extern FILE* fp;  // the export output stream shared by the EPS and LaTeX writers

void SaveError(const char* txt);
void SaveAsEPS();
void WriteEPSLines();
void WriteEPSLine(LineStruct* line, int Ypos, int Xpos);
void WriteEPS(int x, int y, long font, long size, unsigned char str, LineStruct* line);
void WriteEPSParentes(int x, long font, long size, unsigned char str, LineStruct* line, int Height, ItemStruct* item);

// The header comments and the prolog for the current FormelSize, Heights and
// FontName (SaveAsEPS writes them before the body).
void WriteEPSPrologue(const char* path, unsigned year, unsigned month, unsigned day);
