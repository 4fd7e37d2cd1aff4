// The editing code's one way to the window: the beep, the caret, message
// boxes and the two windows keys open (the online-keys card and the popup
// menu). Each goes through the platform's window calls, whose backend the
// desktop program installs and which stay silent without a display; nothing
// else in editor/ calls a window function.
#pragma once

#include "platform/pmtypes.h"

namespace host {
// The refusal beep of a key or builder that does nothing.
void Beep();
// The caret off while the view is drawn, and on at a window point with a height.
void HideCaret();
void ShowCaret(long x, long y, long height);
// A message box owned by the desktop; its answer.
ULONG Message(const char* text, const char* caption, ULONG style);
// F1: the online-keys card opened or closed.
void ToggleKeysCard();
// F9: the popup menu at its place; false when it could not be opened.
bool PopupMenu();
}  // namespace host
