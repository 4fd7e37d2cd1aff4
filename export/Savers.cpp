// The bitmap export and the export command. SaveAsBitmap lays a copy of the
// formula out at the bitmap resolution of the preferences, draws its display
// list into an image of its own and writes it as an OS/2 1.x bitmap file
// (14-byte file header "BM", 12-byte information header, two 3-byte colour
// entries, scan lines bottom first, each padded to 4 bytes); the screen's
// layout and image stay as they are. SaveAs, called by the command table,
// picks the writer by the export format.
#include "export/Savers.h"

#include <cstring>
#include <new>
#include <vector>

#include "display/Calc.h"
#include "display/DisplayList.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "export/OutFile.h"
#include "export/WriteEPS.h"
#include "export/WriteTeX.h"
#include "export/Cairo.h"
#include "export/WriteMathML.h"

namespace {

// The file's 16-bit width and height fields bound the image.
constexpr long MaxBitmapSide = 65535;

void Put16(BYTE* p, unsigned v) {
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
}
void Put32(BYTE* p, unsigned long v) {
  for (int i = 0; i < 4; i++) p[i] = (BYTE)(v >> (8 * i));
}

// The image of a display list, drawn on its own bitmap in the off-screen
// presentation space (where the fonts live) and read back as scan lines;
// the screen image is selected again afterwards, untouched.
struct ListImage {
  BITMAPINFOHEADER params{};
  std::vector<BYTE> bits;
  std::vector<BYTE> colours;  // the platform's colour table, 3 bytes an entry
};

bool DrawListImageOn(HBITMAP hbm, const DisplayList& list, ListImage* out);

bool DrawListImage(const DisplayList& list, ListImage* out) {
  HBITMAP hbm = CreateImageBitmap(hpsMemory, FrameSize(PictureFrame(list)));
  if (!hbm) return false;
  bool ok = false;
  try {
    ok = DrawListImageOn(hbm, list, out);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  GpiSetBitmap(hpsMemory, EqView.bitmap);
  GpiDeleteBitmap(hbm);
  return ok;
}

bool DrawListImageOn(HBITMAP hbm, const DisplayList& list, ListImage* out) {
  const RECTL frame = PictureFrame(list);
  const SIZEL size = FrameSize(frame);
  GpiSetBitmap(hpsMemory, hbm);
  RECTL all = {0, 0, size.cx, size.cy};
  WinFillRect(hpsMemory, &all, CLR_BACKGROUND);
  PaintList(list, hpsMemory, (int)(size.cy - frame.yTop), (int)-frame.xLeft);
  out->params.cbFix = sizeof out->params;
  GpiQueryBitmapParameters(hbm, &out->params);
  if (out->params.cBitCount < 1 || out->params.cBitCount > 8) return false;
  const unsigned long colours = 1ul << out->params.cBitCount;
  const unsigned long lineSize = ((unsigned long)out->params.cBitCount * out->params.cx + 31) / 32 * 4;
  out->bits.assign(lineSize * out->params.cy * out->params.cPlanes, 0);
  // Information part at offset 14 of the file; the platform writes the colour
  // table behind it.
  std::vector<BYTE> info(12 + 3 * (colours > 2 ? colours : 2), 0);
  BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->cbFix = 12;
  bmi->cx = out->params.cx;
  bmi->cy = out->params.cy;
  bmi->cPlanes = out->params.cPlanes;
  bmi->cBitCount = out->params.cBitCount;
  if (out->params.cy) GpiQueryBitmapBits(hpsMemory, 0, out->params.cy, out->bits.data(), bmi);
  out->colours.assign(info.begin() + 12, info.begin() + 12 + 3 * colours);
  return true;
}

// The OS/2 1.x file of an image.
std::vector<BYTE> BitmapFile(const ListImage& img) {
  const BITMAPINFOHEADER& params = img.params;
  const unsigned long colours = img.colours.size() / 3;
  const unsigned long headerSize = 26 + 3 * colours;
  std::vector<BYTE> file(headerSize, 0x20);
  if (file.size() < 32) return {};
  Put32(&file[14], 12);
  Put16(&file[18], params.cx);
  Put16(&file[20], params.cy);
  Put16(&file[22], params.cPlanes);
  Put16(&file[24], params.cBitCount);
  memcpy(&file[26], img.colours.data(), 3 * colours);
  // The renderer draws with bit 1 on a background of bit 0: white for 0 and
  // black for 1, so that viewers show black strokes on white.
  if (colours == 2) {
    const BYTE table[6] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
    memcpy(&file[26], table, sizeof table);
  }
  file[0] = 'B';
  file[1] = 'M';
  Put32(&file[2], headerSize + img.bits.size());
  Put16(&file[6], params.cx / 2);
  Put16(&file[8], params.cy / 2);
  Put32(&file[10], headerSize);
  file.insert(file.end(), img.bits.begin(), img.bits.end());
  return file;
}

// The one-bit image of a formula of the Math style (export/Cairo.h).
ExportStatus MathListImage(unsigned dpi, ListImage* img) {
  long w = 0, h = 0;
  const ExportStatus made = MathBitmapBits(dpi, &w, &h, &img->bits);
  if (!made.ok) return made;
  img->params.cx = (ULONG)w;
  img->params.cy = (ULONG)h;
  img->params.cPlanes = 1;
  img->params.cBitCount = 1;
  img->colours.assign(6, 0);
  return {};
}
}  // namespace

ExportStatus WriteBitmapFile(const char* path, unsigned dpi) {
  try {
    ListImage img;
    if (Formel->Style == StyleMath) {
      const ExportStatus made = MathListImage(dpi, &img);
      if (!made.ok) return made;
    } else {
      LaidOutCopy copy(MetricsAt(dpi));
      if (!copy.ok) return {false, NoMemoryText};
      const SIZEL size = FrameSize(PictureFrame(copy.list));
      if (size.cx > MaxBitmapSide || size.cy > MaxBitmapSide)
        return {false, "The formula is too large for a bitmap file (more than 65535 pixels) !!"};
      if (!DrawListImage(copy.list, &img)) return {false, NoMemoryText};
    }
    const std::vector<BYTE> file = BitmapFile(img);
    if (file.empty()) return {false, NoMemoryText};
    ExportFile out;
    if (!out.Open(path)) return {false, ExportErrorText("Unable to open file !!")};
    out.Put(file.data(), file.size());
    if (!out.Close()) return {false, ExportErrorText(WriteErrorText)};
    return {};
  } catch (const std::bad_alloc&) {  // an open output is abandoned
    return {false, NoMemoryText};
  }
}

void SaveError(const char* txt) {
  WinMessageBox(HWND_DESKTOP, MainDlgHD, ExportErrorText(txt).c_str(), "Save Error:", 0, MB_OK | MB_ERROR);
}

void SaveAsWith(const char* title, const char* filter, ExportStatus (*write)(const char*)) {
  FILEDLG dlg{};
  if (!AskExportPath(title, filter, &dlg)) return;
  const ExportStatus status = write(dlg.szFullFile);
  if (!status.ok) SaveError(status.message.c_str());
}

void SaveAsBitmap() {
  SaveAsWith("Save as bitmap file.", "Bitmap (*.bmp)", [](const char* path) { return WriteBitmapFile(path, SaveRes); });
}

void SaveAs() {
  switch (Format) {
    case FormatBitmap: SaveAsBitmap(); break;
    case FormatEPS: SaveAsEPS(); break;
    case FormatLaTeX: SaveAsTEX(); break;
    case FormatPNG: SaveAsPNG(); break;
    case FormatSVG: SaveAsSVG(); break;
    case FormatPDF: SaveAsPDF(); break;
    case FormatMathML: SaveAsMathML(); break;
    default: break;
  }
}
