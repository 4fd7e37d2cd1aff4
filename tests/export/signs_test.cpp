// The symbol table's signs in the writers: every sign's code point in the
// MathML, every sign's LaTeX compiled by latex; and every sign of the table
// beyond the five faces drawn in each output: ink in the screen image, the
// bitmap, the PNG, and in Ghostscript's 300 dpi rendering of the EPS (where
// the sign is a filled outline); a layout width of its own. One Ghostscript
// run serves all the signs.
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
#include "editor/Commands.h"
#include "export/Cairo.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "export/WriteMathML.h"
#include "formula/Symbols.h"
#include "formula/Utf8.h"
#include "platform/pmgpi.h"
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

// Ink pixels (the darker colour) of a one-bit bitmap: the screen image.
long ScreenInk(HBITMAP hbm) {
  platform::BitmapView v;
  if (!platform::ViewBitmap(hbm, &v)) return -1;
  auto lum = [](const RGB& c) { return c.bRed + c.bGreen + c.bBlue; };
  const int inkIndex = lum(v.colors[1]) < lum(v.colors[0]) ? 1 : 0;
  long ink = 0;
  for (int y = 0; y < v.height; y++)
    for (int x = 0; x < v.width; x++) ink += ((v.bits[(size_t)y * v.stride + x / 8] >> (7 - x % 8)) & 1) == inkIndex;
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

// Each sign alone: a width of its own, ink in the screen image, the bitmap,
// the PNG and the EPS as Ghostscript draws it.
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
    DrawView(EqView, 0);
    EXPECT_GT(Formel->FirstLine->FirstItem->Width, 0) << "no width";
    EXPECT_GT(ScreenInk(EqView.bitmap), 5) << "screen image";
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

// UTF-8 of a code point.
std::string Utf8(char32_t c) {
  std::string out;
  EncodeUtf8(c, &out);
  return out;
}

// Every sign of the symbol face and beyond it: its code point in a token
// element of the MathML (XML's specials escaped).
TEST_F(Signs, EverySignsCodePointInTheMathML) {
  size_t n = 0;
  const SymbolEntry* all = AllSymbols(&n);
  for (size_t i = 0; i < n; i++) {
    const SymbolEntry& e = all[i];
    if (e.font == FontNormal) continue;  // text characters: the text writer's
    SCOPED_TRACE(e.name);
    tb::Install({tb::Line({tb::Char(e.code, SizeLarge, e.font)})});
    const std::string mml = FormulaToMathML(*Formel);
    const std::string c = e.cp == '&' ? "&amp;" : e.cp == '<' ? "&lt;" : e.cp == '>' ? "&gt;" : Utf8(e.cp);
    const bool inToken = mml.find(">" + c + "</mi>") != std::string::npos ||
                         mml.find(">" + c + "</mo>") != std::string::npos;
    EXPECT_TRUE(inToken) << mml;
    tb::Clear();
  }
  // A math alphabet's letter is an mi, its digit an mn, both upright as the code point says.
  tb::Install({tb::Line({tb::Char(0x211D, SizeLarge, FontUnicode), tb::Char(0x1D7D9, SizeLarge, FontUnicode),
                         tb::Char(0x21A6, SizeLarge, FontUnicode)})});
  const std::string mml = FormulaToMathML(*Formel);
  EXPECT_NE(mml.find("<mi mathvariant=\"normal\">\xe2\x84\x9d</mi>"), std::string::npos) << mml;
  EXPECT_NE(mml.find("<mn>\xf0\x9d\x9f\x99</mn>"), std::string::npos) << mml;
  EXPECT_NE(mml.find("<mo>\xe2\x86\xa6</mo>"), std::string::npos) << mml;
}

// The LaTeX of every sign with a command, and of every alphabet's letters,
// compiles with latex in an article that loads the packages the header
// names: one document, each sign after an x, in groups of a line each.
TEST_F(Signs, EverySignsLaTeXCompiles) {
  const bool ci = std::getenv("CI") != nullptr;
  if (!Have("latex")) {
    if (ci) FAIL() << "latex is needed (scripts/install-deps.sh)";
    GTEST_SKIP() << "latex missing";
  }
  size_t n = 0;
  const SymbolEntry* all = AllSymbols(&n);
  tb::Items items;
  std::vector<LineStruct*> lines;
  for (size_t i = 0; i < n; i++) {
    if (all[i].font == FontNormal) continue;
    items.push_back(tb::Char('x', SizeLarge, FontItalic));
    items.push_back(tb::Char(all[i].code, SizeLarge, all[i].font));
    if (items.size() >= 40) lines.push_back(tb::Line(items)), items.clear();
  }
  for (MathAlphabet a : {MathAlphabet::Script, MathAlphabet::DoubleStruck, MathAlphabet::Fraktur,
                         MathAlphabet::SansSerif, MathAlphabet::Monospace, MathAlphabet::Bold}) {
    for (char c : std::string("ABCLRZaz19"))
      if (char32_t cp = AlphabetCodePoint(a, c)) items.push_back(tb::Char(cp, SizeLarge, FontUnicode));
  }
  lines.push_back(tb::Line(items));
  tb::Install(lines);
  const std::string tex = TexFragmentText();
  EXPECT_NE(tex.find("\\mapsto "), std::string::npos);
  EXPECT_NE(tex.find("\\mathcal{L}"), std::string::npos);
  EXPECT_NE(tex.find("\\mathfrak{a}"), std::string::npos);
  const std::string dir = testenv::ScratchDir("signs_latex");
  {
    std::ofstream doc(dir + "/signs.tex", std::ios::binary);
    doc << "\\documentclass{article}\\usepackage{amsmath}\\usepackage{amssymb}\\begin{document}\n"
        << tex << "\n\\end{document}\n";
  }
  int st = 0;
  const std::string out = Shell("cd '" + dir + "' && latex -interaction=nonstopmode -halt-on-error signs.tex 2>&1", &st);
  EXPECT_EQ(st, 0) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  EXPECT_EQ(out.find("Missing character"), std::string::npos);
}

}  // namespace
