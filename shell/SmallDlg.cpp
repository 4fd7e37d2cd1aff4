// The symbol palettes, the online-keys card, the About dialog, the macro
// list and the matrix size dialog.
//
// The palettes and the card are modeless and toggled by the main dialog's
// commands (MainDlg.cpp); every activation of theirs is handed straight back
// to the main dialog, so the keyboard stays with it, except one the user gave
// from the keyboard, which lets Tab, Space and Enter work the palette. The About, macro and
// matrix dialogs run modally; they and the preference dialogs (PrefsDlg.cpp)
// and the start-up notice share the centring and close handling defined
// first here.
#include <algorithm>
#include <chrono>

#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/Matrix.h"
#include "editor/Palettes.h"
#include "editor/Process.h"
#include "editor/Undo.h"
#include "editor/structs.h"
#include "macros/Macro.h"
#include "shell/Shell.h"

void CentreOver(HWND handle, const SWP& area) {
  SWP own{};
  WinQueryWindowPos(handle, &own);
  WinSetWindowPos(handle, 0, area.x + area.cx / 2 - own.cx / 2, area.y + area.cy / 2 - own.cy / 2, 0, 0, SWP_MOVE);
}

void CentreOnMain(HWND handle) {
  WinQueryWindowPos(MainDlgHD, &Mainswp);
  CentreOver(handle, Mainswp);
}

void OpenOnMain(HWND handle) {
  CentreOnMain(handle);
  WinSetActiveWindow(HWND_DESKTOP, handle);
}

MRESULT EndOnClose(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  if (mess != WM_CLOSE) return WinDefDlgProc(handle, mess, parm1, parm2);
  WinDismissDlg(handle, 1);
  return 0;
}

