// The command table of the main dialog and the equation window: palette
// toggles, font and size commands, Quit, Save As by format, the menu entries
// without an action, the popup menu and its failure.
#include <unistd.h>

#include <QPainter>
#include <cmath>

#include "display/Fonts.h"
#include "editor/Commands.h"
#include "editor/FileOps.h"
#include "editor/Select.h"
#include "display/DisplayList.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "export/Savers.h"
#include "macros/LaTeXIn.h"
#include "platform/pmwin.h"
#include "shell/Shell.h"
#include "editor/structs.h"
#include "shell/Prefs.h"
#include "support/env.h"
#include "tests/shell/shell_fixture.h"

namespace {
struct PaletteCase {
  const char* name;
  ULONG command;
  unsigned char* flag;
  HWND* hd;
};
const PaletteCase kPalettes[] = {
    {"LowerGreek", 101, &Greek1, &Greek1HD}, {"UpperGreek", 112, &Greek2, &Greek2HD},
    {"Integrals", 113, &Integral, &IntegralHD}, {"Arrows", 115, &Arrow, &ArrowHD},
    {"Specials", 119, &Special, &SpecialHD}, {"Accents", 109, &Vector, &VectorHD},
};
}  // namespace

// Each palette button opens, closes and opens its palette again; the main
// dialog keeps the activation.
TEST_F(ShellTest, PaletteButtonsToggle) {
  for (const PaletteCase& p : kPalettes) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(Command(main, p.command), 0u);
    EXPECT_EQ(*p.flag, 0xFF);
    HWND first = *p.hd;
    EXPECT_TRUE(platform::qt::IsVisible(first));
    Command(main, p.command);
    EXPECT_EQ(*p.flag, 0);
    EXPECT_FALSE(platform::qt::IsVisible(first));
    Command(main, p.command);
    EXPECT_EQ(*p.flag, 0xFF);
    EXPECT_TRUE(platform::qt::IsVisible(*p.hd));
  }
  // The online-keys entry toggles the card the same way, from either window.
  Command(EqHD, 1007);
  EXPECT_EQ(OnLine, 0xFF);
  Command(main, 1007);
  EXPECT_EQ(OnLine, 0);
}

// Font and size commands set the code for the next typed characters only.
TEST_F(ShellTest, FontAndSizeCommands) {
  struct Row { ULONG id; unsigned font; int size; };
  const Row rows[] = {{116, FontBold, -1}, {121, FontItalic, -1}, {123, FontBoldItalic, -1}, {122, FontGreek, -1},
                      {110, FontNormal, -1}, {128, 99, SizeNormal}, {127, 99, SizeSmall}, {126, 99, SizeScript},
                      {129, 99, SizeLarge}};
  Type("a");
  ItemStruct* first = Formel->FirstLine->FirstItem;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(Command(r.id % 2 ? EqHD : main, r.id), 0u);
    if (r.font != 99) {
      EXPECT_EQ(CurrentFont, r.font);
    }
    if (r.size >= 0) {
      EXPECT_EQ(int(CurrentSize), r.size);
    }
  }
  Command(main, 116);
  Command(main, 127);
  Type("b");
  ItemStruct* b = first->NextItem;
  EXPECT_EQ(b->Font, unsigned(FontBold));
  EXPECT_EQ(b->Size, SizeSmall);
  EXPECT_EQ(first->Font, unsigned(FontNormal)) << "items already typed keep theirs";
  EXPECT_EQ(first->Size, SizeLarge);
}

// The quit question (no unsaved changes): No keeps everything; Yes dismisses
// the main dialog, from the equation window's menu as well.
TEST_F(ShellTest, QuitQuestion) {
  Type("q");
  FormulaModified = false;  // as after a save
  headless::BoxAnswers = {MBID_NO};
  EXPECT_EQ(Command(main, 106), 0u);
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "You selected to quit Vurk/2");
  EXPECT_EQ(headless::Boxes[0].text, "Are you sure you want to do that ?");
  EXPECT_EQ(headless::Boxes[0].style & MB_YESNO, MB_YESNO);
  EXPECT_EQ(headless::Boxes[0].style & MB_ICONQUESTION, MB_ICONQUESTION);
  EXPECT_TRUE(platform::qt::IsVisible(main));
  EXPECT_EQ(FirstLineCodes(), "q");
  // The close request asks the same question.
  headless::BoxAnswers = {MBID_NO};
  WinSendMsg(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(headless::Boxes.size(), 2u);
  EXPECT_TRUE(platform::qt::IsVisible(main));

  headless::BoxAnswers = {MBID_YES};
  EXPECT_EQ(Command(EqHD, 2003), 1u);
  platform::qt::ProcessEvents();
  EXPECT_FALSE(platform::qt::IsVisible(main));
}

