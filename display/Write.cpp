// The screen renderer: draws the laid-out formula into a fresh one-bit
// off-screen image the size of the formula and copies it, inverted, into the
// equation window; a paint request only copies the last image again.
// WriteLines runs after every CalcFormular of an editing operation (and,
// without the window copy, for the bitmap export and the clipboard);
// PaintRoutine answers the equation window's paint requests.
//
// While drawing, WriteLine turns the relative positions of the layout into
// absolute ones and stores them in the lines, where the character and glyph
// primitives read them; the next layout pass puts the relative ones back.
// Image y grows upward: a line's base line lies at row top + line.Ypos, top
// being the image height. Divisions truncate toward zero; the factors 0.3 and
// 1.5 are applied in floating point and the sums truncated.
#include "display/Write.h"

#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"

RECTL bmpRecl = {0, 0, 640, 480};
HPS ihps = 0;

namespace {

int SizeH(long size) { return size >= 0 && size < NumSizes ? (signed char)Heights[size] : 0; }
int W(long font, long size, unsigned code) {
  return font < 0 || size < 0 ? 0 : (int)CharWidth((unsigned)font, (unsigned)size, code);
}
int Top() { return bmpRecl.yTop; }

// Parallel one-pixel strokes that make a thick figure: H(size) x dpimult / H(3).
int StrokeCount(int size) {
  const unsigned h3 = Heights[3];
  return h3 ? (int)((unsigned)SizeH(size) * dpimult / h3) : 0;
}

void MoveTo(int x, int y) {
  POINTL p = {x, y};
  GpiMove(ihps, &p);
}
void LineTo(int x, int y) {
  POINTL p = {x, y};
  GpiLine(ihps, &p);
}

// A sub-line at its layout offset from the line being drawn (B, L absolute).
void WriteSub(LineStruct* sub, int B, int L) {
  if (sub) WriteLine(sub, B + sub->Ypos, L + sub->Xpos);
}

// The window copy: the image row ySkip below its top at the rectangle's top, column xSkip at its left.
void CopyPoints(POINTL pts[3]) {
  pts[0] = {EqRecl.xLeft, EqRecl.yBottom};
  pts[1] = {EqRecl.xRight - EqRecl.xLeft, EqRecl.yTop - EqRecl.yBottom};
  pts[2] = {(LONG)xSkip, bmpRecl.yTop - (EqRecl.yTop - EqRecl.yBottom) - ySkip};
}

// Character with its dot accents: one thick 2-unit stroke, or two, d below the top of the character's height.
void WriteChar(ItemStruct* it, LineStruct* line, int B, int L) {
  Write(it->Xpos, it->Ypos, it->Font, it->Size, (unsigned char)it->Value, line);
  if (it->Accent != AccentDot && it->Accent != AccentDoubleDot) return;
  const int d = (int)dpiforhold, f = (int)forhold;
  const int c = L + it->Xpos + it->Width / 2;
  const int yd = Top() + B + it->Height - d;
  GpiSetLineWidth(ihps, LINEWIDTH_THICK);
  if (it->Accent == AccentDot) {
    MoveTo(c - f / 2, yd);
    LineTo(c - f / 2 + f, yd);
  } else {
    MoveTo(c - 2 * f, yd);
    LineTo(c - f, yd);
    MoveTo(c + f, yd);
    LineTo(c + 2 * f, yd);
  }
}

// Integral: the limits and the integrand, then the sign stretched to the item's height.
void WriteIntegral(ItemStruct* it, LineStruct* line, int B, int L) {
  WriteSub(it->ItemPtr1, B, L);
  WriteSub(it->ItemPtr2, B, L);
  WriteSub(it->ItemPtr3, B, L);
  WriteParentes(it->Xpos, it->Font, it->Size, (unsigned char)it->Parentes, line, it->Height, it);
}

// Fraction: both parts, then n strokes of bar (H/2)/1.5 above the base line, f in from both ends.
void WriteFraction(ItemStruct* it, LineStruct*, int B, int L) {
  WriteSub(it->ItemPtr1, B, L);
  WriteSub(it->ItemPtr2, B, L);
  if (it->Parentes != 1) return;
  const int f = (int)forhold, n = StrokeCount(it->Size);
  GpiSetLineWidth(ihps, LINEWIDTH_NORMAL);
  for (int k = 0; k < n; ++k) {
    const int y = (int)(B + (SizeH(it->Size) / 2) / 1.5 + Top() - k);
    MoveTo(L + it->Xpos + f, y);
    LineTo(L + it->Xpos + it->Width - f, y);
  }
}

// Sum or product: limits and body, then the operator glyph at the item's size, not stretched.
void WriteSumma(ItemStruct* it, LineStruct* line, int B, int L) {
  WriteSub(it->ItemPtr1, B, L);
  WriteSub(it->ItemPtr2, B, L);
  WriteSub(it->ItemPtr3, B, L);
  Write(it->Xpos, it->Ypos, it->Font, it->Size, (unsigned char)it->Value, line);
}

// Limit: the limit line and the expression, then "lim" in the normal face at the item's size.
void WriteLim(ItemStruct* it, LineStruct* line, int B, int L) {
  WriteSub(it->ItemPtr1, B, L);
  WriteSub(it->ItemPtr2, B, L);
  const int wl = W(FontNormal, it->Size, 'l'), wi = W(FontNormal, it->Size, 'i');
  Write(it->Xpos, it->Ypos, FontNormal, it->Size, 'l', line);
  Write(it->Xpos + wl, it->Ypos, FontNormal, it->Size, 'i', line);
  Write(it->Xpos + wl + wi, it->Ypos, FontNormal, it->Size, 'm', line);
}

// Matrix: its Value x Parentes cells along the cell chain.
void WriteMatrix(ItemStruct* it, LineStruct*, int B, int L) {
  const unsigned long long cells = (unsigned long long)it->Value * it->Parentes;
  LineStruct* cell = it->ItemPtr1;
  for (unsigned long long i = 0; i < cells && cell; ++i, cell = cell->NextLine) WriteSub(cell, B, L);
}

// Script: the superscript, then the subscript, where present.
void WriteScript(ItemStruct* it, LineStruct*, int B, int L) {
  WriteSub(it->ItemPtr1, B, L);
  WriteSub(it->ItemPtr2, B, L);
}

// Root: index and radicand, then n radical strokes: a short one down to the radicand's bottom, the long one up to its top, the bar over it and an end tick.
void WriteRoot(ItemStruct* it, LineStruct*, int B, int L) {
  WriteSub(it->ItemPtr1, B, L);
  LineStruct* p2 = it->ItemPtr2;
  if (!p2) return;
  WriteSub(p2, B, L);  // p2->Xpos, p2->Ypos are absolute from here
  const int d = (int)dpiforhold, f = (int)forhold, n = StrokeCount(it->Size);
  const int wW = W(FontNormal, p2->FirstItem ? p2->FirstItem->Size : 0, 'W');
  const int w2 = wW / 2, w3 = wW / 3;
  GpiSetLineWidth(ihps, LINEWIDTH_NORMAL);
  for (int k = 0; k < n; ++k) {
    const int x = p2->Xpos - 2 * w2;
    const int y = Top() + p2->Ypos - p2->Ymin - k + w2;
    const int xe = x + 3 * w3 + p2->Width + f, yt = y - w2 + p2->Height;
    MoveTo(x, y);
    LineTo(x + w3, y - w2);
    LineTo(x + 3 * w3, yt);
    LineTo(xe, yt);
    LineTo(xe, yt - d);
  }
}

// Line accent: the line, then n copies of the arrow, bar, hat or check at its top, each one pixel lower.
void WriteLineAccent(ItemStruct* it, LineStruct*, int B, int L) {
  LineStruct* p1 = it->ItemPtr1;
  if (!p1) return;
  WriteSub(p1, B, L);
  const int d = (int)dpiforhold, f = (int)forhold, n = StrokeCount(it->Size);
  const int x0 = L + it->Xpos, w = it->Width;
  GpiSetLineWidth(ihps, LINEWIDTH_NORMAL);
  for (int k = 0; k < n; ++k) {
    const int yk = Top() + B + p1->Ytop - k;
    switch (it->Accent) {
      case AccentArrow:
        MoveTo(x0, yk);
        LineTo(x0 + w, yk);
        LineTo(x0 + w - 2 * d, yk - d);
        MoveTo(x0 + w - 2 * d, yk + d);
        LineTo(x0 + w, yk);
        break;
      case AccentBar:
        MoveTo(x0, yk);
        LineTo(x0 + w, yk);
        break;
      case AccentHat: {
        const int h = w / 2 - 1, y = yk - f;
        MoveTo(x0, y);
        LineTo(x0 + h, y + 2 * d);
        LineTo(x0 + 2 * h, y);
        break;
      }
      case AccentCheck: {
        const int h = w / 2, y = yk + 2 * d;
        MoveTo(x0, y);
        LineTo(x0 + h, y - 2 * d);
        LineTo(x0 + 2 * h, y);
        break;
      }
      default: return;
    }
  }
}

// Brackets: the enclosed line, the opening glyph stretched to the item's height, and the closing one after the content unless single.
void WriteParentesItem(ItemStruct* it, LineStruct* line, int B, int L) {
  LineStruct* p3 = it->ItemPtr3;
  WriteSub(p3, B, L);
  WriteParentes(it->Xpos, it->Font, it->Size, (unsigned char)it->Parentes, line, it->Height, it);
  if (it->Value != 0) {
    const int x = it->Xpos + (p3 ? p3->Width : 0) + W(it->Font, it->Size, it->Parentes);
    WriteParentes(x, it->Font, it->Size, (unsigned char)it->Value, line, it->Height, it);
  }
}

void WriteItem(ItemStruct* it, LineStruct* line, int B, int L) {
  switch (it->Type) {
    case TypeChar: WriteChar(it, line, B, L); break;
    case TypeIntegral: WriteIntegral(it, line, B, L); break;
    case TypeFraction: WriteFraction(it, line, B, L); break;
    case TypeSumma: WriteSumma(it, line, B, L); break;
    case TypeLim: WriteLim(it, line, B, L); break;
    case TypeMatrix: WriteMatrix(it, line, B, L); break;
    case TypeScript: WriteScript(it, line, B, L); break;
    case TypeRoot: WriteRoot(it, line, B, L); break;
    case TypeLineAccent: WriteLineAccent(it, line, B, L); break;
    case TypeParentes: WriteParentesItem(it, line, B, L); break;
    default: break;  // TypeNone and unknown codes draw nothing
  }
}

}  // namespace