namespace {

enum class Place { LowerGreek, UpperGreek, Integrals, Accents, Specials, Arrows, OnLineKeys, BelowEq };

// The default place of a palette beside the main dialog (screen pixels, y
// upward); the online-keys card hangs centred below the equation window.
POINTL DefaultPlace(Place place, const SWP& own, int step) {
  const SWP& m = Mainswp;
  switch (place) {
    case Place::LowerGreek: return {m.x - own.cx - 10, m.y - own.cy - 5};
    case Place::UpperGreek: return {m.x - own.cx - 10, m.y + 5};
    case Place::Integrals: return {m.x + m.cx - own.cx, m.y + m.cy + 10};
    case Place::Accents: return {m.x, m.y + m.cy + 10};
    case Place::Specials: return {m.x + m.cx + 10, m.y - own.cy - 10};
    case Place::Arrows: return {m.x + m.cx + 10, m.y + 10};
    case Place::OnLineKeys: return {EqPos.x + EqPos.cx / 2 - own.cx / 2, EqPos.y - own.cy};
    case Place::BelowEq: return {EqPos.x + 30 * step, EqPos.y - own.cy - 10 - 30 * step};
  }
  return {0, 0};
}

// A remembered place is taken only where the palette can still be reached:
// its top edge (the title bar) on the screen, and at least 32 pixels of its
// width (all of a narrower one) across it. Positions come from the
// configuration file, written on another screen perhaps.
bool Reachable(const SWP& at, const SWP& own, const SWP& screen) {
  const long long top = (long long)at.y + own.cy;
  const long long across = std::min<long long>((long long)at.x + own.cx, screen.cx) - std::max<long long>(at.x, 0);
  return top > 0 && top <= screen.cy && across >= std::min<long long>(32, own.cx);
}

// Tab, Shift+Tab, Space, Enter, the arrows and Escape: the keys that work a
// palette's buttons or close it.
bool PaletteKey(MPARAM parm1, MPARAM parm2) {
  if (!(SHORT1FROMMP(parm1) & KC_VIRTUALKEY)) return false;
  switch (SHORT2FROMMP(parm2)) {
    case 0x06: case 0x07:  // Tab, Shift+Tab
    case 0x08: case 0x1E:  // Enter, keypad Enter
    case 0x0F: case 0x10:  // Escape, Space
    case 0x15: case 0x16: case 0x17: case 0x18:  // the arrows
      return true;
    default:
      return false;
  }
}

// The sign palette being opened, until its first activation, and when.
HWND OpeningPalette = 0;
std::chrono::steady_clock::time_point OpenedAt;

// What a palette's button does.
using Action = void (*)(ULONG id);

// The common procedure of the palettes and the card: remembered or default
// place, activation handed back to the main dialog, button actions.
MRESULT PaletteProc(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2, SWP& remembered, Place place, Action act,
                    int step = 0) {
  switch (mess) {
    case WM_INITDLG: {
      if (place == Place::BelowEq) {
        OpeningPalette = handle;
        OpenedAt = std::chrono::steady_clock::now();
      }
      SWP own{}, screen{};
      WinQueryWindowPos(handle, &own);
      WinQueryWindowPos(HWND_DESKTOP, &screen);
      if (Position && remembered.cx != 0 && Reachable(remembered, own, screen)) {
        WinSetWindowPos(handle, 0, remembered.x, remembered.y, 0, 0, SWP_MOVE);
      } else {
        if (place == Place::OnLineKeys || place == Place::BelowEq)
          WinQueryWindowPos(EqHD, &EqPos);
        else
          WinQueryWindowPos(MainDlgHD, &Mainswp);
        POINTL at = DefaultPlace(place, own, step);
        WinSetWindowPos(handle, 0, at.x, at.y, 0, 0, SWP_MOVE);
      }
      return TRUE;
    }
    case WM_ACTIVATE:
      // Handed straight back to the main dialog, unless the user brought the
      // palette forward from the keyboard: it then keeps the keys until one of
      // its buttons is pressed, Escape closes it or it loses the activation.
      // The keys card has no buttons and never keeps them. A sign palette
      // opens from the menu: the activation the window manager gives it then,
      // within a second, is not the user's.
      WinQueryWindowPos(handle, &remembered);
      if (SHORT1FROMMP(parm1) && OpeningPalette == handle) {
        OpeningPalette = 0;
        if (std::chrono::steady_clock::now() - OpenedAt < std::chrono::seconds(1)) {
          ActivateMain();
          return 0;
        }
      }
      if (SHORT1FROMMP(parm1) && act && KeepKeyboard(handle)) return 0;
      ReleaseKeyboard(handle);
      ActivateMain();
      return 0;
    case WM_COMMAND:
      ReleaseKeyboard(handle);
      if (!act) return 0;
      act(SHORT1FROMMP(parm1));
      ActivateMain();
      return 0;
    case WM_CLOSE:
      ReleaseKeyboard(handle);
      WinDismissDlg(handle, 1);
      ActivateMain();
      return 0;
    case WM_CHAR:
      // A key the palette's buttons do not use (a letter, F1) is the
      // formula's: the keyboard goes back to the main dialog with it.
      // Escape closes the palette.
      if (PaletteKey(parm1, parm2)) return WinDefDlgProc(handle, mess, parm1, parm2);
      ReleaseKeyboard(handle);
      ActivateMain();
      return MainDlgHD ? WinSendMsg(MainDlgHD, mess, parm1, parm2) : 0;
    default:
      return WinDefDlgProc(handle, mess, parm1, parm2);
  }
}

// A character palette passes the button index and its type to the interpreter.
template <unsigned Type, ULONG Count>
void TypeSymbol(ULONG id) {
  if (id >= 900 && id < 900 + Count) {
    EditStep step;  // a palette symbol is one undo step
    ProcessKeyboard(uint8_t(id - 900), 0, Type);
  }
}

// A later sign palette inserts its sign itself.
template <unsigned Kind>
void InsertPaletteSign(ULONG id) {
  const PaletteSign* sign = id >= 900 ? PaletteSignAt(Kind, id - 900) : nullptr;
  if (!sign) return;
  EditStep step;  // a palette sign is one undo step
  InsertSign(sign->font, sign->code);
}

// The later sign palettes: command, template, signs, and the state the six
// first ones keep in globals (open flag, window, place while the program runs).
struct SignPalette {
  ULONG command, tmpl;
  unsigned char open;
  HWND hd;
  SWP place;
};
SignPalette SignPalettes[] = {
    {150, DlgAllArrows, 0, 0, {}},
    {151, DlgRelations, 0, 0, {}},
    {152, DlgSetsLogic, 0, 0, {}},
    {153, DlgAlphabets, 0, 0, {}},
};

template <size_t N, unsigned Kind>
MRESULT sign_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  return PaletteProc(handle, mess, parm1, parm2, SignPalettes[N].place, Place::BelowEq, InsertPaletteSign<Kind>,
                     int(N));
}
constexpr PFNWP SignProcs[] = {sign_func<0, PaletteAllArrows>, sign_func<1, PaletteRelations>,
                               sign_func<2, PaletteSetsLogic>, sign_func<3, PaletteAlphabets>};

