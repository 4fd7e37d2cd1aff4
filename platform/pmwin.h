// Window half of the platform layer: message queue, dialogs from templates,
// window procedures, positions and activation, menus, message boxes, caret,
// painting, standard dialogs and the clipboard.
//
// Two kinds of function live here:
//  - the ones the core itself calls (message boxes, caret, file dialog, the
//    online-keys dialog and popup menu of F1/F9, the clipboard, the pointer).
//    They are defined in pmwin_core.cpp, without any toolkit, and forward to
//    the installed WinBackend; with none installed they behave headless
//    (message boxes are recorded and answered from a queue, file dialogs
//    answered from a queue, the caret does nothing);
//  - the ones only the window shell calls, defined in pmwin_qt.cpp on Qt.
#pragma once

#include <string>
#include <vector>

#include "platform/pmtypes.h"

// ---- called by the core (pmwin_core.cpp) -----------------------------------
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle);
BOOL WinShowCursor(HWND hwnd, BOOL fShow);
BOOL WinCreateCursor(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fs, const RECTL* prclClip);
BOOL WinDestroyCursor(HWND hwnd);
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, FILEDLG* pfild);
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, void* pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);
BOOL WinOpenClipbrd(HAB hab);
BOOL WinEmptyClipbrd(HAB hab);
BOOL WinSetClipbrdData(HAB hab, ULONG ulData, ULONG fmt, ULONG rgfFmtInfo);
BOOL WinCloseClipbrd(HAB hab);
// While the clipboard is open: offers bytes under a MIME type besides the
// bitmap ("text/plain" is UTF-8 text); a type set again replaces its bytes.
// Emptying the clipboard drops them.
BOOL WinSetClipbrdMime(HAB hab, const char* mimeType, const std::string& bytes);
// The clipboard's bytes of a MIME type ("text/plain" as UTF-8), whoever put
// them there; false when it holds none of that type.
BOOL WinQueryClipbrdMime(HAB hab, const char* mimeType, std::string* bytes);
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fLoad);
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
// The paint presentation space of a window and the rectangle to repaint, and
// the end of painting: installed by the window half. While they are null, the
// equation window's paint routine paints into hpsVurk over EqRecl.
extern HPS (*BeginPaintHook)(HWND hwnd, RECTL* update);
extern void (*EndPaintHook)(HPS hps);
// Called by the window half when it has handed an event to the window
// procedures and they are done with it; null for nothing.
extern void (*DispatchDoneHook)();
// Asked by the window half, as a menu opens, whether its entry `id` can be
// chosen now (greyed when false); null: every entry can.
extern bool (*MenuItemEnabledHook)(ULONG id);
// Asked by the window half, as a menu opens, for entry `id`'s text now: true
// with the text to show ("" hides the entry), false to keep the template's;
// null: every entry keeps its text.
extern bool (*MenuItemTextHook)(ULONG id, std::string* text);

struct WinBackend {
  ULONG (*MessageBox)(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG id, ULONG style);
  BOOL (*ShowCursor)(HWND, BOOL);
  BOOL (*CreateCursor)(HWND, LONG x, LONG y, LONG cx, LONG cy, ULONG fs, const RECTL* clip);
  BOOL (*DestroyCursor)(HWND);
  HWND (*FileDlg)(HWND parent, HWND owner, FILEDLG*);
  HWND (*LoadDlg)(HWND parent, HWND owner, PFNWP proc, HMODULE, ULONG id, void*);
  BOOL (*DismissDlg)(HWND, ULONG);
  BOOL (*PopupMenu)(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG item, ULONG fs);
  BOOL (*OpenClipbrd)(HAB);
  BOOL (*EmptyClipbrd)(HAB);
  BOOL (*SetClipbrdData)(HAB, ULONG data, ULONG fmt, ULONG info);
  BOOL (*CloseClipbrd)(HAB);
  HPOINTER (*QuerySysPointer)(HWND, LONG, BOOL);
  BOOL (*SetPointer)(HWND, HPOINTER);
  BOOL (*InvalidateRect)(HWND, const RECTL*, BOOL);
  BOOL (*SetClipbrdMime)(HAB, const char* type, const std::string& bytes);
  BOOL (*QueryClipbrdMime)(HAB, const char* type, std::string* bytes);
};
// Installs a backend; entries left null keep the headless behaviour.
void WinSetBackend(const WinBackend* backend);

// Headless behaviour, used by the batch converter and the tests.
namespace headless {
struct Box { std::string title, text; ULONG style; };
extern std::vector<Box> Boxes;                 // every message box shown, in order
extern std::vector<ULONG> BoxAnswers;          // answers to give, front first; MBID_OK when empty
extern std::vector<std::string> FileAnswers;   // paths for file dialogs, front first; "" cancels
extern std::vector<std::string> FileDlgTitles; // titles of the file dialogs shown
extern void (*OnMessageBox)(const Box&);       // e.g. print "title: text" to stderr
extern int CaretShown;                         // caret state as last set
extern POINTL CaretPos;
extern LONG CaretHeight;
extern int ClipboardOpenFails;                 // make WinOpenClipbrd fail
extern ULONG ClipboardBitmap;                  // last bitmap put on the clipboard
extern std::vector<std::pair<std::string, std::string>> ClipboardMime;  // MIME type and bytes, in order set
void Reset();
}  // namespace headless

// ---- called by the window shell only (pmwin_qt.cpp) -------------------------
HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, void* pCreateParams);
ULONG WinProcessDlg(HWND hwndDlg);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
BOOL WinQueryWindowPos(HWND hwnd, SWP* pswp);
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
BOOL WinQueryWindowRect(HWND hwnd, RECTL* prclDest);
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* prclPaint);
BOOL WinEndPaint(HPS hps);
BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
HPS WinGetScreenPS(HWND hwndDesktop);
HDC WinOpenWindowDC(HWND hwnd);
HWND WinFontDlg(HWND hwndParent, HWND hwndOwner, FONTDLG* pfntd);
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight);
BOOL WinQueryWindowProcess(HWND hwnd, PID* ppid, ULONG* ptid);

struct SWCNTRL {
  HWND hwnd;
  HWND hwndIcon;
  ULONG hprog;
  PID idProcess;
  ULONG idSession;
  ULONG uchVisibility;
  ULONG fbJump;
  char szSwtitle[64];
  ULONG bProgType;
};
HSWITCH WinAddSwitchEntry(const SWCNTRL* pswctl);
ULONG WinRemoveSwitchEntry(HSWITCH hsw);
