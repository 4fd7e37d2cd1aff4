// The clipboard copy: the bitmap holds the formula's area of the off-screen
// image (its top EqView.size.cx x EqView.size.cy pixels), goes onto the
// clipboard, and is released when the clipboard cannot be opened; the
// messages of the failing steps; and SaveAs picking the writer by Format.
#include <gtest/gtest.h>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "export/ClipBrd.h"
#include "export/Savers.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "support/treebuild.h"

namespace {

class ClipTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartHeadless(); }
  void SetUp() override {
    headless::Reset();
    savedSize = EqView.size;
    savedRecl = EqView.image;
  }
  void TearDown() override {
    EqView.size = savedSize;
    EqView.image = savedRecl;
    WinSetBackend(nullptr);
    headless::Reset();
  }
  // A fresh off-screen image w x h with a known pattern: ink where
  // (x * 7 + y * 3) % 5 == 0, counting y from the top.
  void Pattern(int w, int h) {
    BITMAPINFOHEADER2 info{};
    info.cbFix = sizeof info;
    info.cx = w;
    info.cy = h;
    info.cPlanes = 1;
    info.cBitCount = 1;
    HBITMAP old = EqView.bitmap;
    EqView.bitmap = GpiCreateBitmap(hpsMemory, &info, 0, nullptr, nullptr);
    GpiSetBitmap(hpsMemory, EqView.bitmap);
    if (old) GpiDeleteBitmap(old);
    EqView.image = {0, 0, w, h};
    EqView.imageWhole = true;
    GpiSetLineWidth(hpsMemory, LINEWIDTH_NORMAL);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if ((x * 7 + y * 3) % 5 == 0) {
          POINTL p = {x, h - 1 - y};
          GpiMove(hpsMemory, &p);
          GpiLine(hpsMemory, &p);
        }
  }
  SIZEL savedSize;
  RECTL savedRecl;
};

TEST_F(ClipTest, BitmapHoldsTheFormulaArea) {
  Pattern(56, 33);  // a 50 x 30 formula at 100 dpi: 3 spare rows at the bottom
  EqView.size = {50, 30};
  HBITMAP hbm = GetBitmap();
  ASSERT_NE(hbm, 0u);
  EXPECT_TRUE(headless::Boxes.empty());
  platform::BitmapView v;
  ASSERT_TRUE(platform::ViewBitmap(hbm, &v));
  EXPECT_EQ(v.width, 50);
  EXPECT_EQ(v.height, 30);
  int wrong = 0, ink = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 50; x++) {
      int want = (x * 7 + y * 3) % 5 == 0;
      ink += want;
      wrong += platform::PixelAt(hbm, x, 29 - y) != want;
    }
  EXPECT_GT(ink, 0);
  EXPECT_EQ(wrong, 0);
  GpiDeleteBitmap(hbm);
}

TEST_F(ClipTest, CopyPutsBitmapOnClipboardOrReleasesIt) {
  Pattern(16, 26);
  EqView.size = {12, 23};
  HBITMAP a = GetBitmap(), b = GetBitmap();
  ASSERT_NE(a, 0u);
  ULONG step = b - a;  // the handles the making takes each time
  GpiDeleteBitmap(a);
  GpiDeleteBitmap(b);

  CopyToClipBoard();
  EXPECT_TRUE(headless::Boxes.empty());
  HBITMAP onClip = headless::ClipboardBitmap;
  EXPECT_EQ(onClip, b + step);
  platform::BitmapView v;
  ASSERT_TRUE(platform::ViewBitmap(onClip, &v));
  EXPECT_EQ(v.width, 12);
  EXPECT_EQ(v.height, 23);

  headless::ClipboardOpenFails = 1;
  CopyToClipBoard();
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "ClipBoard Error:");
  EXPECT_EQ(headless::Boxes[0].text, "Unable to open ClipBoard!");
  EXPECT_EQ(headless::Boxes[0].style, MB_OK | MB_ERROR);
  EXPECT_EQ(headless::ClipboardBitmap, onClip) << "clipboard unchanged";
  EXPECT_FALSE(platform::ViewBitmap(onClip + step, &v)) << "the bitmap made for it is released";
  GpiDeleteBitmap(onClip);
}

