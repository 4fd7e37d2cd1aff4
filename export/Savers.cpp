// The bitmap export and the export command. SaveAsBitmap renders the formula
// again at the bitmap resolution of the preferences and writes the off-screen
// image as an OS/2 1.x bitmap file (14-byte file header "BM", 12-byte
// information header, two 3-byte colour entries, scan lines bottom first,
// each padded to 4 bytes), then renders it again at the screen scale. SaveAs,
// called by the command table, picks the writer by the export format.
#include "export/Savers.h"

#include <cstring>
#include <vector>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "export/OutFile.h"
#include "export/WriteEPS.h"
#include "export/WriteTeX.h"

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

// Back to the screen scale and a screen rendering in the off-screen image.
void RestoreScreen(unsigned screen) {
  SwitchResolution(screen);
  WriteLines(0);
}

}  // namespace

void SaveAsBitmap() {
  FILEDLG dlg{};
  if (!AskExportPath("Save as bitmap file.", &dlg)) return;

  unsigned screen = Resolution;
  SwitchResolution(SaveRes);
  // The image is (cx with its three low bits set) + 1 wide and cy + H0/8 high.
  long width = ((long)FormelSize.cx | 7) + 1;
  long height = (long)FormelSize.cy + Heights[0] / 8;
  if (width > MaxBitmapSide || height > MaxBitmapSide) {
    SaveError("The formula is too large for a bitmap file (more than 65535 pixels) !!");
    RestoreScreen(screen);
    return;
  }
  WriteLines(0);
  Resolution = screen;

  BITMAPINFOHEADER params{};
  params.cbFix = sizeof params;
  GpiQueryBitmapParameters(bmpMemory, &params);
  unsigned long colours = 1ul << params.cBitCount;
  unsigned long lineSize = ((unsigned long)params.cBitCount * params.cx + 31) / 32 * 4;
  unsigned long imageSize = lineSize * params.cy * params.cPlanes;
  unsigned long headerSize = 26 + 3 * colours;
  std::vector<BYTE> header(headerSize, 0x20);
  std::vector<BYTE> image(imageSize);

  // Information part at offset 14; the platform writes the colour table
  // behind it (offset 26).
  std::vector<BYTE> info(12 + 3 * (colours > 2 ? colours : 2), 0);
  BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->cbFix = 12;
  bmi->cx = params.cx;
  bmi->cy = params.cy;
  bmi->cPlanes = params.cPlanes;
  bmi->cBitCount = params.cBitCount;
  if (params.cy) GpiQueryBitmapBits(hpsMemory, 0, params.cy, image.data(), bmi);
  Put32(&header[14], 12);
  Put16(&header[18], params.cx);
  Put16(&header[20], params.cy);
  Put16(&header[22], params.cPlanes);
  Put16(&header[24], params.cBitCount);
  memcpy(&header[26], info.data() + 12, 3 * colours);
  // The renderer draws with bit 1 on a background of bit 0: white for 0 and
  // black for 1, so that viewers show black strokes on white.
  if (colours == 2) {
    const BYTE table[6] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
    memcpy(&header[26], table, sizeof table);
  }
  header[0] = 'B';
  header[1] = 'M';
  Put32(&header[2], headerSize + imageSize);
  Put16(&header[6], params.cx / 2);
  Put16(&header[8], params.cy / 2);
  Put32(&header[10], headerSize);

  if (!OpenExportFile(dlg.szFullFile)) {
    SaveError("Unable to open file !!");
    RestoreScreen(screen);
    return;
  }
  OutBytes(header.data(), header.size());
  OutBytes(image.data(), image.size());
  bool written = CloseExportFile();
  RestoreScreen(screen);
  if (!written) SaveError(WriteErrorText);
}

void SaveAs() {
  switch (Format) {
    case 0: SaveAsBitmap(); break;
    case 1: SaveAsEPS(); break;
    case 2: SaveAsTEX(); break;
    default: break;
  }
}
