// The font set: the pixel heights of the four size codes and the resolution
// scale behind them, the twenty logical fonts (five faces by four sizes) on
// the off-screen presentation space, and the advance-width table the layout
// engine reads for every character; after them the math face's four logical
// fonts for the signs beyond the five faces (font code FontUnicode).
//
// Called by the start-up and the first key stroke (GetVurkFonts), the font
// dialog, the preferences and every export that switches the working
// resolution (CalcNewResolution, then GetFontWidths for all twenty pairs, or
// SetWorkingResolution for both at once). Widths are measured here once per
// font, size and resolution; the layout never asks the platform.
#include "display/Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ftface.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "display/Globals.h"

unsigned char Heights[4] = {24, 18, 14, 10};
long FontWidth[NumFonts][NumSizes][NumCodes];
long FontWidth255[NumFonts][NumSizes];
char FontName[50] = "Times New Roman";
unsigned Resolution = 100;
unsigned dpimult = 1, forhold = 2, dpiforhold = 2;
bool LazyWidths = false;
double ClassicPointSize = 24;

namespace {
constexpr const char* kDefaultFamily = "Times New Roman";
constexpr const char* kFontCaption = "Unable to load current font:";
constexpr USHORT kCodePage = 65400;
constexpr double kBaseHeights[4] = {24.0, 18.0, 14.0, 10.0};
// Scale factors outside 1..5 would give zero heights (a division by zero in
// forhold) or heights above 127, which the layout reads as signed bytes.
constexpr unsigned kMinDpimult = 1, kMaxDpimult = 5;

// Face name requested for a font code, and the notice shown when it fails.
struct FaceRule {
  const char* suffix;   // appended to FontName; nullptr for the symbol face
  const char* message;  // printf format: height, then FontName
};
constexpr FaceRule kFaces[NumFonts] = {
    {"", "%d.%s"},
    {" Bold", "%d.%s Bold"},
    {" Italic", "%d.%s Italic"},
    {" Bold Italic", "%d.%s Bold Italic"},
    {nullptr, "%d.Symbol Set"},
};
// Creation order: the symbol face first, then the text faces.
constexpr long kFaceOrder[NumFonts] = {4, 0, 1, 2, 3};

void FontNotice(const char* text, const char* caption) {
  WinMessageBox(HWND_DESKTOP, MainDlgHD, text, caption, 0, MB_OK | MB_ERROR);
}

// Fills the attribute record's match number and face name from the font
// enumeration (the first record), or clears them when the face is unknown.
void LookUpFace(const char* face, FATTRS* fat) {
  LONG req = 0;
  LONG n = GpiQueryFonts(hpsMemory, QF_PUBLIC, face, &req, 0, nullptr);
  fat->lMatch = 0;
  std::memset(fat->szFacename, 0, sizeof fat->szFacename);
  if (n < 1) return;
  std::vector<FONTMETRICS> fm((size_t)n);
  req = n;
  GpiQueryFonts(hpsMemory, QF_PUBLIC, face, &req, (LONG)sizeof(FONTMETRICS), fm.data());
  if (req < 1) return;
  fat->lMatch = fm[0].lMatch;
  std::memcpy(fat->szFacename, fm[0].szFacename, sizeof fat->szFacename);
  fat->szFacename[FACESIZE - 1] = 0;
}
// The scale of a resolution: dpimult = dpi / 72 held to 1..5; heights = base
// x dpimult; forhold = H0 / H3; dpiforhold = dpimult x forhold.
void ScaleFor(unsigned dpi, Metrics* m) {
  unsigned k = dpi / 72;
  if (k < kMinDpimult) k = kMinDpimult;
  if (k > kMaxDpimult) k = kMaxDpimult;
  m->resolution = dpi;
  m->dpimult = k;
  // Heights are read as signed bytes: a point size too large for the scale
  // stops at 127 pixels.
  const double scale = ClassicPointSize / kBaseHeights[0];
  for (int s = 0; s < NumSizes; ++s)
    m->heights[s] = (unsigned char)std::clamp(kBaseHeights[s] * k * scale, 1.0, 127.0);
  m->forhold = m->heights[0] / m->heights[3];
  m->dpiforhold = k * m->forhold;
}

// Widths of the math face by (em height, code point); emptied when the fonts
// are made again.
std::unordered_map<unsigned long long, long> MathWidths;

// The four logical fonts of the math face (font code FontUnicode). A missing
// face gives one notice, and the platform's fallback face serves its signs.
void MakeMathFonts(FATTRS* fat) {
  bool noticed = false;
  MathWidths.clear();
  LookUpFace(MathFaceName, fat);
  for (long s = 0; s < NumSizes; ++s) {
    if (GpiCreateLogFont(hpsMemory, nullptr, FontLcid(FontUnicode, s), fat) == FONT_MATCH || noticed) continue;
    noticed = true;
    char text[80];
    std::snprintf(text, sizeof text, "%d.%s", (int)Heights[s], MathFaceName);
    FontNotice(text, kFontCaption);
  }
}

// The width tables of one resolution, kept by MetricsAt.
struct MeasuredMetrics {
  Metrics metrics;
  long widths[NumFonts][NumSizes][NumCodes];
  long widths255[NumFonts][NumSizes];
};
// Bumped whenever the fonts are made again or re-measured: kept tables of an
// older font set are then measured anew, unless the fonts were made again on
// the very same faces (the batch converter's list sets the fonts up for every
// formula) and no row of the kept tables failed to measure (its notice then
// comes again).
unsigned FontGeneration = 0;
std::map<unsigned, std::unique_ptr<MeasuredMetrics>> Kept;
unsigned KeptGeneration = 0;
std::string KeptFaces;     // the faces the kept tables were measured on
bool KeptComplete = true;  // every row of the kept tables answered

// Advance widths of codes 0..253 at an em box of h into row, code 255 into
// *w255; entry 254 is left alone and code 0 is at least one pixel wide. On failure
// the notice and h for every code.
bool MeasureRow(long font, long size, LONG h, long* row, long* w255) {
  SIZEF box{MAKEFIXED(h, 0), MAKEFIXED(h, 0)};
  GpiSetCharBox(hpsMemory, &box);
  GpiSetCharSet(hpsMemory, FontLcid(font, size));
  LONG widths[254];
  LONG w = 0;
  // Lazily, a query of no codes tells whether the font answers at all (without
  // rasterising a glyph at every face and size); the widths come on demand.
  if (LazyWidths && GpiQueryWidthTable(hpsMemory, 'x', 0, &w)) {
    for (int c = 0; c < 254; ++c) row[c] = Unmeasured;
    *w255 = Unmeasured;
    return true;
  }
  bool answered = true;
  if (!LazyWidths && GpiQueryWidthTable(hpsMemory, 0, 254, widths) && GpiQueryWidthTable(hpsMemory, 255, 1, &w)) {
    for (int c = 0; c < 254; ++c) row[c] = widths[c];
    *w255 = w;
  } else {
    answered = false;
    char text[80];
    std::snprintf(text, sizeof text, "Unable to get font widths via GpiQueryWiadthTable, using width=%d", (int)h);
    FontNotice(text, "Unknown Error !");
    for (int c = 0; c < 254; ++c) row[c] = h;
    *w255 = h;
  }
  if (row[0] == 0) row[0] = 1;
  return answered;
}

// The font files and face numbers behind the twenty logical fonts.
std::string FaceSet() {
  std::string set;
  std::string file;
  for (long f = 0; f < NumFonts; ++f)
    for (long s = 0; s < NumSizes; ++s) {
      int index = 0;
      if (platform::FaceSource(hpsMemory, FontLcid(f, s), &file, &index)) set += file;
      set += '\n' + std::to_string(index) + '\n';
    }
  return set;
}
}  // namespace

