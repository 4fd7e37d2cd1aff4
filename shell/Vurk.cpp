// The entry of the desktop program `vurk2` and the start-up notice.
//
// main reads the command line (--help, --version, --config FILE), initialises
// the window system, shows the notice, runs the main dialog modally until the
// user quits, and ends the window system again.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/structs.h"
#include "platform/pmwin.h"
#include "platform/pmwin_qt.h"
#include "shell/Prefs.h"
#include "shell/Shell.h"

namespace {

const char* const Usage =
    "Usage: vurk2 [--config FILE] [--no-placeholders]\n"
    "The Vurk/2 WYSIWYG formula editor.\n"
    "\n"
    "  --config FILE   read and save the preferences in FILE instead of\n"
    "                  $XDG_CONFIG_HOME/vurk2/vurk2.cfg (~/.config/vurk2/vurk2.cfg)\n"
    "  --no-placeholders  draw no boxes for the empty places this session\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -display NAME, -style NAME and the\n"
    "like) go to Qt. Formulas are converted without a display by vurk2-batch.\n";

// Qt's command-line options that the program hands on, and whether each takes
// a value (the next argument).
struct QtOption {
  const char* name;
  bool value;
};
const QtOption QtOptions[] = {
    {"-platform", true}, {"-platformpluginpath", true}, {"-platformtheme", true}, {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true}, {"-qwindowtitle", true}, {"-session", true},
    {"-display", true}, {"-geometry", true}, {"-style", true}, {"-stylesheet", true}, {"-name", true},
    {"-title", true}, {"-visual", true}, {"-reverse", false}, {"-widgetcount", false}, {"-nograb", false},
    {"-dograb", false}, {"-sync", false},
};
const QtOption* FindQtOption(const char* a) {
  for (const QtOption& o : QtOptions)
    if (!std::strcmp(a, o.name) || (a[0] == '-' && !std::strcmp(a + 1, o.name))) return &o;
  return nullptr;
}

// The program's own options taken out of the command line; Qt's go to Qt;
// anything else is an error (the usage, status 2). Returns -1 to go on, else
// the exit status (help, version, errors).
int ReadOptions(int argc, char** argv, std::vector<char*>& rest) {
  rest.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (!std::strcmp(a, "--no-placeholders")) {
      NoPlaceholdersThisSession = true;
      continue;
    }
    if (!std::strcmp(a, "--version")) {
      std::printf("vurk2 %s\n", VURK2_VERSION);
      return 0;
    }
    if (!std::strcmp(a, "--config") || !std::strncmp(a, "--config=", 9)) {
      const char* file = a[8] == '=' ? a + 9 : (i + 1 < argc ? argv[++i] : nullptr);
      if (!file || !*file) {
        std::fprintf(stderr, "vurk2: option '--config' needs a file name\nTry 'vurk2 --help' for more information.\n");
        return 2;
      }
      SetPrefsPath(file);
      continue;
    }
    const QtOption* qt = FindQtOption(a);
    if (!qt) {
      std::fprintf(stderr, a[0] == '-' ? "vurk2: unknown option '%s'\n" : "vurk2: unexpected argument '%s'\n", a);
      std::fputs(Usage, stderr);
      return 2;
    }
    rest.push_back(argv[i]);
    if (qt->value && i + 1 < argc) rest.push_back(argv[++i]);
  }
  rest.push_back(nullptr);
  return -1;
}

}  // namespace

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
  static std::vector<char*> qtArgs;  // Qt keeps pointers to them for the program's life
  if (int status = ReadOptions(argc, argv, qtArgs); status >= 0) return status;
  platform::qt::SetArgs(int(qtArgs.size()) - 1, qtArgs.data());
  if (!platform::qt::DisplayAvailable()) {
    std::fprintf(stderr,
                 "vurk2: no display (no X server or Wayland session) to open windows on; "
                 "convert formulas without one with vurk2-batch\n");
    return 1;
  }
  platform::qt::SetNoDisplayMessage(
      "vurk2: the display cannot be opened (no X server or Wayland session answers); "
      "convert formulas without one with vurk2-batch");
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
  SaveEqSize();
  if (!EqClosed) {
    CloseMainWindow();
    EqClosed = true;
  }
  ReleaseFormula();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hand_ab);
  return 0;
}
