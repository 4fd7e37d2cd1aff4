// Start-up of the shell, the keyboard path of the main dialog and the end of
// the program when the equation window is closed.
#include <QImage>
#include <sys/stat.h>

#include "display/Fonts.h"
#include "editor/Cursor.h"
#include "editor/FileOps.h"
#include "editor/structs.h"
#include "editor/Commands.h"
#include "platform/fault.h"
#include "tests/shell/shell_fixture.h"

using platform::qt::KeyPhase;

// The start-up order leaves an empty formula, laid out and drawn, the main
// dialog centred across the upper half of the screen, the equation window
// docked below it at its size with the ruler strip taken from its top, and
// a new configuration file.
TEST_F(ShellTest, StartUpPlacesWindowsAndLeavesEmptyFormula) {
  EXPECT_EQ(FirstTime, 0u);
  ASSERT_NE(Formel, nullptr);
  ASSERT_NE(Formel->FirstLine, nullptr);
  EXPECT_EQ(Formel->FirstLine->FirstItem->NextItem, nullptr) << "the space and Backspace leave nothing";
  EXPECT_EQ(CurrentItem, Formel->FirstLine->FirstItem);

  SWP m{}, e{};
  WinQueryWindowPos(main, &m);
  WinQueryWindowPos(EqHD, &e);
  EXPECT_EQ(m.x, (ScreenSizeX - m.cx) / 2);
  EXPECT_EQ(m.y, ScreenSizeY / 2);
  EXPECT_EQ(e.x, m.x);
  EXPECT_EQ(e.y, m.y - m.cy);
  EXPECT_EQ(e.cx, m.cx);
  EXPECT_EQ(e.cy, m.cy);
  EXPECT_EQ(EqView.rect.yTop, e.cy - 10);
  EXPECT_EQ(EqView.rect.xRight, e.cx);
  EXPECT_EQ(PopUpPosition.x, m.x + m.cx / 2);
  EXPECT_EQ(PopUpPosition.y, m.y + m.cy / 2);
  EXPECT_NE(MenuHD, 0u);
  EXPECT_NE(hswitch, 0u);
  EXPECT_STREQ(swctl.szSwtitle, "Vurk/2, WYSIWYG formular editor");
  EXPECT_NE(bmpRuler, 0u);
  // The equation window's grey border, which gives way to ink at the edge.
  QImage shown = platform::qt::WindowImage(EqHD);
  EXPECT_EQ(shown.pixelColor(e.cx - 1, e.cy / 2), QColor(0x96, 0x96, 0x96));
  EXPECT_EQ(shown.pixelColor(e.cx / 2, e.cy / 2), QColor(Qt::white));

  struct stat st{};
  ASSERT_EQ(stat("vurk2.cfg", &st), 0);
  EXPECT_EQ(st.st_size, 301);
  EXPECT_TRUE(headless::Boxes.empty());
}

// Without memory for the first line the editor cannot work: the box is shown
// and the main dialog ends at once, which ends the program.
TEST_F(ShellTest, StartUpEndsWithoutAFirstLine) {
  CloseMainWindow();
  EqClosed = true;
  WinDismissDlg(EqHD, 1);
  WinDismissDlg(main, 1);
  platform::qt::ProcessEvents();
  headless::Reset();
  fault::FailAllocationAt(1);
  ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, dialog_func, 0, DlgMain, nullptr);
  fault::FailAllocationAt(0);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(Formel->FirstLine, nullptr);
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "System Error, Cannot allocate Item");
  EXPECT_EQ(headless::Boxes[0].text, "Not Enough Memory to Proceed");
}

// Keys typed into the main dialog's widgets reach the formula.
TEST_F(ShellTest, TypedKeysReachTheFormula) {
  int inkBefore = SurfaceInk();
  Type("x+1");
  EXPECT_EQ(FirstLineCodes(), "x+1");
  EXPECT_GT(SurfaceInk(), inkBefore) << "the formula is drawn at once";
  // A key typed while a palette has the keyboard reaches the editor as well.
  Command(main, 101);
  ASSERT_NE(Greek1, 0);
  platform::qt::SendKey(Greek1HD, 'Y', Qt::NoModifier, "y");
  platform::qt::ProcessEvents();
  EXPECT_EQ(FirstLineCodes(), "x+1y");
}