long UnicodeWidth(unsigned size, unsigned cp, unsigned h) {
  const unsigned long long key = ((unsigned long long)h << 32) | cp;
  auto it = MathWidths.find(key);
  if (it != MathWidths.end()) return it->second;
  const long w = Metrics::MeasureWidth(FontUnicode, size, cp, h);
  if (hpsMemory) MathWidths.emplace(key, w);
  return w;
}

long Metrics::MeasureWidth(unsigned font, unsigned size, unsigned code, unsigned h) {
  if (!hpsMemory) return 0;
  SIZEF box{MAKEFIXED((LONG)h, 0), MAKEFIXED((LONG)h, 0)};
  GpiSetCharBox(hpsMemory, &box);
  GpiSetCharSet(hpsMemory, FontLcid(font, size));
  LONG w = 0;
  if (!GpiQueryWidthTable(hpsMemory, (LONG)code, 1, &w)) w = (LONG)h;
  if (code == 0 && w == 0) w = 1;
  return w;
}

Metrics ScreenMetrics() {
  Metrics m;
  m.resolution = Resolution;
  m.dpimult = dpimult;
  m.forhold = forhold;
  m.dpiforhold = dpiforhold;
  std::memcpy(m.heights, Heights, sizeof Heights);
  m.widths = FontWidth;
  m.widths255 = FontWidth255;
  return m;
}

