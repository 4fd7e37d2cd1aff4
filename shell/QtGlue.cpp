// The shell's few calls into the Qt side of the window layer that the
// window procedures need (the rest of the shell uses the classic calls only).
#include "platform/pmwin_qt.h"
#include "shell/Shell.h"

void RegisterKeyWindow(HWND handle) { platform::qt::SetKeyWindow(handle); }
