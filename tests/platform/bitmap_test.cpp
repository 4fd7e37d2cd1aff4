// Bitmaps, fills, strokes, bit-block copies and scan-line queries of the
// drawing layer: the semantics the renderer, the exports and the window half
// rely on (y up, colour tables, colour-level raster operations, clipping).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pmgpi.h"
#include "support/env.h"
#include "support/platform_support.h"

namespace {

using platformtest::MemPS;

bool SameColor(RGB a, RGB b) { return a.bRed == b.bRed && a.bGreen == b.bGreen && a.bBlue == b.bBlue; }
constexpr RGB kWhite{255, 255, 255}, kBlack{0, 0, 0};

TEST(Bitmap, NewBitmapIsWhiteWithWhiteBlackTable) {
  MemPS m(20, 7);
  ASSERT_NE(m.hbm, 0u);
  platform::BitmapView v;
  ASSERT_TRUE(platform::ViewBitmap(m.hbm, &v));
  EXPECT_EQ(v.width, 20);
  EXPECT_EQ(v.height, 7);
  EXPECT_EQ(v.stride, 4);
  EXPECT_TRUE(SameColor(v.colors[0], kWhite));
  EXPECT_TRUE(SameColor(v.colors[1], kBlack));
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.At(20, 0), -1);
  EXPECT_EQ(m.At(0, 7), -1);
  BITMAPINFOHEADER bi{};
  ASSERT_TRUE(GpiQueryBitmapParameters(m.hbm, &bi));
  EXPECT_EQ(bi.cbFix, 12u);
  EXPECT_EQ(bi.cx, 20);
  EXPECT_EQ(bi.cy, 7);
  EXPECT_EQ(bi.cPlanes, 1);
  EXPECT_EQ(bi.cBitCount, 1);
  EXPECT_EQ(platform::BitmapOfPS(m.hps), m.hbm);
}

// Fills: upper-right exclusive, clipped; the drawing colours set bits to 1 in
// a memory bitmap, the background colours clear them.
TEST(Bitmap, FillRectColoursAndClipping) {
  struct Case { const char* id; RECTL r; LONG color; int expectCount; };
  const Case cases[] = {
      {"black", {2, 1, 5, 3}, CLR_BLACK, 6},
      {"default", {0, 0, 1, 1}, CLR_DEFAULT, 1},
      {"neutral", {0, 0, 2, 1}, CLR_NEUTRAL, 2},
      {"clipped", {-5, -5, 3, 2}, CLR_BLACK, 6},
      {"beyond", {18, 5, 40, 40}, CLR_BLACK, 4},
      {"empty", {4, 4, 4, 9}, CLR_BLACK, 0},
      {"one byte", {1, 0, 6, 1}, CLR_BLACK, 5},
      {"across bytes", {3, 0, 19, 2}, CLR_BLACK, 32},
      {"whole bytes", {8, 0, 16, 1}, CLR_BLACK, 8},
  };
  for (const Case& c : cases) {
    MemPS m(20, 7);
    ASSERT_TRUE(WinFillRect(m.hps, &c.r, c.color)) << c.id;
    EXPECT_EQ(m.Count(), c.expectCount) << c.id;
    // The same fill over ink, with the background cleared around it afterwards.
    RECTL all{0, 0, 20, 7};
    WinFillRect(m.hps, &all, CLR_BLACK);
    WinFillRect(m.hps, &all, CLR_BACKGROUND);
    ASSERT_EQ(m.Count(), 0) << c.id;
    WinFillRect(m.hps, &c.r, c.color);
    EXPECT_EQ(m.Count(), c.expectCount) << c.id;
  }
  MemPS m(20, 7);
  RECTL all{0, 0, 20, 7}, hole{3, 3, 5, 4};
  WinFillRect(m.hps, &all, CLR_BLACK);
  WinFillRect(m.hps, &hole, CLR_BACKGROUND);
  EXPECT_EQ(m.Count(), 140 - 2);
  EXPECT_EQ(m.At(3, 3), 0);
  EXPECT_EQ(m.At(5, 3), 1);
  WinFillRect(m.hps, &all, CLR_WHITE);
  EXPECT_EQ(m.Count(), 0);
  // Clearing removes strokes, characters and copied bits as well.
  POINTL a{0, 3}, b{19, 3}, at{2, 1};
  GpiMove(m.hps, &a);
  GpiLine(m.hps, &b);
  GpiCharStringAt(m.hps, &at, 1, "H");
  ASSERT_GT(m.Count(), 20);
  WinFillRect(m.hps, &all, CLR_BACKGROUND);
  EXPECT_EQ(m.Count(), 0);
  MemPS src(20, 7);
  WinFillRect(src.hps, &all, CLR_BLACK);
  MemPS dst(20, 7);
  POINTL pts[3] = {{0, 0}, {20, 7}, {0, 0}};
  GpiBitBlt(dst.hps, src.hps, 3, pts, ROP_SRCCOPY, BBO_IGNORE);
  ASSERT_EQ(dst.Count(), 140);
  WinFillRect(dst.hps, &all, CLR_BACKGROUND);
  EXPECT_EQ(dst.Count(), 0);
}