namespace {
// The kept metrics under key, made by make(&kept) on first use.
template <typename Make>
const Metrics& KeptMetrics(unsigned key, Make make) {
  if (KeptGeneration != FontGeneration) {
    std::string faces = FaceSet();
    if (!KeptComplete || faces != KeptFaces) {
      Kept.clear();
      KeptFaces = std::move(faces);
      KeptComplete = true;
    }
    KeptGeneration = FontGeneration;
  }
  std::unique_ptr<MeasuredMetrics>& slot = Kept[key];
  if (!slot) {
    slot = std::make_unique<MeasuredMetrics>();
    MeasuredMetrics& mm = *slot;
    std::memset(mm.widths, 0, sizeof mm.widths);
    std::memset(mm.widths255, 0, sizeof mm.widths255);
    mm.metrics.widths = mm.widths;
    mm.metrics.widths255 = mm.widths255;
    make(&mm);
  }
  return slot->metrics;
}

// The width tables measured at the metrics' heights.
void MeasureKept(MeasuredMetrics* mm) {
  for (long f = 0; f < NumFonts; ++f)
    for (long s = 0; s < NumSizes; ++s)
      if (!MeasureRow(f, s, mm->metrics.heights[s], mm->widths[f][s], &mm->widths255[f][s])) KeptComplete = false;
}

// Keys of the exact scales, apart from the resolutions': thousandths of a
// pixel per point.
constexpr unsigned kExactKey = 0x80000000u;
}  // namespace

const Metrics& MetricsAt(unsigned dpi) {
  return KeptMetrics(dpi, [dpi](MeasuredMetrics* mm) {
    ScaleFor(dpi, &mm->metrics);
    MeasureKept(mm);
  });
}

// The largest size within 127 pixels, and a stroke scale within the resolutions'.
double MaxExactScale() { return std::min(127.0 / ClassicPointSize, kMaxDpimult + 0.49); }

const Metrics& ExactMetricsAt(double ppp) {
  ppp = std::clamp(ppp, 1.0, MaxExactScale());
  const long thousandths = std::lround(ppp * 1000);
  // The largest whole scale is the vector pages' own layout.
  const Metrics& largest = MetricsAt(72 * kMaxDpimult);
  if (thousandths == 1000 * (long)kMaxDpimult) return largest;
  return KeptMetrics(kExactKey | (unsigned)thousandths, [ppp, &largest](MeasuredMetrics* mm) {
    Metrics* m = &mm->metrics;
    const double scale = ClassicPointSize / kBaseHeights[0];
    m->resolution = (unsigned)std::lround(ppp * 72);
    m->dpimult = (unsigned)std::clamp(std::lround(ppp), (long)kMinDpimult, (long)kMaxDpimult);
    for (int s = 0; s < NumSizes; ++s)
      m->heights[s] = (unsigned char)std::clamp(std::round(kBaseHeights[s] * ppp * scale), 1.0, 127.0);
    // The layout's small steps (forhold pixels) and its spaces (dpiforhold)
    // as many points as at the largest scale.
    const unsigned ratio = m->heights[0] / m->heights[3];
    m->forhold = (unsigned)std::max(1L, std::lround(ratio * ppp / kMaxDpimult));
    m->dpiforhold = (unsigned)std::max(1L, std::lround(ppp * ratio));
    for (long f = 0; f < NumFonts; ++f)
      for (long s = 0; s < NumSizes; ++s) {
        std::fill(mm->widths[f][s], mm->widths[f][s] + NumCodes, Unmeasured);
        mm->widths255[f][s] = Unmeasured;
      }
    m->from = &largest;
    m->fromScale = ppp / kMaxDpimult;
  });
}

