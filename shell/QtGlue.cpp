// The shell's few calls into the Qt side of the window layer that the
// window procedures need (the rest of the shell uses the classic calls only).
#include <QWidget>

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
