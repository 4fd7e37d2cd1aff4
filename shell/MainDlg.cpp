// The main dialog and the equation window: their window procedures, the
// command table that both apply to their buttons and popup-menu entries, the
// window toggle of the palettes and the online-keys card, and the quit
// question.
//
// The main dialog runs modally for the program's whole life and receives
// every key; the equation window paints the formula and takes mouse clicks.
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/FileOps.h"
#include "editor/Process.h"
#include "editor/Select.h"
#include "editor/Typing.h"
#include "editor/Undo.h"
#include "editor/structs.h"
#include "export/ClipBrd.h"
#include "export/Savers.h"
#include "platform/pmgpi.h"
#include "shell/Prefs.h"
#include "shell/Shell.h"

bool EqClosed = false;

void ActivateMain() {
  if (MainDlgHD) WinSetActiveWindow(HWND_DESKTOP, MainDlgHD);
}

void ToggleWindow(unsigned char& flag, HWND& hd, ULONG tmpl, PFNWP proc, HWND owner) {
  // A window the window manager closed is gone although its flag is set:
  // the press opens it again at once.
  SWP alive{};
  if (flag && !WinQueryWindowPos(hd, &alive)) flag = 0;
  if (flag)
    WinDismissDlg(hd, 1);
  else
    hd = WinLoadDlg(HWND_DESKTOP, owner, proc, 0, tmpl, nullptr);
  flag = static_cast<unsigned char>(~flag);
}

bool QuitQuestion(HWND owner) {
  // Unsaved changes: "Save changes?" instead (Cancel stays).
  if (FormulaModified) {
    if (!ConfirmDiscard(owner)) return false;
    WinDismissDlg(MainDlgHD, 1);
    return true;
  }
  ULONG answer = WinMessageBox(HWND_DESKTOP, owner, "Are you sure you want to do that ?", "You selected to quit Vurk/2",
                               0, MB_YESNO | MB_ICONQUESTION);
  if (answer != MBID_YES) {
    // The box took the keyboard: it goes back to the main dialog.
    ActivateMain();
    return false;
  }
  WinDismissDlg(MainDlgHD, 1);
  return true;
}

namespace {

// The popup menu at a point of the window, owned by it; its failure is reported.
void OpenPopUp(HWND owner, MPARAM parm1) {
  SWP where{};
  WinQueryWindowPos(owner, &where);
  PopUpPosition = POINTL{LONG(SHORT1FROMMP(parm1)) + where.x, LONG(SHORT2FROMMP(parm1)) + where.y};
  if (!WinPopupMenu(HWND_DESKTOP, owner, MenuHD, PopUpPosition.x, PopUpPosition.y, 0, fsOptions))
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Could not open PopUpMenu !!", "Error...", 0,
                  MB_YESNO | MB_ICONQUESTION);
}

// Both windows are brought to the front; the main dialog keeps the keyboard.
void ActivateBoth() {
  if (EqHD && !EqClosed) WinSetActiveWindow(HWND_DESKTOP, EqHD);
  ActivateMain();
}

// The caret is placed again only while there is a formula to place it in.
void PlaceCursorIfRunning() {
  if (!FirstTime && !EqClosed) PlaceCursor();
}

// The About dialog from template 8, run modally, owner the receiving window.
void RunAbout(HWND owner) {
  AboutHD = WinLoadDlg(HWND_DESKTOP, owner, about_func, 0, DlgAbout, nullptr);
  if (AboutHD) WinProcessDlg(AboutHD);
  AboutHD = 0;
  ActivateMain();
}

// Ctrl+S, Ctrl+O, Ctrl+N, Ctrl+E; false for any other key.
bool FileKey(HWND handle, uint8_t code) {
  switch (code) {
    case 0x05: ExportCommand(); break;
    case 0x13: SaveFormulaCommand(handle); break;
    case 0x0F: LoadFormulaCommand(handle); break;
    case 0x0E: NewFormulaCommand(handle); break;
    default: return false;
  }
  PlaceCursorIfRunning();
  return true;
}

// Ctrl with "+" (or "="), "-" and "0", on the main keys or the keypad: the
// equation window's zoom one step larger, one smaller, back to 100 %; false
// for any other key.
bool ZoomKey(uint8_t code) {
  switch (code) {
    case '+': case '=': ZoomEqWindow(1); return true;
    case '-': ZoomEqWindow(-1); return true;
    case '0': ZoomEqWindow(0); return true;
    default: return false;
  }
}