// Save As by Format: 0 bitmap, 1 EPS, 2 LaTeX, 3 PNG, 4 SVG, 5 PDF, 6 MathML,
// each writing a name typed without extension with its own; 7 and above
// nothing.
TEST_F(ShellTest, SaveAsByFormat) {
  struct Row { const char* title; const char* ext; };
  const Row rows[] = {{"Save as bitmap file.", ".bmp"}, {"Save as an EPS file.", ".eps"},
                      {"Save as Latex file.", ".tex"},  {"Save as a PNG file.", ".png"},
                      {"Save as an SVG file.", ".svg"}, {"Save as a PDF file.", ".pdf"},
                      {"Save as MathML file.", ".mml"}};
  Type("x+1");
  for (unsigned f : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(f);
    Format = f;
    headless::FileDlgTitles.clear();
    const std::string name = dir + "/f" + std::to_string(f);
    headless::FileAnswers = {name};
    Command(f % 2 ? main : EqHD, f % 2 ? 108 : 2002);
    if (f < 7) {
      ASSERT_EQ(headless::FileDlgTitles.size(), 1u);
      EXPECT_EQ(headless::FileDlgTitles[0], rows[f].title);
      EXPECT_FALSE(testenv::ReadFile(name + rows[f].ext).empty()) << rows[f].ext;
      EXPECT_NE(access(name.c_str(), F_OK), 0) << "written without extension";
    } else {
      EXPECT_TRUE(headless::FileDlgTitles.empty());
    }
  }
  EXPECT_TRUE(headless::Boxes.empty());
}

// Menu entries without a handler change nothing; over the equation window
// they place the caret again.
TEST_F(ShellTest, EntriesWithoutActionDoNothing) {
  Type("ab");
  for (ULONG id : {1001u, 4242u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Command(main, id), 0u);
    WinShowCursor(EqHD, FALSE);
    EXPECT_EQ(Command(EqHD, id), 0u);
    EXPECT_TRUE(platform::qt::Caret().shown);
  }
  // Main-dialog buttons mean nothing over the equation window.
  EXPECT_EQ(Command(EqHD, 101), 0u);
  EXPECT_EQ(Greek1, 0);
  EXPECT_EQ(FirstLineCodes(), "ab");
  EXPECT_TRUE(headless::Boxes.empty());
  EXPECT_TRUE(headless::FileDlgTitles.empty());
}

