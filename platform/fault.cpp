// Fault injection for tests: the record allocator (formula/Formula.cpp), the
// file writers (exports, configuration file), the graphics layer's bitmaps and
// image buffers (platform/gpi_bitmap.cpp) and the glyph loader
// (platform/ftfonts.cpp) ask here before each operation whether it should fail. Nothing is armed unless a test arms it.
//
// An armed count fails exactly the n-th call from the moment of arming and
// then disarms itself; the random mode fails each call with probability p
// drawn from a generator seeded by the test, so a failing run repeats.
#include "platform/fault.h"

#include <random>

namespace fault {
namespace {
long allocCountdown = 0;
long writeCountdown = 0;
long bitmapCountdown = 0;
long glyphCountdown = 0;
double allocProbability = 0;
std::mt19937 allocRandom;

// Counts an operation against an armed countdown; true on the armed one.
bool CountDown(long& n) {
  if (n <= 0) return false;
  return --n == 0;
}
}  // namespace

void FailAllocationAt(long n) { allocCountdown = n > 0 ? n : 0; }

void FailAllocationsRandomly(double p, unsigned seed) {
  allocProbability = p > 0 ? (p < 1 ? p : 1) : 0;
  allocRandom.seed(seed);
}

bool AllocationFails() {
  bool fail = CountDown(allocCountdown);
  if (allocProbability > 0 && std::uniform_real_distribution<double>(0, 1)(allocRandom) < allocProbability)
    fail = true;
  return fail;
}

void FailWriteAt(long n) { writeCountdown = n > 0 ? n : 0; }

void (*OnWrite)() = nullptr;

bool WriteFails() {
  if (OnWrite) OnWrite();
  return CountDown(writeCountdown);
}
void FailBitmapAt(long n) { bitmapCountdown = n > 0 ? n : 0; }

bool BitmapFails() { return CountDown(bitmapCountdown); }

void FailGlyphAt(long n) { glyphCountdown = n > 0 ? n : 0; }

bool GlyphFails() { return CountDown(glyphCountdown); }
}  // namespace fault
