// Device contexts, presentation spaces, one-bit bitmaps, bit-block copies,
// rectangle fills and straight strokes of the drawing layer.
//
// Called by the renderer (display/Write.cpp), the exports, the window half
// (pmwin_qt*.cpp, which shows window surfaces) and ftfonts.cpp (text goes
// through the span and glyph primitives here). All coordinates are pixels with
// y growing upward: row 0 of a bitmap is its bottom row.
//
// Colour model: every bitmap has one bit per pixel and a two-entry colour
// table. Drawing (strokes, characters, CLR_BLACK fills) uses the darker entry,
// background fills the lighter one. ROP_SRCCOPY copies colours: each target
// pixel gets the entry of its own table nearest to the source pixel's colour,
// so a ruler or a clipboard copy looks the same in any bitmap. ROP_NOTSRCCOPY
// is the raster operation NOT SOURCE on the bits: the target gets the inverted
// source bit. Between bitmaps of one table that is the inverse colour; from a
// formula image ({0: white, 1: black}) into a window surface ({0: black,
// 1: white}) it turns strokes (1) into 0, black, and the ground (0) into 1,
// white: the window shows black on white, as the renderer expects.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/fault.h"
#include "platform/gpi_internal.h"

namespace gpi {
namespace {

LHANDLE nextHandle = 0x100;
std::map<LHANDLE, std::unique_ptr<Bitmap>> bitmaps;
std::map<LHANDLE, std::unique_ptr<PresSpace>> spaces;
std::map<LHANDLE, std::unique_ptr<DeviceContext>> contexts;

constexpr RGB kWhite{255, 255, 255};
constexpr RGB kBlack{0, 0, 0};
constexpr int kMaxSide = 65535;  // bitmap sides are 16-bit in the file formats

int Luma(const RGB& c) { return 299 * c.bRed + 587 * c.bGreen + 114 * c.bBlue; }

// Index of the table entry nearest to colour c (ties go to entry 0).
int NearestIndex(const Bitmap& bm, RGB c) {
  auto dist = [&](const RGB& e) {
    int r = e.bRed - c.bRed, g = e.bGreen - c.bGreen, b = e.bBlue - c.bBlue;
    return r * r + g * g + b * b;
  };
  return dist(bm.colors[1]) < dist(bm.colors[0]) ? 1 : 0;
}

// A new bitmap of w x h pixels, every pixel set to colour index fill; null
// when its memory cannot be had (really or by the fault injector).
std::unique_ptr<Bitmap> MakeBitmap(int w, int h, RGB c0, RGB c1, int fill) {
  if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide) return nullptr;
  if (fault::BitmapFails()) return nullptr;
  auto bm = std::unique_ptr<Bitmap>(new (std::nothrow) Bitmap);
  if (!bm) return nullptr;
  bm->width = w;
  bm->height = h;
  bm->stride = ((w + 31) / 32) * 4;
  bm->colors[0] = c0;
  bm->colors[1] = c1;
  try {
    bm->bits.assign((size_t)bm->stride * h, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  bm->blank = true;
  if (fill)
    for (int y = 0; y < h; ++y) SetSpan(*bm, y, 0, w, 1);
  return bm;
}

LHANDLE NewHandle() { return ++nextHandle; }

// Eight bits of a row starting at bit position s (MSB first); bits outside
// the row's bytes read as 0.
inline unsigned Fetch8(const uint8_t* row, int stride, long s) {
  long b = s >= 0 ? s / 8 : -((-s + 7) / 8);
  int sh = (int)(s - b * 8);
  unsigned hi = (b >= 0 && b < stride) ? row[b] : 0;
  unsigned lo = (b + 1 >= 0 && b + 1 < stride) ? row[b + 1] : 0;
  return ((((hi << 8) | lo) << sh) >> 8) & 0xFF;
}

// Copies n pixels from src (bit sx) to dst (bit dx), inverting the bits when
// asked. The target bytes wholly covered are made seven at a time from one
// eight-byte load of the source, where those eight bytes lie inside its row;
// the partial bytes at both ends, and any near the source row's end, go one
// at a time.
void CopyRowBits(uint8_t* dst, int dx, const uint8_t* src, int srcStride, int sx, int n, bool invert) {
  if (n <= 0) return;
  const int first = dx / 8, last = (dx + n - 1) / 8;
  const long off = (long)sx - dx;
  auto one = [&](int i) {
    int lo = std::max(dx, i * 8), hi = std::min(dx + n, i * 8 + 8);  // covered bit range
    unsigned mask = (0xFFu >> (lo - i * 8)) & (0xFFu << (i * 8 + 8 - hi)) & 0xFF;
    unsigned v = Fetch8(src, srcStride, (long)i * 8 + off);
    if (invert) v = ~v & 0xFF;
    dst[i] = (uint8_t)((dst[i] & ~mask) | (v & mask));
  };
  // Whole target bytes: from the first byte starting at or after dx to the
  // last one ending at or before dx + n.
  const int wholeFirst = (dx % 8) ? first + 1 : first;
  const int wholeLast = ((dx + n) % 8) ? last - 1 : last;
  for (int i = first; i < wholeFirst && i <= last; ++i) one(i);
  const long byteShift = off >= 0 ? off / 8 : -((-off + 7) / 8);
  const int sh = (int)(off - byteShift * 8);  // 0..7
  int i = wholeFirst;
  for (; i + 6 <= wholeLast; i += 7) {
    const long b = i + byteShift;
    if (b < 0 || b + 8 > srcStride) break;
    uint64_t w;
    std::memcpy(&w, src + b, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    w <<= sh;
    if (invert) w = ~w;
    for (int k = 0; k < 7; ++k) dst[i + k] = (uint8_t)(w >> (56 - 8 * k));
  }
  for (; i <= wholeLast; ++i) one(i);
  for (int t = std::max(wholeLast + 1, wholeFirst); t <= last; ++t) one(t);
}

void PlotPixel(Bitmap& bm, int x, int y, int value) {
  if (x < 0 || y < 0 || x >= bm.width || y >= bm.height) return;
  if (value) bm.blank = false;
  uint8_t* p = bm.Row(y) + x / 8;
  uint8_t bit = (uint8_t)(0x80 >> (x & 7));
  if (value) *p |= bit; else *p &= (uint8_t)~bit;
}

}  // namespace

// The last handle found of each kind is remembered (the renderer asks for the
// same presentation space and bitmap for every glyph); Forget drops it when
// its object goes or is replaced.
namespace {
LHANDLE lastBitmapHandle = 0, lastSpaceHandle = 0;
Bitmap* lastBitmap = nullptr;
PresSpace* lastSpace = nullptr;
void Forget(LHANDLE h) {
  if (h == lastBitmapHandle) lastBitmapHandle = 0, lastBitmap = nullptr;
  if (h == lastSpaceHandle) lastSpaceHandle = 0, lastSpace = nullptr;
}
}  // namespace

Bitmap* FindBitmap(HBITMAP h) {
  if (h && h == lastBitmapHandle) return lastBitmap;
  auto it = bitmaps.find(h);
  if (it == bitmaps.end()) return nullptr;
  lastBitmapHandle = h;
  return lastBitmap = it->second.get();
}
PresSpace* FindPS(HPS h) {
  if (h && h == lastSpaceHandle) return lastSpace;
  auto it = spaces.find(h);
  if (it == spaces.end()) return nullptr;
  lastSpaceHandle = h;
  return lastSpace = it->second.get();
}
Bitmap* TargetOf(PresSpace* ps) { return ps ? FindBitmap(ps->bitmap) : nullptr; }
void Changed(PresSpace* ps) {
  if (ps && ps->onChange) ps->onChange(ps->user);
}
int BlackIndex(const Bitmap& bm) { return Luma(bm.colors[1]) < Luma(bm.colors[0]) ? 1 : 0; }
int WhiteIndex(const Bitmap& bm) { return 1 - BlackIndex(bm); }

// The partial bytes at both ends are masked, the whole bytes between them set
// at once.
void SetSpan(Bitmap& bm, int y, int x0, int x1, int value) {
  if (x1 <= x0) return;
  if (value) bm.blank = false;
  uint8_t* row = bm.Row(y);
  const int first = x0 >> 3, last = (x1 - 1) >> 3;
  const uint8_t head = (uint8_t)(0xFFu >> (x0 & 7));
  const uint8_t tail = (uint8_t)(0xFFu << (7 - ((x1 - 1) & 7)));
  auto apply = [&](uint8_t& b, uint8_t mask) { b = value ? (uint8_t)(b | mask) : (uint8_t)(b & ~mask); };
  if (first == last) {
    apply(row[first], (uint8_t)(head & tail));
    return;
  }
  apply(row[first], head);
  if (last - first > 1) std::memset(row + first + 1, value ? 0xFF : 0x00, (size_t)(last - first - 1));
  apply(row[last], tail);
}

// Draws a FreeType-style mono glyph (rows top first, MSB leftmost, pitch bytes a
// row) with its top-left pixel at (x, yTop) in the drawing colour, clipped.
// A glyph wholly inside the bitmap's width goes in up to 56 pixels at a time:
// seven source bytes gathered into one word, shifted to the target's bit
// position and merged into eight target bytes with one load and one store.
void DrawMono(Bitmap& bm, int x, int yTop, int w, int h, int pitch, const uint8_t* buf) {
  if (w <= 0 || h <= 0) return;
  const int value = BlackIndex(bm);
  if (value) bm.blank = false;
  const bool inside = x >= 0 && x + w <= bm.width;
  const int sh = x & 7, base = x >> 3, nbytes = (w + 7) / 8;
  const uint8_t lastMask = (w & 7) ? (uint8_t)(0xFFu << (8 - (w & 7))) : 0xFF;
  uint8_t* const end = bm.bits.data() + bm.bits.size();
  for (int r = 0; r < h; ++r) {
    int y = yTop - r;
    if (y < 0 || y >= bm.height) continue;
    const uint8_t* src = buf + (size_t)r * pitch;
    if (!inside) {
      for (int c = 0; c < w; ++c)
        if (src[c >> 3] & (0x80 >> (c & 7))) PlotPixel(bm, x + c, y, value);
      continue;
    }
    uint8_t* dst = bm.Row(y) + base;
    for (int k = 0; k < nbytes; k += 7) {
      const int n = std::min(7, nbytes - k);
      uint64_t v = 0;
      for (int i = 0; i < n; ++i) {
        uint8_t b = src[k + i];
        if (k + i == nbytes - 1) b &= lastMask;
        v |= (uint64_t)b << (56 - 8 * i);
      }
      if (!v) continue;
      v >>= sh;  // bytes 0..n of the word, most significant first
      uint8_t* d = dst + k;
      if (d + 8 <= end) {
        uint64_t cur;
        std::memcpy(&cur, d, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        const uint64_t bits = __builtin_bswap64(v);  // memory order of the eight target bytes
#else
        const uint64_t bits = v;
#endif
        cur = value ? (cur | bits) : (cur & ~bits);
        std::memcpy(d, &cur, 8);
      } else {
        for (int i = 0; i <= n; ++i) {
          const uint8_t b = (uint8_t)(v >> (56 - 8 * i));
          if (!b) continue;
          d[i] = value ? (uint8_t)(d[i] | b) : (uint8_t)(d[i] & ~b);
        }
      }
    }
  }
}

}  // namespace gpi

using namespace gpi;

// --- device contexts and presentation spaces -------------------------------

HDC DevOpenDC(HAB, LONG lType, PCSZ, LONG, const DEVOPENSTRUC*, HDC) {
  auto dc = std::make_unique<DeviceContext>();
  dc->type = lType;
  HDC h = NewHandle();
  contexts[h] = std::move(dc);
  return h;
}

// Closing a context disassociates its presentation space. Returns 1 (DEV_OK) or 0.
LONG DevCloseDC(HDC hdc) {
  auto it = contexts.find(hdc);
  if (it == contexts.end()) return 0;
  if (PresSpace* ps = FindPS(it->second->ps)) ps->hdc = 0;
  contexts.erase(it);
  return 1;
}

HPS GpiCreatePS(HAB, HDC hdc, const SIZEL*, ULONG flOptions) {
  auto it = contexts.find(hdc);
  if ((flOptions & GPIA_ASSOC) && (it == contexts.end() || it->second->ps)) return 0;
  auto ps = std::make_unique<PresSpace>();
  HPS h = NewHandle();
  if (flOptions & GPIA_ASSOC) {
    ps->hdc = hdc;
    it->second->ps = h;
  }
  spaces[h] = std::move(ps);
  return h;
}

// Associates hps with hdc; hdc 0 disassociates.
BOOL GpiAssociate(HPS hps, HDC hdc) {
  PresSpace* ps = FindPS(hps);
  if (!ps) return FALSE;
  if (hdc == 0) {
    auto it = contexts.find(ps->hdc);
    if (it != contexts.end() && it->second->ps == hps) it->second->ps = 0;
    ps->hdc = 0;
    return TRUE;
  }
  auto it = contexts.find(hdc);
  if (it == contexts.end() || ps->hdc || it->second->ps) return FALSE;
  ps->hdc = hdc;
  it->second->ps = hps;
  return TRUE;
}

// Destroys the space and its logical fonts; a selected bitmap survives
// (deselected), except the own bitmap of a window surface.
BOOL GpiDestroyPS(HPS hps) {
  auto it = spaces.find(hps);
  if (it == spaces.end()) return FALSE;
  PresSpace& ps = *it->second;
  ReleaseFonts(ps);
  if (Bitmap* bm = FindBitmap(ps.bitmap)) {
    bm->selectedIn = 0;
    if (ps.surface) {
      Forget(ps.bitmap);
      bitmaps.erase(ps.bitmap);
    }
  }
  auto dc = contexts.find(ps.hdc);
  if (dc != contexts.end() && dc->second->ps == hps) dc->second->ps = 0;
  Forget(hps);
  spaces.erase(it);
  return TRUE;
}

// --- bitmaps ----------------------------------------------------------------

// pbInitData, when given, holds the rows in the GpiQueryBitmapBits layout;
// pbmiInfoTable, when it is a 12-byte BITMAPINFO, gives the colour table.
// The header may be the 64-byte or the 12-byte form (told apart by cbFix).
HBITMAP GpiCreateBitmap(HPS, const BITMAPINFOHEADER2* pbmpNew, ULONG, const BYTE* pbInitData,
                        const void* pbmiInfoTable) {
  if (!pbmpNew) return 0;
  long cx, cy, bits;
  if (pbmpNew->cbFix == sizeof(BITMAPINFOHEADER)) {
    auto* h12 = reinterpret_cast<const BITMAPINFOHEADER*>(pbmpNew);
    cx = h12->cx, cy = h12->cy, bits = (long)h12->cPlanes * h12->cBitCount;
  } else {
    cx = pbmpNew->cx, cy = pbmpNew->cy, bits = (long)pbmpNew->cPlanes * pbmpNew->cBitCount;
  }
  if (bits > 1) return 0;  // one-bit bitmaps only
  RGB c0 = kWhite, c1 = kBlack;
  if (pbmiInfoTable) {
    auto* info = static_cast<const BITMAPINFO*>(pbmiInfoTable);
    if (info->cbFix == sizeof(BITMAPINFOHEADER)) c0 = info->argbColor[0], c1 = info->argbColor[1];
  }
  auto bm = MakeBitmap((int)cx, (int)cy, c0, c1, 0);
  if (!bm) return 0;
  if (pbInitData) {
    bm->blank = false;
    std::memcpy(bm->bits.data(), pbInitData, bm->bits.size());
    int tail = bm->width % 8;  // keep the padding bits clear
    for (int y = 0; y < bm->height && bm->stride; ++y) {
      uint8_t* row = bm->Row(y);
      int used = (bm->width + 7) / 8;
      if (tail) row[used - 1] &= (uint8_t)(0xFF << (8 - tail));
      std::memset(row + used, 0, bm->stride - used);
    }
  }
  HBITMAP h = NewHandle();
  try {
    bitmaps[h] = std::move(bm);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return h;
}

// A bitmap selected elsewhere moves to hps. A window surface keeps its own
// bitmap (returns 0). HBM 0 deselects.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm) {
  PresSpace* ps = FindPS(hps);
  if (!ps || ps->surface) return 0;
  Bitmap* bm = nullptr;
  if (hbm) {
    bm = FindBitmap(hbm);
    if (!bm) return 0;
  }
  HBITMAP old = ps->bitmap;
  if (Bitmap* ob = FindBitmap(old)) ob->selectedIn = 0;
  if (bm) {
    if (PresSpace* other = FindPS(bm->selectedIn)) other->bitmap = 0;
    bm->selectedIn = hps;
  }
  ps->bitmap = hbm;
  return old;
}

// Deleting a selected bitmap deselects it first. A surface's bitmap is not deletable.
BOOL GpiDeleteBitmap(HBITMAP hbm) {
  Bitmap* bm = FindBitmap(hbm);
  if (!bm) return FALSE;
  if (PresSpace* ps = FindPS(bm->selectedIn)) {
    if (ps->surface) return FALSE;
    ps->bitmap = 0;
  }
  Forget(hbm);
  bitmaps.erase(hbm);
  return TRUE;
}

BOOL GpiQueryBitmapParameters(HBITMAP hbm, BITMAPINFOHEADER* pbmpData) {
  Bitmap* bm = FindBitmap(hbm);
  if (!bm || !pbmpData) return FALSE;
  pbmpData->cbFix = sizeof(BITMAPINFOHEADER);
  pbmpData->cx = (USHORT)bm->width;
  pbmpData->cy = (USHORT)bm->height;
  pbmpData->cPlanes = 1;
  pbmpData->cBitCount = 1;
  return TRUE;
}

LONG GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, BYTE* pbBuffer, BITMAPINFO* pbmi) {
  Bitmap* bm = TargetOf(FindPS(hps));
  if (!bm || lScanStart < 0 || lScans < 0) return 0;
  if (pbmi) {
    pbmi->argbColor[0] = bm->colors[0];
    pbmi->argbColor[1] = bm->colors[1];
  }
  if (lScanStart >= bm->height || !pbBuffer) return 0;
  LONG n = std::min<LONG>(lScans, bm->height - lScanStart);
  std::memcpy(pbBuffer, bm->Row(lScanStart), (size_t)n * bm->stride);
  return n;
}

LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, const POINTL* aptl, LONG lRop, ULONG) {
  PresSpace* tps = FindPS(hpsTarget);
  Bitmap* tb = TargetOf(tps);
  Bitmap* sb = TargetOf(FindPS(hpsSource));
  if (!tb || !sb || !aptl || lCount < 3) return 0;
  if (lRop != ROP_SRCCOPY && lRop != ROP_NOTSRCCOPY) return 0;

  // Target index for each source index: by colour, or the inverted bit.
  int map[2];
  for (int i = 0; i < 2; ++i) map[i] = lRop == ROP_SRCCOPY ? NearestIndex(*tb, sb->colors[i]) : 1 - i;

  // Clip the target rectangle to both bitmaps.
  long ox = (long)aptl[2].x - aptl[0].x, oy = (long)aptl[2].y - aptl[0].y;
  long x0 = std::max<long>({aptl[0].x, 0, -ox}), x1 = std::min<long>({aptl[1].x, tb->width, sb->width - ox});
  long y0 = std::max<long>({aptl[0].y, 0, -oy}), y1 = std::min<long>({aptl[1].y, tb->height, sb->height - oy});
  if (x1 > x0 && y1 > y0) {
    tb->blank = false;
    int n = (int)(x1 - x0);
    std::vector<uint8_t> copy;  // source rows when copying within one bitmap
    const uint8_t* srcBase = sb->bits.data();
    long srcRow0 = 0;
    if (tb == sb) {
      // The rows are buffered first; without memory for them nothing is drawn.
      if (fault::BitmapFails()) return GPI_ERROR;
      try {
        copy.assign(sb->Row((int)(y0 + oy)), sb->Row((int)(y0 + oy)) + (size_t)(y1 - y0) * sb->stride);
      } catch (const std::bad_alloc&) {
        return GPI_ERROR;
      }
      srcBase = copy.data();
      srcRow0 = y0 + oy;
    }
    for (long y = y0; y < y1; ++y) {
      const uint8_t* src = srcBase + (size_t)(y + oy - srcRow0) * sb->stride;
      Bitmap& t = *tb;
      if (map[0] == map[1]) SetSpan(t, (int)y, (int)x0, (int)x1, map[0]);
      else CopyRowBits(t.Row((int)y), (int)x0, src, sb->stride, (int)(x0 + ox), n, map[0] == 1);
    }
  }
  Changed(tps);
  return 1;
}

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor) {
  PresSpace* ps = FindPS(hps);
  Bitmap* bm = TargetOf(ps);
  if (!bm || !prcl) return FALSE;
  int value = (lColor == CLR_BACKGROUND || lColor == CLR_WHITE) ? WhiteIndex(*bm) : BlackIndex(*bm);
  long x0 = std::max<long>(prcl->xLeft, 0), x1 = std::min<long>(prcl->xRight, bm->width);
  long y0 = std::max<long>(prcl->yBottom, 0), y1 = std::min<long>(prcl->yTop, bm->height);
  if (!(value == 0 && bm->blank))  // clearing a bitmap with no bit set changes nothing
    for (long y = y0; y < y1; ++y) SetSpan(*bm, (int)y, (int)x0, (int)x1, value);
  Changed(ps);
  return TRUE;
}

