// Windows as the program sees them: positions in y-upward screen
// coordinates, mouse points y upward, the presentation space and the paint
// cycle, the caret, bitmaps from resources, the clipboard image, message
// boxes, file and font dialogs answered by the test, the popup menu and the
// template font names.
#include <QAbstractButton>
#include <QClipboard>
#include <QElapsedTimer>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "display/Write.h"
#include "tests/wincore/fixture.h"

using namespace wctest;
using platform::qt::ProcessEvents;

namespace {
bool IsBlack(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }
}  // namespace

TEST_F(WinCoreTest, PositionsRoundTripInYUpwardScreenCoordinates) {
  HWND win = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kCanvasId, nullptr);
  Log.clear();
  ASSERT_TRUE(WinSetWindowPos(win, 0, 100, 200, 300, 150, SWP_MOVE | SWP_SIZE));
  SWP swp;
  ASSERT_TRUE(WinQueryWindowPos(win, &swp));
  EXPECT_EQ(swp.x, 100);
  EXPECT_EQ(swp.y, 200);
  EXPECT_EQ(swp.cx, 300);
  EXPECT_EQ(swp.cy, 150);
  EXPECT_EQ(swp.hwnd, (ULONG)win);
  int screenH = QGuiApplication::primaryScreen()->geometry().height();
  EXPECT_EQ(platform::qt::WidgetOf(win)->frameGeometry().top(), screenH - 200 - 150);
  RECTL r;
  ASSERT_TRUE(WinQueryWindowRect(win, &r));
  EXPECT_EQ(r.xRight, 300);
  EXPECT_EQ(r.yTop, 150);
  EXPECT_FALSE(Of(WM_MOVE, win).empty());
  // moving alone keeps the size
  WinSetWindowPos(win, 0, 5, 6, 0, 0, SWP_MOVE);
  WinQueryWindowPos(win, &swp);
  EXPECT_EQ(swp.x, 5);
  EXPECT_EQ(swp.y, 6);
  EXPECT_EQ(swp.cy, 150);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), QGuiApplication::primaryScreen()->geometry().width());
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), screenH);
  WinShowWindow(win, FALSE);
  EXPECT_FALSE(platform::qt::IsVisible(win));
}

TEST_F(WinCoreTest, MousePointsCountFromTheBottom) {
  HWND win = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kCanvasId, nullptr);
  Log.clear();
  platform::qt::Click(win, 10, 20, 1);
  platform::qt::Click(win, 150, 0, 2);
  auto b1 = Of(WM_BUTTON1DOWN, win), b2 = Of(WM_BUTTON2DOWN, win);
  ASSERT_EQ(b1.size(), 1u);
  ASSERT_EQ(b2.size(), 1u);
  EXPECT_EQ(b1[0].mp1, MPFROM2SHORT(10, 20));
  EXPECT_EQ(b2[0].mp1, MPFROM2SHORT(150, 0));
  // a click on a static text goes to its dialog with the dialog's point
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kDialogId, nullptr);
  Log.clear();
  platform::qt::Click(dlg, 10, 160, 1);  // on the label at (4, 76) du
  ASSERT_EQ(Of(WM_BUTTON1DOWN, dlg).size(), 1u);
  EXPECT_EQ(Of(WM_BUTTON1DOWN, dlg)[0].mp1, MPFROM2SHORT(10, 160));
}

namespace {
HPS gPaintPS = 0;
// Paints a 10 x 10 black square at the lower left of its window.
MRESULT Painter(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) {
    RECTL upd;
    HPS ps = WinBeginPaint(hwnd, 0, &upd);
    EXPECT_EQ(ps, gPaintPS);
    RECTL sq{0, 0, 10, 10};
    WinFillRect(ps, &sq, CLR_BLACK);
    WinEndPaint(ps);
  }
  return Record(hwnd, msg, mp1, mp2);
}
}  // namespace

