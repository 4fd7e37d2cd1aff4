// A fresh desktop shell for each test on Qt's offscreen platform: a scratch
// directory as the current directory holding the configuration file (a new
// one, named as --config would), the
// globals of the shell and the editor back at their start values, the main
// dialog created with its initialisation (which creates the equation window
// and the formula), and message boxes, file, font dialogs and popup menus
// answered by the window layer's hooks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "display/Globals.h"
#include "platform/pmwin.h"
#include "platform/pmwin_qt.h"
#include "shell/Shell.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The main dialog as the tests drive it.
  HWND main = 0;
  std::string dir;  // the scratch directory the test runs in

  static MRESULT Command(HWND hwnd, ULONG id) { return WinSendMsg(hwnd, WM_COMMAND, MPFROMLONG(id), 0); }
  // Types text into the main dialog through its widgets, as the user would.
  void Type(const QString& text);
  void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier,
           platform::qt::KeyPhase phase = platform::qt::KeyPhase::PressAndRelease);
  // Starts something that runs a modal dialog (trigger), and runs inside(dlg)
  // on the newest window once it is up; inside must end the dialog.
  static void WithModal(const std::function<void()>& trigger, const std::function<void(HWND)>& inside);

 public:
  static void WithModalPublic(const std::function<void()>& trigger, const std::function<void(HWND)>& inside) {
    WithModal(trigger, inside);
  }

 protected:
  // The formula's top-level line as text of item values (end item excluded).
  static std::string FirstLineCodes();
  // Number of black pixels of what the equation window's surface shows.
  static int SurfaceInk();
};