// Ctrl+Z undo (with Shift redo), Ctrl+Y redo, Ctrl+X cut, Ctrl+C copy, Ctrl+V
// paste, Ctrl+A all of the caret's top-level line selected, Ctrl+Q Quit with its question; any
// other Ctrl+letter does nothing.
void EditKey(HWND handle, uint8_t code, bool shift) {
  switch (code) {
    case 0x1A: shift ? RedoCommand() : UndoCommand(); break;
    case 0x19: RedoCommand(); break;
    case 0x18: CutCommand(); break;
    case 0x03: CopyCommand(); break;
    case 0x16: PasteCommand(); break;
    case 0x01: SelectLineCommand(); break;
    case 0x11: QuitQuestion(handle); return;
    default: return;
  }
  PlaceCursorIfRunning();
}

// Shift+Left, Right, Home, End: the selection grows or shrinks with the caret.
// A selection stays on its line, so Shift+Up and Shift+Down take it to the
// line's start and end, as Shift+Home and Shift+End do.
bool SelectKey(uint8_t scan) {
  switch (scan) {
    case 0x4B: SelectLeft(); break;
    case 0x4D: SelectRight(); break;
    case 0x47: case 0x48: SelectHome(); break;
    case 0x4F: case 0x50: SelectEnd(); break;
    default: return false;
  }
  RequestView(ViewDraw | ViewCaret);
  return true;
}

// A backslash command being typed takes the keys first (editor/Typing.h):
// true when it took this one. A modifier key alone or a dead key leaves it as
// it is; Ctrl or Alt with a key closes it and the key goes on as usual.
bool CommandKey(USHORT flags, uint8_t low, uint8_t high) {
  const bool typed = (flags & KC_CHAR) && !(flags & (KC_CTRL | KC_ALT));
  if (!CommandEntry.open && !(typed && low == '\\' && high == 0)) return false;
  if (flags & (KC_CTRL | KC_ALT)) {
    CloseCommandEntry();
    ShowCommandList();
    return false;
  }
  if (!(flags & KC_CHAR) && (low == 0 && high == 0)) return true;
  bool took;
  {
    EditStep step;  // the command inserted is one undo step
    took = CommandEntryKey(low, high);
  }
  ShowCommandList();
  return took;
}

// The key strokes of the main dialog, translated to the interpreter's calls.
MRESULT MainKey(HWND handle, MPARAM parm1, MPARAM parm2) {
  USHORT flags = SHORT1FROMMP(parm1);
  USHORT code = SHORT1FROMMP(parm2);
  USHORT vkey = SHORT2FROMMP(parm2);
  uint8_t low = uint8_t(code & 0xFF), high = uint8_t(code >> 8);
  if (EqClosed) return 0;
  if ((flags & KC_CTRL) && low == 0xE0) {
    if (high == 0x77) CTRLCursorHome();
    if (high == 0x75) CTRLCursorEnd();
  }
  // A "^" typed as a dead key with Shift starts a superscript directly.
  if (low == 0x5E && (flags & 0xFF) == (KC_SCANCODE | KC_SHIFT)) {
    SetSuperScriptSize();
    PlaceCursorIfRunning();
    return 0;
  }
  if ((flags & KC_VIRTUALKEY) && vkey == VK_F1) ToggleWindow(OnLine, OnLineHD, DlgOnLine, online_func, handle);
  if (flags & KC_KEYUP) return 0;
  if (CommandKey(flags, low, high)) return 0;
  // PageUp and PageDown move the view by nine tenths of the drawing area's
  // height; the caret stays.
  if ((flags & KC_VIRTUALKEY) && (vkey == VK_PAGEUP || vkey == VK_PAGEDOWN) && !(flags & (KC_CTRL | KC_ALT))) {
    const LONG page = (EqView.rect.yTop - EqView.rect.yBottom) * 9 / 10;
    ScrollEqView(0, vkey == VK_PAGEUP ? -page : page);
    return 0;
  }
  // Ctrl+S, Ctrl+O, Ctrl+N and Ctrl+E (their control characters): the file commands.
  if ((flags & KC_CTRL) && (flags & KC_CHAR) && FileKey(handle, low)) return 0;
  if ((flags & KC_CTRL) && !(flags & KC_ALT) && (flags & KC_CHAR) && ZoomKey(low)) return 0;
  // Ctrl with any other letter: the edit commands, or nothing (no control
  // character goes into the formula).
  if ((flags & KC_CTRL) && (flags & KC_CHAR) && low >= 0x01 && low <= 0x1A) {
    EditKey(handle, low, (flags & KC_SHIFT) != 0);
    return 0;
  }
  // Shift with Left, Right, Home or End selects along the caret's line; a
  // modifier key pressed alone (Shift again, Ctrl, Alt, AltGr: virtual keys
  // 9 to 12) keeps a selection for the key that follows.
  if ((flags & KC_SHIFT) && !(flags & KC_CTRL) && low == 0xE0 && SelectKey(high)) return 0;
  if ((flags & KC_VIRTUALKEY) && !(flags & KC_CHAR) && vkey >= 0x09 && vkey <= 0x0C && HasSelection()) return 0;
  if (flags & (KC_CHAR | KC_VIRTUALKEY)) {
    EditStep step;  // every key that edits is one step of the undo history
    ProcessKeyboard(low, high, 0);
  }
  return 0;
}

