// The Export dialog (Files menu "Export…", Ctrl+E): the format, the
// resolution of the bitmap and PNG pictures (72 to 2,400 dpi), the
// typesetting style and the Math style's point size, and the PNG background,
// chosen in the dialog itself; "Export…" then asks for the file through the
// format's own Save-As dialog (its extension added to a name without one)
// and writes it. The choices are kept among the settings. Save As and its
// preferences stay as they are. Called by the command table.
#include <algorithm>
#include <string>

#include "display/Globals.h"
#include "display/MathLayout.h"
#include "editor/structs.h"
#include "export/Cairo.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "export/WriteMathML.h"
#include "export/WriteTeX.h"
#include "shell/Shell.h"

ExportChoice Exporting;

namespace {

enum : ULONG {
  IdExport = 20,
  IdCancel = 21,
  IdFormat = 30,  // 30 to 36: the formats in their Format order
  IdResolution = 40,
  IdPointSize = 41,
  IdClassic = 50,
  IdMath = 51,
  IdTransparent = 60,
  IdWhite = 61,
};

bool Checked(HWND dlg, ULONG id) { return WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, 0, 0) != 0; }
void Check(HWND dlg, ULONG id) { WinSendDlgItemMsg(dlg, id, BM_SETCHECK, MPFROMLONG(1), 0); }

LONG SpinNumber(HWND dlg, ULONG id, LONG low, LONG high) {
  LONG value = low;
  WinSendDlgItemMsg(dlg, id, SPBM_QUERYVALUE, MPARAM(&value), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
  return std::clamp(value, low, high);
}

void SetSpin(HWND dlg, ULONG id, LONG low, LONG high, LONG value) {
  WinSendDlgItemMsg(dlg, id, SPBM_SETLIMITS, MPFROMLONG(high), MPFROMLONG(low));
  WinSendDlgItemMsg(dlg, id, SPBM_SETCURRENTVALUE, MPFROMLONG(value), 0);
}

// The PNG writer with the chosen background.
ExportStatus WritePNGChosen(const char* path) {
  return WritePNGFile(path, Exporting.resolution, Exporting.whiteBackground);
}
ExportStatus WriteBitmapChosen(const char* path) { return WriteBitmapFile(path, Exporting.resolution); }

}  // namespace

void LoadExportChoice() {
  Exporting.format = unsigned(SettingNumber("export-format", long(Format < NumFormats ? Format : 0), 0, NumFormats - 1));
  Exporting.resolution = unsigned(SettingNumber("export-resolution", long(SaveRes), MinExportDpi, MaxExportDpi));
  Exporting.style = unsigned(SettingNumber("export-style", long(Formel ? Formel->Style : StyleClassic), 0, 1));
  Exporting.pointSize = unsigned(SettingNumber("export-point-size", 10, MinExportPoints, MaxExportPoints));
  Exporting.whiteBackground = Setting("export-background", "transparent") == "white";
}

void SaveExportChoice() {
  PutSetting("export-format", std::to_string(Exporting.format));
  PutSetting("export-resolution", std::to_string(Exporting.resolution));
  PutSetting("export-style", std::to_string(Exporting.style));
  PutSetting("export-point-size", std::to_string(Exporting.pointSize));
  PutSetting("export-background", Exporting.whiteBackground ? "white" : "transparent");
}

void WriteExport() {
  // The style and point size hold for this export; the formula keeps its own.
  const unsigned style = Formel->Style;
  const double points = CurrentMathSettings.pointSize;
  Formel->Style = Exporting.style;
  CurrentMathSettings.pointSize = Exporting.pointSize;
  switch (Exporting.format) {
    case FormatBitmap: SaveAsWith("Save as bitmap file.", "Bitmap (*.bmp)", WriteBitmapChosen); break;
    case FormatEPS: SaveAsEPS(); break;
    case FormatLaTeX: SaveAsTEX(); break;
    case FormatPNG: SaveAsWith("Save as a PNG file.", "PNG picture (*.png)", WritePNGChosen); break;
    case FormatSVG: SaveAsSVG(); break;
    case FormatPDF: SaveAsPDF(); break;
    case FormatMathML: SaveAsMathML(); break;
    default: break;
  }
  Formel->Style = style;
  CurrentMathSettings.pointSize = points;
}

MRESULT export_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  switch (mess) {
    case WM_INITDLG:
      OpenOnMain(handle);
      LoadExportChoice();
      Check(handle, IdFormat + Exporting.format);
      SetSpin(handle, IdResolution, MinExportDpi, MaxExportDpi, LONG(Exporting.resolution));
      SetSpin(handle, IdPointSize, MinExportPoints, MaxExportPoints, LONG(Exporting.pointSize));
      Check(handle, Exporting.style == StyleMath ? IdMath : IdClassic);
      Check(handle, Exporting.whiteBackground ? IdWhite : IdTransparent);
      return TRUE;
    case WM_COMMAND:
      switch (SHORT1FROMMP(parm1)) {
        case IdExport:
          for (unsigned f = 0; f < NumFormats; ++f)
            if (Checked(handle, IdFormat + f)) Exporting.format = f;
          Exporting.resolution = unsigned(SpinNumber(handle, IdResolution, MinExportDpi, MaxExportDpi));
          Exporting.pointSize = unsigned(SpinNumber(handle, IdPointSize, MinExportPoints, MaxExportPoints));
          Exporting.style = Checked(handle, IdMath) ? StyleMath : StyleClassic;
          Exporting.whiteBackground = Checked(handle, IdWhite);
          SaveExportChoice();
          WinDismissDlg(handle, 1);
          break;
        case IdCancel: WinDismissDlg(handle, 0); break;
        default: break;
      }
      return 0;
    case WM_CLOSE:  // the frame's close button and Escape cancel
      WinDismissDlg(handle, 0);
      return 0;
    default:
      return WinDefDlgProc(handle, mess, parm1, parm2);
  }
}

void ExportCommand() {
  if (WinDlgBox(HWND_DESKTOP, MainDlgHD, export_func, 0, DlgExport, nullptr) == 1) WriteExport();
  ActivateMain();
}