// Undo, Redo, Cut, Copy and Paste from the keys and the Edit menu: Ctrl with
// a letter no longer types a control character; Shift+Left selects; Copy puts
// our fragment, its LaTeX and a picture on the clipboard; Paste of plain text
// reads it as LaTeX; the menu greys Undo and Redo when there is nothing to do.
TEST_F(ShellTest, UndoRedoCutCopyPaste) {
  Type("ab");
  EXPECT_FALSE(EditEntryEnabled(3010));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(FirstLineCodes(), "a");
  EXPECT_TRUE(EditEntryEnabled(3010));
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(FirstLineCodes(), "ab");
  Key(Qt::Key_K, Qt::ControlModifier);  // not a command: nothing happens
  EXPECT_EQ(FirstLineCodes(), "ab");
  // Select the b, cut it, paste it twice. Shift pressed alone on the way (as
  // a keyboard sends it before each Shift+Left) keeps the selection.
  Key(Qt::Key_Left, Qt::ShiftModifier);
  Key(Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_TRUE(EditEntryEnabled(3000));
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(FirstLineCodes(), "a");
  std::vector<std::string> types;
  for (const auto& e : headless::ClipboardMime) types.push_back(e.first);
  EXPECT_EQ(types, (std::vector<std::string>{FragmentMimeType, "image/png", "image/svg+xml", "application/pdf",
                                              "application/mathml+xml", "text/plain"}));
  Key(Qt::Key_V, Qt::ControlModifier);
  Command(main, 3002);
  EXPECT_EQ(FirstLineCodes(), "abb");
  Command(main, 3009);
  EXPECT_EQ(FirstLineCodes(), "ab");
  // Plain text from another program reads as LaTeX.
  ASSERT_TRUE(WinOpenClipbrd(hand_ab));
  WinEmptyClipbrd(hand_ab);
  WinSetClipbrdMime(hand_ab, "text/plain", "\\alpha");
  WinCloseClipbrd(hand_ab);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(FirstLineCodes(), "aba");
  EXPECT_EQ(CurrentLine->FirstItem->NextItem->NextItem->Font, unsigned(FontGreek));
  EXPECT_TRUE(headless::Boxes.empty());
}

// A mouse drag along a line selects the items it passes, both ends
// included; Ctrl+X then cuts them.
TEST_F(ShellTest, MouseDragSelects) {
  Type("abcd");
  auto point = [](const ItemStruct* it) {
    const ItemBox* b = FindBox(ViewList(EqView), it);
    EXPECT_NE(b, nullptr);
    return b ? MPFROM2SHORT((USHORT)(b->x - (LONG)EqView.xSkip + 2), (USHORT)(EqView.rect.yTop + b->y + EqView.ySkip + 3)) : MPARAM(0);
  };
  const ItemStruct* b = CurrentLine->FirstItem->NextItem;
  const ItemStruct* c = b->NextItem;

  WinSendMsg(EqHD, WM_BUTTON1DOWN, point(c), 0);
  WinSendMsg(EqHD, WM_MOUSEMOVE, point(b), 0);  // leftward from c to b
  WinSendMsg(EqHD, WM_BUTTON1UP, point(b), 0);
  ASSERT_TRUE(HasSelection());
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(FirstLineCodes(), "ad");
}

// A drag that goes into a structure, or comes out of one, selects the
// structure whole on the line holding both ends; a drag from one top-level
// line to another selects nothing.
TEST_F(ShellTest, MouseDragAcrossStructures) {
  auto point = [](const ItemStruct* it) {
    const ItemBox* b = FindBox(ViewList(EqView), it);
    EXPECT_NE(b, nullptr);
    return b ? MPFROM2SHORT((USHORT)(b->x - (LONG)EqView.xSkip + 2), (USHORT)(EqView.rect.yTop + b->y + EqView.ySkip + 3)) : MPARAM(0);
  };
  auto drag = [&](const ItemStruct* from, const ItemStruct* to) {
    WinSendMsg(EqHD, WM_BUTTON1DOWN, point(from), 0);
    WinSendMsg(EqHD, WM_MOUSEMOVE, point(to), 0);
    WinSendMsg(EqHD, WM_BUTTON1UP, point(to), 0);
  };
  // a, the fraction 1/2, b
  auto build = [&] {
    Type("a");
    Key(Qt::Key_F5);
    Type("1");
    Key(Qt::Key_Right);
    Type("2");
    Key(Qt::Key_Right);
    Type("b");
    FlushView();
  };
  build();
  ItemStruct* fraction = Formel->FirstLine->FirstItem->NextItem;
  ASSERT_EQ(fraction->Type, unsigned(TypeFraction));
  ASSERT_NE(fraction->ItemPtr1, nullptr);
  // From a into the numerator: a and the fraction go.
  drag(Formel->FirstLine->FirstItem, fraction->ItemPtr1->FirstItem);
  ASSERT_TRUE(HasSelection());
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(FirstLineCodes(), "b");

  // From the denominator out to b: the fraction and b go.
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_Delete);
  build();
  fraction = Formel->FirstLine->FirstItem->NextItem;
  ASSERT_EQ(fraction->Type, unsigned(TypeFraction));
  drag(fraction->ItemPtr2->FirstItem, fraction->NextItem);
  ASSERT_TRUE(HasSelection());
  EXPECT_EQ(SelLine, Formel->FirstLine);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(FirstLineCodes(), "a");

  // Two top-level lines have no line in common.
  Key(Qt::Key_Return);
  Type("c");
  FlushView();
  ASSERT_NE(Formel->FirstLine->NextLine, nullptr);
  drag(Formel->FirstLine->FirstItem, Formel->FirstLine->NextLine->FirstItem);
  EXPECT_FALSE(HasSelection());
}

