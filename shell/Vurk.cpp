// The entry of the desktop program `vurk2` and the start-up notice.
//
// main initialises the window system, shows the notice, runs the main dialog
// modally until the user quits, and ends the window system again.
#include <cstdio>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/structs.h"
#include "platform/pmwin.h"
#include "platform/pmwin_qt.h"
#include "shell/Shell.h"

// Screen width plus 2 and height, in pixels.
static void QueryScreenSize() {
  ScreenSizeX = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) + 2;
  ScreenSizeY = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
}

// The notice sits centred on the screen; "I Agree" or a close request ends it.
MRESULT start_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  switch (mess) {
    case WM_INITDLG: {
      SWP screen{};
      screen.cx = ScreenSizeX;
      screen.cy = ScreenSizeY;
      CentreOver(handle, screen);
      return TRUE;
    }
    case WM_COMMAND:
      if (SHORT1FROMMP(parm1) == 14) WinDismissDlg(handle, 1);
      return 0;
    default:
      return EndOnClose(handle, mess, parm1, parm2);
  }
}

int main(int argc, char** argv) {
  platform::qt::SetArgs(argc, argv);
  if (!platform::qt::DisplayAvailable()) {
    std::fprintf(stderr,
                 "vurk2: no display (no X server or Wayland session) to open windows on; "
                 "convert formulas without one with vurk2-batch\n");
    return 1;
  }
  hand_ab = WinInitialize(0);
  if (!hand_ab) return 0;
  // The view is brought up to date once for each event, after it is handled.
  DeferViewAlways(true);
  LazyWidths = true;  // widths measured as characters are first used
  DispatchDoneHook = FlushView;
  HMQ hmq = WinCreateMsgQueue(hand_ab, 0);
  QueryScreenSize();
  OnlineDlgProc = online_func;
  WinRegisterClass(hand_ab, "Vurk/2", dialog_func, 0x0004 /* size-redraw */, 0);

  WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, start_func, 0, DlgStart, nullptr);
  WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, dialog_func, 0, DlgMain, nullptr);

  // The equation window's resources go with the program; the preferences are
  // not written.
  platform::qt::SetKeyWindow(0);
  if (!EqClosed) {
    CloseMainWindow();
    EqClosed = true;
  }
  ReleaseFormula();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hand_ab);
  return 0;
}