// The Integrals palette calls the builders directly.
void IntegralAction(ULONG id) {
  EditStep step;  // a structure from the palette is one undo step
  switch (id) {
    case 912: CreateLim(); break;
    case 902: CreateSingleParentes(0x28); break;
    case 907: CreateSingleParentes(0x5B); break;
    case 904: CreateSingleParentes(0x7B); break;
    case 913: CreateParentes(0x5B); break;
    case 905: CreateParentes(0x7B); break;
    case 906: CreateParentes(0x28); break;
    case 914: CreateMatrix(); break;
    case 909: CreateSumma(0xE5); break;
    case 910: CreateSumma(0xD5); break;
    case 918: SetRoot(); break;
    case 900: CreateIntegral(); break;
    default: return;  // 901 is disabled
  }
  PlaceCursor();
}

// The Accents palette: accents over a sub-line or over one character.
void VectorAction(ULONG id) {
  switch (id) {
    case 900: CreateLineAccent(AccentHat); break;
    case 908: CreateLineAccent(AccentArrow); break;
    case 905: CreateLineAccent(AccentCheck); break;
    case 903: CreateLineAccent(AccentBar); break;
    case 904: CreateItemAccent(AccentDot); break;
    case 909: CreateItemAccent(AccentDoubleDot); break;
    default: return;  // the four disabled places
  }
  PlaceCursor();
}

}  // namespace

MRESULT greek1_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  return PaletteProc(handle, mess, parm1, parm2, g1swp, Place::LowerGreek, TypeSymbol<1, 24>);
}
MRESULT greek2_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  return PaletteProc(handle, mess, parm1, parm2, g2swp, Place::UpperGreek, TypeSymbol<2, 24>);
}
MRESULT special_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  return PaletteProc(handle, mess, parm1, parm2, sswp, Place::Specials, TypeSymbol<3, 27>);
}
MRESULT arrow_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  return PaletteProc(handle, mess, parm1, parm2, aswp, Place::Arrows, TypeSymbol<4, 21>);
}
MRESULT integral_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  return PaletteProc(handle, mess, parm1, parm2, iswp, Place::Integrals, IntegralAction);
}
MRESULT vector_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  return PaletteProc(handle, mess, parm1, parm2, vswp, Place::Accents, VectorAction);
}
MRESULT online_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  return PaletteProc(handle, mess, parm1, parm2, oswp, Place::OnLineKeys, nullptr);
}

MRESULT about_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  switch (mess) {
    case WM_INITDLG:
      OpenOnMain(handle);
      return TRUE;
    case WM_COMMAND:
      if (SHORT1FROMMP(parm1) == 100) WinDismissDlg(handle, 1);
      return 0;
    default:
      return EndOnClose(handle, mess, parm1, parm2);
  }
}