// One line at absolute base line Ypos (from the image top) and origin Xpos, stored into the line, and everything nested in it.
void WriteLine(LineStruct* line, int Ypos, int Xpos) {
  if (!line) return;
  line->Ypos = Ypos;
  line->Xpos = Xpos;
  ItemStruct* it = line->FirstItem;
  for (unsigned i = 0; i < line->NrOfItems && it; ++i, it = it->NextItem) WriteItem(it, line, Ypos, Xpos);
}

// One character in a box of its size's height, base-line origin x right of the line's origin and y below its base line.
void Write(int x, int y, long font, long size, unsigned char str, LineStruct* line) {
  const int h = SizeH(size);
  SIZEF box = {MAKEFIXED(h, 0), MAKEFIXED(h, 0)};
  GpiSetCharBox(ihps, &box);
  GpiSetCharSet(ihps, FontLcid(font, size));
  POINTL p = {line->Xpos + x, Top() + line->Ypos - y};
  const char c = (char)str;
  GpiCharStringAt(ihps, &p, 1, &c);
}

// A glyph as wide as its size and Height high, its base line a quarter of its height above the enclosed content's bottom less d; the integral sign 0.3 of its height lower.
void WriteParentes(int x, long font, long size, unsigned char str, LineStruct* line, int Height, ItemStruct* item) {
  const LineStruct* p3 = item ? item->ItemPtr3 : nullptr;
  int y = Top() + line->Ypos - (p3 ? p3->Ymin : 0) + Height / 4 - (int)dpiforhold;
  if (str == GlyphIntegral) y = (int)(y - 0.3 * Height);
  SIZEF box = {MAKEFIXED(SizeH(size), 0), MAKEFIXED(Height, 0)};
  GpiSetCharBox(ihps, &box);
  GpiSetCharSet(ihps, FontLcid(font, size));
  POINTL p = {line->Xpos + x, y};
  const char c = (char)str;
  GpiCharStringAt(ihps, &p, 1, &c);
}

