// The font set: size heights, the resolution scale, the twenty logical fonts
// (five faces by four sizes, local identifier 150 + 8 * font + size) and the
// advance-width table the layout reads.
#pragma once

#include "formula/Formula.h"

// The width tables cover the five faces of byte codes; the sixth font code,
// FontUnicode, is the math face (MathFaceName) addressed by code point, whose
// widths are measured on first use and kept per em height (UnicodeWidth).
constexpr int NumFonts = 5, NumSizes = 4, NumCodes = 255;
constexpr const char* MathFaceName = "TeX Gyre Termes Math";

extern unsigned char Heights[4];
extern long FontWidth[NumFonts][NumSizes][NumCodes];
extern char FontName[50];
extern unsigned Resolution;
extern unsigned dpimult;
extern unsigned forhold;
extern unsigned dpiforhold;
// The point height of size 0 (24 as the font set was designed); the other
// sizes scale with it. Set before the fonts are made.
extern double ClassicPointSize;

inline long FontLcid(long font, long size) { return 150 + 8 * font + size; }

// The advance of code point cp of the math face at an em box of h pixels
// (size code `size`), measured once per height and code point.
long UnicodeWidth(unsigned size, unsigned cp, unsigned h);

void CalcNewResolution();
int GetVurkFonts();
// For a start-up that finds the fonts made already on the same family and
// heights, with lazy widths: leaves the width tables and the memory space's
// selection (the character box of size 3, the first logical font) as
// GetVurkFonts would, without making the fonts again.
void ReselectVurkFonts();
// Changes whenever fonts are made or measured again.
unsigned FontSetGeneration();
void GetFontWidths(long font, long size);
// Width of code 255, which has no table entry: measured separately per font and size.
long Width255(long font, long size);
// Re-measures all twenty font and size pairs (font outer, size inner).
void GetAllFontWidths();
// Switches the working resolution: Resolution, CalcNewResolution, all widths.
void SetWorkingResolution(unsigned dpi);

// The measures a layout works with: the resolution, its scale factors, the
// four size heights and the advance widths of every font, size and code.
// The screen's metrics are a view of the globals above; an export asks for
// the metrics of its own resolution, measured on the same fonts and kept, so
// that nothing of the screen's state changes while it lays out.
// A width entry not measured yet (see LazyWidths).
constexpr long Unmeasured = -1;

struct Metrics {
  unsigned resolution = 100;
  unsigned dpimult = 1, forhold = 2, dpiforhold = 2;
  unsigned char heights[NumSizes] = {24, 18, 14, 10};
  long (*widths)[NumSizes][NumCodes] = nullptr;  // [font][size][code]
  long (*widths255)[NumSizes] = nullptr;         // code 255 per [font][size]
  // Metrics of an exact scale (ExactMetricsAt) take their advances from
  // these metrics of a larger scale, times fromScale, to the nearest pixel:
  // the advances are then those of the vector pages, not those of the glyphs
  // hinted at a small size.
  const Metrics* from = nullptr;
  double fromScale = 1;

  // Height of a size code, read as a signed byte; an unknown size is 0.
  int H(int size) const { return size >= 0 && size < NumSizes ? (signed char)heights[size] : 0; }
  // Advance of any code, 255 included, measured on first use; 0 outside the tables.
  long W(unsigned font, unsigned size, unsigned code) const {
    if (font == FontUnicode) return size < NumSizes ? UnicodeWidth(size, code, heights[size]) : 0;
    if (font >= NumFonts || size >= NumSizes || code > 255) return 0;
    long& w = code < 255 ? widths[font][size][code] : widths255[font][size];
    if (w == Unmeasured) w = from ? ScaledWidth(font, size, code) : MeasureWidth(font, size, code, heights[size]);
    return w;
  }
  long ScaledWidth(unsigned font, unsigned size, unsigned code) const;
  // One advance at an em box of h pixels (code 0 at least one pixel).
  static long MeasureWidth(unsigned font, unsigned size, unsigned code, unsigned h);
};

// When on (the programs set it), the width tables are filled on demand: a
// width is measured the first time its font, size, resolution and code are
// asked for, with the same result a full measurement gives. Off, every table
// is measured whole when its fonts are made (what the tests read directly).
extern bool LazyWidths;

// The screen's metrics: Resolution, the scale, Heights and the width tables.
Metrics ScreenMetrics();
// The metrics of the current font set at another resolution (the scale as
// CalcNewResolution computes it), measured on first use and kept until the
// fonts change. Never touches the screen's globals.
const Metrics& MetricsAt(unsigned dpi);
// Metrics of ppp pixels to the point exactly: the point sizes and spaces to
// the nearest pixel instead of whole multiples of their 72 dpi pixels, for a
// picture that is to have the size of the vector pages; the bar and stroke
// thicknesses at the nearest whole scale; the advances those of the 360 dpi
// metrics scaled. Scale 5 is MetricsAt(360) itself. Kept as MetricsAt's
// are; ppp is held to 1..MaxExactScale().
const Metrics& ExactMetricsAt(double ppp);
// The largest scale ExactMetricsAt takes: the largest size's height stays
// within 127 pixels (the layout reads heights as signed bytes), the stroke
// scale within the resolutions' 1..5.
double MaxExactScale();

// Character width for any code, 255 included; never reads outside the table.
extern long FontWidth255[NumFonts][NumSizes];
inline long CharWidth(unsigned font, unsigned size, unsigned code) {
  if (font == FontUnicode) return size < NumSizes ? UnicodeWidth(size, code, Heights[size]) : 0;
  if (font >= NumFonts || size >= NumSizes || code > 255) return 0;
  long& w = code < 255 ? FontWidth[font][size][code] : FontWidth255[font][size];
  if (w == Unmeasured) w = Metrics::MeasureWidth(font, size, code, Heights[size]);
  return w;
}