struct PaletteRow {
  ULONG command;
  unsigned char* flag;
  HWND* hd;
  ULONG tmpl;
  PFNWP proc;
};
const PaletteRow Palettes[] = {
    {101, &Greek1, &Greek1HD, DlgGreek1, greek1_func},     {112, &Greek2, &Greek2HD, DlgGreek2, greek2_func},
    {113, &Integral, &IntegralHD, DlgIntegral, integral_func}, {115, &Arrow, &ArrowHD, DlgArrow, arrow_func},
    {119, &Special, &SpecialHD, DlgSpecial, special_func}, {109, &Vector, &VectorHD, DlgVector, vector_func},
};

}  // namespace

MRESULT DoCommand(HWND handle, ULONG id, bool fromEqWindow) {
  if (EqClosed) return 0;
  if (ToggleSignPalette(id)) return 0;
  if (!fromEqWindow)
    for (const PaletteRow& row : Palettes)
      if (row.command == id) {
        ToggleWindow(*row.flag, *row.hd, row.tmpl, row.proc, MainDlgHD);
        return 0;
      }
  switch (id) {
    case 104:
      if (fromEqWindow) break;
      RunAbout(handle);
      PlaceCursor();
      return 0;
    case 1006:
      RunAbout(handle);
      if (!fromEqWindow) PlaceCursor();
      return 0;
    case 1007:
      ToggleWindow(OnLine, OnLineHD, DlgOnLine, online_func, handle);
      return 0;
    case 1005:
      ToggleHelp();
      return 0;
    case 105:
    case 2000:
      if (id == 105 && fromEqWindow) break;
      LoadFormulaCommand(handle);
      PlaceCursorIfRunning();
      return 0;
    case 2004:
      NewFormulaCommand(handle);
      PlaceCursorIfRunning();
      return 0;
    case 2005:
      SaveFormulaCommand(handle);
      PlaceCursorIfRunning();
      return 0;
    case 2006:
      ExportCommand();
      PlaceCursorIfRunning();
      return 0;
    case MenuRecentFirst:
    case MenuRecentFirst + 1:
    case MenuRecentFirst + 2:
    case MenuRecentFirst + 3:
    case MenuRecentFirst + 4:
      OpenRecentCommand(handle, id);
      PlaceCursorIfRunning();
      return 0;
    case 3009: UndoCommand(); return 0;
    case 3010: RedoCommand(); return 0;
    case 3000: CutCommand(); return 0;
    case 3001: CopyCommand(); return 0;
    case 3002: PasteCommand(); return 0;
    case 106:
    case 2003:
      if (id == 106 && fromEqWindow) break;
      return QuitQuestion(handle) ? 1 : 0;
    case 108:
    case 2002:
      if (id == 108 && fromEqWindow) break;
      SaveAs();
      ActivateMain();
      return 0;
    case 110: SelectFont(FontNormal); return 0;
    case 116: SelectFont(FontBold); return 0;
    case 121: SelectFont(FontItalic); return 0;
    case 123: SelectFont(FontBoldItalic); return 0;
    case 122: SelectFont(FontGreek); return 0;
    case 129: CurrentSize = SizeLarge; return 0;
    case 128: CurrentSize = SizeNormal; return 0;
    case 127: CurrentSize = SizeSmall; return 0;
    case 126: CurrentSize = SizeScript; return 0;
    case 144: {
      if (fromEqWindow) break;
      ULONG result = WinDlgBox(HWND_DESKTOP, MainDlgHD, macro_func, 0, DlgMacro, nullptr);
      if (result == DID_ERROR) Error("Unable to open MacroWindow");
      ActivateMain();
      return 0;
    }
    case 3003: SetSuperScriptSize(); PlaceCursor(); return 0;
    case 3004: SetSubScriptSize(); PlaceCursor(); return 0;
    case 3005: SetFraction(1); PlaceCursor(); return 0;
    case 3006: SetRoot(); PlaceCursor(); return 0;
    case 3007: CopyToClipBoard(); return 0;
    case 3008:
      WinDlgBox(HWND_DESKTOP, MainDlgHD, latex_func, 0, DlgLaTeX, nullptr);
      ActivateMain();
      return 0;
    case 5000:
      WinDlgBox(HWND_DESKTOP, handle, pref_func, 0, DlgPrefs, nullptr);
      ActivateMain();
      return 0;
    case 5001:
      WinDlgBox(HWND_DESKTOP, handle, save_func, 0, DlgSavePrefs, nullptr);
      ActivateMain();
      return 0;
    case 5002:
      ChooseFont(handle);
      ActivateMain();
      return 0;
    case 5004:
      ToggleSmoothDisplay();
      ActivateMain();
      return 0;
    case 5005:
    case 5006:
      ChooseTypesetting(id == 5006 ? StyleMath : StyleClassic);
      ActivateMain();
      return 0;
    case 5007:
      TogglePlaceholders();
      ActivateMain();
      return 0;
    case 5010: ZoomEqWindow(1); return 0;
    case 5011: ZoomEqWindow(-1); return 0;
    case 5012: ZoomEqWindow(0); return 0;
    case 5003:
      // The notice only follows a save that worked; a failed one has shown its box.
      if (SavePreferences())
        WinMessageBox(HWND_DESKTOP, MainDlgHD, "The settings are now saved..", "Saving...", 0, MB_OK | MB_INFORMATION);
      ActivateMain();
      return 0;
    default: break;
  }
  // Entries without an action:
  // over the equation window they only place the caret again.
  if (fromEqWindow) PlaceCursorIfRunning();
  return 0;
}

