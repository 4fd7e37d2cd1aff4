// Fault injection: the n-th allocation or write fails exactly once; the
// seeded random mode repeats for the same seed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/fault.h"

namespace {

TEST(Fault, NthAllocationFailsOnce) {
  // The count starts at one from this call, so with 3 the calls at i = 0 and 1 pass and i = 2
  // fails.
  fault::FailAllocationAt(3);
  std::vector<bool> got;
  for (int i = 0; i < 6; ++i) got.push_back(fault::AllocationFails());
  EXPECT_EQ(got, (std::vector<bool>{false, false, true, false, false, false}));
  fault::FailAllocationAt(1);
  // Zero replaces the failure just armed for the next call, so nothing stays pending.
  fault::FailAllocationAt(0);  // disarmed
  EXPECT_FALSE(fault::AllocationFails());
}

TEST(Fault, NthWriteFailsOnce) {
  EXPECT_FALSE(fault::WriteFails());
  fault::FailWriteAt(2);
  EXPECT_FALSE(fault::WriteFails());
  EXPECT_TRUE(fault::WriteFails());
  EXPECT_FALSE(fault::WriteFails());
  EXPECT_FALSE(fault::AllocationFails());  // the two counters are separate
}

TEST(Fault, RandomFailuresRepeatForASeed) {
  auto run = [](unsigned seed) {
    fault::FailAllocationsRandomly(0.3, seed);
    std::vector<bool> v;
    for (int i = 0; i < 200; ++i) v.push_back(fault::AllocationFails());
    // Probability 0 ends the random mode, so each run leaves nothing armed behind it.
    fault::FailAllocationsRandomly(0, 0);
    return v;
  };
  std::vector<bool> a = run(7), b = run(7), c = run(8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  long n = 0;
  for (bool f : a) n += f;
  // 200 draws at 0.3 average 60 failures; the bounds lie 30 either side, over four standard
  // deviations.
  EXPECT_GT(n, 30);
  EXPECT_LT(n, 90);
  EXPECT_FALSE(fault::AllocationFails());
  fault::FailAllocationsRandomly(1.0, 1);
  EXPECT_TRUE(fault::AllocationFails());
  fault::FailAllocationsRandomly(0, 0);
}

}  // namespace