// Ctrl+Home acts on the press and again on the release, which leaves the
// cursor where the press put it: the start of the top-level line.
TEST_F(ShellTest, CtrlHomeOnPressAndRelease) {
  Type("ab");
  Key(Qt::Key_F3);
  Type("2");
  ASSERT_NE(CurrentLine, Formel->FirstLine) << "in the superscript";
  Key(Qt::Key_Home, Qt::ControlModifier, KeyPhase::Press);
  EXPECT_EQ(CurrentLine, Formel->FirstLine);
  EXPECT_EQ(CurrentItem, Formel->FirstLine->FirstItem);
  Key(Qt::Key_Home, Qt::ControlModifier, KeyPhase::Release);
  EXPECT_EQ(CurrentLine, Formel->FirstLine);
  EXPECT_EQ(CurrentItem, Formel->FirstLine->FirstItem);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(CurrentLine, Formel->FirstLine);
  EXPECT_EQ(CurrentItem->NextItem, nullptr);
}

// The dead-key "^" with Shift starts a superscript; a plain "^" character is
// typed like any other.
TEST_F(ShellTest, DeadCircumflexStartsSuperscript) {
  Type("x");
  Key(Qt::Key_Dead_Circumflex, Qt::ShiftModifier, KeyPhase::Press);
  ASSERT_NE(CurrentLine, Formel->FirstLine) << "the cursor is in the script line";
  ASSERT_NE(CurrentLine->ParentItem, nullptr);
  EXPECT_EQ(CurrentLine->ParentItem->Type, unsigned(TypeScript));
  Key(Qt::Key_End, Qt::ControlModifier);
  platform::qt::SendKey(main, Qt::Key_AsciiCircum, Qt::NoModifier, "^");
  platform::qt::ProcessEvents();
  ItemStruct* last = Formel->FirstLine->FirstItem;
  while (last->NextItem && last->NextItem->NextItem) last = last->NextItem;
  EXPECT_EQ(last->Value, 0x5Eu);
}

// F1: the press toggles twice (the main dialog and the interpreter), the
// release once; one press and release show the card, the next hide it.
TEST_F(ShellTest, F1PressAndReleaseToggleOnce) {
  Key(Qt::Key_F1, Qt::NoModifier, KeyPhase::Press);
  EXPECT_EQ(OnLine, 0);
  Key(Qt::Key_F1, Qt::NoModifier, KeyPhase::Release);
  EXPECT_EQ(OnLine, 0xFF);
  EXPECT_TRUE(platform::qt::IsVisible(OnLineHD));
  // Centred below the equation window.
  SWP card{}, eq{};
  WinQueryWindowPos(OnLineHD, &card);
  WinQueryWindowPos(EqHD, &eq);
  EXPECT_EQ(card.x, eq.x + eq.cx / 2 - card.cx / 2);
  EXPECT_EQ(card.y, eq.y - card.cy);
  HWND card1 = OnLineHD;
  Key(Qt::Key_F1);
  EXPECT_EQ(OnLine, 0);
  EXPECT_FALSE(platform::qt::IsVisible(card1));
}

// The equation window closed by the system: resources released, the main
// dialog dismissed, and nothing draws afterwards.
TEST_F(ShellTest, ClosingEquationWindowEndsProgram) {
  Type("a");
  FormulaModified = false;  // as after a save: no question
  WinSendMsg(EqHD, WM_CLOSE, 0, 0);
  platform::qt::ProcessEvents();
  EXPECT_TRUE(EqClosed);
  EXPECT_EQ(EqView.window, 0u);
  EXPECT_EQ(hpsMemory, 0u);
  EXPECT_FALSE(platform::qt::IsVisible(main));
  WinSendMsg(main, WM_CHAR, MPFROMLONG(KC_CHAR), MPFROMLONG('b'));
  Command(main, 3006);
  EXPECT_EQ(FirstLineCodes(), "a");
}
