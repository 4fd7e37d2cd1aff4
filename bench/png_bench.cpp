// The pictures of a --list run to 300-dpi PNG, in-process: each of the four
// small formulas of bench/compare.sh's case c (x^{12}+y, \frac{12}{2},
// a_{12}+b, and a12 for \alpha 12) laid out, drawn and compressed as a PNG file's bytes
// (PngBytes, transparent), one formula after the other; and the compressor
// alone on the filtered rows of a picture of that size. The formulas are
// typed once, before the timing.
// Results and the command that reproduces them: bench/README.md.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/empty_formula.h"
#include "editor/Commands.h"
#include "editor/Process.h"
#include "export/Cairo.h"
#include "export/Deflate.h"

namespace {

// Keys as vurk2-batch sends them: a letter or digit, or a scan code.
struct Key {
  unsigned char ch, scan;
};
constexpr unsigned char F2 = 0x3C, F3 = 0x3D, F5 = 0x3F, Right = 0x4D;

void Press(const std::vector<Key>& keys) {
  for (const Key& k : keys) ProcessKeyboard(k.scan == Right ? 0xE0 : k.ch, k.scan, 0);
}

void BM_SmallPng(benchmark::State& state) {
  const std::vector<Key> shapes[4] = {
      {{'x', 0}, {0, F3}, {'1', 0}, {'2', 0}, {0, Right}, {'+', 0}, {'y', 0}},
      {{0, F5}, {'1', 0}, {'2', 0}, {0, Right}, {'2', 0}},
      {{'a', 0}, {0, F2}, {'1', 0}, {'2', 0}, {0, Right}, {'+', 0}, {'b', 0}},
      {{'a', 0}, {'1', 0}, {'2', 0}},
  };
  StartEmptyFormula();
  Press(shapes[(size_t)state.range(0)]);
  std::string out;
  for (auto _ : state) {
    if (!PngBytes(300, false, &out).ok) state.SkipWithError("no PNG");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  ReleaseFormula();
}
BENCHMARK(BM_SmallPng)->ArgName("shape")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Rows of a 150 x 110 grey and alpha picture: blank, with soft-edged strokes
// and a bar, as the small formulas give.
std::vector<unsigned char> PictureRows(int w, int h) {
  const size_t rowBytes = 1 + 2 * (size_t)w;
  std::vector<unsigned char> rows(rowBytes * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned a = 0;
      if (y >= 50 && y < 58 && x > 10 && x < 140) a = 255;                           // a bar
      else if ((x - y / 3) % 23 == 0 || (x + y / 2) % 31 == 0) a = (x * 37 + y) & 255;  // soft strokes
      rows[y * rowBytes + 2 + 2 * x] = (unsigned char)a;
    }
  return rows;
}

void BM_DeflatePicture(benchmark::State& state) {
  const int w = 150, h = 110;
  const std::vector<unsigned char> rows = PictureRows(w, h);
  std::string out;
  for (auto _ : state) {
    out.clear();
    ZlibPictureStream(rows.data(), rows.size(), 1 + 2 * (size_t)w, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t)rows.size());
}
BENCHMARK(BM_DeflatePicture)->Unit(benchmark::kMicrosecond);

}  // namespace
