// A seeded random driver: tens of thousands of key events, palette calls and
// builder calls on a fresh formula, the tree checker after every event and a
// full layout and redraw every so often; once with enough memory and once
// with allocations failing at random. Any crash, leak (sanitizer build) or
// broken invariant fails the test; a failure names the seed and the step.
#include <random>

#include "display/Write.h"
#include "editor/Commands.h"
#include "support/randomedit.h"
#include "tests/editor/editor_fixture.h"

namespace {

class RandomTest : public EditorTest, public testing::WithParamInterface<double> {};

TEST_P(RandomTest, EventsKeepTheTreeSound) {
  const double failure = GetParam();
  const unsigned seeds[] = {1, 2, 3};
  for (unsigned seed : seeds) {
    ASSERT_EQ(InitVurk(), 1);
    GetAllFontWidths();
    std::mt19937 rng(seed);
    fault::FailAllocationsRandomly(failure, seed);
    for (int step = 0; step < 12000; ++step) {
      randomedit::Event(rng);
      const std::string problem = treecheck::Check();
      ASSERT_EQ(problem, "") << "seed " << seed << ", step " << step;
      // Keep the formula from growing without bound: start over now and then.
      if (treecheck::Records() > 300) {
        fault::FailAllocationsRandomly(0, 0);
        ASSERT_EQ(InitVurk(), 1);
        GetAllFontWidths();
        fault::FailAllocationsRandomly(failure, seed + static_cast<unsigned>(step));
      }
      if (step % 500 == 0) {
        CalcFormular();
        DrawView(EqView, EqView.window);
        CalcFormular();
      }
    }
    fault::FailAllocationsRandomly(0, 0);
  }
  headless::Boxes.clear();
}

INSTANTIATE_TEST_SUITE_P(Memory, RandomTest, testing::Values(0.0, 0.05),
                         [](const testing::TestParamInfo<double>& info) {
                           return info.param == 0.0 ? std::string("Enough") : std::string("FailingAtRandom");
                         });

}  // namespace
