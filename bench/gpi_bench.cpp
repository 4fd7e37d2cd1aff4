// Drawing-layer costs behind a full redraw: cached glyphs at a fixed and at a
// stretched box, the width table, and the image copy into a window surface.
#include <benchmark/benchmark.h>

#include <cstring>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "platform/pmgpi.h"

namespace {

// An off-screen space with a large bitmap and the twenty fonts.
struct Scene {
  HPS hps = 0;
  HBITMAP hbm = 0;
  Scene() {
    if (!hpsMemory) CreateMemoryResources();
    GetVurkFonts();
    hps = hpsMemory;
    BITMAPINFOHEADER2 hdr{};
    hdr.cbFix = sizeof hdr;
    hdr.cx = 4000;
    hdr.cy = 600;
    hdr.cPlanes = 1;
    hdr.cBitCount = 1;
    hbm = GpiCreateBitmap(hps, &hdr, 0, nullptr, nullptr);
    HBITMAP old = GpiSetBitmap(hps, hbm);
    GpiDeleteBitmap(old);
  }
};
Scene& TheScene() {
  static Scene s;
  return s;
}

// 10,000 characters of mixed fonts and sizes, box and font set per glyph as
// the renderer does.
void BM_DrawTenThousandGlyphs(benchmark::State& state) {
  Scene& sc = TheScene();
  const char text[] = "x+y=ab2(c-d)WQ";
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      long font = i % 5, size = (i / 5) % 4;
      SIZEF box{MAKEFIXED(Heights[size], 0), MAKEFIXED(Heights[size], 0)};
      GpiSetCharBox(sc.hps, &box);
      GpiSetCharSet(sc.hps, FontLcid(font, size));
      POINTL p{(i * 17) % 3900, 30 + (i / 230) * 12 % 540};
      GpiCharStringAt(sc.hps, &p, 1, &text[i % (sizeof text - 1)]);
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DrawTenThousandGlyphs)->Unit(benchmark::kMillisecond);

// A growing bracket: the same glyph at many stretched heights (first use
// rasterises, later uses hit the cache).
void BM_StretchedGlyphs(benchmark::State& state) {
  Scene& sc = TheScene();
  GpiSetCharSet(sc.hps, FontLcid(0, 0));
  for (auto _ : state) {
    for (int h = 24; h < 124; ++h) {
      SIZEF box{MAKEFIXED(24, 0), MAKEFIXED(h, 0)};
      GpiSetCharBox(sc.hps, &box);
      POINTL p{h * 10, 200};
      GpiCharStringAt(sc.hps, &p, 1, "(");
    }
  }
}
BENCHMARK(BM_StretchedGlyphs)->Unit(benchmark::kMicrosecond);

void BM_WidthTable(benchmark::State& state) {
  TheScene();
  for (auto _ : state) GetAllFontWidths();
}
BENCHMARK(BM_WidthTable)->Unit(benchmark::kMillisecond);

// The formula image copied inverted into a 1280 x 600 window surface at an
// unaligned offset.
void BM_BlitToSurface(benchmark::State& state) {
  Scene& sc = TheScene();
  HPS surf = platform::CreateSurfacePS(1280, 600, nullptr, nullptr);
  POINTL pts[3] = {{0, 0}, {1280, 600}, {3, 0}};
  for (auto _ : state) GpiBitBlt(surf, sc.hps, 3, pts, ROP_NOTSRCCOPY, BBO_IGNORE);
  GpiDestroyPS(surf);
}
BENCHMARK(BM_BlitToSurface)->Unit(benchmark::kMicrosecond);

}  // namespace
