// (placeholder until the EPS writer lands)
#include "WriteEPS.h"
FILE* fp = nullptr;
void SaveError(const char*) {}
void SaveAsEPS() {}
void WriteEPSLines() {}
void WriteEPSLine(LineStruct*, int, int) {}
void WriteEPS(int, int, long, long, unsigned char, LineStruct*) {}
void WriteEPSParentes(int, long, long, unsigned char, LineStruct*, int, ItemStruct*) {}