bool MenuEntryEnabled(ULONG id) { return EditEntryEnabled(id) && RecentEntryEnabled(id); }

MRESULT dialog_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  MainDlgHD = handle;
  switch (mess) {
    case WM_INITDLG:
      EqClosed = false;
      RegisterKeyWindow(handle);
      OpenPreferences();
      LoadSmoothDisplay();
      LoadTypesetting();
      LoadPlaceholders();
      InitMainWindow(handle);
      if (!Formel->FirstLine) {
        // No first line (the memory box has been shown): the editor cannot
        // work on a broken tree, so the program ends here.
        WinDismissDlg(handle, 1);
        return 1;
      }
      WinQueryWindowPos(handle, &Mainswp);
      PlaceCursor();
      ProcessKeyboard(0x20, 0, 0);
      ProcessKeyboard(0x08, 0, 0);
      MarkSaved();  // the start-up keys are no edit of the user's
      FormulaFileName.clear();
      FileStateHook = UpdateTitle;
      MenuItemEnabledHook = MenuEntryEnabled;  // the menu greys what cannot be done now
      MenuItemTextHook = RecentEntryText;
      MatrixCommandHook = CreateMatrix;  // "\matrix" asks for the size
      UpdateTitle();
      return 1;
    case WM_COMMAND:
      {
        EditStep step;  // a command that edits (a structure, a paste) is one undo step
        return DoCommand(handle, SHORT1FROMMP(parm1), false);
      }
    case WM_CHAR:
      return MainKey(handle, parm1, parm2);
    case WM_UNICHAR: {
      // A character beyond Latin-1; a command being typed is taken first.
      if (EqClosed) return 0;
      EditStep step;
      const bool go = !CommandEntry.open || AcceptCommandEntry();
      ShowCommandList();
      if (go) TypeCodePoint(char32_t(parm1));
      return 0;
    }
    case WM_BUTTON1DOWN:
      CloseCommandEntry();
      ShowCommandList();
      ActivateBoth();
      PlaceCursorIfRunning();
      return 0;
    case WM_BUTTON2DOWN:
      OpenPopUp(handle, parm1);
      return 0;
    case WM_MOVE:
      // The equation window follows, docked below the main dialog.
      if (EqHD && !EqClosed) {
        WinQueryWindowPos(handle, &Mainswp);
        WinQueryWindowPos(EqHD, &EqPos);
        WinSetWindowPos(EqHD, 0, Mainswp.x, Mainswp.y - EqPos.cy, 0, 0, SWP_MOVE);
        WinQueryWindowPos(EqHD, &EqPos);
      }
      if (CommandEntry.open) ShowCommandList();  // the list follows the caret
      // F9 opens the menu over the dialog where it is now.
      WinQueryWindowPos(handle, &Mainswp);
      PopUpPosition = POINTL{Mainswp.x + Mainswp.cx / 2, Mainswp.y + Mainswp.cy / 2};
      return WinDefDlgProc(handle, mess, parm1, parm2);
    case WM_SETSELECTION:
      if (SHORT1FROMMP(parm1) == 1) ActivateBoth();
      return WinDefDlgProc(handle, mess, parm1, parm2);
    case WM_DRAGFILE:
      return DroppableFile(reinterpret_cast<const char*>(parm1)) ? 1 : 0;
    case WM_DROPFILE:
      DropFileCommand(handle, reinterpret_cast<const char*>(parm1));
      PlaceCursorIfRunning();
      return 0;
    case WM_CLOSE:
      QuitQuestion(handle);
      return 0;
    default:
      PlaceCursorIfRunning();
      return WinDefDlgProc(handle, mess, parm1, parm2);
  }
}

