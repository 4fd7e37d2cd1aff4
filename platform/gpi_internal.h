// Internal records of the drawing layer, shared by its source files only
// (gpi_bitmap.cpp: handles, bitmaps, copies and strokes; ftfonts.cpp: logical
// fonts, glyph cache and text; fontcache.cpp: the file of resolved face
// names). Nothing outside platform/ includes this.
//
// Handles are numbers into the tables below. Every kind draws from one
// counter, so a handle of one kind never names an object of another.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/pmgpi.h"

namespace gpi {

// A one-bit bitmap: rows bottom first, each padded to 4 bytes, the leftmost
// pixel in the most significant bit (the layout GpiQueryBitmapBits returns).
struct Bitmap {
  int width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bits;
  RGB colors[2]{};
  HPS selectedIn = 0;  // the presentation space it is selected into, or 0
  // Every bit is 0: a new bitmap that nothing has set a bit in yet. Clearing
  // bits to 0 then has nothing to do (the redraw clears each new image).
  bool blank = false;
  uint8_t* Row(int y) { return bits.data() + (size_t)y * stride; }
  const uint8_t* Row(int y) const { return bits.data() + (size_t)y * stride; }
};

// A logical font of a presentation space: which loaded face serves it.
struct LogFont {
  int face = -1;       // index into the face table of ftfonts.cpp
  bool exact = false;  // created as an exact match
};

struct PresSpace {
  HDC hdc = 0;
  HBITMAP bitmap = 0;          // selected bitmap, 0 when none
  bool surface = false;        // a window surface owning its bitmap
  void (*onChange)(void*) = nullptr;
  void* user = nullptr;
  POINTL pos{0, 0};            // current position of the strokes
  int lineWidth = 1;           // 1 or 2 pixels
  std::map<LONG, LogFont> fonts;  // local identifier -> logical font
  LONG charSet = 0;            // selected local identifier (0: default font)
  const LogFont* charFont = nullptr;  // its entry in fonts while charSet is not 0
  FIXED boxW = 12 << 16, boxH = 12 << 16;  // character box, 16.16
};

struct DeviceContext {
  LONG type = 0;
  HPS ps = 0;  // associated presentation space
};

Bitmap* FindBitmap(HBITMAP h);
PresSpace* FindPS(HPS h);
// The bitmap a presentation space draws into, or nullptr.
Bitmap* TargetOf(PresSpace* ps);
// Runs the surface's change callback after a drawing call.
void Changed(PresSpace* ps);
// Colour index of the drawing (black) and background (white) colours.
int BlackIndex(const Bitmap& bm);
int WhiteIndex(const Bitmap& bm);
// Sets (value 1) or clears (0) pixels [x0, x1) of row y; no clipping.
void SetSpan(Bitmap& bm, int y, int x0, int x1, int value);

// Drops every logical font of a presentation space (ftfonts.cpp).
void ReleaseFonts(PresSpace& ps);

// A face name as fontconfig resolved it, the way the font cache keeps it.
struct CachedFace {
  std::string name;  // the face name asked for
  std::string file;  // the font file serving it, "" when nothing matched
  int index = 0;     // the face within the file
  bool symbol = false;  // read in the font's own encoding
  bool exact = false;   // installed (see ftfonts.cpp), not a fallback
};
// The cache file of this program and user ("" when there is no cache directory).
std::string FontCachePath();
// The faces of the cache file, in the order written, when the file is valid
// for fontconfig version fcVersion and the font configuration as it is now;
// false (and no faces) otherwise (fontcache.cpp).
bool ReadFontCache(unsigned fcVersion, std::vector<CachedFace>* faces);
// Writes the cache: faces, stamped with configPaths (the files and directories
// the loaded configuration read, scanned and caches in) and the faces' files.
// A failure leaves no file and is not reported: the cache only saves time.
void WriteFontCache(unsigned fcVersion, const std::vector<std::string>& configPaths,
                    const std::vector<CachedFace>& faces);

}  // namespace gpi
