// The smooth display: the equation window's formula drawn antialiased, at
// the screen's device pixel ratio, over the one-bit image the window shows
// (the caret and scrolling stay as they are: the picture follows xSkip and
// ySkip and the caret is drawn over it). Off by default; the choice lives in
// its own file beside the configuration file, so vurk2.cfg keeps its 301
// bytes. Called by the command table (the Settings entry) and the start-up.
#include <QImage>
#include <QPainter>
#include <QPaintDevice>

#include <cstdio>
#include <cstring>

#include "display/DisplayList.h"
#include "display/Globals.h"
#include "export/Cairo.h"
#include "platform/filewrite.h"
#include "platform/pmwin_qt.h"
#include "shell/Shell.h"

unsigned SmoothDisplay = 0;

namespace {

// The formula's part of the equation window within region, black on white.
void PaintSmooth(HWND hwnd, QPainter& p, const QRect& region) {
  if (!SmoothDisplay || hwnd != EqHD || EqClosed || !p.device()) return;
  const int H = p.device()->height();
  const QRect eq(EqRecl.xLeft, H - EqRecl.yTop, EqRecl.xRight - EqRecl.xLeft, EqRecl.yTop - EqRecl.yBottom);
  const QRect r = eq.intersected(region);
  if (r.isEmpty()) return;
  const double dpr = p.device()->devicePixelRatioF();
  QImage img((int)(r.width() * dpr + 0.5), (int)(r.height() * dpr + 0.5), QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) return;
  // Without cairo the one-bit image drawn beneath stays.
  if (!PaintListImage(ScreenList, dpr, EqRecl.xLeft - r.x() - (double)xSkip, (H - EqRecl.yTop) - r.y() - (double)ySkip,
                      img.bits(), img.width(), img.height(), (int)img.bytesPerLine()))
    return;
  img.setDevicePixelRatio(dpr);
  p.drawImage(r.topLeft(), img);
}

}  // namespace

void LoadSmoothDisplay() {
  SmoothDisplay = 0;
  if (FILE* f = std::fopen(SmoothFileName, "rb")) {
    char line[32] = "";
    if (std::fgets(line, sizeof line, f) && std::strcmp(line, "smooth 1\n") == 0) SmoothDisplay = 1;
    std::fclose(f);
  }
  platform::qt::SetOverlayPainter(PaintSmooth);
}

bool SaveSmoothDisplay() {
  return platform::ReplaceFileWhole(SmoothFileName, SmoothDisplay ? "smooth 1\n" : "smooth 0\n",
                                    0666 & ~platform::CurrentUmask());
}

void ToggleSmoothDisplay() {
  SmoothDisplay = !SmoothDisplay;
  SaveSmoothDisplay();
  if (EqHD && !EqClosed) WinInvalidateRect(EqHD, nullptr, FALSE);
}
