// Start-up and shutdown of the windows: placing the main dialog, creating the
// equation window with its drawing resources and fonts, the task-list entry,
// the ruler strip, and releasing it all again.
//
// InitMainWindow runs inside the main dialog's initialisation, InitWindow
// inside the equation window's; CloseMainWindow when the equation window
// closes or the program ends.
#include <cstdio>
#include <cstring>
#include <string>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/structs.h"
#include "editor/Commands.h"
#include "export/Cairo.h"
#include "platform/filewrite.h"
#include "platform/pmgpi.h"
#include "shell/Prefs.h"
#include "shell/Shell.h"

const char* const ProgramTitle = "Vurk/2, WYSIWYG formular editor";
SWCNTRL swctl{};
HSWITCH hswitch = 0;
PID pid = 0;

SIZEL EqStartSize{0, 0};

namespace {
constexpr LONG MinEqSize = 64, MaxEqSize = 8192;
std::string EqSizeFile() { return PrefsDir() + "/eqwindow"; }
}  // namespace

// The file holds the width and height in pixels as two decimal numbers.
bool ReadEqSize(LONG* cx, LONG* cy) {
  FILE* f = std::fopen(EqSizeFile().c_str(), "r");
  if (!f) return false;
  long w = 0, h = 0;
  const bool ok = std::fscanf(f, "%ld %ld", &w, &h) == 2 && w >= MinEqSize && w <= MaxEqSize && h >= MinEqSize / 2 &&
                  h <= MaxEqSize;
  std::fclose(f);
  if (ok) *cx = LONG(w), *cy = LONG(h);
  return ok;
}

// Written only when the user resized the window, so that the start size
// stays the main dialog's until then; a failure is not worth a box.
void SaveEqSize() {
  SWP s{};
  if (!EqHD || !WinQueryWindowPos(EqHD, &s) || s.cx < MinEqSize) return;
  if (s.cx == EqStartSize.cx && s.cy == EqStartSize.cy) return;
  const std::string text = std::to_string(s.cx) + " " + std::to_string(s.cy) + "\n";
  platform::ReplaceFileWhole(EqSizeFile(), text, 0666 & ~platform::CurrentUmask());
}

// Ruler resources: 111..113 centimetres, 114..116 inches, at 100, 150, 300 dpi.
ULONG RulerBitmapId(unsigned mesure, unsigned resolution) {
  int column = resolution == 100 ? 0 : resolution == 150 ? 1 : resolution == 300 ? 2 : -1;
  if (column < 0) return 0;
  return (mesure == 1 ? 111 : 114) + column;
}

HBITMAP LoadRuler() {
  HBITMAP old = bmpRuler;
  ULONG id = RulerBitmapId(Mesure, Resolution);
  if (id && hpsRuler) {
    bmpRuler = GpiLoadBitmap(hpsRuler, 0, id, 0, 0);
    GpiSetBitmap(hpsRuler, bmpRuler);
  }
  return old;
}

// The ruler fills the 10-pixel strip above the drawing rectangle, unscaled.
void DrawRuler() {
  if (!Ruler || !EqView.window || !hpsRuler) return;
  POINTL pts[3] = {{EqView.rect.xLeft, EqView.rect.yTop}, {EqView.rect.xRight, EqView.rect.yTop + 10}, {0, 0}};
  GpiBitBlt(EqView.window, hpsRuler, 3, pts, ROP_SRCCOPY, BBO_IGNORE);
}

// The main dialog centred across the screen with its lower edge at half the
// screen height; the equation window docked below it.
void InitMainWindow(HWND handle) {
  WinQueryWindowPos(handle, &Mainswp);
  LONG x = (ScreenSizeX - Mainswp.cx) / 2, y = ScreenSizeY / 2;
  WinSetWindowPos(handle, 0, x, y, 0, 0, SWP_MOVE);
  WinShowWindow(handle, TRUE);
  // A frame whose decorations appear only when it is shown is placed again.
  SWP shown{};
  WinQueryWindowPos(handle, &shown);
  x = (ScreenSizeX - shown.cx) / 2;
  if (shown.x != x || shown.y != y) WinSetWindowPos(handle, 0, x, y, 0, 0, SWP_MOVE);
  MenuHD = WinLoadMenu(HWND_DESKTOP, 0, MenuPopUp);
  EqHD = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, eq_func, 0, DlgEq, nullptr);
  if (EqHD) WinShowWindow(EqHD, TRUE);
  WinSetActiveWindow(HWND_DESKTOP, handle);
  InitVurk();

  swctl = SWCNTRL{};
  swctl.hwnd = handle;
  WinQueryWindowProcess(handle, &pid, nullptr);
  swctl.idProcess = pid;
  swctl.uchVisibility = 1;  // visible
  swctl.fbJump = 1;         // jumpable
  std::strncpy(swctl.szSwtitle, ProgramTitle, sizeof swctl.szSwtitle - 1);
  hswitch = WinAddSwitchEntry(&swctl);

  WinQueryWindowPos(handle, &Mainswp);
  PopUpPosition = POINTL{Mainswp.x + Mainswp.cx / 2, Mainswp.y + Mainswp.cy / 2};
  CalcNewResolution();
}

void InitWindow(HWND hwnd) {
  hdcVurk = WinOpenWindowDC(hwnd);
  EqView.window = WinGetPS(hwnd);
  InstallMathPagePainter();
  CreateMemoryResources();
  if (hpsMemory) WinFillRect(hpsMemory, &EqView.rect, CLR_WHITE);
  if (EqView.window) WinFillRect(EqView.window, &EqView.rect, CLR_WHITE);

  hdcRuler = DevOpenDC(hand_ab, OD_MEMORY, "*", 8, &dcdatablk, 0);
  if (!hdcRuler) Error("DevOpenDC Failure");
  SIZEL page = {640, 10};
  hpsRuler = GpiCreatePS(hand_ab, hdcRuler, &page, PU_PELS | GPIT_NORMAL | GPIA_ASSOC);
  if (!hpsRuler) Error("GpiCreatePS Failure");
  LoadRuler();
  GetVurkFonts();
}

void CloseMainWindow() {
  WinShowCursor(EqHD, FALSE);
  if (hpsMemory && !GpiDeleteSetId(hpsMemory, LCID_ALL)) Error("Cannot Close Fonts!!!");
  if (EqView.window) WinReleasePS(EqView.window);
  if (hpsRuler) {
    GpiSetBitmap(hpsRuler, 0);
    GpiDestroyPS(hpsRuler);
  }
  if (hpsMemory) {
    GpiSetBitmap(hpsMemory, 0);
    GpiDestroyPS(hpsMemory);
  }
  // The window's own device context goes with the window.
  if (hdcRuler) DevCloseDC(hdcRuler);
  if (hdcMemory) DevCloseDC(hdcMemory);
  if (bmpRuler) GpiDeleteBitmap(bmpRuler);
  if (EqView.bitmap) GpiDeleteBitmap(EqView.bitmap);
  if (hswitch) WinRemoveSwitchEntry(hswitch);
  EqView.window = hpsRuler = hpsMemory = 0;
  hdcVurk = hdcRuler = hdcMemory = 0;
  bmpRuler = EqView.bitmap = 0;
  hswitch = 0;
}