TEST_F(WinCoreTest, PresentationSpaceRepaintsTheWindow) {
  HWND win = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Painter, 0, kCanvasId, nullptr);
  gPaintPS = WinGetPS(win);
  ASSERT_NE(gPaintPS, 0u);
  EXPECT_EQ(WinGetPS(win), gPaintPS);  // made once, kept
  EXPECT_TRUE(WinReleasePS(gPaintPS));
  EXPECT_EQ(WinOpenWindowDC(win) != 0, true);
  QImage shot = platform::qt::WindowImage(win);
  ASSERT_EQ(shot.size(), QSize(200, 100));
  EXPECT_TRUE(IsBlack(shot, 5, 95));    // lower left, y upward
  EXPECT_FALSE(IsBlack(shot, 50, 50));
  EXPECT_FALSE(IsBlack(shot, 5, 5));

  // drawing outside a paint repaints the window by itself
  unsigned long before = platform::qt::PaintCount();
  RECTL top{190, 90, 200, 100};
  WinFillRect(gPaintPS, &top, CLR_BLACK);
  // a real X server delivers the repaint asynchronously: wait for it, at most 2 s
  for (int i = 0; i < 200 && platform::qt::PaintCount() == before; i++) {
    ProcessEvents();
    if (platform::qt::PaintCount() == before) QThread::msleep(10);
  }
  EXPECT_GT(platform::qt::PaintCount(), before);
  QImage surface = platform::qt::SurfaceImage(win);
  EXPECT_TRUE(IsBlack(surface, 195, 5));
  EXPECT_TRUE(IsBlack(platform::qt::WindowImage(win), 195, 5));

  // the renderer's paint hooks hand out the same presentation space
  ASSERT_NE(BeginPaintHook, nullptr);
  RECTL whole;
  EXPECT_EQ(BeginPaintHook(win, &whole), gPaintPS);
  EXPECT_EQ(whole.xRight, 200);
  EXPECT_EQ(whole.yTop, 100);
  EndPaintHook(gPaintPS);

  // a resized window gets a surface of the new size
  WinSetWindowPos(win, 0, 0, 0, 240, 60, SWP_SIZE);
  EXPECT_EQ(platform::qt::SurfaceImage(win).size(), QSize(240, 60));
}

TEST_F(WinCoreTest, CaretIsATwoPixelBarClippedToItsRectangle) {
  HWND win = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kCanvasId, nullptr);
  WinGetPS(win);
  RECTL clip{0, 0, 200, 90};
  ASSERT_TRUE(WinCreateCursor(win, 20, 80, 2, 24, CURSOR_FLASH, &clip));
  EXPECT_FALSE(platform::qt::Caret().shown);
  ASSERT_TRUE(WinShowCursor(win, TRUE));
  auto c = platform::qt::Caret();
  EXPECT_TRUE(c.shown);
  EXPECT_EQ(c.rect.xLeft, 20);
  EXPECT_EQ(c.rect.xRight, 22);
  EXPECT_EQ(c.rect.yBottom, 80);
  EXPECT_EQ(c.rect.yTop, 90);  // clipped at the top of the rectangle
  EXPECT_EQ(headless::CaretShown, 1);
  QImage shot = platform::qt::WindowImage(win);
  EXPECT_TRUE(IsBlack(shot, 20, 100 - 85));
  EXPECT_TRUE(IsBlack(shot, 21, 100 - 85));
  EXPECT_FALSE(IsBlack(shot, 22, 100 - 85));
  EXPECT_FALSE(IsBlack(shot, 20, 100 - 95));  // above the clip
  WinShowCursor(win, FALSE);
  EXPECT_FALSE(IsBlack(platform::qt::WindowImage(win), 20, 100 - 85));
  EXPECT_TRUE(WinDestroyCursor(win));
  EXPECT_FALSE(WinShowCursor(win, TRUE));
}

namespace {
// Places the caret again on every paint, as the equation window does.
MRESULT CaretPlacer(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT && WinCreateCursor(hwnd, 20, 10, 2, 24, CURSOR_FLASH, nullptr)) WinShowCursor(hwnd, TRUE);
  return Record(hwnd, msg, mp1, mp2);
}
}  // namespace