// Structure entries of the menu build at once; "Update preference file"
// writes the file and says so.
TEST_F(ShellTest, EditAndSettingsEntries) {
  Command(EqHD, 3006);
  ASSERT_NE(CurrentLine->ParentItem, nullptr);
  EXPECT_EQ(CurrentLine->ParentItem->Type, unsigned(TypeRoot));
  EXPECT_TRUE(platform::qt::Caret().shown);
  Resolution = 150;
  Command(main, 5003);
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "Saving...");
  EXPECT_EQ(headless::Boxes[0].text, "The settings are now saved..");
  Resolution = 100;
  OpenPreferences();
  EXPECT_EQ(Resolution, 150u);
  Resolution = 100;
}

// The typesetting entries: the formula takes the style (an edit of it) and
// new formulas take it too; the choice is kept in the settings and read
// back at start; the classic entry undoes it all.
TEST_F(ShellTest, TypesettingEntries) {
  HWND main = MainDlgHD;
  Type("x");
  MarkSaved();
  Command(main, 5006);
  EXPECT_EQ(Formel->Style, unsigned(StyleMath));
  EXPECT_TRUE(FormulaModified);
  EXPECT_EQ(testenv::ReadFile(PrefsDir() + "/settings"), "typesetting math\n");
  ASSERT_EQ(NewFormula(), 1);
  EXPECT_EQ(Formel->Style, unsigned(StyleMath));
  NewFormulaStyle = StyleClassic;
  Formel->Style = StyleClassic;
  LoadTypesetting();
  EXPECT_EQ(Formel->Style, unsigned(StyleMath)) << "read back at start";
  Command(main, 5005);
  EXPECT_EQ(Formel->Style, unsigned(StyleClassic));
  EXPECT_EQ(testenv::ReadFile(PrefsDir() + "/settings"), "typesetting classic\n");
  ASSERT_EQ(NewFormula(), 1);
  EXPECT_EQ(Formel->Style, unsigned(StyleClassic));
}

// Mouse button 2 opens the popup menu at the pointer; its entry reaches the
// window that opened it. A menu that cannot be shown is reported.
TEST_F(ShellTest, PopupMenu) {
  platform::qt::MenuAnswers = {3005};
  WinSendMsg(EqHD, WM_BUTTON2DOWN, MPFROM2SHORT(20, 30), 0);
  platform::qt::ProcessEvents();
  ASSERT_EQ(platform::qt::Popups.size(), 1u);
  EXPECT_EQ(platform::qt::Popups[0].owner, EqHD);
  SWP e{};
  WinQueryWindowPos(EqHD, &e);
  EXPECT_EQ(PopUpPosition.x, e.x + 20);
  EXPECT_EQ(PopUpPosition.y, e.y + 30);
  ASSERT_NE(CurrentLine->ParentItem, nullptr);
  EXPECT_EQ(CurrentLine->ParentItem->Type, unsigned(TypeFraction));

  HWND menu = MenuHD;
  MenuHD = 0;
  WinSendMsg(main, WM_BUTTON2DOWN, MPFROM2SHORT(5, 5), 0);
  MenuHD = menu;
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "Error...");
  EXPECT_EQ(headless::Boxes[0].text, "Could not open PopUpMenu !!");
}

