// The smooth display: the equation window's formula drawn antialiased, at
// the screen's device pixel ratio, over the one-bit image the window shows
// (the caret and scrolling stay as they are: the picture follows the view's
// offsets and the caret is drawn over it). Off by default; the choice is kept
// among the settings beside the configuration file, so vurk2.cfg keeps its
// 301 bytes. Called by the command table (the Settings entry) and the start-up.
// The typesetting choice is kept the same way.
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPaintDevice>

#include "display/DisplayList.h"
#include "display/Globals.h"
#include "display/MathFont.h"
#include "display/MathLayout.h"
#include "display/Write.h"
#include "editor/FileOps.h"
#include "editor/structs.h"
#include "editor/Commands.h"
#include "export/Cairo.h"
#include "platform/pmwin_qt.h"
#include "shell/Shell.h"

unsigned SmoothDisplay = 0;

namespace {

// The formula's part of the equation window within region, black on white,
// with the empty places' boxes and the selection's rectangle inverted as in
// the one-bit image; drawn at dpr pixels a unit of the window (its zoom
// included), so that a magnified formula stays sharp.
void PaintSmooth(HWND hwnd, QPainter& p, const QRect& region, int H, double dpr) {
  if (!SmoothDisplay || hwnd != EqHD || EqClosed || !p.device()) return;
  const QRect eq(EqView.rect.xLeft, H - EqView.rect.yTop, EqView.rect.xRight - EqView.rect.xLeft, EqView.rect.yTop - EqView.rect.yBottom);
  const QRect r = eq.intersected(region);
  if (r.isEmpty()) return;
  QImage img((int)(r.width() * dpr + 0.5), (int)(r.height() * dpr + 0.5), QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) return;
  // Without cairo the one-bit image drawn beneath stays.
  const int dx = EqView.rect.xLeft - (int)EqView.xSkip, dy = (H - EqView.rect.yTop) - EqView.ySkip;  // list (0, 0) in the window
  if (!PaintViewImage(EqView, dpr, dx - r.x(), dy - r.y(), img.bits(), img.width(), img.height(),
                      (int)img.bytesPerLine()))
    return;
  img.setDevicePixelRatio(dpr);
  p.drawImage(r.topLeft(), img);
  if (EqView.showPlaceholders) {
    p.save();
    p.setClipRect(r);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (const ViewItem& b : ViewItems(EqView))
      if (IsEmptyPlace(b)) {
        const RECTL e = PlaceholderRect(EqView, b);
        p.drawRect(QRect(dx + e.xLeft, dy - e.yTop, e.xRight - e.xLeft - 1, e.yTop - e.yBottom - 1));
      }
    p.restore();
  }
  const RECTL& sel = EqView.selection;
  if (sel.xRight > sel.xLeft && sel.yTop > sel.yBottom) {
    p.save();
    p.setClipRect(r);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(dx + sel.xLeft, dy - sel.yTop, sel.xRight - sel.xLeft, sel.yTop - sel.yBottom), Qt::white);
    p.restore();
  }
}

}  // namespace

void LoadSmoothDisplay() {
  SmoothDisplay = Setting("smooth", "0") == "1";
  platform::qt::SetOverlayPainter(PaintSmooth);
}

void LoadTypesetting() {
  NewFormulaStyle = Setting("typesetting", "classic") == "math" ? StyleMath : StyleClassic;
  // The start-up's empty formula was made before the settings were read.
  if (!FormulaModified && FormulaFileName.empty()) Formel->Style = NewFormulaStyle;
  const std::string font = Setting("mathfont", CurrentMathSettings.font);
  if (MathFont::Get(font)) CurrentMathSettings.font = font;
}

void ChooseTypesetting(unsigned style) {
  NewFormulaStyle = style;
  PutSetting("typesetting", style == StyleMath ? "math" : "classic");
  if (Formel->Style == style) return;
  Formel->Style = style;
  MarkModified();
  // The window shows the formula in its new style at once.
  RequestView(ViewLayout | ViewDraw | ViewCaret);
}

void ToggleSmoothDisplay() {
  SmoothDisplay = !SmoothDisplay;
  PutSetting("smooth", SmoothDisplay ? "1" : "0");
  if (EqHD && !EqClosed) WinInvalidateRect(EqHD, nullptr, FALSE);
}
