// The preference dialogs (working preferences, export preferences), applying
// changed working preferences to the display, the choice of the text font
// family, and the open-file command behind the disabled "Load" button.
//
// Run modally by the command table (MainDlg.cpp); the configuration file
// itself is read and written by Prefs.cpp.
#include <cstring>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "export/Savers.h"
#include "platform/pmgpi.h"
#include "shell/Prefs.h"
#include "shell/Shell.h"

unsigned ores = 0, omes = 0, orul = 0, opar = 0, opos = 0, osres = 0, ofor = 0;
HWND dpi100 = 0, dpi150 = 0, dpi300 = 0, inch = 0, metric = 0, rulon = 0, paron = 0, pos = 0, bmp = 0, eps = 0, tex = 0;

namespace {

void Mark(HWND control, unsigned on) { WinSendMsg(control, BM_SETCHECK, MPFROMLONG(on ? 1 : 0), 0); }

// The opening both dialogs share: centred on the main dialog and active, the
// handles of the resolution choices fetched and the one equal to dpi marked.
void OpenPrefsDialog(HWND handle, unsigned dpi) {
  OpenOnMain(handle);
  dpi300 = WinWindowFromID(handle, 15);
  dpi150 = WinWindowFromID(handle, 16);
  dpi100 = WinWindowFromID(handle, 17);
  if (dpi == 300) Mark(dpi300, 1);
  if (dpi == 150) Mark(dpi150, 1);
  if (dpi == 100) Mark(dpi100, 1);
}

// The resolution choices 15, 16, 17 set dpi to 300, 150, 100; false for
// any other control.
bool ResolutionChoice(ULONG id, unsigned& dpi) {
  if (id < 15 || id > 17) return false;
  dpi = id == 15 ? 300 : id == 16 ? 150 : 100;
  return true;
}

// A single toggle flips its value and its mark together.
void Flip(unsigned& value, HWND control) {
  value = value == 1 ? 0 : 1;
  Mark(control, value);
}

// The working preferences as they were when the dialog opened.
void RestoreWorkingPrefs() { Resolution = ores, Mesure = omes, Ruler = orul, Paren = opar, Position = opos; }

constexpr LONG CLR_PALEGRAY = 15;

// Copies a family name into a zero-filled buffer of n bytes, always terminated.
void CopyName(char* dst, size_t n, const char* src) {
  std::memset(dst, 0, n);
  std::memcpy(dst, src, strnlen(src, n - 1));
}

}  // namespace

MRESULT pref_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  switch (mess) {
    case WM_INITDLG:
      OpenPrefsDialog(handle, Resolution);
      inch = WinWindowFromID(handle, 18);
      metric = WinWindowFromID(handle, 19);
      rulon = WinWindowFromID(handle, 10);
      paron = WinWindowFromID(handle, 14);
      pos = WinWindowFromID(handle, 23);
      if (Mesure == 1) Mark(metric, 1);
      if (Mesure == 0) Mark(inch, 1);
      if (Ruler == 1) Mark(rulon, 1);
      if (Paren == 1) Mark(paron, 1);
      if (Position == 1) Mark(pos, 1);
      ores = Resolution, omes = Mesure, orul = Ruler, opar = Paren, opos = Position;
      return TRUE;
    case WM_CONTROL:
      switch (ULONG id = SHORT1FROMMP(parm1)) {
        case 18: Mesure = 0; break;
        case 19: Mesure = 1; break;
        case 10: Flip(Ruler, rulon); break;
        case 14: Flip(Paren, paron); break;
        case 23: Flip(Position, pos); break;
        default: ResolutionChoice(id, Resolution); break;
      }
      return 0;
    case WM_COMMAND:
      switch (SHORT1FROMMP(parm1)) {
        case 12: SavePreferences(); break;
        case 100:
          ChangePrefs();
          WinDismissDlg(handle, 1);
          break;
        case 101:
          RestoreWorkingPrefs();
          WinDismissDlg(handle, 1);
          break;
        default: break;
      }
      return 0;
    case WM_CLOSE:
      // Closed without OK: nothing was applied, so the values go back too
      // (kept, they would disagree with the ruler and scale on the screen).
      RestoreWorkingPrefs();
      WinDismissDlg(handle, 1);
      return 0;
    default:
      return WinDefDlgProc(handle, mess, parm1, parm2);
  }
}