// The smooth display: off at first; "S~mooth display" turns it on and keeps
// it in the settings file beside vurk2.cfg, which keeps its 301 bytes; the equation
// window then shows grey antialiased edges where the ink of the one-bit
// picture is, and none elsewhere, also with the view scrolled; the choice is
// read back at start-up; the entry again turns it off.
TEST_F(ShellTest, SmoothDisplayEntry) {
  // Grey pixels of the formula's area (EqView.rect within the window's grey border;
  // the ruler above it is grey itself, and so is the size grip in the lower
  // right corner, left out).
  auto grey = [](const QImage& img) {
    int n = 0;
    for (int y = img.height() - EqView.rect.yTop + 1; y < img.height() - EqView.rect.yBottom - 1; y++)
      for (int x = EqView.rect.xLeft + 1; x < EqView.rect.xRight - 1; x++)
        n += x >= 0 && y >= 0 && x < img.width() && y < img.height() &&
             !(x >= img.width() - 20 && y >= img.height() - 20) && qGray(img.pixel(x, y)) > 40 &&
             qGray(img.pixel(x, y)) < 215;
    return n;
  };
  auto dark = [](const QImage& img, int x, int y) {
    return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128;
  };
  // Each picture's ink has ink of the other within a pixel.
  auto expectOverlap = [&](const QImage& sharp, const QImage& smooth) {
    ASSERT_EQ(smooth.size(), sharp.size());
    int inkSharp = 0, metSharp = 0, inkSmooth = 0, metSmooth = 0;
    for (int y = 0; y < sharp.height(); y++)
      for (int x = 0; x < sharp.width(); x++) {
        auto near = [&](const QImage& img) {
          for (int v = -1; v <= 1; v++)
            for (int u = -1; u <= 1; u++)
              if (dark(img, x + u, y + v)) return true;
          return false;
        };
        if (dark(sharp, x, y)) inkSharp++, metSharp += near(smooth);
        if (dark(smooth, x, y)) inkSmooth++, metSmooth += near(sharp);
      }
    ASSERT_GT(inkSharp, 50);
    EXPECT_GE(metSharp, inkSharp * 95 / 100);
    EXPECT_GE(metSmooth, inkSmooth * 95 / 100);
  };

  Type("x+1");
  EXPECT_EQ(SmoothDisplay, 0u);
  QImage sharp = platform::qt::WindowImage(EqHD);
  EXPECT_EQ(grey(sharp), 0);
  const std::string cfg = testenv::ReadFile("vurk2.cfg");
  ASSERT_EQ(cfg.size(), 301u);

  Command(main, 5004);
  EXPECT_EQ(SmoothDisplay, 1u);
  EXPECT_EQ(testenv::ReadFile(PrefsDir() + "/settings"), "smooth 1\n");
  EXPECT_EQ(testenv::ReadFile("vurk2.cfg"), cfg);
  QImage smooth = platform::qt::WindowImage(EqHD);
  EXPECT_GT(grey(smooth), 20);
  expectOverlap(sharp, smooth);

  // The Math style, chosen from the Settings menu: the window shows it at
  // once, sharp and smooth over the same ink.
  Command(main, 5006);
  platform::qt::ProcessEvents();
  FlushView();
  EXPECT_EQ(EqView.style, unsigned(StyleMath));
  SmoothDisplay = 0;
  const QImage mathSharp = platform::qt::WindowImage(EqHD);
  EXPECT_NE(mathSharp, sharp) << "the Math picture";
  SmoothDisplay = 1;
  const QImage mathSmooth = platform::qt::WindowImage(EqHD);
  EXPECT_GT(grey(mathSmooth), 20);
  expectOverlap(mathSharp, mathSmooth);
  Command(main, 5005);
  platform::qt::ProcessEvents();
  FlushView();
  EXPECT_EQ(EqView.style, unsigned(StyleClassic));

  SmoothDisplay = 0;
  LoadSmoothDisplay();
  EXPECT_EQ(SmoothDisplay, 1u) << "read back";
  Command(main, 5004);
  EXPECT_EQ(SmoothDisplay, 0u);
  EXPECT_EQ(testenv::ReadFile(PrefsDir() + "/settings"), "smooth 0\ntypesetting classic\n");
  EXPECT_EQ(grey(platform::qt::WindowImage(EqHD)), 0);
  EXPECT_EQ(testenv::ReadFile("vurk2.cfg"), cfg);

  // Scrolled: a line longer than the window moves the view right.
  Type("+abcdefghijklmnopqrstuvwxyz+abcdefghijklmnopqrstuvwxyz+abcdefghijklmnopqrstuvwxyz");
  ASSERT_GT(EqView.xSkip, 0u);
  sharp = platform::qt::WindowImage(EqHD);
  Command(main, 5004);
  smooth = platform::qt::WindowImage(EqHD);
  EXPECT_GT(grey(smooth), 20);
  expectOverlap(sharp, smooth);

  // A selection is drawn inverted as in the one-bit picture.
  Command(main, 5004);
  Type("+pq");
  SelectLeft();
  SelectLeft();
  RequestView(ViewDraw | ViewCaret);
  platform::qt::ProcessEvents();
  ASSERT_TRUE(HasSelection());
  sharp = platform::qt::WindowImage(EqHD);
  Command(main, 5004);
  smooth = platform::qt::WindowImage(EqHD);
  expectOverlap(sharp, smooth);
  Command(main, 5004);
}

