// Smooth pictures of a formula drawn with cairo from its display list: an
// antialiased PNG at any resolution, SVG with the glyphs as outlines and a
// one-page PDF with the fonts embedded. Called by SaveAs, the batch
// converter and the clipboard copy; each lays out a copy of the window's
// formula (the screen's layout and image stay as they are).
#pragma once

#include <string>
#include <vector>

#include "display/DisplayList.h"
#include "display/View.h"
#include "export/OutFile.h"

// The resolutions a PNG can have.
constexpr unsigned MinPngRes = 72, MaxPngRes = 2400;

// The PNG of the window's formula at dpi (72..2400): black on transparent, or
// on white; its resolution in a pHYs chunk. The size of the SVG and PDF page
// at that resolution (to a pixel or two: the layout keeps whole pixels).
ExportStatus PngBytes(unsigned dpi, bool white, std::string* out);
ExportStatus WritePNGFile(const char* path, unsigned dpi, bool white);
// The SVG (one page in points, glyphs as outlines, the LaTeX in <title>) and
// the PDF (one page cropped to the formula, fonts embedded as subsets) of the
// window's formula, both from its 360 dpi layout.
ExportStatus SvgBytes(std::string* out);
ExportStatus PdfBytes(std::string* out);
ExportStatus WriteSVGFile(const char* path);
ExportStatus WritePDFFile(const char* path);
// A formula of the Math style as Encapsulated PostScript drawn by cairo,
// its fonts embedded (WriteEPSFile's writer for that style).
ExportStatus WriteMathEPSFile(const char* path);
// The one-bit picture of a formula of the Math style at dpi: w by h pixels,
// ink 1, the leftmost pixel the highest bit, rows bottom first and padded to
// 4 bytes (the bitmap export's for that style).
ExportStatus MathBitmapBits(unsigned dpi, long* w, long* h, std::vector<unsigned char>* bits);
// The Save-As dialog's exports: the file, or the "Save Error:" box.
void SaveAsPNG();
void SaveAsSVG();
void SaveAsPDF();

// The smooth picture of a view for the screen: black on white into a
// premultiplied ARGB32 image w by h pixels (stride bytes a row), scale pixels
// to a picture pixel, picture point (x, y) (y up, 0 at the picture's top) at
// pixel ((x + dx) scale, (dy - y) scale). False, with the image untouched,
// when cairo cannot be loaded or the view has no picture.
bool PaintViewImage(const View& view, double scale, double dx, double dy, unsigned char* argb, int w, int h,
                    int stride);
// Installs the bitmap export's Math painter as the views' (MathPagePainter):
// the desktop program and the tests that draw a Math view call it.
void InstallMathPagePainter();

// The LaTeX of the window's formula without the file's header comment: each
// top-level line as "\[ ... \]", as the LaTeX writer writes it. Leaves an
// export's output stream as it was.
std::string TexFragmentText();
