// One key stroke's worth of work on a large formula: the layout pass followed
// by the off-screen redraw (CalcFormular + WriteLines(0)), and the layout pass
// alone, on formulas of about 100, 1,000 and 10,000 items at 100 and 300 dpi.
// Results and the command that reproduces them: bench/README.md.
#include <benchmark/benchmark.h>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "platform/pmgpi.h"

// The tree builder of the tests, compiled in here so that the benchmark
// builds the same trees without linking the test library.
#include "tests/support/treebuild.cpp"

namespace {

// Items in a line and everything nested in it, end items included.
long CountItems(const LineStruct* line) {
  long n = 0;
  for (const ItemStruct* it = line->FirstItem; it; it = it->NextItem) {
    ++n;
    for (const LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
      if (sub) n += CountItems(sub);
  }
  return n;
}

// A top-level line of about 100 items: a bracket pair, then eight groups of
// x squared, a plus, a fraction 1 over y, a minus and a c.
LineStruct* MixedLine() {
  tb::Items items{tb::Brackets(tb::Line(tb::Text("a+b")))};
  for (int k = 0; k < 8; ++k) {
    items.push_back(tb::Char('x', SizeLarge, FontItalic));
    items.push_back(tb::Script(tb::Line({tb::Char('2', SizeSmall)}), nullptr));
    items.push_back(tb::Char('+'));
    items.push_back(tb::Fraction(tb::Line({tb::Char('1')}), tb::Line({tb::Char('y', SizeLarge, FontItalic)})));
    items.push_back(tb::Char('-'));
    items.push_back(tb::Char(0x61, SizeLarge, FontGreek));
  }
  return tb::Line(items);
}

// Installs a formula of at least n items (one line of the mix for every ~100); returns the count.
long BuildFormula(long n) {
  std::vector<LineStruct*> lines;
  long count = 0;
  while (count < n) {
    lines.push_back(MixedLine());
    count += CountItems(lines.back());
  }
  tb::Install(lines);
  return count;
}

void Prepare(unsigned dpi) {
  static bool fonts = false;
  if (!fonts) {
    if (!hpsMemory) CreateMemoryResources();
    GetVurkFonts();
    fonts = true;
  }
  SetWorkingResolution(dpi);
}

void BM_Redraw(benchmark::State& state) {
  Prepare((unsigned)state.range(1));
  const long items = BuildFormula(state.range(0));
  for (auto _ : state) {
    CalcFormular();
    WriteLines(0);
  }
  state.counters["items"] = (double)items;
  state.counters["image_px"] = (double)bmpRecl.xRight * bmpRecl.yTop;
  state.SetComplexityN(items);
  tb::Clear();
}

void BM_Layout(benchmark::State& state) {
  Prepare((unsigned)state.range(1));
  const long items = BuildFormula(state.range(0));
  for (auto _ : state) {
    CalcFormular();
    benchmark::DoNotOptimize(FormelSize);
  }
  state.counters["items"] = (double)items;
  tb::Clear();
}

// One key stroke at the bottom of brackets nested to the given depth (up to
// the nesting limit): every level draws its own tall bracket glyphs, which the
// glyph cache keeps, so a redraw rasterises none ("rasterised" per redraw).
void BM_RedrawNestedBrackets(benchmark::State& state) {
  Prepare(100);
  LineStruct* line = tb::Line(tb::Text("x"));
  for (long d = 0; d < state.range(0); ++d) line = tb::Line({tb::Brackets(line), tb::Char('+')});
  tb::Install({line});
  CalcFormular();
  WriteLines(0);
  const unsigned long before = platform::GlyphsRasterised();
  for (auto _ : state) {
    CalcFormular();
    WriteLines(0);
  }
  state.counters["rasterised"] =
      benchmark::Counter((double)(platform::GlyphsRasterised() - before), benchmark::Counter::kAvgIterations);
  tb::Clear();
}

BENCHMARK(BM_RedrawNestedBrackets)->ArgName("depth")->Arg(10)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw)->ArgNames({"items", "dpi"})->ArgsProduct({{100, 1000, 10000}, {100, 300}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout)->ArgNames({"items", "dpi"})->ArgsProduct({{100, 1000, 10000}, {100, 300}})->Unit(benchmark::kMicrosecond);

}  // namespace