// Colours show in the smooth display, in both styles; the one-bit window
// has none.
TEST_F(ShellTest, SmoothDisplayShowsColours) {
  auto red = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); y++)
      for (int x = 0; x < img.width(); x++) {
        const QRgb c = img.pixel(x, y);
        n += qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80;
      }
    return n;
  };
  ASSERT_TRUE(InsertLaTeX("\\textcolor{red}{x}+\\frac{1}{2}", false, nullptr));
  for (unsigned style : {StyleClassic, StyleMath}) {
    SCOPED_TRACE(style);
    Formel->Style = style;
    RequestView(ViewLayout | ViewDraw | ViewCaret);
    platform::qt::ProcessEvents();
    EXPECT_EQ(red(platform::qt::WindowImage(EqHD)), 0);
    Command(main, 5004);
    EXPECT_GT(red(platform::qt::WindowImage(EqHD)), 10);
    Command(main, 5004);
  }
}

// Empty places: an empty numerator and denominator show dotted boxes in the
// window while the Settings entry is on (the default), none once it is
// turned off (kept as "placeholders 0"); a bitmap export is the same either
// way.
TEST_F(ShellTest, EmptyPlacesShownOnTheScreenOnly) {
  auto dark = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); y++)
      for (int x = 0; x < img.width(); x++) n += qGray(img.pixel(x, y)) < 128;
    return n;
  };
  ASSERT_TRUE(EqView.showPlaceholders);
  Key(Qt::Key_F5);
  const std::string with = dir + "/with.bmp", without = dir + "/without.bmp";
  ASSERT_TRUE(WriteBitmapFile(with.c_str(), 100).ok);
  auto picture = [&] {  // without the caret
    platform::qt::ProcessEvents();
    WinShowCursor(EqHD, FALSE);
    return platform::qt::WindowImage(EqHD);
  };
  const int shown = dark(picture());
  Command(main, 5007);
  EXPECT_FALSE(EqView.showPlaceholders);
  EXPECT_EQ(testenv::ReadFile(PrefsDir() + "/settings"), "placeholders 0\n");
  const int hidden = dark(picture());
  EXPECT_GT(shown, hidden + 8) << "two dotted boxes";
  ASSERT_TRUE(WriteBitmapFile(without.c_str(), 100).ok);
  EXPECT_EQ(testenv::ReadFile(with), testenv::ReadFile(without));
  Command(main, 5007);
  EXPECT_TRUE(EqView.showPlaceholders);
}

