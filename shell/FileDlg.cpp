// The desktop editor's file commands: Save (Ctrl+S, menu "Save"), Load (the
// main dialog's button, menu "Load", Ctrl+O), New Formular (Ctrl+N), the
// "Save changes?" question they, Quit and the equation window's close button
// ask when the formula has unsaved changes, and the main dialog's title with
// the file's name and a mark for those changes, and the files dropped on the
// editor. Files loaded and saved go on the recent files (Recent.cpp). The command table and the
// key handling of MainDlg.cpp call these; the work is export/FormulaFile.h's.
#include <cctype>
#include <string>
#include <vector>

#include "display/Globals.h"
#include "editor/FileOps.h"
#include "export/FormulaFile.h"
#include "formula/File.h"
#include "platform/pmwin.h"
#include "shell/Shell.h"

namespace {

constexpr ULONG YesNoCancel = 0x0005;  // message box with Yes, No and Cancel
const char* const FileCaption = "Unsaved changes";

// The main dialog's title as its template gives it.
std::string& BaseTitle() {
  static std::string title;
  return title;
}

// The last path component.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name typed without an extension gets ".vurk".
std::string WithExtension(std::string path) {
  const std::string base = BaseName(path);
  if (base.find('.') == std::string::npos) path += ".vurk";
  return path;
}

bool AskPath(HWND owner, bool save, std::string* path) {
  FILEDLG dlg{};
  dlg.cbSize = sizeof dlg;
  dlg.fl = (save ? FDS_SAVEAS_DIALOG : FDS_OPEN_DIALOG) | FDS_CENTER;
  dlg.pszTitle = save ? "Save the formula" : "Load a formula";
  // Saving offers .vurk files; Load any file (exports carry formulas too).
  dlg.pszIType = save ? "Vurk/2 formula (*.vurk)" : nullptr;
  WinFileDlg(HWND_DESKTOP, owner, &dlg);
  ActivateMain();
  if (dlg.lReturn != (LONG)DID_OK) return false;
  dlg.szFullFile[CCHMAXPATH - 1] = 0;
  *path = save ? WithExtension(dlg.szFullFile) : std::string(dlg.szFullFile);
  return !path->empty();
}

}  // namespace

bool SaveFormulaCommand(HWND owner) {
  std::string path = FormulaFileName;
  if (path.empty() && !AskPath(owner, true, &path)) return false;
  std::string error;
  if (!SaveFormulaFile(path, &error)) {
    WinMessageBox(HWND_DESKTOP, owner, error.c_str(), "Save Error:", 0, MB_OK | MB_ERROR);
    ActivateMain();
    return false;
  }
  AddRecentFile(path);
  return true;
}

bool ConfirmDiscard(HWND owner) {
  if (!FormulaModified) return true;
  const ULONG answer = WinMessageBox(HWND_DESKTOP, owner, "Save changes?", FileCaption, 0, YesNoCancel | MB_ICONQUESTION);
  ActivateMain();
  if (answer == MBID_YES) return SaveFormulaCommand(owner);
  return answer == MBID_NO;
}

void LoadFormulaCommand(HWND owner) {
  std::string path;
  if (!ConfirmDiscard(owner) || !AskPath(owner, false, &path)) return;
  LoadFormulaPath(owner, path);
}

void LoadFormulaPath(HWND owner, const std::string& path) {
  std::string error;
  std::vector<std::string> warnings;
  if (!LoadFormulaFile(path, &error, &warnings)) {
    WinMessageBox(HWND_DESKTOP, owner, error.c_str(), "Load Error:", 0, MB_OK | MB_ERROR);
    ActivateMain();
    return;
  }
  AddRecentFile(path);
  if (!warnings.empty()) {
    std::string text;
    for (const std::string& w : warnings) text += (text.empty() ? "" : "\n") + w;
    WinMessageBox(HWND_DESKTOP, owner, text.c_str(), FileCaption, 0, MB_OK | MB_INFORMATION);
  }
  ActivateMain();
}

bool DroppableFile(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* kind : {"vurk", "eps", "tex", "svg", "png", "pdf"})
    if (ext == kind) return true;
  return false;
}

void DropFileCommand(HWND owner, const std::string& path) {
  if (DroppableFile(path) && ConfirmDiscard(owner)) LoadFormulaPath(owner, path);
}

void NewFormulaCommand(HWND owner) {
  if (!ConfirmDiscard(owner)) return;
  NewFormula();
  ActivateMain();
}

// "name.vurk* - <title>" once the formula has a file or changes; the template's
// title while it has neither.
void UpdateTitle() {
  if (!MainDlgHD) return;
  if (BaseTitle().empty()) BaseTitle() = WindowTitle(MainDlgHD);
  std::string title = BaseTitle();
  if (!FormulaFileName.empty() || FormulaModified)
    title = (FormulaFileName.empty() ? std::string("Untitled") : BaseName(FormulaFileName)) +
            (FormulaModified ? "*" : "") + " - " + title;
  SetWindowTitle(MainDlgHD, title);
}
