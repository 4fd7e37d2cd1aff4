// The exports read by the real tools: Ghostscript renders each EPS without
// error and without a Courier stand-in, its 288 dpi raster matches the BMP
// export of the same formula at SaveRes 300 by ink overlap, and Greek letters
// come out Greek; ImageMagick identify reads each BMP with its expected size;
// the header fields of a 50 x 30 layout at SaveRes 100; and after every export
// the screen scale, the widths, FormelSize and the off-screen image are back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/structs.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "platform/fault.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "support/env.h"
#include "support/treebuild.h"

namespace {

using testenv::ReadFile;

std::string Shell(const std::string& cmd, int* status) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

bool Have(const char* tool) { return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A one-bit raster, top row first, true = ink.
struct Raster {
  int w = 0, h = 0;
  std::vector<bool> ink;
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && ink[(size_t)y * w + x]; }
  int Count() const {
    int n = 0;
    for (bool b : ink) n += b;
    return n;
  }
};

// Reads a raw PBM (P4), as gs -sDEVICE=pbmraw writes it.
Raster ReadPBM(const std::string& path) {
  Raster r;
  std::string data = ReadFile(path);
  std::istringstream in(data);
  std::string magic;
  in >> magic;
  if (magic != "P4") return {};
  // Comment lines (gs writes one) may stand before the size.
  while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
  in >> r.w >> r.h;
  in.get();
  size_t offset = (size_t)in.tellg();
  int stride = (r.w + 7) / 8;
  if (data.size() < offset + (size_t)stride * r.h) return {};
  r.ink.resize((size_t)r.w * r.h);
  for (int y = 0; y < r.h; y++)
    for (int x = 0; x < r.w; x++)
      r.ink[(size_t)y * r.w + x] = (data[offset + (size_t)y * stride + x / 8] >> (7 - x % 8)) & 1;
  return r;
}

// Reads our 1-bit OS/2 bitmap file, rows bottom first, colour index 1 = ink
// (black in the colour table).
Raster ReadBMP(const std::string& path) {
  Raster r;
  std::string d = ReadFile(path);
  if (d.size() < 32 || d[0] != 'B' || d[1] != 'M') return r;
  auto u16 = [&](size_t o) { return (unsigned)(unsigned char)d[o] | ((unsigned)(unsigned char)d[o + 1] << 8); };
  auto u32 = [&](size_t o) { return u16(o) | (u16(o + 2) << 16); };
  r.w = (int)u16(18);
  r.h = (int)u16(20);
  unsigned off = u32(10);
  int stride = (r.w + 31) / 32 * 4;
  if (d.size() < off + (size_t)stride * r.h) return {};
  bool oneIsBlack = (unsigned char)d[29] == 0 && (unsigned char)d[26] == 0xFF;
  r.ink.resize((size_t)r.w * r.h);
  for (int y = 0; y < r.h; y++)
    for (int x = 0; x < r.w; x++) {
      bool bit = (d[off + (size_t)(r.h - 1 - y) * stride + x / 8] >> (7 - x % 8)) & 1;
      r.ink[(size_t)y * r.w + x] = oneIsBlack ? bit : !bit;
    }
  return r;
}

// Share of a's ink that has ink of b within `slack` pixels.
double Covered(const Raster& a, const Raster& b, int slack, int dx = 0, int dy = 0) {
  int total = 0, hit = 0;
  for (int y = 0; y < a.h; y++)
    for (int x = 0; x < a.w; x++) {
      if (!a.At(x, y)) continue;
      total++;
      bool found = false;
      for (int v = -slack; v <= slack && !found; v++)
        for (int u = -slack; u <= slack && !found; u++) found = b.At(x + u + dx, y + v + dy);
      hit += found;
    }
  return total ? (double)hit / total : 1.0;
}

struct Snapshot {
  std::vector<unsigned char> heights;
  std::vector<long> widths;
  SIZEL size;
  unsigned resolution;
  std::vector<uint8_t> image;
  int iw = 0, ih = 0;
};

Snapshot Take() {
  Snapshot s;
  s.heights.assign(Heights, Heights + 4);
  s.widths.assign(&FontWidth[0][0][0], &FontWidth[0][0][0] + sizeof FontWidth / sizeof(long));
  s.size = FormelSize;
  s.resolution = Resolution;
  platform::BitmapView v;
  if (platform::ViewBitmap(bmpMemory, &v) && v.bits) {
    s.iw = v.width;
    s.ih = v.height;
    s.image.assign(v.bits, v.bits + (size_t)v.stride * v.height);
  }
  return s;
}

void ExpectSame(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.heights, b.heights);
  EXPECT_TRUE(a.widths == b.widths);
  EXPECT_EQ(a.size.cx, b.size.cx);
  EXPECT_EQ(a.size.cy, b.size.cy);
  EXPECT_EQ(a.resolution, b.resolution);
  EXPECT_EQ(a.iw, b.iw);
  EXPECT_EQ(a.ih, b.ih);
  EXPECT_TRUE(a.image == b.image);
}

