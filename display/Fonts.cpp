// (placeholder until the font set lands)
#include "Fonts.h"
unsigned char Heights[4] = {24, 18, 14, 10};
long FontWidth[NumFonts][NumSizes][NumCodes];
long FontWidth255[NumFonts][NumSizes];
char FontName[50] = "";
unsigned Resolution = 100;
unsigned dpimult = 1, forhold = 2, dpiforhold = 2;
void CalcNewResolution() {}
int GetVurkFonts() { return 1; }
void GetFontWidths(long, long) {}
long Width255(long f, long s) { return FontWidth255[f][s]; }
void GetAllFontWidths() {}
void SetWorkingResolution(unsigned dpi) { Resolution = dpi; }
