// Renderer test helpers: the real-font fixture, ink counts and golden images
// (see render_support.h).
#include "tests/support/render_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/Cursor.h"
#include "editor/Commands.h"
#include "tests/support/env.h"
#include "platform/pmgpi.h"
#include "tests/support/platform_support.h"
#include "tests/support/treebuild.h"

namespace rendertest {

// Runs once per suite, so the fonts are shared by its tests; the platform is reset first so that
// they come from the system configuration.
void RenderFixture::SetUpTestSuite() {
  platformtest::ResetPlatform();
  GetVurkFonts();
}

// Puts back the view state a test may have changed, so that each drawing starts from the same
// rectangle and scroll position.
void RenderFixture::SetUp() {
  SetWorkingResolution(100);
  EqView.xSkip = 0;
  EqView.ySkip = 0;
  EqView.rect = {0, 0, 640, 480};
  EqView.window = 0;
  Ruler = 0;
}

// The tree is released before the resolution is set again, so no built formula is left when the
// widths change.
void RenderFixture::TearDown() {
  tb::Clear();
  SetWorkingResolution(100);
  EqView.xSkip = 0;
  EqView.ySkip = 0;
}

// Takes over the lines through tb::Install and lays them out before drawing, which needs their
// positions. The returned handle is still EqView's, and MatchesGolden reads the same one.
HBITMAP RenderFixture::Draw(std::initializer_list<LineStruct*> lines) {
  tb::Install(lines);
  CalcFormular();
  DrawView(EqView, 0);
  return EqView.bitmap;
}

namespace {
int BlackOf(const platform::BitmapView& v) {
  auto luma = [](const RGB& c) { return c.bRed + c.bGreen + c.bBlue; };
  return luma(v.colors[1]) < luma(v.colors[0]) ? 1 : 0;
}
bool InkAt(const platform::BitmapView& v, int black, int x, int y) {
  // Coordinates outside the bitmap count as no ink; this is what clips the rectangles of InkIn and
  // InkBox.
  if (x < 0 || y < 0 || x >= v.width || y >= v.height) return false;
  int bit = (v.bits[(size_t)y * v.stride + x / 8] >> (7 - (x & 7))) & 1;
  return bit == black;
}
}  // namespace

bool IsInk(HBITMAP hbm, int x, int y) {
  platform::BitmapView v;
  if (!platform::ViewBitmap(hbm, &v)) return false;
  return InkAt(v, BlackOf(v), x, y);
}

// Both ends belong to the rectangle, so 0..9 by 0..4 holds up to 50 pixels. Reversed bounds give
// 0.
int InkIn(HBITMAP hbm, int x0, int y0, int x1, int y1) {
  platform::BitmapView v;
  if (!platform::ViewBitmap(hbm, &v)) return 0;
  const int black = BlackOf(v);
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += InkAt(v, black, x, y);
  return n;
}

Box InkBox(HBITMAP hbm, int x0, int x1) {
  Box b;
  platform::BitmapView v;
  if (!platform::ViewBitmap(hbm, &v)) return b;
  const int black = BlackOf(v);
  for (int y = 0; y < v.height; ++y)
    for (int x = x0; x <= x1; ++x) {
      if (!InkAt(v, black, x, y)) continue;
      // Seeds the box with the first ink pixel, as the default minimum of 0 would otherwise stay.
      if (b.count++ == 0) {
        b.xMin = b.xMax = x;
        b.yMin = b.yMax = y;
      }
      b.xMin = std::min(b.xMin, x);
      b.xMax = std::max(b.xMax, x);
      b.yMin = std::min(b.yMin, y);
      b.yMax = std::max(b.yMax, y);
    }
  return b;
}

namespace {
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable file and an empty one both give "", which MatchesGolden reports as a missing
  // golden image.
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

::testing::AssertionResult MatchesGolden(const std::string& name) {
  namespace fs = std::filesystem;
  const std::string dir = testenv::ScratchDir("golden-" + name);
  const std::string actual = dir + "/" + name + ".pbm";
  // The image is written before the golden file is looked at, so it is there to inspect whether
  // the comparison passes, fails or is replaced by a rewrite.
  if (!platformtest::WritePBM(EqView.bitmap, actual)) return ::testing::AssertionFailure() << "cannot write " << actual;
  const fs::path golden = fs::path(testenv::SourceDir()) / "tests" / "golden" / (name + ".pbm");
  const char* regen = std::getenv("VURK2_REGEN_GOLDEN");
  // Unset, empty and "0" all mean compare; any other value rewrites the golden file.
  if (regen && *regen && std::string(regen) != "0") {
    std::error_code ec;
    fs::create_directories(golden.parent_path(), ec);
    fs::copy_file(actual, golden, fs::copy_options::overwrite_existing, ec);
    // ec holds the result of the copy alone, but a directory that could not be created makes the
    // copy fail as well.
    if (ec) return ::testing::AssertionFailure() << "cannot rewrite " << golden << ": " << ec.message();
    return ::testing::AssertionSuccess();
  }
  const std::string want = ReadFile(golden.string());
  if (want.empty())
    return ::testing::AssertionFailure() << "no golden image " << golden << " (regenerate with VURK2_REGEN_GOLDEN=1)";
  // Whole files are compared byte for byte. The size stands in the PBM header, so images of
  // different dimensions differ even when their ink agrees.
  if (ReadFile(actual) != want)
    return ::testing::AssertionFailure() << "image differs from " << golden << "; see " << actual
                                         << " and its .png (regenerate with VURK2_REGEN_GOLDEN=1)";
  return ::testing::AssertionSuccess();
}

}  // namespace rendertest
