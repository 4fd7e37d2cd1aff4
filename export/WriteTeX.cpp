// (placeholder until the LaTeX writer lands)
#include "WriteTeX.h"
const char* const LowerTexGreeks[26] = {};
const char* const UpperTexGreeks[26] = {};
void SaveAsTEX() {}
void WriteTexLines() {}
void WriteTexLine(LineStruct*) {}
void WriteTex(long, unsigned char) {}
void WriteGreek(unsigned char) {}
void WriteTexParentes(unsigned char) {}