// The whole formula into a new image of its size (width rounded up past the next multiple of 8, Heights[0]/8 spare rows), copied inverted into the window when hps is not 0.
void WriteLines(unsigned long hps) {
  ihps = hpsMemory;
  const LONG width = (FormelSize.cx | 7) + 1;
  const LONG height = FormelSize.cy + SizeH(0) / 8;
  bmpRecl = {0, 0, width, height};

  GpiSetBitmap(hpsMemory, 0);
  if (bmpMemory) GpiDeleteBitmap(bmpMemory);
  BITMAPINFOHEADER2 bmp{};
  bmp.cbFix = sizeof(BITMAPINFOHEADER2);
  bmp.cx = (ULONG)(width > 0 ? width : 0);
  bmp.cy = (ULONG)(height > 0 ? height : 0);
  bmp.cPlanes = 1;
  bmp.cBitCount = 1;
  bmpMemory = GpiCreateBitmap(hpsMemory, &bmp, 0, nullptr, nullptr);
  GpiSetBitmap(hpsMemory, bmpMemory);
  WinFillRect(hpsMemory, &bmpRecl, CLR_BACKGROUND);

  LineStruct* line = Formel ? Formel->FirstLine : nullptr;
  for (unsigned i = 0; Formel && i < Formel->NrOfLines && line; ++i, line = line->NextLine)
    WriteLine(line, line->Ypos, line->Xpos);

  if (hps != 0 && hpsVurk != 0) {
    POINTL pts[3];
    CopyPoints(pts);
    WinFillRect(hpsVurk, &EqRecl, CLR_BACKGROUND);
    GpiBitBlt(hpsVurk, hpsMemory, 3, pts, ROP_NOTSRCCOPY, BBO_IGNORE);
  }
}

// A paint request: clear the update rectangle, the ruler strip above the drawing rectangle, and the last image copied in again; no layout, no drawing.
void PaintRoutine(unsigned long hwnd) {
  RECTL update = EqRecl;
  const bool hooked = BeginPaintHook != nullptr;
  HPS hps = hooked ? BeginPaintHook(hwnd, &update) : hpsVurk;
  if (!hps) return;
  WinFillRect(hps, &update, CLR_BACKGROUND);
  if (Ruler != 0 && hpsRuler != 0 && hpsVurk != 0) {
    POINTL ruler[3] = {{EqRecl.xLeft, EqRecl.yTop}, {EqRecl.xRight - EqRecl.xLeft, EqRecl.yTop + 10}, {0, 0}};
    GpiBitBlt(hpsVurk, hpsRuler, 3, ruler, ROP_SRCCOPY, BBO_IGNORE);
  }
  POINTL pts[3];
  CopyPoints(pts);
  GpiBitBlt(hps, hpsMemory, 3, pts, ROP_NOTSRCCOPY, BBO_IGNORE);
  if (hooked && EndPaintHook) EndPaintHook(hps);
}
