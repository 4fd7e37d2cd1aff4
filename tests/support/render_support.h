// Helpers for the renderer tests (and for anyone comparing formula images):
// a fixture with the real fonts at 100 dpi, ink counts over rectangles, and
// golden images.
//
// Golden images are plain PBM files under tests/golden/ (1 = ink, top row
// first). A test compares the off-screen image with its golden file pixel for
// pixel; the image just drawn is left as PBM and PNG in
// <build>/test-scratch/golden-<name>/ to look at. To rewrite the golden files
// after a deliberate change, run the tests with VURK2_REGEN_GOLDEN=1, e.g.
//   VURK2_REGEN_GOLDEN=1 ctest --test-dir build -R Golden
// and look at the PNGs before committing.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "editor/structs.h"
#include "editor/Commands.h"
#include "platform/pmtypes.h"

namespace rendertest {

// Real fonts (created once), 100 dpi, no scrolling, a 640 x 480 drawing
// rectangle and no window presentation space; the formula built with
// tb::Install is released after each test and the widths re-measured.
class RenderFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
  // Installs the lines, lays the formula out and redraws off-screen (DrawView(EqView, 0)).
  HBITMAP Draw(std::initializer_list<LineStruct*> lines);
};

// Whether pixel (x, y) (y up from the bottom row) is ink (the black entry).
bool IsInk(HBITMAP hbm, int x, int y);
// Ink pixels in the rectangle x0..x1, y0..y1 (inclusive, clipped).
int InkIn(HBITMAP hbm, int x0, int y0, int x1, int y1);

// Ink count and bounding box over the columns x0..x1 (all rows).
struct Box {
  int count = 0;
  int xMin = 0, xMax = -1, yMin = 0, yMax = -1;
  int Height() const { return yMax - yMin + 1; }
  int Width() const { return xMax - xMin + 1; }
};
Box InkBox(HBITMAP hbm, int x0, int x1);

// Compares the current off-screen image (EqView.bitmap) with tests/golden/<name>.pbm
// (or rewrites it under VURK2_REGEN_GOLDEN=1).
::testing::AssertionResult MatchesGolden(const std::string& name);

}  // namespace rendertest
