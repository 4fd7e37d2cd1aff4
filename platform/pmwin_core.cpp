// The window functions the core itself calls (message boxes, caret, file
// dialog, online-keys dialog, popup menu, clipboard, pointer, invalidation),
// without any window toolkit.
//
// Each forwards to the installed WinBackend entry (the Qt window half installs
// one at start); with no backend, or a null entry, it behaves headless: the
// batch converter and the tests run this way. Headless message boxes are
// recorded in headless::Boxes and answered from headless::BoxAnswers (front
// first, MBID_OK when empty); file dialogs take their answer from
// headless::FileAnswers (front first; "" or an empty queue cancels); the
// caret only records its state; the clipboard keeps the last bitmap handle.
#include <cstring>

#include "platform/pmwin.h"

HPS (*BeginPaintHook)(HWND hwnd, RECTL* update) = nullptr;
void (*EndPaintHook)(HPS hps) = nullptr;
void (*DispatchDoneHook)() = nullptr;
bool (*MenuItemEnabledHook)(ULONG id) = nullptr;
bool (*MenuItemTextHook)(ULONG id, std::string* text) = nullptr;

namespace {
bool clipboardOpen = false;
}  // namespace

namespace headless {
std::vector<Box> Boxes;
std::vector<ULONG> BoxAnswers;
std::vector<std::string> FileAnswers;
std::vector<std::string> FileDlgTitles;
void (*OnMessageBox)(const Box&) = nullptr;
int CaretShown = 0;
POINTL CaretPos{0, 0};
LONG CaretHeight = 0;
int ClipboardOpenFails = 0;
ULONG ClipboardBitmap = 0;
std::vector<std::pair<std::string, std::string>> ClipboardMime;

void Reset() {
  Boxes.clear();
  BoxAnswers.clear();
  FileAnswers.clear();
  FileDlgTitles.clear();
  OnMessageBox = nullptr;
  CaretShown = 0;
  CaretPos = POINTL{0, 0};
  CaretHeight = 0;
  ClipboardOpenFails = 0;
  ClipboardBitmap = 0;
  ClipboardMime.clear();
  clipboardOpen = false;
}
}  // namespace headless

namespace {
WinBackend backend{};

// Takes the front answer of a queue, if any.
template <class T>
bool PopFront(std::vector<T>& q, T* out) {
  if (q.empty()) return false;
  *out = q.front();
  q.erase(q.begin());
  return true;
}
}  // namespace

void WinSetBackend(const WinBackend* b) { backend = b ? *b : WinBackend{}; }

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle) {
  if (backend.MessageBox) return backend.MessageBox(hwndParent, hwndOwner, pszText, pszCaption, idWindow, flStyle);
  headless::Box box{pszCaption ? pszCaption : "", pszText ? pszText : "", flStyle};
  headless::Boxes.push_back(box);
  if (headless::OnMessageBox) headless::OnMessageBox(box);
  ULONG answer = MBID_OK;
  PopFront(headless::BoxAnswers, &answer);
  return answer;
}

BOOL WinShowCursor(HWND hwnd, BOOL fShow) {
  if (backend.ShowCursor) return backend.ShowCursor(hwnd, fShow);
  headless::CaretShown = fShow ? 1 : 0;
  return TRUE;
}

BOOL WinCreateCursor(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fs, const RECTL* prclClip) {
  if (backend.CreateCursor) return backend.CreateCursor(hwnd, x, y, cx, cy, fs, prclClip);
  headless::CaretPos = POINTL{x, y};
  headless::CaretHeight = cy;
  return TRUE;
}

BOOL WinDestroyCursor(HWND hwnd) {
  if (backend.DestroyCursor) return backend.DestroyCursor(hwnd);
  headless::CaretShown = 0;
  return TRUE;
}

