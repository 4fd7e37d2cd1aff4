// (placeholder until the platform layer lands)
#include "fault.h"
namespace fault {
void FailAllocationAt(long) {}
void FailAllocationsRandomly(double, unsigned) {}
bool AllocationFails() { return false; }
void FailWriteAt(long) {}
bool WriteFails() { return false; }
}  // namespace fault
