// One key stroke's worth of work on a large formula: the layout pass followed
// by the off-screen redraw (CalcFormular + DrawView(EqView, 0)), and the layout pass
// alone, on formulas of about 100, 1,000 and 10,000 items at 100 and 300 dpi;
// the window's key stroke in both styles.
// Results and the command that reproduces them: bench/README.md.
#include <benchmark/benchmark.h>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/MathLayout.h"
#include "display/View.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "editor/FileOps.h"
#include "editor/Process.h"
#include "editor/Undo.h"
#include "editor/structs.h"
#include "export/Cairo.h"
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
    DrawView(EqView, 0);
  }
  state.counters["items"] = (double)items;
  state.counters["image_px"] = (double)EqView.image.xRight * EqView.image.yTop;
  state.SetComplexityN(items);
  tb::Clear();
}

void BM_Layout(benchmark::State& state) {
  Prepare((unsigned)state.range(1));
  const long items = BuildFormula(state.range(0));
  const Metrics screen = ScreenMetrics();
  for (auto _ : state) benchmark::DoNotOptimize(LayoutFormel(Formel, screen));
  state.counters["items"] = (double)items;
  tb::Clear();
}

// One key stroke in the desktop editor on a large formula: a character typed
// at the caret in the middle of the formula (inserted, laid out, the window's
// part of the image drawn, the caret placed), then taken back with Backspace:
// two key strokes an iteration. The window is a 640 x 480 surface. The same
// in Math style (BM_MathKey): the view's Math layout (the lines the key did
// not touch kept from the layout before) and, with window:1, its page drawn
// by the bitmap export's painter; window:0 is the key without a window (the
// layouts only).
void KeyInWindow(benchmark::State& state, unsigned style, bool withWindow) {
  Prepare(100);
  const long items = BuildFormula(state.range(0));
  Formel->Style = style;
  if (style == StyleMath) InstallMathPagePainter();
  HPS window = withWindow ? platform::CreateSurfacePS(640, 480, nullptr, nullptr) : 0;
  EqView.window = window;
  EqView.rect = {0, 0, 640, 480};
  CurrentLine = Formel->FirstLine;
  for (unsigned i = 0; i < Formel->NrOfLines / 2 && CurrentLine->NextLine; ++i) CurrentLine = CurrentLine->NextLine;
  CurrentItem = CurrentLine->FirstItem->NextItem;
  CurrentFont = FontNormal;
  CurrentSize = SizeLarge;
  FirstTime = 0;
  CalcFormular();
  for (auto _ : state) {
    ProcessKeyboard('q', 0, 0);
    ProcessKeyboard(8, 0, 0);
  }
  if (style == StyleMath && !EqView.math.font) state.SkipWithError("no math font");
  state.counters["items"] = (double)items;
  state.counters["per_key_ms"] = benchmark::Counter(2.0 * (double)state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  EqView.window = 0;
  if (window) GpiDestroyPS(window);
  Formel->Style = StyleClassic;
  MathPagePainter = nullptr;
  tb::Clear();
}

void BM_KeyInWindow(benchmark::State& state) { KeyInWindow(state, StyleClassic, true); }
void BM_MathKey(benchmark::State& state) { KeyInWindow(state, StyleMath, state.range(1) != 0); }

BENCHMARK(BM_KeyInWindow)->ArgName("items")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MathKey)->ArgNames({"items", "window"})->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// Recording one undo step around a typed character at the end of the last
// line (then taken back with Backspace): the copy of the caret's top-level
// line and its neighbours and its place in the history (which stays within
// its memory bound, so old steps are released too); record:0 is the same
// without the step, to compare with the key's own work (layouts only here;
// BM_KeyInWindow is a whole key stroke with the window's image).
void TypeAtEnd(long items, bool record) {
  LineStruct* last = Formel->FirstLine;
  while (last->NextLine) last = last->NextLine;
  CurrentLine = last;
  CurrentItem = last->FirstItem;
  while (CurrentItem->NextItem) CurrentItem = CurrentItem->NextItem;
  (void)items;
  if (record) {
    EditStep step;
    ProcessKeyboard('a', 0, 0);
  } else {
    ProcessKeyboard('a', 0, 0);
  }
  ProcessKeyboard(8, 0, 0);  // back to the same size
}

// All in one top-level line: the groups of MixedLine side by side.
long BuildOneLine(long n) {
  tb::Items items;
  long count = 1;
  while (count < n) {
    items.push_back(tb::Char('x', SizeLarge, FontItalic));
    items.push_back(tb::Script(tb::Line({tb::Char('2', SizeSmall)}), nullptr));
    items.push_back(tb::Char('+'));
    items.push_back(tb::Fraction(tb::Line({tb::Char('1')}), tb::Line({tb::Char('y', SizeLarge, FontItalic)})));
    count += 1 + 4 + 1 + 6;
  }
  tb::Install({tb::Line(items)});
  return CountItems(Formel->FirstLine);
}

void BM_RecordStep(benchmark::State& state) {
  Prepare(100);
  const long items = state.range(2) ? BuildOneLine(state.range(0)) : BuildFormula(state.range(0));
  FirstTime = 0;
  for (auto _ : state) TypeAtEnd(items, state.range(1) != 0);
  state.counters["items"] = (double)items;
  ClearHistory();
  tb::Clear();
}

BENCHMARK(BM_RecordStep)
    ->ArgNames({"items", "record", "oneline"})
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// One key stroke at the bottom of brackets nested to the given depth (up to
// the nesting limit): every level draws its own tall bracket glyphs, which the
// glyph cache keeps, so a redraw rasterises none ("rasterised" per redraw).
void BM_RedrawNestedBrackets(benchmark::State& state) {
  Prepare(100);
  LineStruct* line = tb::Line(tb::Text("x"));
  for (long d = 0; d < state.range(0); ++d) line = tb::Line({tb::Brackets(line), tb::Char('+')});
  tb::Install({line});
  CalcFormular();
  DrawView(EqView, 0);
  const unsigned long before = platform::GlyphsRasterised();
  for (auto _ : state) {
    CalcFormular();
    DrawView(EqView, 0);
  }
  state.counters["rasterised"] =
      benchmark::Counter((double)(platform::GlyphsRasterised() - before), benchmark::Counter::kAvgIterations);
  tb::Clear();
}

BENCHMARK(BM_RedrawNestedBrackets)->ArgName("depth")->Arg(10)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw)->ArgNames({"items", "dpi"})->ArgsProduct({{100, 1000, 10000}, {100, 300}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout)->ArgNames({"items", "dpi"})->ArgsProduct({{100, 1000, 10000}, {100, 300}})->Unit(benchmark::kMicrosecond);

}  // namespace
