// The graphics layer without memory: a bitmap, a window surface, the row
// buffer of a copy within one bitmap and a glyph that cannot be made are each
// reported as a failure of the platform call (armed through platform/fault.h),
// nothing half-made is left behind, and the next call succeeds. Also the glyph
// cache: a stretched glyph is rasterised once per (face, code, box).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "platform/pmgpi.h"
#include "support/platform_support.h"

namespace {

class Memory : public ::testing::Test {
 protected:
  void SetUp() override { platformtest::ResetPlatform(); }
  void TearDown() override {
    fault::FailBitmapAt(0);
    fault::FailGlyphAt(0);
  }
};

BITMAPINFOHEADER2 Header(long w, long h) {
  BITMAPINFOHEADER2 hdr{};
  hdr.cbFix = sizeof hdr;
  hdr.cx = w;
  hdr.cy = h;
  hdr.cPlanes = 1;
  hdr.cBitCount = 1;
  return hdr;
}

// A memory space whose lcid 1 is the face, drawing with a w x h box.
void UseFont(HPS hps, const char* face, int bw, int bh) {
  FATTRS fat{};
  fat.usRecordLength = 56;
  fat.usCodePage = 65400;
  fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
  std::strncpy(fat.szFacename, face, FACESIZE - 1);
  GpiCreateLogFont(hps, nullptr, 1, &fat);
  GpiSetCharSet(hps, 1);
  SIZEF box{MAKEFIXED(bw, 0), MAKEFIXED(bh, 0)};
  GpiSetCharBox(hps, &box);
}

std::vector<BYTE> Bits(HBITMAP hbm) {
  platform::BitmapView v;
  platform::ViewBitmap(hbm, &v);
  return std::vector<BYTE>(v.bits, v.bits + (size_t)v.stride * v.height);
}

// Bitmaps: creation with and without initial data, the window surface and its
// resize each fail once when armed, then work.
TEST_F(Memory, BitmapCreationFailsAsACall) {
  platformtest::MemPS ps(40, 40);
  const BITMAPINFOHEADER2 hdr = Header(300, 200);
  std::vector<BYTE> data(40 * 200, 0xFF);
  fault::FailBitmapAt(1);
  EXPECT_EQ(GpiCreateBitmap(ps.hps, &hdr, 0, nullptr, nullptr), 0u);
  fault::FailBitmapAt(1);
  EXPECT_EQ(GpiCreateBitmap(ps.hps, &hdr, 0, data.data(), nullptr), 0u);
  HBITMAP ok = GpiCreateBitmap(ps.hps, &hdr, 0, nullptr, nullptr);
  EXPECT_NE(ok, 0u);
  GpiDeleteBitmap(ok);

  fault::FailBitmapAt(1);
  EXPECT_EQ(platform::CreateSurfacePS(64, 48, nullptr, nullptr), 0u);
  HPS surface = platform::CreateSurfacePS(64, 48, nullptr, nullptr);
  ASSERT_NE(surface, 0u);
  fault::FailBitmapAt(1);
  EXPECT_FALSE(platform::ResizeSurfacePS(surface, 128, 96));
  platform::BitmapView v;
  ASSERT_TRUE(platform::ViewBitmap(platform::BitmapOfPS(surface), &v));
  EXPECT_EQ(v.width, 64) << "the old surface bitmap stays when the new one fails";
  EXPECT_TRUE(platform::ResizeSurfacePS(surface, 128, 96));
  GpiDestroyPS(surface);
}

// A copy within one bitmap buffers its rows first: without memory for them the
// call fails and the bitmap is unchanged.
TEST_F(Memory, OverlappingCopyWithoutBufferDrawsNothing) {
  platformtest::MemPS ps(64, 64);
  RECTL r{0, 0, 20, 20};
  WinFillRect(ps.hps, &r, CLR_BLACK);
  const std::vector<BYTE> before = Bits(ps.hbm);
  POINTL pts[3] = {{10, 10}, {40, 40}, {0, 0}};
  fault::FailBitmapAt(1);
  EXPECT_EQ(GpiBitBlt(ps.hps, ps.hps, 3, pts, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
  EXPECT_EQ(Bits(ps.hbm), before);
  EXPECT_EQ(GpiBitBlt(ps.hps, ps.hps, 3, pts, ROP_SRCCOPY, BBO_IGNORE), 1);
  EXPECT_NE(Bits(ps.hbm), before);
}

// A glyph that cannot be made: the string call and the width query report
// failure, the glyph is missing from the picture but not cached as empty, so
// the same call draws it afterwards.
TEST_F(Memory, GlyphWithoutMemoryFailsTheCall) {
  platformtest::MemPS ps(200, 100);
  UseFont(ps.hps, "Times New Roman", 31, 29);  // a box no other test uses
  const std::vector<BYTE> blank = Bits(ps.hbm);
  POINTL p{10, 50};
  fault::FailGlyphAt(1);
  EXPECT_EQ(GpiCharStringAt(ps.hps, &p, 1, "W"), GPI_ERROR);
  EXPECT_EQ(Bits(ps.hbm), blank);
  EXPECT_EQ(GpiCharStringAt(ps.hps, &p, 1, "W"), 1);
  EXPECT_NE(Bits(ps.hbm), blank);

  LONG widths[2] = {-1, -1};
  UseFont(ps.hps, "Times New Roman", 33, 29);
  fault::FailGlyphAt(2);
  EXPECT_EQ(GpiQueryWidthTable(ps.hps, 'A', 2, widths), FALSE);
  EXPECT_GT(widths[0], 0);
  EXPECT_EQ(widths[1], 0);
  EXPECT_EQ(GpiQueryWidthTable(ps.hps, 'A', 2, widths), TRUE);
  EXPECT_GT(widths[1], 0);
}

// Stretched glyphs (the tall boxes of brackets and integrals) are rasterised
// once per (face, code, width, height): drawing a column of ever taller
// brackets a second time rasterises nothing.
TEST_F(Memory, StretchedGlyphsAreCached) {
  platformtest::MemPS ps(400, 2000);
  auto column = [&] {
    for (int h = 24; h < 1800; h += 17) {
      UseFont(ps.hps, "Symbol Set", 24, h);
      POINTL p{10 + h / 10, 1900};
      GpiCharStringAt(ps.hps, &p, 2, "\xe6\xf2");  // bracket piece, integral
    }
  };
  const unsigned long before = platform::GlyphsRasterised();
  column();
  const unsigned long first = platform::GlyphsRasterised() - before;
  EXPECT_GE(first, 2u * ((1800 - 24) / 17));
  column();
  EXPECT_EQ(platform::GlyphsRasterised() - before, first) << "a redraw rasterised again";
}

}  // namespace