// Strokes: a normal line is Bresenham with both ends; a thick line adds the
// row below a flat line and the column right of a steep one and stops short of
// its end point (flat ends); the current position follows the line.
TEST(Bitmap, LinesNormalAndThick) {
  struct Case {
    const char* id;
    FIXED width;
    POINTL from, to;
    std::vector<POINTL> on, off;
    int count;
  };
  const Case cases[] = {
      {"horizontal", LINEWIDTH_NORMAL, {2, 5}, {6, 5}, {{2, 5}, {6, 5}}, {}, 5},
      {"reverse", LINEWIDTH_NORMAL, {6, 5}, {2, 5}, {{2, 5}, {6, 5}}, {}, 5},
      {"vertical", LINEWIDTH_NORMAL, {3, 1}, {3, 4}, {{3, 1}, {3, 4}}, {}, 4},
      {"diagonal", LINEWIDTH_NORMAL, {0, 0}, {4, 4}, {{0, 0}, {2, 2}, {4, 4}}, {}, 5},
      {"point", LINEWIDTH_NORMAL, {7, 7}, {7, 7}, {{7, 7}}, {}, 1},
      {"thick flat", LINEWIDTH_THICK, {2, 5}, {4, 5}, {{2, 5}, {3, 5}, {2, 4}, {3, 4}}, {{4, 5}, {4, 4}}, 4},
      {"thick reverse", LINEWIDTH_THICK, {4, 5}, {2, 5}, {{4, 5}, {3, 5}, {4, 4}, {3, 4}}, {{2, 5}, {2, 4}}, 4},
      {"thick steep", LINEWIDTH_THICK, {3, 1}, {3, 3}, {{3, 1}, {4, 1}, {3, 2}, {4, 2}}, {{3, 3}, {4, 3}}, 4},
      {"thick point", LINEWIDTH_THICK, {7, 7}, {7, 7}, {{7, 7}, {7, 6}}, {}, 2},
      {"clipped", LINEWIDTH_NORMAL, {-3, 2}, {2, 2}, {{0, 2}, {2, 2}}, {}, 3},
  };
  for (const Case& c : cases) {
    MemPS m(16, 10);
    GpiSetLineWidth(m.hps, c.width);
    GpiMove(m.hps, &c.from);
    EXPECT_EQ(GpiLine(m.hps, &c.to), 1) << c.id;
    for (const POINTL& p : c.on) EXPECT_EQ(m.At(p.x, p.y), 1) << c.id << " at " << p.x << "," << p.y;
    for (const POINTL& p : c.off) EXPECT_EQ(m.At(p.x, p.y), 0) << c.id << " at " << p.x << "," << p.y;
    EXPECT_EQ(m.Count(), c.count) << c.id;
  }
  // A polyline continues from the end of the previous stroke.
  MemPS m(16, 10);
  POINTL a{1, 1}, b{5, 1}, c{5, 5};
  GpiMove(m.hps, &a);
  GpiLine(m.hps, &b);
  GpiLine(m.hps, &c);
  EXPECT_EQ(m.Count(), 9);
  EXPECT_EQ(m.At(5, 5), 1);
}