// --- strokes ----------------------------------------------------------------

BOOL GpiSetLineWidth(HPS hps, FIXED fxLineWidth) {
  PresSpace* ps = FindPS(hps);
  if (!ps) return FALSE;
  ps->lineWidth = fxLineWidth >= LINEWIDTH_THICK ? 2 : 1;
  return TRUE;
}

BOOL GpiMove(HPS hps, const POINTL* pptl) {
  PresSpace* ps = FindPS(hps);
  if (!ps || !pptl) return FALSE;
  ps->pos = *pptl;
  return TRUE;
}

// A Bresenham line from the current position to pptl; the point becomes the
// current position. A normal (cosmetic, 1-pixel) line covers both end pixels.
// A thick (2-pixel) line is a band with flat ends: it adds the row below a
// mostly horizontal line and the column right of a mostly vertical one, and
// stops short of its end pixel, so that its length along the main axis is the
// distance between its points (a thick stroke from x to x + 2 is a 2 x 2
// block); a thick line of no length is its one pixel and the one added to it.
LONG GpiLine(HPS hps, const POINTL* pptl) {
  PresSpace* ps = FindPS(hps);
  if (!ps || !pptl) return 0;
  Bitmap* bm = TargetOf(ps);
  if (bm) {
    int value = BlackIndex(*bm);
    long x = ps->pos.x, y = ps->pos.y, xe = pptl->x, ye = pptl->y;
    long dx = std::labs(xe - x), dy = -std::labs(ye - y);
    int sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
    bool flat = dx >= -dy;
    if (y == ye) {  // horizontal: one span (two for a thick line), clipped to the bitmap
      long a = std::min(x, xe), b = std::max(x, xe) + 1;
      if (ps->lineWidth > 1 && x != xe) {
        if (sx > 0) --b; else ++a;  // flat end: the end pixel is left out
      }
      a = std::max(a, 0L);
      b = std::min(b, (long)bm->width);
      for (long row = y; row >= y - (ps->lineWidth > 1 ? 1 : 0); --row)
        if (row >= 0 && row < bm->height && a < b) SetSpan(*bm, (int)row, (int)a, (int)b, value);
      ps->pos = *pptl;
      Changed(ps);
      return 1;
    }
    long err = dx + dy;
    const bool flatEnd = ps->lineWidth > 1 && !(x == xe && y == ye);
    for (;;) {
      if (flatEnd && x == xe && y == ye) break;
      PlotPixel(*bm, (int)x, (int)y, value);
      if (ps->lineWidth > 1) {
        if (flat) PlotPixel(*bm, (int)x, (int)y - 1, value);
        else PlotPixel(*bm, (int)x + 1, (int)y, value);
      }
      if (x == xe && y == ye) break;
      long e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += sx; }
      if (e2 <= dx) { err += dx; y += sy; }
    }
  }
  ps->pos = *pptl;
  Changed(ps);
  return 1;
}