// A step that fails shows its message; the following steps still run.
TEST_F(ClipTest, FailingStepsReport) {
  Pattern(16, 26);
  EqView.size = {12, 23};
  static WinBackend noPointer{};
  noPointer.QuerySysPointer = [](HWND, LONG, BOOL) -> HPOINTER { return 0; };
  WinSetBackend(&noPointer);
  HBITMAP hbm = GetBitmap();
  WinSetBackend(nullptr);
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].text, "Failed to get System pointer handle");
  EXPECT_NE(hbm, 0u) << "the other steps still run";
  GpiDeleteBitmap(hbm);

}

// Beside the bitmap the copy offers, in this order, the 300 dpi PNG, the SVG,
// the PDF and the LaTeX fragment as text, each made from the formula; an
// emptied clipboard drops them.
TEST_F(ClipTest, CopyOffersEveryFormat) {
  GetVurkFonts();
  // The suite's formula comes back afterwards.
  const FormelStruct kept = Formular;
  LineStruct* const keptLine = CurrentLine;
  ItemStruct* const keptItem = CurrentItem;
  tb::Install({tb::Line({tb::Char('x'), tb::Script(tb::Line({tb::Char('2', SizeSmall)}), nullptr)})});
  CalcFormular();
  DrawView(EqView, 0);
  CopyToClipBoard();
  EXPECT_TRUE(headless::Boxes.empty());
  EXPECT_NE(headless::ClipboardBitmap, 0u);
  const auto& mime = headless::ClipboardMime;
  ASSERT_EQ(mime.size(), 5u);
  const char* types[] = {"image/png", "image/svg+xml", "application/pdf", "application/mathml+xml", "text/plain"};
  const char* starts[] = {"\x89PNG\r\n", "<?xml", "%PDF-", "<?xml", "\\[ "};
  for (size_t i = 0; i < 5; i++) {
    SCOPED_TRACE(types[i]);
    EXPECT_EQ(mime[i].first, types[i]);
    EXPECT_EQ(mime[i].second.rfind(starts[i], 0), 0u) << mime[i].second.substr(0, 20);
  }
  EXPECT_NE(mime[1].second.find("<title>\\[ \\mathrm{x}^{2} "), std::string::npos);
  EXPECT_NE(mime[3].second.find("<msup><mi mathvariant=\"normal\">x</mi><mn>2</mn></msup>"), std::string::npos);
  EXPECT_NE(mime[4].second.find("\\mathrm{x}^{2}"), std::string::npos) << mime[4].second;
  ASSERT_TRUE(WinOpenClipbrd(hand_ab));
  WinEmptyClipbrd(hand_ab);
  WinCloseClipbrd(hand_ab);
  EXPECT_TRUE(headless::ClipboardMime.empty());
  tb::Clear();
  Formular = kept;
  CurrentLine = keptLine;
  CurrentItem = keptItem;
  CalcFormular();
}

// SaveAs: Format 0 bitmap, 1 EPS, 2 LaTeX, 3 PNG, 4 SVG, 5 PDF (told apart by
// the dialog title and its name filter), 6 MathML once its writer is there,
// anything else nothing.
TEST_F(ClipTest, SaveAsPicksWriterByFormat) {
  unsigned saved = Format;
  const char* titles[] = {"Save as bitmap file.", "Save as an EPS file.", "Save as Latex file.",
                          "Save as a PNG file.",  "Save as an SVG file.", "Save as a PDF file."};
#if __has_include("export/WriteMathML.h")
  const bool mathml = true;
#else
  const bool mathml = false;
#endif
  for (unsigned f = 0; f < 9; f++) {
    SCOPED_TRACE(f);
    headless::Reset();
    Format = f;
    SaveAs();  // the dialog is cancelled (no answer queued)
    if (f < 6) {
      ASSERT_EQ(headless::FileDlgTitles.size(), 1u);
      EXPECT_EQ(headless::FileDlgTitles[0], titles[f]);
    } else if (f == 6 && mathml) {
      EXPECT_EQ(headless::FileDlgTitles.size(), 1u);
    } else {
      EXPECT_TRUE(headless::FileDlgTitles.empty());
    }
    EXPECT_TRUE(headless::Boxes.empty());
  }
  Format = saved;
}

}  // namespace