// The dot accent of the renderer at 100 dpi: a thick stroke from x to x + 2 is
// a block 2 pixels long and 2 high, its top row on the stroke.
TEST(Bitmap, ThickDotIsSmallBlock) {
  MemPS m(16, 16);
  GpiSetLineWidth(m.hps, LINEWIDTH_THICK);
  POINTL a{6, 9}, b{8, 9};
  GpiMove(m.hps, &a);
  GpiLine(m.hps, &b);
  platformtest::Ink ink = platformtest::InkOf(m.hbm);
  EXPECT_EQ(ink.count, 4);
  EXPECT_EQ(ink.Height(), 2);
  EXPECT_EQ(ink.Width(), 2);
  EXPECT_EQ(ink.xMin, 6);
  EXPECT_EQ(ink.yMax, 9);
}

// Every bit alignment of source and target, short and long spans, both raster
// operations, over a target with a pattern of its own: each pixel inside the
// target rectangle is the (inverted) source pixel, every other keeps its value.
TEST(Bitmap, BitBltEveryAlignment) {
  constexpr int W = 150;
  MemPS src(W, 2), dst(W, 2);
  for (int x = 0; x < W; ++x) {  // irregular patterns, different in both
    RECTL a{x, 0, x + 1, 1}, b{x, 1, x + 1, 2};
    if ((x * 37 + 11) % 7 < 3) WinFillRect(src.hps, &a, CLR_BLACK);
    if ((x * 13 + 5) % 5 < 2) WinFillRect(src.hps, &b, CLR_BLACK);
  }
  int bad = 0;
  for (LONG rop : {ROP_SRCCOPY, ROP_NOTSRCCOPY})
    for (int dx = 0; dx < 9; ++dx)
      for (int sx = 0; sx < 9; ++sx)
        for (int n : {1, 5, 8, 13, 64, 120, W - 9}) {
          RECTL all{0, 0, W, 2};
          WinFillRect(dst.hps, &all, CLR_BACKGROUND);
          for (int x = 0; x < W; x += 3) {
            RECTL r{x, 0, x + 1, 2};
            WinFillRect(dst.hps, &r, CLR_BLACK);
          }
          POINTL pts[3] = {{dx, 0}, {dx + n, 2}, {sx, 0}};
          GpiBitBlt(dst.hps, src.hps, 3, pts, rop, BBO_IGNORE);
          for (int y = 0; y < 2; ++y)
            for (int x = 0; x < W; ++x) {
              const bool inside = x >= dx && x < dx + n && x - dx + sx < W;
              int want = inside ? src.At(x - dx + sx, y) : (x % 3 == 0);
              if (inside && rop == ROP_NOTSRCCOPY) want = 1 - want;
              bad += dst.At(x, y) != want;
            }
          ASSERT_EQ(bad, 0) << "rop " << rop << " dx " << dx << " sx " << sx << " n " << n;
        }
}