// The caret's flashing redraws only copy the picture: no WM_PAINT, whose
// handler would place the caret again and so keep it from ever going off.
TEST_F(WinCoreTest, CaretFlashesWithoutPaintMessages) {
  HWND win = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, CaretPlacer, 0, kCanvasId, nullptr);
  WinGetPS(win);
  ASSERT_TRUE(WinCreateCursor(win, 20, 10, 2, 24, CURSOR_FLASH, nullptr));
  ASSERT_TRUE(WinShowCursor(win, TRUE));
  // An X server shows the window when it likes: wait for that first paint.
  QElapsedTimer clock;
  clock.start();
  while (Of(WM_PAINT, win).empty() && clock.elapsed() < 3000) ProcessEvents(1);
  Log.clear();
  clock.restart();
  while (clock.elapsed() < 1800) ProcessEvents(1);
  // Three flashes went by; a stray exposure may still paint once.
  EXPECT_LE(Of(WM_PAINT, win).size(), 1u);
}

TEST_F(WinCoreTest, RulerBitmapShowsDarkTicksOnWhite) {
  BitmapResource ruler{111, 16, 10, std::vector<uint32_t>(160, 0xFFFFFF)};
  for (int x = 0; x < 16; ++x) ruler.pixels[9 * 16 + x] = ruler.pixels[8 * 16 + x] = 0x404040;  // bottom rows
  for (int y = 2; y < 10; ++y) ruler.pixels[y * 16 + 4] = 0x404040;                            // a tick
  platform::qt::RegisterBitmap(&ruler);
  HDC dc = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, 0);
  SIZEL page{640, 10};
  HPS ps = GpiCreatePS(hab, dc, &page, PU_PELS | GPIA_ASSOC);
  HBITMAP bm = GpiLoadBitmap(ps, 0, 111, 0, 0);
  ASSERT_NE(bm, 0u);
  GpiSetBitmap(ps, bm);
  EXPECT_EQ(GpiLoadBitmap(ps, 0, 999, 0, 0), 0u);

  HWND win = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kCanvasId, nullptr);
  HPS wps = WinGetPS(win);
  POINTL pts[3] = {{0, 90}, {16, 100}, {0, 0}};
  ASSERT_EQ(GpiBitBlt(wps, ps, 3, pts, ROP_SRCCOPY, BBO_IGNORE), 1);
  QImage img = platform::qt::SurfaceImage(win);
  EXPECT_TRUE(IsBlack(img, 0, 9));   // bottom line of the ruler strip
  EXPECT_TRUE(IsBlack(img, 4, 2));   // the tick
  EXPECT_FALSE(IsBlack(img, 8, 2));  // white between ticks
  GpiSetBitmap(ps, 0);
  GpiDeleteBitmap(bm);
  GpiDestroyPS(ps);
  DevCloseDC(dc);
}

TEST_F(WinCoreTest, ClipboardGetsTheBitmapAsBlackOnWhiteImage) {
  HBITMAP bm = StrokeBitmap(hab, 50, 30, 10, 5);

  ASSERT_TRUE(WinOpenClipbrd(hab));
  ASSERT_TRUE(WinEmptyClipbrd(hab));
  ASSERT_TRUE(WinSetClipbrdData(hab, bm, CF_BITMAP, CFI_HANDLE));
  ASSERT_TRUE(WinCloseClipbrd(hab));
  QImage img = QGuiApplication::clipboard()->image();
  ASSERT_EQ(img.size(), QSize(50, 30));
  EXPECT_TRUE(IsBlack(img, 2, 28));
  EXPECT_FALSE(IsBlack(img, 20, 10));
  EXPECT_EQ(headless::ClipboardBitmap, bm);

  headless::ClipboardOpenFails = 1;
  EXPECT_FALSE(WinOpenClipbrd(hab));
  headless::ClipboardOpenFails = 0;
}

