// The clipboard copy: the formula's area of the screen rendering as a bitmap,
// with PNG, SVG, PDF, MathML and LaTeX text beside it.
#pragma once

#include <string>
#include <utility>
#include <vector>

void CopyToClipBoard();
unsigned long GetBitmap();
void ClipError(const char* txt);
// Puts the formula Formel names on the open clipboard as a 300 dpi PNG, SVG,
// PDF, MathML and its LaTeX text (what the copy offers beside its bitmap, and
// the selection's copy beside its fragment); a format that cannot be made is
// left out.
void OfferFormulaFormats();
// The same formats as MIME types and bytes, in that order (a drag of the
// formula out of the window carries them).
std::vector<std::pair<std::string, std::string>> FormulaFormats();