// Bit-block copies: SRCCOPY keeps each pixel's colour (mapped to the target's
// table), NOTSRCCOPY inverts the bits.
TEST(Bitmap, BitBltColourSemantics) {
  MemPS src(16, 4);
  RECTL r{0, 0, 3, 4};
  WinFillRect(src.hps, &r, CLR_BLACK);  // columns 0..2 black
  POINTL pts[3] = {{0, 0}, {16, 4}, {0, 0}};

  MemPS copy(16, 4);
  EXPECT_EQ(GpiBitBlt(copy.hps, src.hps, 3, pts, ROP_SRCCOPY, BBO_IGNORE), 1);
  EXPECT_EQ(copy.At(2, 3), 1);
  EXPECT_EQ(copy.At(3, 3), 0);
  EXPECT_EQ(copy.Count(), 12);

  MemPS inv(16, 4);
  GpiBitBlt(inv.hps, src.hps, 3, pts, ROP_NOTSRCCOPY, BBO_IGNORE);
  EXPECT_EQ(inv.At(2, 3), 0);
  EXPECT_EQ(inv.At(3, 3), 1);
  EXPECT_EQ(inv.Count(), 64 - 12);

  // A window surface has the table {0: black, 1: white}: the formula image
  // copied with NOTSRCCOPY shows black strokes on white...
  HPS surf = platform::CreateSurfacePS(16, 4, nullptr, nullptr);
  ASSERT_NE(surf, 0u);
  HBITMAP sb = platform::BitmapOfPS(surf);
  platform::BitmapView v;
  ASSERT_TRUE(platform::ViewBitmap(sb, &v));
  EXPECT_TRUE(SameColor(v.colors[0], kBlack));
  EXPECT_TRUE(SameColor(v.colors[1], kWhite));
  EXPECT_EQ(platform::PixelAt(sb, 0, 0), 1);  // cleared to white
  RECTL whole{0, 0, 16, 4};
  WinFillRect(surf, &whole, CLR_BLACK);
  EXPECT_EQ(platform::PixelAt(sb, 0, 0), 0);
  GpiBitBlt(surf, src.hps, 3, pts, ROP_NOTSRCCOPY, BBO_IGNORE);
  EXPECT_EQ(platform::PixelAt(sb, 0, 0), 0);   // black stroke -> black
  EXPECT_EQ(platform::PixelAt(sb, 5, 0), 1);   // white ground -> white
  // ...and so does SRCCOPY, which keeps colours whatever the bit values.
  WinFillRect(surf, &whole, CLR_BLACK);
  GpiBitBlt(surf, src.hps, 3, pts, ROP_SRCCOPY, BBO_IGNORE);
  EXPECT_EQ(platform::PixelAt(sb, 0, 0), 0);   // black
  EXPECT_EQ(platform::PixelAt(sb, 5, 0), 1);   // white
  // Back from the surface into a memory bitmap by colour: the same picture.
  MemPS back(16, 4);
  GpiBitBlt(back.hps, surf, 3, pts, ROP_SRCCOPY, BBO_IGNORE);
  EXPECT_EQ(back.Count(), 12);
  EXPECT_EQ(back.At(2, 0), 1);
  EXPECT_TRUE(GpiDestroyPS(surf));
  EXPECT_FALSE(platform::ViewBitmap(sb, &v));  // the surface's bitmap went with it

  EXPECT_EQ(GpiBitBlt(copy.hps, src.hps, 3, pts, 0x66, BBO_IGNORE), 0);  // unknown raster operation
  EXPECT_EQ(GpiBitBlt(copy.hps, 0, 3, pts, ROP_SRCCOPY, BBO_IGNORE), 0);
}

// Points: target lower-left, target upper-right (exclusive), source lower-left;
// clipped to both bitmaps; unaligned bit offsets.
TEST(Bitmap, BitBltPointsAndClipping) {
  MemPS src(40, 10);
  POINTL p{0, 0};
  RECTL dot{9, 3, 10, 4};  // one pixel at (9, 3)
  WinFillRect(src.hps, &dot, CLR_BLACK);
  struct Case { const char* id; POINTL pts[3]; int expectX, expectY; };
  const Case cases[] = {
      {"same place", {{0, 0}, {40, 10}, {0, 0}}, 9, 3},
      {"shift right", {{5, 2}, {40, 10}, {0, 0}}, 14, 5},
      {"source offset", {{0, 0}, {40, 10}, {7, 1}}, 2, 2},
      {"odd offset", {{13, 0}, {40, 10}, {3, 0}}, 19, 3},
      {"negative source", {{0, 0}, {40, 10}, {-20, 0}}, 29, 3},
  };
  for (const Case& c : cases) {
    MemPS dst(40, 10);
    GpiBitBlt(dst.hps, src.hps, 3, c.pts, ROP_SRCCOPY, BBO_IGNORE);
    EXPECT_EQ(dst.Count(), 1) << c.id;
    EXPECT_EQ(dst.At(c.expectX, c.expectY), 1) << c.id;
  }
  // Copy clipped away entirely: nothing changes.
  MemPS dst(40, 10);
  POINTL away[3] = {{0, 0}, {5, 5}, {100, 100}};
  EXPECT_EQ(GpiBitBlt(dst.hps, src.hps, 3, away, ROP_NOTSRCCOPY, BBO_IGNORE), 1);
  EXPECT_EQ(dst.Count(), 0);
  // A target area smaller than the source copies only that area.
  RECTL all{0, 0, 40, 10};
  WinFillRect(src.hps, &all, CLR_BLACK);
  POINTL part[3] = {{3, 2}, {11, 5}, {0, 0}};
  GpiBitBlt(dst.hps, src.hps, 3, part, ROP_SRCCOPY, BBO_IGNORE);
  platformtest::Ink ink = platformtest::InkOf(dst.hbm);
  EXPECT_EQ(ink.count, 24);
  EXPECT_EQ(ink.xMin, 3);
  EXPECT_EQ(ink.xMax, 10);
  EXPECT_EQ(ink.yMin, 2);
  EXPECT_EQ(ink.yMax, 4);
  (void)p;
}