TEST_F(WinCoreTest, AutoAnswersStandInForDialogs) {
  headless::BoxAnswers = {MBID_NO};
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Are you sure you want to do that ?",
                          "You selected to quit Vurk/2", 0, MB_YESNO | MB_ICONQUESTION),
            MBID_NO);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "t", "c", 0, MB_OK), MBID_OK);
  ASSERT_EQ(headless::Boxes.size(), 2u);
  EXPECT_EQ(headless::Boxes[0].title, "You selected to quit Vurk/2");
  EXPECT_EQ(headless::Boxes[0].text, "Are you sure you want to do that ?");
  EXPECT_EQ(headless::Boxes[0].style, MB_YESNO | MB_ICONQUESTION);

  headless::FileAnswers = {"/tmp/formula.eps", ""};
  FILEDLG fd{};
  fd.fl = FDS_SAVEAS_DIALOG | FDS_CENTER;
  fd.pszTitle = "Save as EPS file.";
  WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);
  EXPECT_EQ(fd.lReturn, (LONG)DID_OK);
  EXPECT_STREQ(fd.szFullFile, "/tmp/formula.eps");
  WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);
  EXPECT_EQ(fd.lReturn, (LONG)DID_CANCEL);
  EXPECT_EQ(headless::FileDlgTitles, (std::vector<std::string>{"Save as EPS file.", "Save as EPS file."}));

  platform::qt::FontAnswers = {"Liberation Serif"};
  char family[50] = "Times New Roman";
  FONTDLG font{};
  font.pszTitle = "Choose non-symbol font";
  font.pszFamilyname = family;
  font.usFamilyBufLen = sizeof family;
  WinFontDlg(HWND_DESKTOP, HWND_DESKTOP, &font);
  EXPECT_EQ(font.lReturn, (LONG)DID_OK);
  EXPECT_STREQ(family, "Liberation Serif");
  WinFontDlg(HWND_DESKTOP, HWND_DESKTOP, &font);  // no answer: cancelled, unchanged
  EXPECT_EQ(font.lReturn, (LONG)DID_CANCEL);
  EXPECT_STREQ(family, "Liberation Serif");
  EXPECT_EQ(platform::qt::FontDlgTitles.size(), 2u);
}

TEST_F(WinCoreTest, RealMessageBoxReturnsTheButtonPressed) {
  platform::qt::SetAutoAnswer(false);
  HWND owner = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kPlainId, nullptr);
  QString seenText;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seenText = box->text();
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "Are you sure you want to do that ?", "Quit", 0,
                          MB_YESNO | MB_ICONQUESTION),
            MBID_NO);
  EXPECT_EQ(seenText, "Are you sure you want to do that ?");
  EXPECT_TRUE(headless::Boxes.empty());
}

// The real save dialog offers the record's name filter (and all files) and
// adds the filter's extension to a name typed without one, not to one with.
TEST_F(WinCoreTest, RealFileDialogFiltersAndAddsTheExtension) {
  platform::qt::SetAutoAnswer(false);
  HWND owner = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kPlainId, nullptr);
  const QString dir = QDir::tempPath();
  for (const char* typed : {"formula", "formula.eps"}) {
    SCOPED_TRACE(typed);
    QStringList filters;
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      filters = dlg->nameFilters();
      dlg->setDirectory(dir);
      dlg->selectFile(QString::fromUtf8(typed));
      static_cast<QDialog*>(dlg)->accept();  // as the Save button does
    });
    FILEDLG fd{};
    fd.fl = FDS_SAVEAS_DIALOG | FDS_CENTER;
    fd.pszTitle = "Save as a PNG file.";
    fd.pszIType = "PNG picture (*.png)";
    WinFileDlg(HWND_DESKTOP, owner, &fd);
    EXPECT_EQ(fd.lReturn, (LONG)DID_OK);
    EXPECT_EQ(filters, (QStringList{"PNG picture (*.png)", "All files (*)"}));
    const QString want = dir + "/" + (std::string(typed) == "formula" ? "formula.png" : "formula.eps");
    EXPECT_EQ(QString::fromLocal8Bit(fd.szFullFile), want);
  }
}