// Where a mouse drag in the equation window started (null: no drag).
LineStruct* DragLine = nullptr;
ItemStruct* DragItem = nullptr;

namespace {
// A press that may start a drag out of the window, and where it was.
bool DragOutPending = false;
POINTL DragOutFrom{0, 0};
constexpr LONG DragOutDistance = 5;  // pixels the pointer moves before a drag starts

// Whether a point of the equation window lies on the selection shown.
bool OnSelection(POINTL at) {
  const RECTL& sel = EqView.selection;
  if (!HasSelection() || sel.xRight <= sel.xLeft || sel.yTop <= sel.yBottom) return false;
  const LONG x = at.x - EqView.rect.xLeft + LONG(EqView.xSkip), y = at.y - EqView.rect.yTop - EqView.ySkip;
  return x >= sel.xLeft && x < sel.xRight && y >= sel.yBottom && y < sel.yTop;
}
}  // namespace

MRESULT eq_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  EqHD = handle;
  switch (mess) {
    case WM_INITDLG: {
      // Docked directly below the main dialog, its top on the dialog's
      // bottom edge, at the dialog's size or the size the user gave it last.
      WinQueryWindowPos(MainDlgHD, &Mainswp);
      LONG cx = Mainswp.cx, cy = Mainswp.cy;
      ReadEqSize(&cx, &cy);
      WinSetWindowPos(handle, 0, Mainswp.x, Mainswp.y - cy, cx, cy, SWP_MOVE | SWP_SIZE);
      WinQueryWindowPos(handle, &EqPos);
      EqStartSize = SIZEL{EqPos.cx, EqPos.cy};
      WinQueryWindowRect(handle, &EqView.rect);
      InitWindow(handle);
      if (Ruler) EqView.rect.yTop -= 10;
      return TRUE;
    }
    case WM_SIZE:
      // The user made the window larger or smaller (or a scroll bar came or
      // went): the drawing area follows and the formula is drawn again.
      if (EqClosed || !EqView.window) return 0;
      SetEqRecl(handle);
      if (!FirstTime) {
        KeepViewOnPicture();
        RedrawView();
        PlaceCursor();
        UpdateEqScrollBars();
      }
      WinInvalidateRect(handle, nullptr, FALSE);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The view moves over the formula; the caret stays where it is in the
      // formula and the view comes back to it with the next edit or caret move.
      if (EqClosed || FirstTime) return 0;
      if (mess == WM_HSCROLL) EqView.xSkip = unsigned(LONG(parm1));
      else EqView.ySkip = int(LONG(parm1));
      FreeView();
      RedrawView();
      WinInvalidateRect(handle, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      if (EqClosed) {
        HPS hps = WinBeginPaint(handle, 0, nullptr);
        WinEndPaint(hps);
      } else if (!FirstTime) {
        PaintView(EqView, handle);
        PlaceCursor();
        UpdateEqScrollBars();
      } else {
        HPS hps = WinBeginPaint(handle, 0, nullptr);
        DrawRuler();
        if (EqView.window) WinFillRect(EqView.window, &EqView.rect, CLR_WHITE);
        WinEndPaint(hps);
      }
      WinValidateRect(handle, nullptr, FALSE);
      return 0;
    case WM_BUTTON1DOWN:
      CloseCommandEntry();
      ShowCommandList();
      ActivateBoth();
      if (!FirstTime && !EqClosed) {
        // A press on the selection, or with Ctrl anywhere, may start a drag
        // out of the window (of the selection, of the whole formula); the
        // caret is placed at the release when it does not.
        const POINTL at{SHORT1FROMMP(parm1), SHORT2FROMMP(parm1)};
        const bool ctrl = (SHORT2FROMMP(parm2) & KC_CTRL) != 0;
        if (ctrl || OnSelection(at)) {
          if (ctrl) ClearSelection();
          DragOutFrom = at;
          DragOutPending = true;
          return 0;
        }
        ClearSelection();
        FindCursorPos(SHORT1FROMMP(parm1), SHORT2FROMMP(parm1));
        DragLine = Line;  // the item pressed on, where a drag starts
        DragItem = Item;
        PlaceCursor();
      }
      return 0;
    case WM_MOUSEMOVE:
      if (DragOutPending) {
        const LONG dx = LONG(SHORT1FROMMP(parm1)) - DragOutFrom.x, dy = LONG(SHORT2FROMMP(parm1)) - DragOutFrom.y;
        if (dx * dx + dy * dy >= DragOutDistance * DragOutDistance) {
          DragOutPending = false;
          DragFormulaOut(handle);
        }
        return 0;
      }
      // A drag selects the items it passes on the line pressed on, or, when it
      // goes into or out of a structure, on the line holding both ends.
      if (!FirstTime && !EqClosed && DragLine) {
        LineStruct* const line = CurrentLine;
        ItemStruct* const item = CurrentItem;
        const unsigned size = CurrentSize;
        FindCursorPos(SHORT1FROMMP(parm1), SHORT2FROMMP(parm1));
        if (Item && SelectDragAcross(DragLine, DragItem, Line, Item)) {
          CurrentSize = size;
        } else {
          CurrentLine = line;
          CurrentItem = item;
          CurrentSize = size;
        }
        RequestView(ViewDraw | ViewCaret);
      }
      return 0;
    case WM_BUTTON1UP:
      if (DragOutPending && !FirstTime && !EqClosed) {  // no drag: a click after all
        ClearSelection();
        FindCursorPos(SHORT1FROMMP(parm1), SHORT2FROMMP(parm1));
        PlaceCursor();
      }
      DragOutPending = false;
      DragLine = nullptr;
      DragItem = nullptr;
      return 0;
    case WM_BUTTON2DOWN:
      OpenPopUp(handle, parm1);
      return 0;
    case WM_DRAGFILE:
      return DroppableFile(reinterpret_cast<const char*>(parm1)) ? 1 : 0;
    case WM_DROPFILE:
      DropFileCommand(handle, reinterpret_cast<const char*>(parm1));
      PlaceCursorIfRunning();
      return 0;
    case WM_COMMAND:
      {
        EditStep step;
        return DoCommand(handle, SHORT1FROMMP(parm1), true);
      }
    case WM_CLOSE:
      // Closed by the system: the drawing resources go, and so does the
      // program, through the same end as a confirmed Quit. Unsaved changes
      // are asked about first; Cancel keeps the window.
      if (!EqClosed && !ConfirmDiscard(handle)) return 0;
      if (!EqClosed) {
        CloseMainWindow();
        EqClosed = true;
      }
      WinDismissDlg(handle, 1);
      if (MainDlgHD) WinDismissDlg(MainDlgHD, 1);
      return 0;
    default:
      PlaceCursorIfRunning();
      return WinDefDlgProc(handle, mess, parm1, parm2);
  }
}
