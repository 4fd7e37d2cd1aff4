// The LaTeX reader on a long formula: a 2,000-term sum x_{1}+x_{2}+...+x_{2000}
// read, laid out and drawn at the caret of an empty formula (InsertLaTeX, which
// ends with one layout pass, the off-screen redraw and the caret placement),
// and the layout pass alone on the result for comparison, and the Math
// style's layout of the same sum (LayoutMath, display style, 10 pt). Results and the
// command that reproduces them: bench/README.md.
#include <benchmark/benchmark.h>

#include <string>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/MathLayout.h"
#include "editor/structs.h"
#include "editor/Commands.h"
#include "macros/LaTeXIn.h"

namespace {

std::string LongSum(int terms) {
  std::string s;
  for (int k = 1; k <= terms; ++k) {
    if (k > 1) s += '+';
    s += "x_{" + std::to_string(k) + "}";
  }
  return s;
}

void Start() {
  static bool started = false;
  if (started) return;
  StartHeadless();
  GetVurkFonts();
  FirstTime = 0;
  started = true;
}

void BM_LaTeXReadAndLayout(benchmark::State& state) {
  Start();
  const std::string text = LongSum(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    InitVurk();
    state.ResumeTiming();
    if (!InsertLaTeX(text, false, nullptr)) state.SkipWithError("the sum did not read");
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  ReleaseFormula();
}

void BM_LaTeXLayoutOnly(benchmark::State& state) {
  Start();
  InitVurk();
  if (!InsertLaTeX(LongSum(static_cast<int>(state.range(0))), false, nullptr)) state.SkipWithError("no read");
  for (auto _ : state) {
    CalcFormular();
    benchmark::DoNotOptimize(EqView.size);
  }
  ReleaseFormula();
}

void BM_MathLayoutOnly(benchmark::State& state) {
  Start();
  InitVurk();
  if (!InsertLaTeX(LongSum(static_cast<int>(state.range(0))), false, nullptr)) state.SkipWithError("no read");
  MathLayout out;
  for (auto _ : state) {
    if (!LayoutMath(*Formel, CurrentMathSettings, &out)) state.SkipWithError("no math font");
    benchmark::DoNotOptimize(out.width);
  }
  state.counters["glyphs"] = static_cast<double>(out.glyphs.size());
  ReleaseFormula();
}

BENCHMARK(BM_LaTeXReadAndLayout)->ArgName("terms")->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaTeXLayoutOnly)->ArgName("terms")->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MathLayoutOnly)->ArgName("terms")->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
