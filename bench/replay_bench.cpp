// The batch converter's replay of a long formula, in-process: the subscripted
// sum x<F2>1<Right>+x<F2>2<Right>+...+x<F2>N<Right> typed key by key through
// the keyboard interpreter as vurk2-batch replays --keys (the view brought up
// to date once at the end), then one layout pass and one off-screen redraw
// (what its exports and --dump start from). Each
// iteration starts from the empty formula as vurk2-batch does (a space and a
// Backspace set the fonts up); that start is not timed.
// Results and the command that reproduces them: bench/README.md.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/empty_formula.h"
#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "editor/Process.h"
#include "editor/structs.h"

namespace {

// x F2 k Right, joined by +, for k = 1 .. terms: the keys vurk2-batch sends.
void TypeSum(long terms) {
  for (long k = 1; k <= terms; ++k) {
    ProcessKeyboard('x', 0, 0);
    ProcessKeyboard(0, 0x3C, 0);  // F2: subscript
    for (char c : std::to_string(k)) ProcessKeyboard(static_cast<uint8_t>(c), 0, 0);
    ProcessKeyboard(0xE0, 0x4D, 0);  // grey Right
    if (k < terms) ProcessKeyboard('+', 0, 0);
  }
}

void BM_ReplaySum(benchmark::State& state) {
  const long terms = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    StartEmptyFormula();
    state.ResumeTiming();
    {
      ViewBatch replay;  // as vurk2-batch: the view is brought up to date once, at the end
      TypeSum(terms);
    }  // the one layout pass
    DrawView(EqView, 0);
    benchmark::DoNotOptimize(EqView.size);
  }
  state.counters["terms"] = static_cast<double>(terms);
  ReleaseFormula();
}

BENCHMARK(BM_ReplaySum)->ArgName("terms")->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
