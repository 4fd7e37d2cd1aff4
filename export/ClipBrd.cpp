// The clipboard copy: the formula's area of the current screen rendering,
// copied into a bitmap of its own and put on the system clipboard, and beside
// it the formula as a 300 dpi PNG, SVG, PDF, MathML and its LaTeX text, so
// that another program pastes whichever it understands. Called by the command
// table from the main dialog and the equation window; the window layer
// connects the clipboard calls to the desktop's clipboard.
#include "export/ClipBrd.h"

#include "display/Calc.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "export/Cairo.h"
#include "export/WriteMathML.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"

void ClipError(const char* txt) { WinMessageBox(HWND_DESKTOP, EqHD, txt, "ClipBoard Error:", 0, MB_OK | MB_ERROR); }

// Each drawn from a copy of the formula; the PNG black on transparent.
std::vector<std::pair<std::string, std::string>> FormulaFormats() {
  std::vector<std::pair<std::string, std::string>> out;
  std::string bytes;
  if (PngBytes(300, false, &bytes).ok) out.emplace_back("image/png", bytes);
  if (SvgBytes(&bytes).ok) out.emplace_back("image/svg+xml", bytes);
  if (PdfBytes(&bytes).ok) out.emplace_back("application/pdf", bytes);
  try {
    out.emplace_back("application/mathml+xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + FormulaToMathML(*Formel));
  } catch (const std::bad_alloc&) {  // left out, as a format that cannot be made
  }
  out.emplace_back("text/plain", TexFragmentText());  // UTF-8, as the LaTeX writer writes it
  return out;
}

void OfferFormulaFormats() {
  for (const auto& [type, bytes] : FormulaFormats()) WinSetClipbrdMime(hand_ab, type.c_str(), bytes);
}

void CopyToClipBoard() {
  // The window keeps only the part of the image in view: draw the whole
  // formula, as it stands after any pending edit, for the copy.
  FlushView();
  if (!EqView.imageWhole) DrawView(EqView, 0);
  HBITMAP hbm = GetBitmap();
  if (!hbm) return;  // GetBitmap has said why; the clipboard keeps its contents
  if (!WinOpenClipbrd(hand_ab)) {
    ClipError("Unable to open ClipBoard!");
    GpiDeleteBitmap(hbm);  // nobody else will own it
    return;
  }
  WinEmptyClipbrd(hand_ab);
  WinSetClipbrdData(hand_ab, hbm, CF_BITMAP, 0);
  OfferFormulaFormats();
  WinCloseClipbrd(hand_ab);
}


// The clipboard bitmap: the formula's size in pixels, one plane, one bit, holding the
// formula's area of the off-screen image (its top cx by cy pixels, where the
// renderer draws from the top edge; the spare rows lie at the bottom). A
// failing step shows its message and the rest still runs; 0 when no bitmap.
unsigned long GetBitmap() {
  HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
  if (!wait) ClipError("Failed to get System pointer handle");
  WinSetPointer(HWND_DESKTOP, wait);

  HDC hdc = DevOpenDC(hand_ab, OD_MEMORY, "*", 8, &dcdatablk, 0);
  if (!hdc) ClipError("DevOpenDC Failure");
  const SIZEL size = EqView.size;
  SIZEL page = size;
  HPS hps = GpiCreatePS(hand_ab, hdc, &page, PU_PELS | GPIA_ASSOC);
  if (!hps) ClipError("GpiCreatePS Failure");

  BITMAPINFOHEADER2 info{};
  info.cbFix = sizeof info;
  info.cx = (ULONG)size.cx;
  info.cy = (ULONG)size.cy;
  info.cPlanes = 1;
  info.cBitCount = 1;
  HBITMAP hbm = GpiCreateBitmap(hps, &info, 0, nullptr, nullptr);
  if (!hbm) ClipError("GpiCreateBitmap Failure");

  if (hps && hbm) {
    GpiSetBitmap(hps, hbm);
    LONG sourceBottom = EqView.image.yTop - size.cy;
    if (sourceBottom < 0) sourceBottom = 0;
    POINTL points[3] = {{0, 0}, {size.cx, size.cy}, {0, sourceBottom}};
    GpiBitBlt(hps, hpsMemory, 3, points, ROP_SRCCOPY, BBO_IGNORE);
    GpiSetBitmap(hps, 0);
  }
  if (hps) {
    GpiAssociate(hps, 0);
    GpiDestroyPS(hps);
  }
  if (hdc) DevCloseDC(hdc);

  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
  return hbm;
}
