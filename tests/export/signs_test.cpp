// Every sign of the symbol table beyond the five faces drawn in each output:
// ink where the sign stands in the bitmap, in the smooth picture the PNG is
// drawn from, and in Ghostscript's 300 dpi rendering of the EPS (where the
// sign is a filled outline); a layout width of its own. One Ghostscript run
// serves all the signs.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/structs.h"
#include "export/Cairo.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "formula/Symbols.h"
#include "platform/pmwin.h"
#include "support/env.h"
#include "support/treebuild.h"

namespace {

using testenv::ReadFile;
using testenv::Shell;

bool Have(const char* tool) { return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Black pixels of a raw PBM (P4) file; -1 when it cannot be read.
long PbmInk(const std::string& path) {
  std::string data = ReadFile(path);
  std::istringstream in(data);
  std::string magic;
  int w = 0, h = 0;
  in >> magic;
  if (magic != "P4") return -1;
  while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
  in >> w >> h;
  in.get();
  const size_t offset = (size_t)in.tellg(), stride = ((size_t)w + 7) / 8;
  if (w <= 0 || h <= 0 || data.size() < offset + stride * h) return -1;
  long ink = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) ink += (data[offset + (size_t)y * stride + x / 8] >> (7 - x % 8)) & 1;
  return ink;
}

// Dark pixels (below half grey) of a PNG as our writer makes it on white:
// grey, 8 bits, every row of filter 0; -1 for anything else.
long PngInk(const std::string& png) {
  auto be32 = [&](size_t o) {
    return ((uint32_t)(unsigned char)png[o] << 24) | ((uint32_t)(unsigned char)png[o + 1] << 16) |
           ((uint32_t)(unsigned char)png[o + 2] << 8) | (uint32_t)(unsigned char)png[o + 3];
  };
  if (png.size() < 33 || png.compare(1, 3, "PNG") != 0) return -1;
  const uint32_t w = be32(16), h = be32(20);
  if (png[24] != 8 || png[25] != 0) return -1;
  std::string idat;
  for (size_t o = 8; o + 12 <= png.size();) {
    const uint32_t len = be32(o);
    if (o + 12 + len > png.size()) return -1;
    if (png.compare(o + 4, 4, "IDAT") == 0) idat.append(png, o + 8, len);
    o += 12 + len;
  }
  std::string rows((size_t)(w + 1) * h, '\0');
  uLongf size = rows.size();
  if (uncompress((Bytef*)rows.data(), &size, (const Bytef*)idat.data(), idat.size()) != Z_OK || size != rows.size())
    return -1;
  long ink = 0;
  for (uint32_t y = 0; y < h; y++) {
    if (rows[(size_t)y * (w + 1)] != 0) return -1;
    for (uint32_t x = 0; x < w; x++) ink += (unsigned char)rows[(size_t)y * (w + 1) + 1 + x] < 128;
  }
  return ink;
}

// Black pixels of a one-bit bitmap file of ours (colour index 1 is black).
long BmpInk(const std::string& path) {
  std::string d = ReadFile(path);
  if (d.size() < 32 || d[0] != 'B' || d[1] != 'M') return -1;
  auto u16 = [&](size_t o) { return (unsigned)(unsigned char)d[o] | ((unsigned)(unsigned char)d[o + 1] << 8); };
  const unsigned w = u16(18), h = u16(20), off = u16(10) | (u16(12) << 16);
  const size_t stride = (w + 31) / 32 * 4;
  if (d.size() < off + stride * h) return -1;
  const bool oneIsBlack = (unsigned char)d[29] == 0 && (unsigned char)d[26] == 0xFF;
  long ink = 0;
  for (unsigned y = 0; y < h; y++)
    for (unsigned x = 0; x < w; x++) ink += (((d[off + y * stride + x / 8] >> (7 - x % 8)) & 1) != 0) == oneIsBlack;
  return ink;
}

class Signs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartHeadless();
    GetVurkFonts();
    ReleaseFormula();
  }
  void SetUp() override {
    headless::Reset();
    Resolution = 100;
    CalcNewResolution();
    GetAllFontWidths();
  }
  void TearDown() override {
    tb::Clear();
    headless::Reset();
  }
  // The signs stored as code points, in table order.
  static std::vector<const SymbolEntry*> UnicodeSigns() {
    size_t n = 0;
    const SymbolEntry* all = AllSymbols(&n);
    std::vector<const SymbolEntry*> out;
    for (size_t i = 0; i < n; i++)
      if (all[i].font == FontUnicode) out.push_back(&all[i]);
    return out;
  }
};

// Each sign alone between two letters: a width of its own, ink in the
// bitmap, the PNG's picture and the EPS as Ghostscript draws it.
TEST_F(Signs, EverySignHasInkInEveryOutput) {
  const bool ci = std::getenv("CI") != nullptr;
  if (!Have("gs")) {
    if (ci) FAIL() << "Ghostscript is needed (scripts/install-deps.sh)";
    GTEST_SKIP() << "Ghostscript missing";
  }
  const std::string dir = testenv::ScratchDir("signs_ink");
  const std::vector<const SymbolEntry*> signs = UnicodeSigns();
  ASSERT_GT(signs.size(), 150u);
  std::string epsFiles;
  for (size_t i = 0; i < signs.size(); i++) {
    const SymbolEntry& e = *signs[i];
    SCOPED_TRACE(e.name);
    tb::Install({tb::Line({tb::Char(e.cp, SizeLarge, FontUnicode)})});
    CalcFormular();
    WriteLines(0);
    EXPECT_GT(Formel->FirstLine->FirstItem->Width, 0) << "no width";
    const std::string base = dir + "/" + std::to_string(i);
    ASSERT_TRUE(WriteBitmapFile((base + ".bmp").c_str(), 300).ok);
    EXPECT_GT(BmpInk(base + ".bmp"), 20) << "bitmap";
    std::string png;
    ASSERT_TRUE(PngBytes(300, true, &png).ok);
    EXPECT_GT(PngInk(png), 20) << "PNG";
    ASSERT_TRUE(WriteEPSFile((base + ".eps").c_str()).ok);
    EXPECT_NE(ReadFile(base + ".eps").find(" moveto\n"), std::string::npos) << "no outline";
    epsFiles += " '" + base + ".eps'";
    tb::Clear();
  }
  int st = 0;
  std::string out = Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pbmraw -r300 -sOutputFile='" + dir +
                              "/eps%d.pbm'" + epsFiles + " 2>&1",
                          &st);
  ASSERT_EQ(st, 0) << out;
  EXPECT_EQ(out, "");
  for (size_t i = 0; i < signs.size(); i++) {
    SCOPED_TRACE(signs[i]->name);
    EXPECT_GT(PbmInk(dir + "/eps" + std::to_string(i + 1) + ".pbm"), 20) << "EPS";
  }
}

}  // namespace
