// Behaviour that needs the window system's answer: activation messages, and
// (under a real X server only) the clipboard image read back by another
// process. tests/scripts/wincore_xvfb.sh runs this binary under Xvfb too.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include "tests/wincore/fixture.h"

using namespace wctest;
using platform::qt::ProcessEvents;

namespace {
// Runs events until the condition holds or a second has passed.
template <typename F>
bool WaitFor(F cond) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < 1000) ProcessEvents(1);
  return cond();
}
bool Activated(HWND hwnd) {
  for (const Msg& m : Of(WM_ACTIVATE, hwnd))
    if (m.mp1 == 1) return true;
  return false;
}
}  // namespace

TEST_F(WinCoreTest, ActivationByTheProgramAndByTheUser) {
  HWND a = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kPlainId, nullptr);
  HWND b = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kCanvasId, nullptr);
  ProcessEvents();
  Log.clear();
  ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, a));
  ASSERT_TRUE(WaitFor([&] { return Activated(a); }));
  EXPECT_TRUE(Of(WM_SETSELECTION, a).empty());  // asked for by the program

  // the user selects the other window: activation plus selection, one
  // selection for each activation (a window manager may hand the focus
  // back and forth once more before it settles)
  Log.clear();
  platform::qt::WidgetOf(b)->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return Activated(b); }));
  ProcessEvents();
  size_t activations = 0;
  for (const Msg& m : Of(WM_ACTIVATE, b)) activations += m.mp1 == 1;
  ASSERT_GE(Of(WM_SETSELECTION, b).size(), 1u);
  EXPECT_EQ(Of(WM_SETSELECTION, b).size(), activations);
  for (const Msg& m : Of(WM_SETSELECTION, b)) EXPECT_EQ(m.mp1, 1u);
  EXPECT_TRUE(WaitFor([&] {
    for (const Msg& m : Of(WM_ACTIVATE, a))
      if (m.mp1 == 0) return true;
    return false;
  }));
}

TEST_F(WinCoreTest, ClipboardImageReachesAnotherProgram) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (run by wincore_xvfb.sh)";
  if (QStandardPaths::findExecutable("xclip").isEmpty()) GTEST_SKIP() << "xclip is not installed";
  HBITMAP bm = StrokeBitmap(hab, 37, 21, 5, 21);
  ASSERT_TRUE(WinOpenClipbrd(hab));
  WinEmptyClipbrd(hab);
  ASSERT_TRUE(WinSetClipbrdData(hab, bm, CF_BITMAP, CFI_HANDLE));
  WinCloseClipbrd(hab);

  // the clipboard is served from this event loop while xclip reads it
  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
  ASSERT_TRUE(xclip.waitForStarted(5000));
  QElapsedTimer t;
  t.start();
  while (xclip.state() != QProcess::NotRunning && t.elapsed() < 10000) {
    ProcessEvents(1);
    xclip.waitForFinished(20);
  }
  ASSERT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
  QImage png = QImage::fromData(xclip.readAllStandardOutput(), "PNG");
  ASSERT_EQ(png.size(), QSize(37, 21));
  EXPECT_LT(qGray(png.pixel(2, 10)), 128);
  EXPECT_GT(qGray(png.pixel(20, 10)), 128);
}