bool ToggleSignPalette(ULONG command) {
  for (size_t i = 0; i < std::size(SignPalettes); ++i) {
    SignPalette& p = SignPalettes[i];
    if (p.command != command) continue;
    ToggleWindow(p.open, p.hd, p.tmpl, SignProcs[i], MainDlgHD);
    return true;
  }
  return false;
}

HWND SignPaletteWindow(ULONG command) {
  for (const SignPalette& p : SignPalettes)
    if (p.command == command) return p.open ? p.hd : 0;
  return 0;
}

void PutInMacros(HWND handle) {
  HWND list = WinWindowFromID(handle, 15);
  WinSendMsg(list, LM_INSERTITEM, MPFROMLONG(ULONG(LIT_END)), MPARAM(Descript[0]));
  for (int i = 1; Macros[i]; ++i) WinSendMsg(list, LM_INSERTITEM, MPFROMLONG(ULONG(LIT_END)), MPARAM(Descript[i]));
}

MRESULT macro_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  switch (mess) {
    case WM_INITDLG:
      OpenOnMain(handle);
      PutInMacros(handle);
      return TRUE;
    case WM_CONTROL:
      if (SHORT1FROMMP(parm1) == 15 && SHORT2FROMMP(parm1) == LN_ENTER) {
        // Enter with nothing selected chooses nothing; the list stays open.
        SHORT sel = SHORT(SHORT1FROMMP(WinSendDlgItemMsg(handle, 15, LM_QUERYSELECTION, MPFROMLONG(ULONG(LIT_FIRST)), 0)));
        if (sel < 0 || sel > 17) return 0;
        Selected = unsigned(sel);
        ProcessSelected();
        WinDismissDlg(handle, TRUE);
      }
      return 0;
    case WM_COMMAND:
      if (SHORT1FROMMP(parm1) == 101) WinDismissDlg(handle, TRUE);
      return 0;
    default:
      return EndOnClose(handle, mess, parm1, parm2);
  }
}

void CreateMatrix() { WinDlgBox(HWND_DESKTOP, MainDlgHD, matrix_func, 0, DlgMatrix, nullptr); }

namespace {
// A spin field's value as it stands, not updated, brought into its limits.
LONG SpinValue(HWND dlg, ULONG id, LONG low, LONG high) {
  LONG value = low;
  WinSendDlgItemMsg(dlg, id, SPBM_QUERYVALUE, MPARAM(&value), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
  return std::clamp(value, low, high);
}
}  // namespace

MRESULT matrix_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  switch (mess) {
    case WM_INITDLG:
      OpenOnMain(handle);
      WinSendDlgItemMsg(handle, 101, SPBM_SETLIMITS, MPFROMLONG(MatrixMaxRows), MPFROMLONG(MatrixMinRows));
      WinSendDlgItemMsg(handle, 101, SPBM_SETCURRENTVALUE, MPFROMLONG(2), 0);
      WinSendDlgItemMsg(handle, 16, SPBM_SETLIMITS, MPFROMLONG(MatrixMaxCols), MPFROMLONG(MatrixMinCols));
      WinSendDlgItemMsg(handle, 16, SPBM_SETCURRENTVALUE, MPFROMLONG(2), 0);
      return TRUE;
    case WM_COMMAND:
      switch (SHORT1FROMMP(parm1)) {
        case 20: {
          LONG rows = SpinValue(handle, 101, MatrixMinRows, MatrixMaxRows);
          LONG cols = SpinValue(handle, 16, MatrixMinCols, MatrixMaxCols);
          CreateRowsColumn(unsigned(rows), unsigned(cols));
          WinDismissDlg(handle, 1);
          break;
        }
        case 101: WinDismissDlg(handle, 1); break;
        default: break;
      }
      return 0;
    default:
      return EndOnClose(handle, mess, parm1, parm2);
  }
}
