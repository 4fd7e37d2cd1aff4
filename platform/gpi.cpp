// (placeholder until the drawing layer lands)
#include "pmgpi.h"
HDC DevOpenDC(HAB, LONG, PCSZ, LONG, const DEVOPENSTRUC*, HDC) { return 0; }
LONG DevCloseDC(HDC) { return 0; }
HPS GpiCreatePS(HAB, HDC, const SIZEL*, ULONG) { return 0; }
BOOL GpiAssociate(HPS, HDC) { return 0; }
BOOL GpiDestroyPS(HPS) { return 0; }
HBITMAP GpiCreateBitmap(HPS, const BITMAPINFOHEADER2*, ULONG, const BYTE*, const void*) { return 0; }
HBITMAP GpiSetBitmap(HPS, HBITMAP) { return 0; }
BOOL GpiDeleteBitmap(HBITMAP) { return 0; }
BOOL GpiQueryBitmapParameters(HBITMAP, BITMAPINFOHEADER*) { return 0; }
LONG GpiQueryBitmapBits(HPS, LONG, LONG, BYTE*, BITMAPINFO*) { return 0; }
LONG GpiBitBlt(HPS, HPS, LONG, const POINTL*, LONG, ULONG) { return 0; }
BOOL WinFillRect(HPS, const RECTL*, LONG) { return 0; }
BOOL GpiSetLineWidth(HPS, FIXED) { return 0; }
BOOL GpiMove(HPS, const POINTL*) { return 0; }
LONG GpiLine(HPS, const POINTL*) { return 0; }
LONG GpiQueryFonts(HPS, ULONG, PCSZ, LONG*, LONG, FONTMETRICS*) { return 0; }
LONG GpiCreateLogFont(HPS, PCSZ, LONG, const FATTRS*) { return 0; }
BOOL GpiSetCharSet(HPS, LONG) { return 0; }
BOOL GpiSetCharBox(HPS, const SIZEF*) { return 0; }
BOOL GpiDeleteSetId(HPS, LONG) { return 0; }
LONG GpiCharStringAt(HPS, const POINTL*, LONG, const char*) { return 0; }
BOOL GpiQueryWidthTable(HPS, LONG, LONG, LONG*) { return 0; }
BOOL GpiQueryFontMetrics(HPS, LONG, FONTMETRICS*) { return 0; }
ULONG DosBeep(ULONG, ULONG) { ++platform::BeepCount; return 0; }
ULONG DosGetDateTime(DATETIME*) { return 0; }
namespace platform {
unsigned long BeepCount = 0;
void (*BeepHook)(ULONG, ULONG) = nullptr;
bool ViewBitmap(HBITMAP, BitmapView*) { return false; }
HBITMAP BitmapOfPS(HPS) { return 0; }
int PixelAt(HBITMAP, int, int) { return -1; }
HPS CreateSurfacePS(int, int, void (*)(void*), void*) { return 0; }
bool ResizeSurfacePS(HPS, int, int) { return false; }
void SetFontConfigFile(const char*) {}
void SetMissingFace(const char*) {}
}  // namespace platform