// The equation window's zoom: Ctrl with "+" (or "="), "-" and "0" and the
// Zoom menu step it from 50 % to 400 % and back to 100 %. At 200 % the window
// shows its picture magnified (each pixel of the picture as two by two), a
// click lands on the item under the pointer, the caret is twice as large,
// and a selection is drawn; a bitmap export and the layout are the same as
// at 100 %. Back at 100 % the window shows what it showed before.
TEST_F(ShellTest, ZoomMagnifiesTheWindowOnly) {
  Type("ab+c");
  Key(Qt::Key_F5);
  Type("x");
  // The window as shown, and the caret's rectangle in it (a paint shows the
  // caret again).
  struct Shown { QImage img; QRectF caret; };
  auto picture = [] {
    platform::qt::ProcessEvents();
    Shown s{platform::qt::WindowImage(EqHD).convertToFormat(QImage::Format_RGB32), {}};
    const platform::qt::CaretState c = platform::qt::Caret();
    const double z = platform::qt::CanvasZoom(EqHD);
    const int h = int(std::ceil(s.img.height() / z));
    s.caret = QRectF(c.rect.xLeft * z, (h - c.rect.yTop) * z, (c.rect.xRight - c.rect.xLeft) * z,
                     (c.rect.yTop - c.rect.yBottom) * z);
    return s;
  };
  // The picture with these carets whitened.
  auto without = [](const Shown& s, const Shown& other) {
    QImage img = s.img;
    QPainter p(&img);
    p.fillRect(s.caret, Qt::white);
    p.fillRect(other.caret, Qt::white);
    return img;
  };
  auto positions = [] {
    std::string s;
    for (const ItemBox& b : ViewList(EqView).boxes) s += std::to_string(b.x) + "," + std::to_string(b.y) + " ";
    return s;
  };
  const Shown before = picture();
  const std::string at100 = dir + "/at100.bmp", at200 = dir + "/at200.bmp", boxes = positions();
  const RECTL area = EqView.rect;
  ASSERT_TRUE(WriteBitmapFile(at100.c_str(), 300).ok);

  struct Step { const char* id; int key; Qt::KeyboardModifiers mods; const char* text; ULONG command; unsigned zoom; };
  const Step steps[] = {
      {"ctrl-plus", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "+", 0, 125},
      {"ctrl-equal", Qt::Key_Equal, Qt::ControlModifier, "=", 0, 150},
      {"menu-in", 0, {}, "", 5010, 200},
      {"ctrl-minus", Qt::Key_Minus, Qt::ControlModifier, "-", 0, 150},
      {"keypad-plus", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "+", 0, 200},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    if (s.command) Command(main, s.command);
    else platform::qt::SendKey(main, s.key, s.mods, s.text);
    platform::qt::ProcessEvents();
    EXPECT_EQ(EqView.zoom, s.zoom);
  }
  ASSERT_EQ(platform::qt::CanvasZoom(EqHD), 2.0);
  EXPECT_EQ(FirstLineCodes().size(), 5u) << "a zoom key typed into the formula";
  // The drawing area is counted in the picture's pixels: half the window's.
  EXPECT_EQ(EqView.rect.xRight - EqView.rect.xLeft, (area.xRight - area.xLeft + 1) / 2);

  const QImage surface = platform::qt::SurfaceImage(EqHD);
  const Shown shown = picture();
  const QImage zoomed = without(shown, shown);
  int differ = 0, ink = 0;
  for (int y = 1; y < zoomed.height() - 20; ++y)  // within the border, above the size grip
    for (int x = 1; x < zoomed.width() - 20; ++x) {
      const bool dark = qGray(zoomed.pixel(x, y)) < 128;
      ink += dark;
      differ += dark != (qGray(surface.pixel(x / 2, y / 2)) < 128);
    }
  EXPECT_GT(ink, 200);
  EXPECT_EQ(differ, 0);

  // A click on "b" (in the window's pixels) puts the caret before it.
  const ItemStruct* b = Formel->FirstLine->FirstItem->NextItem;
  const ItemBox* box = FindBox(ViewList(EqView), b);
  ASSERT_NE(box, nullptr);
  const int bx = int(box->x - LONG(EqView.xSkip) + 1) * 2, by = int(EqView.rect.yTop + box->y + EqView.ySkip + 3) * 2;
  platform::qt::Click(EqHD, bx, by);
  platform::qt::ProcessEvents();
  EXPECT_EQ(CurrentItem, b);
  const platform::qt::CaretState caret = platform::qt::Caret();
  EXPECT_TRUE(caret.shown);
  EXPECT_EQ(caret.rect.yTop - caret.rect.yBottom, LONG(Heights[0]));
  Type("Q");
  EXPECT_EQ(FirstLineCodes().substr(0, 3), "aQb");
  SelectLeft();
  RequestView(ViewDraw | ViewCaret);
  const int selectedInk = [&] {
    const Shown now = picture();
    const QImage img = without(now, now);
    int n = 0;
    for (int y = 1; y < img.height() - 20; ++y)
      for (int x = 1; x < img.width() - 20; ++x) n += qGray(img.pixel(x, y)) < 128;
    return n;
  }();
  EXPECT_GT(selectedInk, ink + 4 * Heights[0]) << "the selection is drawn";
  Key(Qt::Key_Backspace);
  EXPECT_EQ(FirstLineCodes().substr(0, 2), "ab");

  ASSERT_TRUE(WriteBitmapFile(at200.c_str(), 300).ok);
  EXPECT_EQ(testenv::ReadFile(at100), testenv::ReadFile(at200));
  EXPECT_EQ(positions(), boxes);

  platform::qt::SendKey(main, Qt::Key_0, Qt::ControlModifier, "0");
  platform::qt::ProcessEvents();
  EXPECT_EQ(EqView.zoom, 100u);
  EXPECT_EQ(EqView.rect.xRight, area.xRight);
  EXPECT_EQ(EqView.rect.yTop, area.yTop);
  const Shown after = picture();
  EXPECT_EQ(without(after, before), without(before, after));
  // The steps end at 50 % and 400 %.
  for (int i = 0; i < 12; ++i) Command(main, 5011);
  EXPECT_EQ(EqView.zoom, 50u);
  for (int i = 0; i < 12; ++i) Command(main, 5010);
  EXPECT_EQ(EqView.zoom, 400u);
  Command(main, 5012);
  EXPECT_EQ(EqView.zoom, 100u);
}