TEST_F(WinCoreTest, PopupMenuSendsTheChosenCommandToItsOwner) {
  HWND owner = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kPlainId, nullptr);
  HWND menu = WinLoadMenu(HWND_DESKTOP, 0, kMenuId);
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(WinLoadMenu(HWND_DESKTOP, 0, 4242), 0u);
  platform::qt::MenuAnswers = {3005};
  Log.clear();
  ASSERT_TRUE(WinPopupMenu(HWND_DESKTOP, owner, menu, 300, 400, 0, PU_KEYBOARD));
  EXPECT_TRUE(Of(WM_COMMAND).empty());  // posted: arrives from the event loop
  ProcessEvents();
  ASSERT_EQ(Of(WM_COMMAND, owner).size(), 1u);
  EXPECT_EQ(SHORT1FROMMP(Of(WM_COMMAND, owner)[0].mp1), 3005);
  ASSERT_EQ(platform::qt::Popups.size(), 1u);
  EXPECT_EQ(platform::qt::Popups[0].y, 400);
  EXPECT_FALSE(WinPopupMenu(HWND_DESKTOP, owner, 12345, 0, 0, 0, 0));

  // the real menu: mnemonics, separators, submenus; an entry chosen there
  auto* qm = qobject_cast<QMenu*>(platform::qt::MenuWidget(menu));
  ASSERT_NE(qm, nullptr);
  QStringList top;
  for (QAction* a : qm->actions()) top << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(top, (QStringList{"&Files", "&Edit", "-", "&Help"}));
  QAction* quit = qm->actions()[0]->menu()->actions()[2];
  EXPECT_EQ(quit->text(), "Quit");
  Log.clear();
  quit->trigger();
  ProcessEvents();
  ASSERT_EQ(Of(WM_COMMAND, owner).size(), 1u);
  EXPECT_EQ(Of(WM_COMMAND, owner)[0].mp1, MPFROM2SHORT(2003, 1));
}

TEST_F(WinCoreTest, TemplateFontNamesMapToInstalledFamilies) {
  struct Case { const char* name; const char* family; int points; bool bold, italic, symbol; };
  const Case cases[] = {
      {"10.Helv", "Liberation Sans", 10, false, false, false},
      {"36.Tms Rmn Bold Italic", "Liberation Serif", 36, true, true, false},
      {"24.Times New Roman Bold Italic", "Liberation Serif", 24, true, true, false},
      {"10.Courier Bold", "Liberation Mono", 10, true, false, false},
      {"10.System VIO", "DejaVu Sans Mono", 10, false, false, false},
      {"12.Symbol Set", "Standard Symbols PS", 12, false, false, true},
      {"Helv Italic", "Liberation Sans", 10, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fs = platform::qt::ParseFontName(c.name);
    EXPECT_EQ(fs.family, c.family);
    EXPECT_EQ(fs.points, c.points);
    EXPECT_EQ(fs.bold, c.bold);
    EXPECT_EQ(fs.italic, c.italic);
    EXPECT_EQ(fs.symbol, c.symbol);
  }
  // the families are installed: Qt resolves them to themselves
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kDialogId, nullptr);
  EXPECT_EQ(QFontInfo(platform::qt::WidgetOf(dlg)->font()).family(), "Liberation Sans");
  EXPECT_EQ(platform::qt::WidgetOf(dlg)->font().pixelSize(), 13);
}

TEST_F(WinCoreTest, SymbolButtonShowsTheSymbolGlyph) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kDialogId, nullptr);
  auto* b = qobject_cast<QAbstractButton*>(platform::qt::ControlWidget(dlg, kSymbolButton));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->text().isEmpty());
  ASSERT_FALSE(b->icon().isNull());
  QSize s = b->iconSize();
  // the integral sign at 32 pixels: narrow and tall
  EXPECT_GT(s.height(), 2 * s.width());
  EXPECT_GT(s.height(), 20);
  EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
}

TEST_F(WinCoreTest, TaskEntryNamesTheWindowNotEveryTitle) {
  HWND win = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kCanvasId, nullptr);
  SWCNTRL sw{};
  sw.hwnd = win;
  std::snprintf(sw.szSwtitle, sizeof sw.szSwtitle, "%s", "Vurk/2, WYSIWYG formular editor");
  EXPECT_NE(WinAddSwitchEntry(&sw), (HSWITCH)0);
  EXPECT_EQ(platform::qt::WidgetOf(win)->window()->windowIconText(), QString("Vurk/2, WYSIWYG formular editor"));
  // Qt appends a display name to every window title; the task entry must not.
  EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty() ||
              QGuiApplication::applicationDisplayName() == QGuiApplication::applicationName());
  EXPECT_EQ(QGuiApplication::desktopFileName(), QString("vurk2"));
}
