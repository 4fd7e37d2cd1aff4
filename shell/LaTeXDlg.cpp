// The "LaTeX…" dialog of the Edit menu: the user types or pastes LaTeX math
// into its entry field and Insert reads it in at the caret through
// InsertLaTeX. A text that cannot be read is reported in a message box with
// its place and the dialog stays open with the text, the formula unchanged;
// with "Read what you can" marked the rest goes in as plain text and a box
// lists what was read so. The user's macros (LoadLaTeXMacros) are known to
// the reading. Opened by DoCommand (menu entry 3008).
#include <string>
#include <vector>

#include "macros/LaTeXIn.h"
#include "shell/Prefs.h"
#include "shell/Shell.h"

namespace {

constexpr ULONG IdInsert = 20, IdCancel = 21, IdEntry = 30, IdLenient = 31;
constexpr size_t MaxListed = 12;  // skipped places listed in the box

// The entry field's text (UTF-8).
std::string EntryText(HWND dlg) {
  const ULONG n = (ULONG)(uintptr_t)WinSendDlgItemMsg(dlg, IdEntry, MLM_QUERYTEXTLENGTH, 0, 0);
  std::vector<char> buf(n + 1, '\0');
  const ULONG got = (ULONG)(uintptr_t)WinSendDlgItemMsg(dlg, IdEntry, MLM_QUERYTEXT, MPARAM(buf.data()), MPFROMLONG(n + 1));
  return std::string(buf.data(), got);
}

bool Marked(HWND dlg, ULONG id) { return WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, 0, 0) != 0; }

// Reads the text in; true when the dialog may close.
bool Insert(HWND dlg) {
  const std::string text = EntryText(dlg);
  LaTeXReport report;
  LoadLaTeXMacros();
  if (!InsertLaTeX(text, Marked(dlg, IdLenient), &report)) {
    WinMessageBox(HWND_DESKTOP, dlg, report.Text().c_str(), "LaTeX", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
    return false;
  }
  if (!report.skipped.empty()) {
    std::string list = "Read as plain text:";
    for (size_t k = 0; k < report.skipped.size() && k < MaxListed; ++k) list += "\n" + report.skipped[k];
    if (report.skipped.size() > MaxListed)
      list += "\n(and " + std::to_string(report.skipped.size() - MaxListed) + " more)";
    WinMessageBox(HWND_DESKTOP, dlg, list.c_str(), "LaTeX", 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
  }
  return true;
}

}  // namespace

MRESULT latex_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  switch (mess) {
    case WM_INITDLG:
      OpenOnMain(handle);
      WinSendDlgItemMsg(handle, IdLenient, BM_SETCHECK, MPFROMLONG(0), 0);
      return TRUE;
    case WM_CONTROL:
      if (SHORT1FROMMP(parm1) == IdLenient && SHORT2FROMMP(parm1) == BN_CLICKED)
        WinSendDlgItemMsg(handle, IdLenient, BM_SETCHECK, MPFROMLONG(Marked(handle, IdLenient) ? 0 : 1), 0);
      return 0;
    case WM_COMMAND:
      switch (SHORT1FROMMP(parm1)) {
        case IdInsert:
          if (Insert(handle)) WinDismissDlg(handle, 1);
          break;
        case IdCancel: WinDismissDlg(handle, 0); break;
        default: break;
      }
      return 0;
    default:
      return EndOnClose(handle, mess, parm1, parm2);
  }
}