MRESULT save_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  switch (mess) {
    case WM_INITDLG:
      OpenPrefsDialog(handle, SaveRes);
      bmp = WinWindowFromID(handle, 30);
      eps = WinWindowFromID(handle, 31);
      tex = WinWindowFromID(handle, 32);
      if (Format == 0) Mark(bmp, 1);
      if (Format == 1) Mark(eps, 1);
      if (Format == 2) Mark(tex, 1);
      // The later formats: choices 33 to 36 for PNG, SVG, PDF and MathML.
      if (Format >= FormatPNG && Format < NumFormats) Mark(WinWindowFromID(handle, 30 + Format), 1);
      osres = SaveRes, ofor = Format;
      return TRUE;
    case WM_CONTROL: {
      ULONG id = SHORT1FROMMP(parm1);
      if (id >= 30 && id < 30 + NumFormats) Format = id - 30;
      else ResolutionChoice(id, SaveRes);
      return 0;
    }
    case WM_COMMAND:
      switch (SHORT1FROMMP(parm1)) {
        case 12: SavePreferences(); break;
        case 100: WinDismissDlg(handle, 1); break;
        case 101:
          SaveRes = osres, Format = ofor;
          WinDismissDlg(handle, 1);
          break;
        default: break;
      }
      return 0;
    default:
      return EndOnClose(handle, mess, parm1, parm2);
  }
}

// A new resolution or unit brings a new ruler and, for the resolution, a new
// display scale and layout; the ruler toggle moves the top of the drawing
// area by the 10-pixel strip.
void ChangePrefs() {
  if (Resolution != ores || Mesure != omes) {
    HBITMAP old = LoadRuler();
    if (old && old != bmpRuler && !GpiDeleteBitmap(old)) Error("Could not open ruler bitmap !!");
    CalcNewResolution();
    GetAllFontWidths();
    CalcFormular();
    CalcFormular();
    RedrawView();
    PlaceCursor();
  }
  if (Ruler != orul) {
    if (Ruler == 0)
      EqView.rect.yTop += 10;
    else
      EqView.rect.yTop -= 10;
  }
  WinInvalidateRect(EqHD, nullptr, FALSE);
}

void ChooseFont(HWND handle) {
  FONTMETRICS fm{};
  HPS hps = WinGetPS(handle);
  if (hps) {
    FATTRS defaults{};
    GpiCreateLogFont(hps, nullptr, 1, &defaults);
    GpiSetCharSet(hps, 1);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    GpiSetCharSet(hps, 0);
    GpiDeleteSetId(hps, 1);
    WinReleasePS(hps);
  }
  char family[50] = {};
  CopyName(family, sizeof family, fm.szFamilyname[0] ? fm.szFamilyname : FontName);

  FONTDLG fd{};
  fd.cbSize = sizeof fd;
  fd.hpsScreen = WinGetScreenPS(HWND_DESKTOP);
  fd.hpsPrinter = 0;
  fd.pszTitle = "Choose non-symbol font";
  fd.pszPreview = "Vurk/2 !!!";
  fd.pszFamilyname = family;
  fd.usFamilyBufLen = sizeof family;
  fd.fxPointSize = MAKEFIXED(24, 0);
  fd.fl = FNTS_CENTER | FNTS_INITFROMFATTRS | FNTS_OUTLINE_ONLY;
  fd.flType = fm.fsType;
  fd.clrFore = CLR_BLACK;
  fd.clrBack = CLR_PALEGRAY;
  fd.sNominalPointSize = fm.sNominalPointSize;
  fd.usWeight = fm.usWeightClass;
  fd.usWidth = fm.usWidthClass;
  fd.usDlgId = 2002;
  WinFontDlg(HWND_DESKTOP, handle, &fd);
  if (fd.hpsScreen) WinReleasePS(fd.hpsScreen);
  if (fd.lReturn != LONG(DID_OK) || !family[0]) return;

  CopyName(FontName, sizeof FontName, family);
  GetVurkFonts();
  CalcFormular();
  CalcFormular();
  RedrawView();
  PlaceCursor();
}

void OpenFile() {
  FILEDLG fd{};
  fd.cbSize = sizeof fd;
  fd.fl = FDS_CENTER | FDS_OPEN_DIALOG;
  fd.pszTitle = "Open an Vurk/2 file";
  WinFileDlg(HWND_DESKTOP, MainDlgHD, &fd);
  if (fd.lReturn == LONG(DID_OK)) WinMessageBox(HWND_DESKTOP, MainDlgHD, fd.szFullFile, "OK pressed", 0, MB_OK);
}
