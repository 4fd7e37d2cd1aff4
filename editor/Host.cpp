// The editing code's window calls (see editor/Host.h).
#include "editor/Host.h"

#include "display/Globals.h"
#include "editor/Commands.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"

namespace host {

namespace {
constexpr ULONG OnlineKeysDialog = 9;  // the online-keys card's template
}

void Beep() { DosBeep(700, 100); }

void HideCaret() { WinShowCursor(EqHD, FALSE); }

void ShowCaret(long x, long y, long height) {
  // The cursor is created anew for each position, two units wide and clipped to the view's
  // rectangle, and is shown only if that creation succeeded.
  if (WinCreateCursor(EqHD, x, y, 2, height, CURSOR_FLASH, &EqView.rect)) WinShowCursor(EqHD, TRUE);
}

ULONG Message(const char* text, const char* caption, ULONG style) {
  return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, caption, 0, style);
}

void ToggleKeysCard() {
  if (OnLine)
    WinDismissDlg(OnLineHD, 1);
  else
    OnLineHD = WinLoadDlg(HWND_DESKTOP, MainDlgHD, OnlineDlgProc, 0, OnlineKeysDialog, nullptr);
  // The complement swaps 0 and 0xFF, so the flag must start as one of them; a 1 would become 0xFE
  // and still count as open.
  OnLine = static_cast<unsigned char>(~OnLine);
}

bool PopupMenu() {
  return WinPopupMenu(HWND_DESKTOP, MainDlgHD, MenuHD, PopUpPosition.x, PopUpPosition.y, 0, fsOptions) != FALSE;
}

}  // namespace host
