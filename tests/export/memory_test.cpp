// The exports when memory runs out in the graphics layer: every n-th bitmap
// or image buffer, and every n-th glyph, made to fail in turn (through
// platform/fault.h) during a BMP, EPS and LaTeX export of a formula built by
// the editor. No exception escapes, the formula is kept, and an export either
// reports a "Save Error:" and leaves no file, or writes a whole file.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/Process.h"
#include "editor/structs.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "export/WriteTeX.h"
#include "macros/Macro.h"
#include "platform/fault.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "support/env.h"
#include "support/treecheck.h"

namespace {

struct Export {
  const char* name;
  void (*run)();
  const char* ext;
};
const Export Exports[] = {{"bmp", SaveAsBitmap, "bmp"}, {"eps", SaveAsEPS, "eps"}, {"tex", SaveAsTEX, "tex"}};

class ExportMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    WinSetBackend(nullptr);
    Resolution = 100;
    SaveRes = 100;
    FirstTime = 1;
    ASSERT_EQ(StartHeadless(), 1);
    ProcessKeyboard(0x20, 0, 0);
    ProcessKeyboard(8, 0, 0);
    ProcessMarkup(Macros[13]);  // integral, fraction, Greek and scripts
    headless::Boxes.clear();
    dir = testenv::ScratchDir("export_memory");
  }
  void TearDown() override {
    fault::FailBitmapAt(0);
    fault::FailGlyphAt(0);
    ReleaseFormula();
    headless::Reset();
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
  // One export with the n-th operation of a kind failing; checks what it left.
  // Returns false once n is past the export's last such operation.
  bool Attempt(const Export& e, void (*arm)(long), long n, bool dropGlyphs) {
    const std::string path = dir + "/out." + e.ext;
    std::remove(path.c_str());
    const std::string tree = treecheck::Dump();
    if (dropGlyphs) platform::DropGlyphCache();
    headless::Reset();
    headless::FileAnswers = {path};
    arm(n);
    EXPECT_NO_THROW(e.run());
    // Still armed: the export made fewer than n such operations.
    const bool reached = !(arm == fault::FailBitmapAt ? fault::BitmapFails() : fault::GlyphFails());
    arm(0);
    EXPECT_EQ(treecheck::Dump(), tree) << "the formula changed";
    EXPECT_EQ(treecheck::Check(), "");
    bool error = false;
    for (const auto& b : headless::Boxes) error = error || b.title == "Save Error:";
    if (error) {
      EXPECT_FALSE(Exists(path)) << "a failed export left a file";
    } else {
      EXPECT_GT(testenv::ReadFile(path).size(), 100u) << "no error and no whole file";
    }
    return reached;
  }
  std::string dir;
};

// Every bitmap and buffer failing in turn for the text exports, and glyphs
// failing at a spread of counts for the two that lay out at their own
// resolution. The bitmap export rasterises its glyphs; EPS draws none and
// measures its widths once per resolution (kept afterwards), so a failing
// glyph need not be reached there; the LaTeX writer draws none.
TEST_F(ExportMemory, FailuresInTheGraphicsLayer) {
  for (const Export& e : Exports) {
    if (std::string(e.name) != "bmp") {
      long n = 1;
      for (; n < 100; ++n) {
        SCOPED_TRACE(std::string(e.name) + " bitmap " + std::to_string(n));
        if (!Attempt(e, fault::FailBitmapAt, n, false)) break;
      }
      EXPECT_LT(n, 100);
    }
    if (std::string(e.name) == "tex") continue;
    for (long n : {1L, 2L, 3L, 17L, 255L, 256L, 1000L, 4000L}) {
      SCOPED_TRACE(std::string(e.name) + " glyph " + std::to_string(n));
      const bool reached = Attempt(e, fault::FailGlyphAt, n, true);
      if (std::string(e.name) == "bmp" && n <= 17) {
        EXPECT_TRUE(reached) << "the export rasterised fewer glyphs than expected";
      }
    }
  }
}

// The BMP export when its image bitmap (or a buffer) cannot be made reports
// it and writes nothing (it once wrote a 0 x 0 file and reported success).
TEST_F(ExportMemory, BitmapExportWithoutItsBitmap) {
  const Export& e = Exports[0];
  long n = 1;
  for (; n < 100; ++n) {
    SCOPED_TRACE(std::string(e.name) + " bitmap " + std::to_string(n));
    if (!Attempt(e, fault::FailBitmapAt, n, false)) break;
  }
  EXPECT_LT(n, 100);
}

}  // namespace
