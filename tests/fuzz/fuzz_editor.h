// What the fuzz targets share: a window-less editor started as the batch
// converter starts it (no dialogs, no popup menu), a fresh empty formula for
// each input, and the tree checker after the input has been replayed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/FileOps.h"
#include "editor/Process.h"
#include "editor/Select.h"
#include "editor/structs.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "tests/support/treecheck.h"

namespace fuzzeditor {

inline HWND NoDialog(HWND, HWND, PFNWP, HMODULE, ULONG, void*) { return 1; }
inline BOOL NoDismiss(HWND, ULONG) { return TRUE; }
inline BOOL NoMenu(HWND, HWND, HWND, LONG, LONG, LONG, ULONG) { return TRUE; }

// Once per process: the fonts and the off-screen image.
inline void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  std::snprintf(FontName, sizeof FontName, "%s", "Times New Roman");
  Resolution = 100;
  SaveRes = 100;
  static WinBackend backend{};
  backend.LoadDlg = NoDialog;
  backend.DismissDlg = NoDismiss;
  backend.PopupMenu = NoMenu;
  WinSetBackend(&backend);
  if (!StartHeadless()) std::abort();
  FirstTime = 1;
  ProcessKeyboard(0x20, 0, 0);
  ProcessKeyboard(8, 0, 0);
}

// Before each input, so that every input runs as it would alone (a timeout
// or a finding repeats from its input only): the empty formula with no
// selection and no history, the default style and settings, an empty
// clipboard (the run's own and the system's), no file, no recorded boxes.
inline void Fresh() {
  Start();
  headless::Reset();
  if (!InitVurk()) std::abort();
  GetAllFontWidths();
  Paren = 0;
  Resolution = 100;
  SaveRes = 100;
  LocalClipboard.clear();
  FormulaFileName.clear();
  FormulaModified = false;
}

// After each input: a broken tree or cursor is a finding.
inline void Check(const char* what) {
  const std::string problem = treecheck::Check();
  if (!problem.empty()) {
    std::fprintf(stderr, "tree checker after %s: %s\n", what, problem.c_str());
    std::abort();
  }
  if (LineDepth(CurrentLine) > MaxDepth) {
    std::fprintf(stderr, "cursor line deeper than the nesting limit after %s\n", what);
    std::abort();
  }
}

}  // namespace fuzzeditor
