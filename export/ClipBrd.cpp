// (placeholder until the clipboard copy lands)
#include "ClipBrd.h"
void CopyToClipBoard() {}
unsigned long GetBitmap() { return 0; }
void ClipError(const char*) {}