long Metrics::ScaledWidth(unsigned font, unsigned size, unsigned code) const {
  const long w = std::lround(from->W(font, size, code) * fromScale);
  return code == 0 && w == 0 ? 1 : w;
}

// dpimult = Resolution / 72; heights = base x dpimult; forhold = H0 / H3;
// dpiforhold = dpimult x forhold.
void CalcNewResolution() {
  Metrics m;
  ScaleFor(Resolution, &m);
  dpimult = m.dpimult;
  std::memcpy(Heights, m.heights, sizeof Heights);
  dpiforhold = m.dpiforhold;
  forhold = m.forhold;
}

// Creates the twenty logical fonts on hpsMemory and measures each. A failing
// text face stops at once (result 0); a failing symbol face is noted and
// measured all the same.
int GetVurkFonts() {
  if (!FontName[0]) std::strcpy(FontName, kDefaultFamily);
  if (!hpsMemory) return 0;  // no off-screen space: its failure was reported when it was made

  FATTRS fat{};
  fat.usRecordLength = 56;
  fat.fsSelection = 0;
  fat.idRegistry = 0;
  fat.usCodePage = kCodePage;
  fat.lMaxBaselineExt = 0;
  fat.lAveCharWidth = 0;
  fat.fsType = 0;
  fat.fsFontUse = FATTR_FONTUSE_OUTLINE;

  for (long f : kFaceOrder) {
    const FaceRule& rule = kFaces[f];
    char face[sizeof FontName + 16];
    if (rule.suffix) std::snprintf(face, sizeof face, "%s%s", FontName, rule.suffix);
    else std::snprintf(face, sizeof face, "Symbol Set");
    LookUpFace(face, &fat);
    for (long s = 0; s < NumSizes; ++s) {
      if (GpiCreateLogFont(hpsMemory, nullptr, FontLcid(f, s), &fat) != FONT_MATCH) {
        char text[sizeof FontName + 32];
        std::snprintf(text, sizeof text, rule.message, (int)Heights[s], FontName);
        FontNotice(text, kFontCaption);
        if (rule.suffix) return 0;
      }
      GetFontWidths(f, s);
    }
  }
  MakeMathFonts(&fat);
  GpiSetCharSet(hpsMemory, FontLcid(0, 0));
  return 1;
}

void ReselectVurkFonts() {
  if (!hpsMemory) return;
  // The width tables as the lazy start-up leaves them: every code to be
  // measured when first asked for (entry 254 stays as InitVurk left it).
  for (long f = 0; f < NumFonts; ++f)
    for (long s = 0; s < NumSizes; ++s) {
      std::fill(FontWidth[f][s], FontWidth[f][s] + 254, Unmeasured);
      FontWidth255[f][s] = Unmeasured;
    }
  const LONG h = Heights[NumSizes - 1];  // the box of GetVurkFonts' last measured row
  SIZEF box{MAKEFIXED(h, 0), MAKEFIXED(h, 0)};
  GpiSetCharBox(hpsMemory, &box);
  GpiSetCharSet(hpsMemory, FontLcid(0, 0));
}

unsigned FontSetGeneration() { return FontGeneration; }

// Advance widths of codes 0..253 at an em box of Heights[size]; entry 254 stays
// 0, code 255 goes to FontWidth255. Code 0 is at least one pixel wide.
void GetFontWidths(long font, long size) {
  if (font < 0 || font >= NumFonts || size < 0 || size >= NumSizes) return;
  ++FontGeneration;
  MeasureRow(font, size, Heights[size], FontWidth[font][size], &FontWidth255[font][size]);
}

long Width255(long font, long size) {
  if (font < 0 || font >= NumFonts || size < 0 || size >= NumSizes) return 0;
  return FontWidth255[font][size];
}

void GetAllFontWidths() {
  for (long f = 0; f < NumFonts; ++f)
    for (long s = 0; s < NumSizes; ++s) GetFontWidths(f, s);
}

void SetWorkingResolution(unsigned dpi) {
  Resolution = dpi;
  CalcNewResolution();
  GetAllFontWidths();
}
