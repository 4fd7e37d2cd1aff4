// Drawing half of the platform layer: device contexts, presentation spaces,
// one-bit bitmaps, bit-block copies, straight strokes, logical fonts with
// character boxes and width tables, and the kernel's beep and date.
//
// Built on plain memory bitmaps and FreeType/fontconfig; no window toolkit.
// Every bitmap has one bit per pixel and a two-entry colour table; y grows
// upward, so row 0 of a bitmap is its bottom row. The core (display/, export/)
// and the window half (pmwin.h) use only these calls.
#pragma once

#include "platform/pmtypes.h"

// --- device contexts and presentation spaces -------------------------------
// DevOpenDC(hab, OD_MEMORY, "*", count, data, 0) opens a memory context.
HDC DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, const DEVOPENSTRUC* pdopData, HDC hdcComp);
LONG DevCloseDC(HDC hdc);
HPS GpiCreatePS(HAB hab, HDC hdc, const SIZEL* psizlSize, ULONG flOptions);
BOOL GpiAssociate(HPS hps, HDC hdc);
BOOL GpiDestroyPS(HPS hps);

// --- bitmaps ----------------------------------------------------------------
// A new bitmap is cleared to its white entry; its colour table is
// {0: white, 1: black}, so the drawing colour sets bits to 1.
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* pbmpNew, ULONG flOptions, const BYTE* pbInitData,
                        const void* pbmiInfoTable);
// Selects hbm into hps (0 deselects); returns the previously selected bitmap.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);
BOOL GpiDeleteBitmap(HBITMAP hbm);
BOOL GpiQueryBitmapParameters(HBITMAP hbm, BITMAPINFOHEADER* pbmpData);
// Copies scan lines [lScanStart, lScanStart+lScans) of the bitmap selected in
// hps into pbBuffer, bottom line first, each line padded to 4 bytes, leftmost
// pixel in the most significant bit; writes the colour table behind the
// 12-byte header in pbmi. Returns the number of lines copied.
LONG GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, BYTE* pbBuffer, BITMAPINFO* pbmi);
// Copies aptl[0..1] (target lower-left, upper-right exclusive) from hpsSource at
// aptl[2] (source lower-left), no stretching, clipped to both bitmaps.
// ROP_SRCCOPY copies the colour of each pixel (nearest entry of the target's
// table); ROP_NOTSRCCOPY writes the inverted source bit, which between bitmaps
// of the same table is the inverse colour. Returns 1, or 0 on error.
LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, const POINTL* aptlPoints, LONG lRop, ULONG flOptions);
// Fills a rectangle (exclusive upper-right) in the given colour.
BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);

// --- strokes ----------------------------------------------------------------
BOOL GpiSetLineWidth(HPS hps, FIXED fxLineWidth);  // LINEWIDTH_NORMAL 1 pixel, LINEWIDTH_THICK 2 pixels
BOOL GpiMove(HPS hps, const POINTL* pptl);
LONG GpiLine(HPS hps, const POINTL* pptl);          // from the current position; both ends drawn

// --- fonts ------------------------------------------------------------------
// With *plReqFonts 0 returns how many public fonts have this face name; else
// fills up to *plReqFonts records and returns how many were not returned.
LONG GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, LONG* plReqFonts, LONG lMetricsLength,
                   FONTMETRICS* afmMetrics);
// Defines logical font lcid on hps. Returns FONT_MATCH (2) when the face is
// installed (or served by a metric-compatible alias), FONT_DEFAULT (1) when a
// fallback had to be used, GPI_ERROR (0) on failure.
LONG GpiCreateLogFont(HPS hps, PCSZ pName, LONG lLcid, const FATTRS* pfat);
BOOL GpiSetCharSet(HPS hps, LONG lLcid);
BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox);  // width and height separate: a glyph can be stretched
BOOL GpiDeleteSetId(HPS hps, LONG lLcid);
// Draws the string with its first glyph's base-line origin at the point.
LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, const char* pchString);
// The same for Unicode code points in a text face (an extension of ours: the
// byte strings above reach Latin-1 only).
LONG GpiCodePointsAt(HPS hps, const POINTL* pptlPoint, LONG lCount, const ULONG* codes);
// Whole-pixel advance widths of lCount codes from lFirstChar at the current box.
BOOL GpiQueryWidthTable(HPS hps, LONG lFirstChar, LONG lCount, LONG* alData);
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, FONTMETRICS* pfmMetrics);

// --- kernel -----------------------------------------------------------------
ULONG DosBeep(ULONG frequency, ULONG duration);
ULONG DosGetDateTime(DATETIME* pdt);

// --- services for the window half and for tests (not part of the classic API)
namespace platform {

// The bits and size of a bitmap, for the window half to show and for tests.
struct BitmapView {
  int width = 0, height = 0;
  int stride = 0;              // bytes per row, rows bottom first
  const uint8_t* bits = nullptr;
  RGB colors[2]{};             // colour table
};
bool ViewBitmap(HBITMAP hbm, BitmapView* out);
HBITMAP BitmapOfPS(HPS hps);   // the bitmap selected in a presentation space, or 0
int PixelAt(HBITMAP hbm, int x, int y);  // colour index, or -1 outside

// A window surface: a presentation space on a bitmap whose colour table is
// {0: black, 1: white}, so that ROP_NOTSRCCOPY of a formula image shows
// black strokes on white. The window half creates one per window and shows it;
// the callback runs after each drawing call into it.
HPS CreateSurfacePS(int width, int height, void (*onChange)(void* user), void* user);
bool ResizeSurfacePS(HPS hps, int width, int height);

// Beeps are counted, and the window half may make them audible.
extern unsigned long BeepCount;
extern void (*BeepHook)(ULONG frequency, ULONG duration);

// Test hooks: point fontconfig at another configuration, report a face missing.
// SetFontConfigFile also forgets every resolved face name and reads the font
// cache again; a configuration file of its own is never cached.
void SetFontConfigFile(const char* path);
void SetMissingFace(const char* face);  // nullptr clears
// Glyphs rasterised into the glyph cache since start: a redraw that finds
// every glyph cached leaves it unchanged.
unsigned long GlyphsRasterised();
// Empties the glyph cache, so that the next drawing rasterises afresh (tests).
void DropGlyphCache();
}  // namespace platform
