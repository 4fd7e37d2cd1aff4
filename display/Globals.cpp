// Shared application state and the window-less start of the editor.
#include "display/Globals.h"

#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "display/Fonts.h"

// Holds the single definition of the handles, window positions and preferences that the header
// declares extern, so the windows and the drawing code work on the same values.
// CreateMemoryResources fills hdcMemory and hpsMemory, and Error reports through a box owned by
// the desktop, so it works before a main window exists.
HAB hand_ab = 0;
HWND MainDlgHD = 0, EqHD = 0, MenuHD = 0, OnLineHD = 0, AboutHD = 0;
HWND Greek1HD = 0, Greek2HD = 0, IntegralHD = 0, SpecialHD = 0, ArrowHD = 0, VectorHD = 0;
unsigned char OnLine = 0, Greek1 = 0, Greek2 = 0, Integral = 0, Special = 0, Arrow = 0, Vector = 0;
POINTL PopUpPosition = {0, 0};
USHORT fsOptions = 0x0246;
PFNWP OnlineDlgProc = nullptr;

HDC hdcVurk = 0, hdcMemory = 0, hdcRuler = 0;
HPS hpsMemory = 0, hpsRuler = 0;
HBITMAP bmpRuler = 0;
DRIVDATA drvdata = {44, 0, "DISPLAY", {0, 0, 0, 0}};
DEVOPENSTRUC dcdatablk = {nullptr, "DISPLAY", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
LONG ScreenSizeX = 0, ScreenSizeY = 0;

SWP Mainswp{}, EqPos{};
SWP g1swp{}, g2swp{}, iswp{}, sswp{}, aswp{}, vswp{}, oswp{};

unsigned Mesure = 1, Ruler = 1, Paren = 0, Position = 1, SaveRes = 300, Format = 0;

void Error(const char* txt) {
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, txt, "Program Error...", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}

void CreateMemoryResources() {
  // The static initialiser leaves this pointer null, so it is set before DevOpenDC reads the
  // block.
  dcdatablk.pdriv = &drvdata;
  hdcMemory = DevOpenDC(hand_ab, OD_MEMORY, "*", 8, &dcdatablk, 0);
  if (!hdcMemory) Error("DevOpenDC Failure");
  SIZEL page = {1800, 1200};
  // GPIA_ASSOC ties the space to hdcMemory, so the context is opened first.
  hpsMemory = GpiCreatePS(hand_ab, hdcMemory, &page, PU_PELS | GPIT_NORMAL | GPIA_ASSOC);
  if (!hpsMemory) Error("GpiCreatePS Failure");
}
