// The LaTeX writer: one displayed equation per top-level line.
#pragma once

#include "editor/structs.h"

void SaveAsTEX();
void WriteTexLines();
void WriteTexLine(LineStruct* line);
void WriteTex(long font, unsigned char str);
void WriteGreek(unsigned char str);
void WriteTexParentes(unsigned char str);

extern const char* const LowerTexGreeks[26];
extern const char* const UpperTexGreeks[26];