// The formulas of the comparison: every item type and every accent.
struct Formula {
  const char* id;
  std::function<void()> install;
};

std::vector<Formula> Formulas() {
  using namespace tb;
  return {
      {"script_fraction",
       [] {
         Install({Line({Char('x'), Script(Line({Char('2', SizeSmall)}), nullptr), Char('+'),
                        Fraction(Line({Char('1')}), Line({Char('2')}))})});
       }},
      {"greek",
       [] {
         Install({Line(Join({Text("abgdpw", SizeLarge, FontGreek), Text("DGSW", SizeLarge, FontGreek)}))});
       }},
      {"integral_root",
       [] {
         Install({Line({tb::Integral(Line({Char('b', SizeSmall)}), Line({Char('a', SizeSmall)}),
                                 Line({Root(Line({Char('3', SizeSmall)}), Line({Char('x')})), Char('d'), Char('x')})),
                        Char('=')})});
       }},
      {"sum_prod_lim",
       [] {
         Install({Line({Summa(Line({Char('n', SizeSmall)}), Line(Text("k=1", SizeSmall)), Line({Char('k')})),
                        Summa(Line({Char('n', SizeSmall)}), Line({Char('k', SizeSmall)}), Line({Char('k')}), SizeLarge,
                              GlyphProduct),
                        Lim(Line(Join({Text("x", SizeSmall), Text("\xAE", SizeSmall, FontGreek), Text("0", SizeSmall)})),
                            Line(Text("f(x)")))})});
       }},
      {"brackets_matrix",
       [] {
         Install({Line({Brackets(Line({Fraction(Line({Char('a')}), Line({Char('b')}))}), '(', ')'),
                        Brackets(Line({Char('x')}), '[', ']'), Brackets(Line({Char('y')}), '{', '}'),
                        Brackets(Line({Matrix(2, 2, {Line({Char('a')}), Line({Char('c')}), Line({Char('b')}),
                                                      Line({Char('d')})})}),
                                 '{', 0)})});
       }},
      {"accents",
       [] {
         Install({Line({LineAccent(AccentArrow, Line(Text("AB"))), LineAccent(AccentBar, Line(Text("xy"))),
                        LineAccent(AccentHat, Line(Text("uv"))), LineAccent(AccentCheck, Line(Text("st"))),
                        Char('a', SizeLarge, FontNormal, AccentDot), Char('o', SizeLarge, FontItalic, AccentDoubleDot),
                        Char('B', SizeLarge, FontBold), Char('C', SizeLarge, FontBoldItalic)}),
                  Line(Text("two lines", SizeNormal))});
       }},
  };
}

class RealTools : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartHeadless();
    GetVurkFonts();
    ReleaseFormula();  // the tests install their own formulas
  }
  void SetUp() override {
    headless::Reset();
    Resolution = 100;
    CalcNewResolution();
    GetAllFontWidths();
  }
  void TearDown() override {
    tb::Clear();
    SaveRes = 300;
    headless::Reset();
  }
  // Lays out and renders at the screen scale, as after an edit.
  static void Screen() {
    CalcFormular();
    WriteLines(0);
    CalcFormular();
  }
  static bool LayoutWorks() {
    tb::Install({tb::Line({tb::Char('x')})});
    CalcFormular();
    bool ok = FormelSize.cx > 0 && FormelSize.cy > 0;
    tb::Clear();
    return ok;
  }
  static bool RendererWorks() {
    tb::Install({tb::Line({tb::Char('x')})});
    CalcFormular();
    WriteLines(0);
    platform::BitmapView v;
    bool ok = platform::ViewBitmap(bmpMemory, &v) && v.width == ((FormelSize.cx | 7) + 1);
    tb::Clear();
    return ok;
  }
};