TEST(Bitmap, BitBltWithinOneBitmapOverlapping) {
  MemPS m(32, 4);
  RECTL r{0, 0, 4, 1};
  WinFillRect(m.hps, &r, CLR_BLACK);  // pixels 0..3 of row 0
  POINTL pts[3] = {{2, 0}, {32, 4}, {0, 0}};
  GpiBitBlt(m.hps, m.hps, 3, pts, ROP_SRCCOPY, BBO_IGNORE);
  // The source is read before it is overwritten: 0..5 black, nothing smeared.
  EXPECT_EQ(m.Count(), 6);
  EXPECT_EQ(m.At(5, 0), 1);
  EXPECT_EQ(m.At(6, 0), 0);
}

// Scan lines: bottom line first, 4-byte rows, leftmost pixel in the top bit,
// the colour table behind the 12-byte header.
TEST(Bitmap, QueryBitmapBitsLayout) {
  MemPS m(10, 3);
  RECTL left{0, 0, 1, 1}, right{9, 2, 10, 3};
  WinFillRect(m.hps, &left, CLR_BLACK);   // bottom-left pixel
  WinFillRect(m.hps, &right, CLR_BLACK);  // top-right pixel
  std::vector<BYTE> buf(3 * 4, 0xAA);
  BITMAPINFO bmi{};
  bmi.cbFix = 12;
  EXPECT_EQ(GpiQueryBitmapBits(m.hps, 0, 3, buf.data(), &bmi), 3);
  const std::vector<BYTE> want = {0x80, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0, 0};
  EXPECT_EQ(buf, want);
  EXPECT_TRUE(SameColor(bmi.argbColor[0], kWhite));
  EXPECT_TRUE(SameColor(bmi.argbColor[1], kBlack));
  // Part of the lines, and a range past the top.
  std::vector<BYTE> top(4, 0);
  EXPECT_EQ(GpiQueryBitmapBits(m.hps, 2, 5, top.data(), &bmi), 1);
  EXPECT_EQ(top[1], 0x40);
  EXPECT_EQ(GpiQueryBitmapBits(m.hps, 3, 1, top.data(), &bmi), 0);
  // The padding bits stay clear after full-width operations.
  RECTL all{0, 0, 10, 3};
  WinFillRect(m.hps, &all, CLR_BLACK);
  GpiQueryBitmapBits(m.hps, 0, 3, buf.data(), &bmi);
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[1], 0xC0);
  EXPECT_EQ(buf[2], 0);
}

// Initial bits and colours given at creation, in the same layout.
TEST(Bitmap, CreateWithInitialData) {
  BITMAPINFOHEADER2 hdr{};
  hdr.cbFix = sizeof hdr;
  hdr.cx = 8;
  hdr.cy = 2;
  hdr.cPlanes = 1;
  hdr.cBitCount = 1;
  const BYTE bits[8] = {0x81, 0, 0, 0, 0x0F, 0, 0, 0};
  BITMAPINFO info{12, 8, 2, 1, 1, {{0, 0, 0}, {255, 255, 255}}};
  HBITMAP h = GpiCreateBitmap(0, &hdr, 0, bits, &info);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(platform::PixelAt(h, 0, 0), 1);
  EXPECT_EQ(platform::PixelAt(h, 1, 0), 0);
  EXPECT_EQ(platform::PixelAt(h, 7, 1), 1);
  platform::BitmapView v;
  platform::ViewBitmap(h, &v);
  EXPECT_TRUE(SameColor(v.colors[0], kBlack));
  EXPECT_TRUE(GpiDeleteBitmap(h));
  hdr.cBitCount = 8;
  EXPECT_EQ(GpiCreateBitmap(0, &hdr, 0, nullptr, nullptr), 0u);
}

