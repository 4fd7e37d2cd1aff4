// Fault injection for tests: the record allocator, the file writers, the
// bitmap and image-buffer allocations of the graphics layer and the glyph
// loader ask here whether their next operation should fail. Off unless a test
// arms it.
#pragma once

namespace fault {
// The n-th allocation from now fails (1 = the next one); 0 disarms.
void FailAllocationAt(long n);
// Every allocation fails with this probability (0..1) drawn from a seeded generator; 0 disarms.
void FailAllocationsRandomly(double p, unsigned seed);
bool AllocationFails();  // called once per allocation by the record allocator
// The n-th write (or close) of an export or configuration file from now fails; 0 disarms.
void FailWriteAt(long n);
bool WriteFails();
// Called at every write asked about (tests watch state while a file is written); null for none.
extern void (*OnWrite)();
// The n-th bitmap or image buffer the graphics layer makes from now fails as
// an exhausted memory would; 0 disarms.
void FailBitmapAt(long n);
bool BitmapFails();
// The n-th glyph rasterised into the glyph cache from now fails for want of
// memory; 0 disarms.
void FailGlyphAt(long n);
bool GlyphFails();
}  // namespace fault
