// Pasting a long run of plain text, in-process, as the editor's Paste does it:
// one undo step around PasteText, the view brought up to date once after (the
// desktop program defers it to the end of the event-loop turn). Into the top
// line, and into a subscript, whose line sits inside a structure; letters, and
// arbitrary bytes, whose typing builds structures and goes on in their lines.
// And typing the run key by key, one undo step a key, as the desktop and the
// batch converter with its history record it. The cost per character must
// not grow with the run (the complexity fit is printed as BigO; linear is
// "N").
#include <benchmark/benchmark.h>

#include <string>

#include "bench/empty_formula.h"
#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/Process.h"
#include "editor/Select.h"
#include "editor/Undo.h"
#include "editor/structs.h"

namespace {

// A run of letters and digits, as a paste of ordinary text brings, or of
// arbitrary bytes (a seeded generator), as a paste of a binary file does.
std::string Run(long n, bool bytes) {
  std::string s;
  s.reserve(static_cast<size_t>(n));
  unsigned x = 12345;
  for (long i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s += bytes ? static_cast<char>(x >> 23) : "abcdefghij0123456789"[i % 20];
  }
  return s;
}

void Paste(benchmark::State& state, bool subscript, bool bytes = false) {
  const std::string text = Run(state.range(0), bytes);
  for (auto _ : state) {
    state.PauseTiming();
    StartEmptyFormula();
    if (subscript) {
      ProcessKeyboard('x', 0, 0);
      ProcessKeyboard(0, 0x3C, 0);  // F2: subscript
    }
    FlushView();
    state.ResumeTiming();
    {
      ViewBatch turn;
      EditStep step;
      PasteText(text);
    }
    benchmark::DoNotOptimize(EqView.size);
  }
  state.SetComplexityN(state.range(0));
  ReleaseFormula();
}

// Letters typed into a subscript, each key its own step.
void BM_TypeKeyByKeySubscript(benchmark::State& state) {
  const std::string text = Run(state.range(0), false);
  for (auto _ : state) {
    state.PauseTiming();
    StartEmptyFormula();
    ProcessKeyboard('x', 0, 0);
    ProcessKeyboard(0, 0x3C, 0);  // F2: subscript
    FlushView();
    state.ResumeTiming();
    {
      ViewBatch turn;
      for (char c : text) {
        EditStep step;
        ProcessKeyboard(static_cast<uint8_t>(c), 0, 0);
      }
    }
    benchmark::DoNotOptimize(EqView.size);
  }
  state.SetComplexityN(state.range(0));
  ReleaseFormula();
}

void BM_PasteTopLine(benchmark::State& state) { Paste(state, false); }
void BM_PasteSubscript(benchmark::State& state) { Paste(state, true); }
void BM_PasteBytesSubscript(benchmark::State& state) { Paste(state, true, true); }

BENCHMARK(BM_PasteTopLine)->ArgName("chars")->RangeMultiplier(2)->Range(10000, 80000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteSubscript)->ArgName("chars")->RangeMultiplier(2)->Range(10000, 80000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeKeyByKeySubscript)->ArgName("chars")->RangeMultiplier(2)->Range(10000, 80000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteBytesSubscript)->ArgName("bytes")->RangeMultiplier(2)->Range(10000, 80000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