// Selection: GpiSetBitmap returns the previous bitmap; deleting a selected
// bitmap deselects it; a bitmap outlives the space and context it was drawn in.
TEST(Bitmap, SelectionAndLifetimes) {
  DEVOPENSTRUC dop{};
  HDC dc = DevOpenDC(0, OD_MEMORY, "*", 8, &dop, 0);
  SIZEL page{10, 10};
  HPS ps = GpiCreatePS(0, dc, &page, PU_PELS | GPIA_ASSOC);
  ASSERT_NE(ps, 0u);
  EXPECT_EQ(GpiCreatePS(0, dc, &page, PU_PELS | GPIA_ASSOC), 0u);  // context taken
  BITMAPINFOHEADER2 hdr{};
  hdr.cbFix = sizeof hdr;
  hdr.cx = 4;
  hdr.cy = 4;
  hdr.cPlanes = 1;
  hdr.cBitCount = 1;
  HBITMAP a = GpiCreateBitmap(ps, &hdr, 0, nullptr, nullptr);
  HBITMAP b = GpiCreateBitmap(ps, &hdr, 0, nullptr, nullptr);
  EXPECT_EQ(GpiSetBitmap(ps, a), 0u);
  EXPECT_EQ(GpiSetBitmap(ps, b), a);
  EXPECT_TRUE(GpiDeleteBitmap(b));
  EXPECT_EQ(platform::BitmapOfPS(ps), 0u);
  RECTL r{0, 0, 4, 4};
  EXPECT_FALSE(WinFillRect(ps, &r, CLR_BLACK));  // nothing selected
  GpiSetBitmap(ps, a);
  WinFillRect(ps, &r, CLR_BLACK);
  GpiSetBitmap(ps, 0);
  EXPECT_TRUE(GpiAssociate(ps, 0));
  EXPECT_TRUE(GpiDestroyPS(ps));
  EXPECT_EQ(DevCloseDC(dc), 1);
  EXPECT_EQ(platform::PixelAt(a, 3, 3), 1);
  EXPECT_TRUE(GpiDeleteBitmap(a));
  EXPECT_FALSE(GpiDeleteBitmap(a));
}

// A window surface reports each drawing call, and can be resized.
TEST(Bitmap, SurfaceChangeCallbackAndResize) {
  int changes = 0;
  HPS s = platform::CreateSurfacePS(30, 20, [](void* u) { ++*static_cast<int*>(u); }, &changes);
  ASSERT_NE(s, 0u);
  RECTL r{0, 0, 5, 5};
  WinFillRect(s, &r, CLR_BLACK);
  POINTL a{0, 0}, b{3, 3};
  GpiMove(s, &a);
  GpiLine(s, &b);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(platform::PixelAt(platform::BitmapOfPS(s), 0, 0), 0);  // black in a surface
  // Characters are drawn in black as well (index 0 here), in the default font.
  RECTL clear{0, 0, 30, 20};
  WinFillRect(s, &clear, CLR_BACKGROUND);
  POINTL at{2, 4};
  GpiCharStringAt(s, &at, 1, "x");
  EXPECT_EQ(changes, 4);
  int black = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) black += platform::PixelAt(platform::BitmapOfPS(s), x, y) == 0;
  EXPECT_GT(black, 10);
  ASSERT_TRUE(platform::ResizeSurfacePS(s, 50, 40));
  HBITMAP hb = platform::BitmapOfPS(s);
  platform::BitmapView v;
  ASSERT_TRUE(platform::ViewBitmap(hb, &v));
  EXPECT_EQ(v.width, 50);
  EXPECT_EQ(v.height, 40);
  EXPECT_EQ(platform::PixelAt(hb, 0, 0), 1);
  EXPECT_EQ(GpiSetBitmap(s, 0), 0u);  // a surface keeps its bitmap
  EXPECT_EQ(platform::BitmapOfPS(s), hb);
  GpiDestroyPS(s);
}

}  // namespace
