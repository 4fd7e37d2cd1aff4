// (placeholder until the platform layer lands)
#include "pmwin.h"
ULONG WinMessageBox(HWND, HWND, PCSZ, PCSZ, ULONG, ULONG) { return MBID_OK; }
BOOL WinShowCursor(HWND, BOOL) { return 0; }
BOOL WinCreateCursor(HWND, LONG, LONG, LONG, LONG, ULONG, const RECTL*) { return 0; }
BOOL WinDestroyCursor(HWND) { return 0; }
HWND WinFileDlg(HWND, HWND, FILEDLG* f) { f->lReturn = DID_CANCEL; return 0; }
HWND WinLoadDlg(HWND, HWND, PFNWP, HMODULE, ULONG, void*) { return 0; }
BOOL WinDismissDlg(HWND, ULONG) { return 0; }
BOOL WinPopupMenu(HWND, HWND, HWND, LONG, LONG, LONG, ULONG) { return 0; }
BOOL WinOpenClipbrd(HAB) { return 0; }
BOOL WinEmptyClipbrd(HAB) { return 0; }
BOOL WinSetClipbrdData(HAB, ULONG, ULONG, ULONG) { return 0; }
BOOL WinCloseClipbrd(HAB) { return 0; }
HPOINTER WinQuerySysPointer(HWND, LONG, BOOL) { return 0; }
BOOL WinSetPointer(HWND, HPOINTER) { return 0; }
BOOL WinInvalidateRect(HWND, const RECTL*, BOOL) { return 0; }
void WinSetBackend(const WinBackend*) {}
namespace headless {
std::vector<Box> Boxes;
std::vector<ULONG> BoxAnswers;
std::vector<std::string> FileAnswers;
std::vector<std::string> FileDlgTitles;
void (*OnMessageBox)(const Box&) = nullptr;
int CaretShown = 0;
POINTL CaretPos{};
LONG CaretHeight = 0;
int ClipboardOpenFails = 0;
ULONG ClipboardBitmap = 0;
void Reset() {}
}  // namespace headless
