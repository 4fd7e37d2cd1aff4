// A seeded random driver: tens of thousands of key events, palette calls and
// builder calls on a fresh formula, the tree checker after every event and a
// full layout and redraw every so often; once with enough memory and once
// with allocations failing at random. Any crash, leak (sanitizer build) or
// broken invariant fails the test; a failure names the seed and the step.
#include <random>

#include "display/Write.h"
#include "tests/editor/editor_fixture.h"

namespace {

class RandomTest : public EditorTest, public testing::WithParamInterface<double> {};

void RandomEvent(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const uint8_t grey[] = {0x47, 0x48, 0x4B, 0x4D, 0x4F, 0x50, 0x53, 0x49, 0x52};
  static const char typed[] = "abcxyz0123+-=() []{}_^\t\r\b\b\b";
  switch (pick(20)) {
    case 0: case 1: case 2: case 3: case 4:
      ProcessKeyboard(static_cast<uint8_t>(typed[pick(sizeof typed - 1)]), 0, 0);
      break;
    case 5: case 6: case 7:
      ProcessKeyboard(0xE0, grey[pick(std::size(grey))], 0);
      break;
    case 8:  // F2 .. F8 and F10 (F1 and F9 reach the window layer)
      ProcessKeyboard(0, static_cast<uint8_t>(0x3C + pick(8)), 0);
      break;
    case 9:
      ProcessKeyboard(static_cast<uint8_t>(pick(30)), 0, 1 + pick(4));
      break;
    case 10:
      ProcessKeyboard(static_cast<uint8_t>(pick(256)), 0, 0);
      break;
    case 11:
      ProcessKeyboard(static_cast<uint8_t>(pick(256)), static_cast<uint8_t>(pick(256)), 0);
      break;
    case 12: {
      static void (*const builders[])() = {SetSuperScriptSize, SetSubScriptSize, SetRoot, CreateIntegral, CreateLim};
      builders[pick(std::size(builders))]();
      break;
    }
    case 13:
      switch (pick(6)) {
        case 0: SetFraction(static_cast<uint8_t>(pick(2))); break;
        case 1: CreateLineAccent(1 + pick(4)); break;
        case 2: CreateItemAccent(5 + pick(2)); break;
        case 3: CreateParentes("([{<"[pick(4)]); break;
        case 4: CreateSingleParentes("([{"[pick(3)]); break;
        case 5: CreateSumma(pick(2) ? 0xE5 : 0xD5); break;
      }
      break;
    case 14:
      if (pick(4) == 0) CreateRowsColumn(static_cast<unsigned>(pick(12)), static_cast<unsigned>(pick(12)));
      break;
    case 15:
      if (pick(2)) CTRLCursorHome(); else CTRLCursorEnd();
      ProcessKeyboard(0xE0, pick(2) ? 0x77 : 0x75, 0);
      break;
    case 16:
      FindCursorPos(static_cast<unsigned>(pick(700)), static_cast<unsigned>(pick(520)));
      PlaceCursor();
      break;
    case 17:
      CurrentFont = static_cast<unsigned>(pick(5));
      break;
    case 18:
      CurrentSize = static_cast<unsigned>(pick(4));
      break;
    case 19:
      Paren = static_cast<unsigned>(pick(2));
      break;
  }
}

TEST_P(RandomTest, EventsKeepTheTreeSound) {
  const double failure = GetParam();
  const unsigned seeds[] = {1, 2, 3};
  for (unsigned seed : seeds) {
    ASSERT_EQ(InitVurk(), 1);
    GetAllFontWidths();
    std::mt19937 rng(seed);
    fault::FailAllocationsRandomly(failure, seed);
    for (int step = 0; step < 12000; ++step) {
      RandomEvent(rng);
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
        WriteLines(hpsVurk);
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
