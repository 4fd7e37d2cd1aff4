// The font set: size heights, the resolution scale, the twenty logical fonts
// (five faces by four sizes, local identifier 150 + 8 * font + size) and the
// advance-width table the layout reads.
#pragma once

constexpr int NumFonts = 5, NumSizes = 4, NumCodes = 255;

extern unsigned char Heights[4];
extern long FontWidth[NumFonts][NumSizes][NumCodes];
extern char FontName[50];
extern unsigned Resolution;
extern unsigned dpimult;
extern unsigned forhold;
extern unsigned dpiforhold;

inline long FontLcid(long font, long size) { return 150 + 8 * font + size; }

void CalcNewResolution();
int GetVurkFonts();
void GetFontWidths(long font, long size);
// Width of code 255, which has no table entry: measured separately per font and size.
long Width255(long font, long size);
// Re-measures all twenty font and size pairs (font outer, size inner).
void GetAllFontWidths();
// Switches the working resolution: Resolution, CalcNewResolution, all widths.
void SetWorkingResolution(unsigned dpi);

// Character width for any code, 255 included; never reads outside the table.
extern long FontWidth255[NumFonts][NumSizes];
inline long CharWidth(unsigned font, unsigned size, unsigned code) {
  if (font >= NumFonts || size >= NumSizes) return 0;
  if (code < 255) return FontWidth[font][size][code];
  if (code == 255) return FontWidth255[font][size];
  return 0;
}
