// The clipboard copy: the formula's area of the screen rendering as a bitmap,
// with PNG, SVG, PDF and LaTeX text beside it.
#pragma once

void CopyToClipBoard();
unsigned long GetBitmap();
void ClipError(const char* txt);