// --- services for the window half and for tests -----------------------------

namespace platform {

bool ViewBitmap(HBITMAP hbm, BitmapView* out) {
  Bitmap* bm = FindBitmap(hbm);
  if (!bm || !out) return false;
  out->width = bm->width;
  out->height = bm->height;
  out->stride = bm->stride;
  out->bits = bm->bits.data();
  out->colors[0] = bm->colors[0];
  out->colors[1] = bm->colors[1];
  return true;
}

HBITMAP BitmapOfPS(HPS hps) {
  PresSpace* ps = FindPS(hps);
  return ps ? ps->bitmap : 0;
}

int PixelAt(HBITMAP hbm, int x, int y) {
  Bitmap* bm = FindBitmap(hbm);
  if (!bm || x < 0 || y < 0 || x >= bm->width || y >= bm->height) return -1;
  return (bm->Row(y)[x / 8] >> (7 - (x & 7))) & 1;
}

HPS CreateSurfacePS(int width, int height, void (*onChange)(void* user), void* user) {
  auto bm = MakeBitmap(width, height, kBlack, kWhite, 1);
  if (!bm) return 0;
  try {
    auto ps = std::make_unique<PresSpace>();
    HPS hps = NewHandle();
    HBITMAP hbm = NewHandle();
    bm->selectedIn = hps;
    ps->bitmap = hbm;
    ps->surface = true;
    ps->onChange = onChange;
    ps->user = user;
    bitmaps[hbm] = std::move(bm);
    spaces[hps] = std::move(ps);
    return hps;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// The surface gets a new bitmap of the size, cleared to white (same handle).
bool ResizeSurfacePS(HPS hps, int width, int height) {
  PresSpace* ps = FindPS(hps);
  if (!ps || !ps->surface) return false;
  auto bm = MakeBitmap(width, height, kBlack, kWhite, 1);
  if (!bm) return false;
  bm->selectedIn = hps;
  Forget(ps->bitmap);
  bitmaps[ps->bitmap] = std::move(bm);
  Changed(ps);
  return true;
}

}  // namespace platform
