// Helpers for the drawing-layer and font tests: a clean platform state, a
// fontconfig configuration made for a test, and images written to look at.
#pragma once

#include <string>

#include "platform/pmgpi.h"

namespace platformtest {
// Restores the system fonts, clears the missing-face hook, the headless
// window state and the font globals, and makes sure hpsMemory exists.
void ResetPlatform();

// Writes a fontconfig configuration into a fresh scratch directory `name`
// whose only fonts are Liberation Serif Regular (all four styles when
// allStyles is set), renamed to `family`, the math face (TeX Gyre Termes
// Math) and, when withSymbol is set, the Standard Symbols PS Type 1 file.
// Returns the path of the configuration file.
std::string MakeFontConfig(const std::string& name, const std::string& family, bool allStyles,
                           bool withSymbol);

// The file of the font fontconfig matches for a pattern such as
// "Liberation Serif:style=Regular" (system configuration), or "".
std::string SystemFontFile(const std::string& pattern);

// Writes a bitmap as a plain PBM (1 = black, top row first) and, when
// ImageMagick is there, a PNG beside it (the PBM path with .png). Returns
// false when the bitmap is unknown or the file cannot be written.
bool WritePBM(HBITMAP hbm, const std::string& path);

// Number of black (drawing-colour) pixels and their bounding box.
struct Ink {
  int count = 0;
  int xMin = 0, xMax = -1, yMin = 0, yMax = -1;
  int Width() const { return xMax - xMin + 1; }
  int Height() const { return yMax - yMin + 1; }
};
Ink InkOf(HBITMAP hbm);

// A memory presentation space with a w x h bitmap selected; released at the end.
struct MemPS {
  HDC hdc = 0;
  HPS hps = 0;
  HBITMAP hbm = 0;
  MemPS(int w, int h) {
    DEVOPENSTRUC dop{};
    hdc = DevOpenDC(0, OD_MEMORY, "*", 8, &dop, 0);
    SIZEL page{w, h};
    hps = GpiCreatePS(0, hdc, &page, PU_PELS | GPIA_ASSOC);
    BITMAPINFOHEADER2 hdr{};
    hdr.cbFix = sizeof hdr;
    hdr.cx = w;
    hdr.cy = h;
    hdr.cPlanes = 1;
    hdr.cBitCount = 1;
    hbm = GpiCreateBitmap(hps, &hdr, 0, nullptr, nullptr);
    GpiSetBitmap(hps, hbm);
  }
  ~MemPS() {
    GpiSetBitmap(hps, 0);
    GpiDeleteBitmap(hbm);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
  }
  MemPS(const MemPS&) = delete;
  MemPS& operator=(const MemPS&) = delete;
  int At(int x, int y) const { return platform::PixelAt(hbm, x, y); }
  int Count() const { return InkOf(hbm).count; }
};
}  // namespace platformtest