// Headless: the front of FileAnswers is the chosen full path; "" cancels.
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, FILEDLG* pfild) {
  if (!pfild) return 0;
  if (backend.FileDlg) return backend.FileDlg(hwndParent, hwndOwner, pfild);
  headless::FileDlgTitles.emplace_back(pfild->pszTitle ? pfild->pszTitle : "");
  std::string path;
  PopFront(headless::FileAnswers, &path);
  if (path.empty() || path.size() >= sizeof(pfild->szFullFile)) {
    pfild->lReturn = DID_CANCEL;
    return hwndOwner ? hwndOwner : HWND_DESKTOP;
  }
  std::memcpy(pfild->szFullFile, path.c_str(), path.size() + 1);
  pfild->lReturn = DID_OK;
  return hwndOwner ? hwndOwner : HWND_DESKTOP;
}

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, void* pCreateParams) {
  if (backend.LoadDlg) return backend.LoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
  return 0;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
  if (backend.DismissDlg) return backend.DismissDlg(hwndDlg, usResult);
  return hwndDlg ? TRUE : FALSE;
}

// Headless there is no menu to show: FALSE, as for a failed popup.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs) {
  if (backend.PopupMenu) return backend.PopupMenu(hwndParent, hwndOwner, hwndMenu, x, y, idItem, fs);
  return FALSE;
}

BOOL WinOpenClipbrd(HAB hab) {
  if (backend.OpenClipbrd) return backend.OpenClipbrd(hab);
  if (headless::ClipboardOpenFails || clipboardOpen) return FALSE;
  clipboardOpen = true;
  return TRUE;
}

BOOL WinEmptyClipbrd(HAB hab) {
  if (backend.EmptyClipbrd) {
    const BOOL ok = backend.EmptyClipbrd(hab);
    if (ok) headless::ClipboardMime.clear();
    return ok;
  }
  if (!clipboardOpen) return FALSE;
  headless::ClipboardBitmap = 0;
  headless::ClipboardMime.clear();
  return TRUE;
}

// Headless, and after the window half's own call: the bytes are recorded for tests.
BOOL WinSetClipbrdMime(HAB hab, const char* mimeType, const std::string& bytes) {
  if (!mimeType || !*mimeType) return FALSE;
  if (backend.SetClipbrdMime ? !backend.SetClipbrdMime(hab, mimeType, bytes) : !clipboardOpen) return FALSE;
  auto& all = headless::ClipboardMime;
  for (auto& entry : all)
    if (entry.first == mimeType) {
      entry.second = bytes;
      return TRUE;
    }
  all.emplace_back(mimeType, bytes);
  return TRUE;
}

// Headless, the bytes recorded by the last copy.
BOOL WinQueryClipbrdMime(HAB hab, const char* mimeType, std::string* bytes) {
  if (!mimeType || !bytes) return FALSE;
  if (backend.QueryClipbrdMime) return backend.QueryClipbrdMime(hab, mimeType, bytes);
  for (const auto& entry : headless::ClipboardMime)
    if (entry.first == mimeType) {
      *bytes = entry.second;
      return TRUE;
    }
  return FALSE;
}

BOOL WinSetClipbrdData(HAB hab, ULONG ulData, ULONG fmt, ULONG rgfFmtInfo) {
  if (backend.SetClipbrdData) return backend.SetClipbrdData(hab, ulData, fmt, rgfFmtInfo);
  if (!clipboardOpen || fmt != CF_BITMAP) return FALSE;
  headless::ClipboardBitmap = ulData;
  return TRUE;
}

BOOL WinCloseClipbrd(HAB hab) {
  if (backend.CloseClipbrd) return backend.CloseClipbrd(hab);
  if (!clipboardOpen) return FALSE;
  clipboardOpen = false;
  return TRUE;
}

// Headless pointers are their own identifiers (non-zero, so no "Failed to get
// System pointer handle").
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fLoad) {
  if (backend.QuerySysPointer) return backend.QuerySysPointer(hwndDesktop, iptr, fLoad);
  return iptr > 0 ? (HPOINTER)iptr : 0;
}

BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew) {
  if (backend.SetPointer) return backend.SetPointer(hwndDesktop, hptrNew);
  return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
  if (backend.InvalidateRect) return backend.InvalidateRect(hwnd, prcl, fIncludeChildren);
  return TRUE;
}
