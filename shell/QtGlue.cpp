// The shell's few calls into the Qt side of the window layer that the
// window procedures need (the rest of the shell uses the classic calls only):
// the key window, palettes worked from the keyboard, the equation window's
// free area, scroll bars and zoom, and window titles.
#include <QWidget>

#include <algorithm>
#include <iterator>

#include "display/Globals.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "editor/structs.h"
#include "platform/pmwin_qt.h"
#include "shell/Shell.h"

void RegisterKeyWindow(HWND handle) { platform::qt::SetKeyWindow(handle); }

std::string WindowTitle(HWND handle) {
  QWidget* w = platform::qt::WidgetOf(handle);
  return w ? w->window()->windowTitle().toStdString() : std::string();
}

void SetWindowTitle(HWND handle, const std::string& title) {
  if (QWidget* w = platform::qt::WidgetOf(handle)) w->window()->setWindowTitle(QString::fromStdString(title));
}

bool KeepKeyboard(HWND palette) {
  if (!platform::qt::KeyboardActivation()) return false;
  platform::qt::KeepKeys(palette);
  return true;
}

void ReleaseKeyboard(HWND palette) {
  if (platform::qt::KeepingKeys() == palette) platform::qt::KeepKeys(0);
}

void SetEqRecl(HWND eq) {
  EqView.rect = platform::qt::CanvasRect(eq);
  if (Ruler) EqView.rect.yTop -= 10;
}

namespace {
// How far the view can move over the formula's picture in the drawing area.
void ScrollRange(LONG* maxX, LONG* maxY) {
  const LONG areaW = EqView.rect.xRight - EqView.rect.xLeft, areaH = EqView.rect.yTop - EqView.rect.yBottom;
  const LONG picW = EqView.image.xRight - EqView.image.xLeft, picH = EqView.image.yTop - EqView.image.yBottom;
  *maxX = std::max<LONG>(0, picW - areaW);
  *maxY = std::max<LONG>(0, picH - areaH);
}
}  // namespace

void KeepViewOnPicture() {
  if (!ViewFree()) return;
  LONG maxX, maxY;
  ScrollRange(&maxX, &maxY);
  EqView.xSkip = unsigned(std::min<LONG>(LONG(EqView.xSkip), maxX));
  EqView.ySkip = int(std::clamp<LONG>(EqView.ySkip, 0, maxY));
}

void ScrollEqView(LONG dx, LONG dy) {
  if (!EqHD || EqClosed || FirstTime) return;
  LONG maxX, maxY;
  ScrollRange(&maxX, &maxY);
  EqView.xSkip = unsigned(std::clamp<LONG>(LONG(EqView.xSkip) + dx, 0, std::max<LONG>(maxX, LONG(EqView.xSkip))));
  EqView.ySkip = int(std::clamp<LONG>(EqView.ySkip + dy, 0, std::max<LONG>(maxY, EqView.ySkip)));
  FreeView();
  RedrawView();
  UpdateEqScrollBars();
}

void UpdateEqScrollBars() {
  if (!EqHD || EqClosed || FirstTime) return;
  const LONG areaW = EqView.rect.xRight - EqView.rect.xLeft, areaH = EqView.rect.yTop - EqView.rect.yBottom;
  LONG maxX, maxY;
  ScrollRange(&maxX, &maxY);
  // The caret's own scrolling may have gone beyond what the bar shows.
  platform::qt::SetScrollBar(EqHD, 0, std::max<LONG>(maxX, LONG(EqView.xSkip)), areaW, LONG(EqView.xSkip));
  platform::qt::SetScrollBar(EqHD, 1, std::max<LONG>(maxY, EqView.ySkip), areaH, EqView.ySkip);
}

namespace {
// The zoom steps of the equation window, in percent.
constexpr unsigned ZoomSteps[] = {50, 67, 75, 90, 100, 125, 150, 200, 300, 400};
}  // namespace

void ZoomEqWindow(int step) {
  unsigned zoom = 100;
  if (step > 0) {
    zoom = ZoomSteps[std::size(ZoomSteps) - 1];
    for (unsigned z : ZoomSteps)
      if (z > EqView.zoom) { zoom = z; break; }
  } else if (step < 0) {
    zoom = ZoomSteps[0];
    for (unsigned z : ZoomSteps)
      if (z < EqView.zoom) zoom = z;
  }
  EqView.zoom = zoom;
  if (EqHD && !EqClosed) platform::qt::SetCanvasZoom(EqHD, EqView.zoom / 100.0);
}

void DragOut(HWND from, const std::vector<std::pair<std::string, std::string>>& offers) {
  platform::qt::StartDrag(from, offers);
}
