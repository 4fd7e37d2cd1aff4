// The Export dialog: Ctrl+E and the Files menu open it; the format chosen in
// it writes its own file type through the format's Save-As dialog (the
// extension added); the resolution (72 to 2,400 dpi, beyond it brought into
// range) and the PNG background reach the picture; the choices are kept
// beside the preferences and shown again the next time.
#include <cmath>
#include <string>

#include "editor/structs.h"
#include "platform/pmwin_qt.h"
#include "shell/Prefs.h"
#include "support/env.h"
#include "tests/shell/shell_fixture.h"

namespace {

// The pixels per metre of a PNG's pHYs chunk (0 without one).
long PngPixelsPerMetre(const std::string& png) {
  const size_t at = png.find("pHYs");
  if (at == std::string::npos || at + 8 > png.size()) return 0;
  long v = 0;
  for (int i = 0; i < 4; ++i) v = v * 256 + (unsigned char)png[at + 4 + i];
  return v;
}

}  // namespace

TEST_F(ShellTest, ExportDialogWritesTheChosenFormat) {
  Type("x+1");
  struct Row { unsigned format; const char* title; const char* ext; const char* head; };
  const Row rows[] = {
      {0, "Save as bitmap file.", ".bmp", "BM"},     {1, "Save as an EPS file.", ".eps", "%!PS"},
      {2, "Save as Latex file.", ".tex", "%"},       {3, "Save as a PNG file.", ".png", "\x89PNG"},
      {4, "Save as an SVG file.", ".svg", "<?xml"},  {5, "Save as a PDF file.", ".pdf", "%PDF"},
      {6, "Save as MathML file.", ".mml", "<?xml"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ext);
    const std::string name = dir + "/out" + std::to_string(r.format);
    headless::FileDlgTitles.clear();
    headless::FileAnswers = {name};
    WithModal([&] { Key(Qt::Key_E, Qt::ControlModifier); },
              [&](HWND dlg) {
                EXPECT_EQ(WindowTitle(dlg), "Export");
                platform::qt::PressControl(dlg, 30 + r.format);
                platform::qt::PressControl(dlg, 20);
              });
    ASSERT_EQ(headless::FileDlgTitles.size(), 1u);
    EXPECT_EQ(headless::FileDlgTitles[0], r.title);
    EXPECT_EQ(testenv::ReadFile(name + r.ext).rfind(r.head, 0), 0u);
    EXPECT_EQ(Setting("export-format", ""), std::to_string(r.format));
  }
  // Cancel writes nothing and keeps the last choice.
  headless::FileDlgTitles.clear();
  WithModal([&] { Command(main, 2006); },
            [&](HWND dlg) {
              platform::qt::PressControl(dlg, 30);
              platform::qt::PressControl(dlg, 21);
            });
  EXPECT_TRUE(headless::FileDlgTitles.empty());
  EXPECT_EQ(Setting("export-format", ""), "6");
  EXPECT_TRUE(headless::Boxes.empty());
}

// Resolution and background reach the PNG; a resolution typed beyond the
// range is brought into it; the next dialog shows what was chosen.
TEST_F(ShellTest, ExportDialogResolutionAndBackground) {
  Type("x");
  struct Row { const char* typed; long dpi; bool white; };
  const Row rows[] = {{"600", 600, true}, {"50", 72, false}, {"5000", 2400, true}, {"1234", 1234, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    const std::string name = dir + "/p" + r.typed;
    headless::FileAnswers = {name};
    WithModal([&] { Command(main, 2006); },
              [&](HWND dlg) {
                platform::qt::PressControl(dlg, 33);
                EXPECT_TRUE(platform::qt::TypeText(dlg, 40, r.typed));
                platform::qt::PressControl(dlg, r.white ? 61 : 60);
                platform::qt::PressControl(dlg, 20);
              });
    const std::string png = testenv::ReadFile(name + ".png");
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(PngPixelsPerMetre(png), std::lround(r.dpi / 0.0254));
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(int(png[25]), r.white ? 0 : 4) << "IHDR colour type: grey on white, or grey with alpha";
    EXPECT_EQ(Setting("export-resolution", ""), std::to_string(r.dpi));
    EXPECT_EQ(Setting("export-background", ""), r.white ? "white" : "transparent");
  }
  // Shown again: PNG, 1234 dpi, transparent.
  WithModal([&] { Command(main, 2006); },
            [&](HWND dlg) {
              EXPECT_NE(WinSendDlgItemMsg(dlg, 33, BM_QUERYCHECK, 0, 0), 0u);
              EXPECT_NE(WinSendDlgItemMsg(dlg, 60, BM_QUERYCHECK, 0, 0), 0u);
              EXPECT_EQ(platform::qt::ControlText(dlg, 40), "1234");
              platform::qt::PressControl(dlg, 21);
            });
  EXPECT_NE(testenv::ReadFile(PrefsDir() + "/settings").find("export-resolution 1234\n"), std::string::npos);
}

// The style chosen holds for the export alone: a Math-style picture differs
// from the Classic one, and the formula keeps its own style.
TEST_F(ShellTest, ExportDialogStyle) {
  Type("x+1");
  const unsigned own = Formel->Style;
  std::string pictures[2];
  for (int math = 0; math < 2; ++math) {
    const std::string name = dir + "/s" + std::to_string(math);
    headless::FileAnswers = {name};
    WithModal([&] { Command(main, 2006); },
              [&](HWND dlg) {
                platform::qt::PressControl(dlg, 34);
                platform::qt::PressControl(dlg, math ? 51 : 50);
                platform::qt::PressControl(dlg, 20);
              });
    pictures[math] = testenv::ReadFile(name + ".svg");
    ASSERT_FALSE(pictures[math].empty());
    EXPECT_EQ(Formel->Style, own);
    EXPECT_EQ(Setting("export-style", ""), std::to_string(math));
  }
  EXPECT_NE(pictures[0], pictures[1]);
}