// Each formula: EPS through Ghostscript (no error, no Courier), BMP through
// identify, raster against raster; the scale restored after both exports.
TEST_F(RealTools, EpsMatchesBitmapAndToolsReadBoth) {
  ASSERT_TRUE(Have("gs")) << "Ghostscript is not installed (scripts/install-deps.sh)";
  ASSERT_TRUE(Have("identify")) << "ImageMagick is not installed (scripts/install-deps.sh)";
  ASSERT_TRUE(LayoutWorks()) << "the layout is not built";
  ASSERT_TRUE(RendererWorks()) << "the renderer is not built";
  std::string dir = testenv::ScratchDir("realtools");
  for (const auto& f : Formulas()) {
    SCOPED_TRACE(f.id);
    f.install();
    Screen();
    Snapshot before = Take();
    std::string eps = dir + "/" + f.id + ".eps", bmp = dir + "/" + f.id + ".bmp", pbm = dir + "/" + f.id + ".pbm";
    headless::FileAnswers = {eps};
    SaveAsEPS();
    ExpectSame(before, Take());
    SaveRes = 300;
    headless::FileAnswers = {bmp};
    SaveAsBitmap();
    ExpectSame(before, Take());
    EXPECT_TRUE(headless::Boxes.empty()) << headless::Boxes[0].title << headless::Boxes[0].text;

    int status = 0;
    std::string out = Shell("gs -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pbmraw -r288 -sOutputFile='" + pbm + "' '" +
                              eps + "'",
                          &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("Courier"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    Raster ps = ReadPBM(pbm);
    EXPECT_GT(ps.Count(), 0);

    {  // identify is required above
      Raster b = ReadBMP(bmp);
      std::string id = Shell("identify -format '%w %h' '" + bmp + "'", &status);
      EXPECT_EQ(status, 0) << id;
      EXPECT_EQ(id, std::to_string(b.w) + " " + std::to_string(b.h));
      EXPECT_EQ(system(("convert '" + bmp + "' '" + dir + "/" + f.id + ".bmp.png' >/dev/null 2>&1").c_str()), 0);
      system(("convert '" + pbm + "' '" + dir + "/" + f.id + ".eps.png' >/dev/null 2>&1").c_str());
    }
    Raster b = ReadBMP(bmp);
    ASSERT_GT(b.Count(), 0);
    // The EPS page starts at the formula's bottom (the bitmap has H0/8 spare
    // rows below) and its box is a point wider; both come from the same
    // layout, so the inks must lie over each other within a few pixels.
    int dy = 0;
    double best = 0;
    for (int shift = -16; shift <= 16; shift++) {
      double c = Covered(b, ps, 2, 0, shift - (b.h - 12 - ps.h));
      if (c > best) best = c, dy = shift;
    }
    EXPECT_LE(std::abs(dy), 8);
    int off = dy - (b.h - 12 - ps.h);
    EXPECT_GE(Covered(b, ps, 3, 0, off), 0.85) << "bitmap ink covered by EPS ink";
    // EPS strokes of the fraction bar are thinner, so that direction is looser.
    EXPECT_GE(Covered(ps, b, 3, 0, -off), 0.85) << "EPS ink covered by bitmap ink";
    tb::Clear();
  }
}

// The Greek line renders as the symbol font's letters: its raster matches a
// rendering of the same bytes in the Symbol font far better than the same
// bytes in Times.
TEST_F(RealTools, GreekComesOutGreek) {
  ASSERT_TRUE(Have("gs")) << "Ghostscript is not installed (scripts/install-deps.sh)";
  ASSERT_TRUE(LayoutWorks()) << "the layout is not built";
  std::string dir = testenv::ScratchDir("realtools_greek");
  tb::Install({tb::Line(tb::Text("abgdpwDGSW", SizeLarge, FontGreek))});
  Screen();
  headless::FileAnswers = {dir + "/g.eps"};
  SaveAsEPS();
  std::string eps = ReadFile(dir + "/g.eps");
  ASSERT_FALSE(eps.empty());
  // The same page with the symbol font keys replaced by Times.
  std::string times = eps;
  for (size_t p = times.find("/SF{/SymbolSet findfont}q"); p != std::string::npos; p = std::string::npos)
    times.replace(p, 25, "/SF{/Times-Roman findfont}q");
  { std::ofstream(dir + "/t.eps", std::ios::binary) << times; }
  // A reference: the bytes shown in Symbol by a plain PostScript program.
  {
    std::ofstream ref(dir + "/ref.eps", std::ios::binary);
    ref << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 300 40\n/Symbol findfont 24 scalefont setfont\n"
        << "0 10 moveto (abgdpwDGSW) show showpage\n";
  }
  int st;
  for (const char* n : {"g", "t", "ref"})
    Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pbmraw -r72 -sOutputFile='" + dir + "/" + n + ".pbm' '" +
            dir + "/" + n + ".eps'",
        &st);
  Raster g = ReadPBM(dir + "/g.pbm"), t = ReadPBM(dir + "/t.pbm"), ref = ReadPBM(dir + "/ref.pbm");
  ASSERT_GT(g.Count(), 0);
  ASSERT_GT(ref.Count(), 0);
  // Compare the ink columns: each glyph's horizontal extent.
  auto profile = [](const Raster& r) {
    std::vector<int> cols(r.w);
    for (int x = 0; x < r.w; x++)
      for (int y = 0; y < r.h; y++) cols[x] += r.At(x, y);
    return cols;
  };
  auto distance = [&](const Raster& a, const Raster& b) {
    std::vector<int> pa = profile(a), pb = profile(b);
    long d = 0;
    for (size_t x = 0; x < std::max(pa.size(), pb.size()); x++)
      d += std::abs((x < pa.size() ? pa[x] : 0) - (x < pb.size() ? pb[x] : 0));
    return d;
  };
  EXPECT_LT(distance(g, ref) * 2, distance(t, ref)) << "Greek line closer to Times than to Symbol";
  EXPECT_EQ(g.Count() > 0, true);
}

// The header fields of a 50 x 30 layout at SaveRes 100: 56 x 33 pixels, lines
// of 8 bytes, image 264, offBits 32, cbSize 296; ImageMagick reads it.
TEST_F(RealTools, BitmapHeaderOfFiftyByThirty) {
  ASSERT_TRUE(Have("identify")) << "ImageMagick is not installed (scripts/install-deps.sh)";
  ASSERT_TRUE(LayoutWorks()) << "the layout is not built";
  ASSERT_TRUE(RendererWorks()) << "the renderer is not built";
  using namespace tb;
  // A subscript without base (13 below the base line), a fraction of two
  // empty script-size lines at script size (17 above) and six bars over empty
  // script-size lines: 7 + 13 + 6 x 5 = 50 wide, whatever the fonts.
  Items items = {Script(nullptr, Empty(SizeSmall)), Fraction(Empty(SizeScript), Empty(SizeScript), SizeScript)};
  for (int k = 0; k < 6; k++) items.push_back(LineAccent(AccentBar, Empty(SizeScript), SizeScript));
  Install({Line(items)});
  Screen();
  SaveRes = 100;
  CalcFormular();
  ASSERT_EQ(FormelSize.cx, 50);
  ASSERT_EQ(FormelSize.cy, 30);
  std::string dir = testenv::ScratchDir("realtools_header");
  headless::FileAnswers = {dir + "/h.bmp"};
  SaveAsBitmap();
  std::string d = ReadFile(dir + "/h.bmp");
  ASSERT_EQ(d.size(), 296u);
  auto u16 = [&](size_t o) { return (unsigned)(unsigned char)d[o] | ((unsigned)(unsigned char)d[o + 1] << 8); };
  auto u32 = [&](size_t o) { return u16(o) | (u16(o + 2) << 16); };
  EXPECT_EQ(d.substr(0, 2), "BM");
  EXPECT_EQ(u32(2), 296u);   // cbSize
  EXPECT_EQ(u16(6), 28u);    // xHotspot
  EXPECT_EQ(u16(8), 16u);    // yHotspot
  EXPECT_EQ(u32(10), 32u);   // offBits
  EXPECT_EQ(u32(14), 12u);   // cbFix
  EXPECT_EQ(u16(18), 56u);   // cx
  EXPECT_EQ(u16(20), 33u);   // cy
  EXPECT_EQ(u16(22), 1u);    // planes
  EXPECT_EQ(u16(24), 1u);    // bit count
  EXPECT_EQ(d.substr(26, 6), std::string("\xFF\xFF\xFF\0\0\0", 6));  // white background, black ink
  {  // identify is required above
    int st;
    EXPECT_EQ(Shell("identify -format '%w %h' '" + dir + "/h.bmp'", &st), "56 33");
  }
}

// The bitmap export at each resolution: the image size follows the layout at
// that scale; an open failure and an oversized bitmap restore the screen.
TEST_F(RealTools, BitmapSizesAndRefusals) {
  ASSERT_TRUE(Have("identify")) << "ImageMagick is not installed (scripts/install-deps.sh)";
  ASSERT_TRUE(LayoutWorks()) << "the layout is not built";
  ASSERT_TRUE(RendererWorks()) << "the renderer is not built";
  tb::Install({tb::Line({tb::Char('x'), tb::Script(tb::Line({tb::Char('2', SizeSmall)}), nullptr)})});
  Screen();
  Snapshot before = Take();
  std::string dir = testenv::ScratchDir("realtools_sizes");
  for (unsigned res : {100u, 150u, 300u}) {
    SCOPED_TRACE(res);
    Resolution = res;
    CalcNewResolution();
    GetAllFontWidths();
    CalcFormular();
    long w = (FormelSize.cx | 7) + 1, h = FormelSize.cy + Heights[0] / 8;
    Resolution = 100;
    CalcNewResolution();
    GetAllFontWidths();
    Screen();
    SaveRes = res;
    std::string path = dir + "/s" + std::to_string(res) + ".bmp";
    headless::FileAnswers = {path};
    SaveAsBitmap();
    ExpectSame(before, Take());
    std::string d = ReadFile(path);
    ASSERT_GE(d.size(), 32u);
    EXPECT_EQ((unsigned char)d[18] | ((unsigned char)d[19] << 8), w);
    EXPECT_EQ((unsigned char)d[20] | ((unsigned char)d[21] << 8), h);
    EXPECT_EQ(d.size(), 32 + (size_t)((w + 31) / 32 * 4) * h);
    {  // identify is required above
      int st;
      EXPECT_EQ(Shell("identify -format '%w %h' '" + path + "'", &st), std::to_string(w) + " " + std::to_string(h));
    }
  }
  int st0 = 0;
  headless::FileAnswers = {"/nonexistent-dir/x.bmp"};
  SaveAsBitmap();
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "Save Error:");
  EXPECT_EQ(headless::Boxes[0].text, "Unable to open file !!\n/nonexistent-dir/x.bmp: No such file or directory");
  ExpectSame(before, Take());

  // A write that fails: the message, no file, the screen scale back.
  headless::Reset();
  std::string failing = dir + "/failing.bmp";
  headless::FileAnswers = {failing};
  fault::FailWriteAt(2);
  SaveAsBitmap();
  fault::FailWriteAt(0);
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].text, "Unable to write file !! The file was not saved.\n" + failing + ": No space left on device");
  EXPECT_NE(system(("test -e '" + failing + "'").c_str()), 0);
  EXPECT_EQ(Shell("ls -A '" + dir + "' | grep -c failing", &st0), "0\n") << "temporary file left";
  ExpectSame(before, Take());

  // 1500 characters of about 48 pixels each at 300 dpi exceed 65535 pixels.
  headless::Reset();
  tb::Items wide;
  for (int k = 0; k < 1500; k++) wide.push_back(tb::Char('W'));
  tb::Install({tb::Line(wide)});
  Screen();
  before = Take();
  SaveRes = 300;
  headless::FileAnswers = {dir + "/wide.bmp"};
  SaveAsBitmap();
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].text, "The formula is too large for a bitmap file (more than 65535 pixels) !!");
  EXPECT_NE(system(("test -e '" + dir + "/wide.bmp'").c_str()), 0);
  ExpectSame(before, Take());
}

}  // namespace
