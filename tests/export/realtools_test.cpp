// The exports read by the real tools: Ghostscript renders each EPS without
// error and without a Courier stand-in, its 288 dpi raster matches the BMP
// export of the same formula at SaveRes 300 by ink overlap, and Greek letters
// come out Greek; ImageMagick identify reads each BMP with its expected size;
// the header fields of a 50 x 30 layout at SaveRes 100; and after every export
// the screen scale, the widths, EqView.size and the off-screen image are back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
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
#include "platform/fault.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "support/env.h"
#include "support/treebuild.h"

namespace {

using testenv::ReadFile;

using testenv::Shell;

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

// A box in points.
struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The %%BoundingBox of an EPS file.
Box EpsBox(const std::string& eps) {
  Box b;
  size_t p = eps.find("%%BoundingBox: ");
  if (p != std::string::npos) sscanf(eps.c_str() + p, "%%%%BoundingBox: %lf %lf %lf %lf", &b.x0, &b.y0, &b.x1, &b.y1);
  return b;
}

// The box of the marks Ghostscript draws for an EPS (its bbox device), with
// the page moved 100 points up and right so that nothing below or left of the
// origin is lost, and the shows of a blank left out (the device counts their
// origin as a mark).
Box MarksOf(const std::string& eps, const std::string& scratch) {
  std::string text = ReadFile(eps), kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line != "( ) s") kept += line + "\n";
  { std::ofstream(scratch + ".noblank.eps", std::ios::binary) << kept; }
  int status = 0;
  std::string out = Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox -c '100 100 translate' -f '" + scratch +
                              ".noblank.eps'",
                          &status);
  Box b;
  size_t p = out.find("%%HiResBoundingBox: ");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(p, std::string::npos) << out;
  if (p == std::string::npos) return b;
  sscanf(out.c_str() + p, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &b.x0, &b.y0, &b.x1, &b.y1);
  b.x0 -= 100, b.y0 -= 100, b.x1 -= 100, b.y1 -= 100;
  return b;
}

// The bounding box and the exact box of an EPS hold every mark Ghostscript
// draws and reach no more than 2.25 points beyond them on any side (the
// rounding to whole points, the 0.75 pt the box allows for an interpreter's
// faces, and the editor's glyphs that reach further than Ghostscript's
// Times); the exact box lies within the whole-point one.
void ExpectBoxHoldsMarks(const std::string& eps, const std::string& scratch) {
  const std::string text = ReadFile(eps);
  const Box box = EpsBox(text), marks = MarksOf(eps, scratch);
  Box hi;
  size_t p = text.find("\n%%HiResBoundingBox: ");
  ASSERT_NE(p, std::string::npos);
  ASSERT_EQ(text.rfind("\n%%BoundingBox: ", p), text.find("\n%%BoundingBox: ")) << "right after the bounding box";
  EXPECT_EQ(text.find('\n', text.find("\n%%BoundingBox: ") + 1), p);
  sscanf(text.c_str() + p + 1, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &hi.x0, &hi.y0, &hi.x1, &hi.y1);
  for (const Box& b : {box, hi}) {
    EXPECT_LE(b.x0, marks.x0);
    EXPECT_LE(b.y0, marks.y0);
    EXPECT_GE(b.x1, marks.x1);
    EXPECT_GE(b.y1, marks.y1);
    EXPECT_LE(marks.x0 - b.x0, 2.25);
    EXPECT_LE(marks.y0 - b.y0, 2.25);
    EXPECT_LE(b.x1 - marks.x1, 2.25);
    EXPECT_LE(b.y1 - marks.y1, 2.25);
  }
  EXPECT_TRUE(box.x0 <= hi.x0 && box.y0 <= hi.y0 && box.x1 >= hi.x1 && box.y1 >= hi.y1);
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
  s.size = EqView.size;
  s.resolution = Resolution;
  platform::BitmapView v;
  if (platform::ViewBitmap(EqView.bitmap, &v) && v.bits) {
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
    DrawView(EqView, 0);
    CalcFormular();
  }
  static bool LayoutWorks() {
    tb::Install({tb::Line({tb::Char('x')})});
    CalcFormular();
    bool ok = EqView.size.cx > 0 && EqView.size.cy > 0;
    tb::Clear();
    return ok;
  }
  static bool RendererWorks() {
    tb::Install({tb::Line({tb::Char('x')})});
    CalcFormular();
    DrawView(EqView, 0);
    platform::BitmapView v;
    bool ok = platform::ViewBitmap(EqView.bitmap, &v) && v.width == ((EqView.size.cx | 7) + 1);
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
    // The EPS page is the box of the marks, 4 pixels to the point: its left
    // edge lies llx points right of the formula's, its top ury points above
    // the formula's bottom. The bitmap's frame puts the formula's left edge
    // -xLeft columns in and its top yTop rows down. Both come from the same
    // layout, so the inks must lie over each other within a few pixels.
    const Box box = EpsBox(ReadFile(eps));
    LaidOutCopy at300(MetricsAt(300));
    ASSERT_TRUE(at300.ok);
    const RECTL frame = PictureFrame(at300.list);
    ASSERT_EQ(b.w, frame.xRight - frame.xLeft);
    const int ox = -(int)(4 * box.x0) + (int)frame.xLeft,
              oy = (int)(4 * box.y1) - (int)(frame.yTop + at300.list.size.cy);
    int dy = 0;
    double best = 0;
    for (int shift = -16; shift <= 16; shift++) {
      double c = Covered(b, ps, 2, ox, shift + oy);
      if (c > best) best = c, dy = shift;
    }
    EXPECT_LE(std::abs(dy), 8);
    int off = dy + oy;
    EXPECT_GE(Covered(b, ps, 3, ox, off), 0.85) << "bitmap ink covered by EPS ink";
    // EPS strokes of the fraction bar are thinner, so that direction is looser.
    EXPECT_GE(Covered(ps, b, 3, -ox, -off), 0.85) << "EPS ink covered by bitmap ink";
    ExpectBoxHoldsMarks(eps, dir + "/" + f.id);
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
  ASSERT_EQ(EqView.size.cx, 50);
  ASSERT_EQ(EqView.size.cy, 30);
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
    // The image of the layout's size, grown where ink would reach its edge
    // (the 2's ink reaches the last column at 100 dpi).
    const long imageW = (EqView.size.cx | 7) + 1, imageH = EqView.size.cy + Heights[0] / 8;
    long w, h;
    {
      LaidOutCopy copy(MetricsAt(res));
      ASSERT_TRUE(copy.ok);
      const SIZEL frame = FrameSize(PictureFrame(copy.list));
      w = frame.cx, h = frame.cy;
    }
    EXPECT_GE(w, imageW);
    EXPECT_GE(h, imageH);
    EXPECT_LE(w, imageW + 2 * (res / 72));
    EXPECT_LE(h, imageH + 2 * (res / 72));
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

// ---- the smooth outputs: PNG, SVG and PDF ----

// The formulas of the smooth-output comparison: the 18 macros and a formula
// of every structure, typed through the batch converter.
std::vector<std::pair<std::string, std::string>> BatchFormulas() {
  std::vector<std::pair<std::string, std::string>> f;
  for (int n = 0; n < 18; n++) f.push_back({"macro" + std::to_string(n), "<macro " + std::to_string(n) + ">"});
  f.insert(f.end(), {
                        {"scripts", "a<F2>i<Right><F3>2<Right>b<F3>n<Right><F2>k"},
                        {"roots", "<F4>x<Right>+<root>3<Right>y"},
                        {"fractions", "<F6>a<Right>b<Right>=<F5><F5>1<Right>2<Right>3"},
                        {"integral", "<int>b<Right>a<Right>x<Right>dx"},
                        {"sums", "<sum>n<Right>k=1<Right>k<Right><prod>n<Right>k<Right>k"},
                        {"lim", "<lim>x<pal 4 2>0<Right>f(x)"},
                        {"brackets", "<paren (>x<Right><paren [>y<Right><paren {>z<Right><sparen (>a<Right><sparen {>b"},
                        {"accents", "<acc 1>AB<Right><acc 2>xy<Right><acc 3>uv<Right><acc 4>st<Right><iacc 5>a<iacc 6>o"},
                        {"matrix", "<matrix 2 3>a<Right>b<Right>c<Right>d<Right>e<Right>f"},
                        {"fonts", "<font 1>B<font 2>I<font 3>X<font 0><size 1>n<size 2>s<size 3>t"},
                        {"greek", "<pal 1 0><pal 1 1><pal 1 2><pal 2 3><pal 2 4><pal 3 5>"},
                        {"lines", "a+b<Enter>c<F3>2"},
                        {"latin1", "<0xE9><0xFC><0xDF><0xB1><0xD7>&<lt>>"},
                    });
  return f;
}

// Any picture ImageMagick reads, on white, as one bit a pixel (ink where darker than half).
Raster ReadPicture(const std::string& path) {
  int st = 0;
  std::string out = Shell("convert '" + path + "' -background white -alpha remove -threshold 50% pbm:'" + path + ".pbm'", &st);
  EXPECT_EQ(st, 0) << out;
  return ReadPBM(path + ".pbm");
}

// The mean ink position of a raster.
std::pair<double, double> Centre(const Raster& r) {
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = 0; y < r.h; y++)
    for (int x = 0; x < r.w; x++)
      if (r.At(x, y)) sx += x, sy += y, n++;
  return n ? std::make_pair(sx / n, sy / n) : std::make_pair(0.0, 0.0);
}

// Ink of a over ink of b both ways, b placed where it fits a best (near the
// offset of their ink centres): the smaller of the two shares.
double Overlap(const Raster& a, const Raster& b, int* dxOut = nullptr, int* dyOut = nullptr) {
  const auto ca = Centre(a), cb = Centre(b);
  const int bx = (int)std::lround(cb.first - ca.first), by = (int)std::lround(cb.second - ca.second);
  double best = -1;
  int dx = bx, dy = by;
  for (int v = -3; v <= 3; v++)
    for (int u = -3; u <= 3; u++) {
      const double c = Covered(a, b, 1, bx + u, by + v);
      if (c > best) best = c, dx = bx + u, dy = by + v;
    }
  if (dxOut) *dxOut = dx;
  if (dyOut) *dyOut = dy;
  return std::min(Covered(a, b, 3, dx, dy), Covered(b, a, 3, -dx, -dy));
}

bool NeedTools(std::initializer_list<const char*> tools) {
  bool ok = true;
  for (const char* t : tools) {
    if (!Have(t)) ADD_FAILURE() << t << " is needed by this test and is not installed";
    ok = ok && Have(t);
  }
  return ok;
}

// Every formula through the batch converter: the PNG has the size of the SVG
// page at 300 dpi, 300 dpi in its pHYs chunk and alpha, its ink on the SVG's;
// rsvg-convert renders the SVG, pdftoppm the PDF, pdffonts shows every font
// embedded; the vector pages' ink at 288 dpi (the BMP's own scale) lies over
// the 300 dpi BMP's within a few pixels; each EPS box holds its marks.
TEST_F(RealTools, SmoothOutputsMatchBitmap) {
  if (!NeedTools({"identify", "convert", "rsvg-convert", "pdftoppm", "pdffonts", "gs", "xmllint"})) return;
  const std::string batch = testenv::BuildDir() + "/shell/vurk2-batch";
  const std::string dir = testenv::ScratchDir("smooth");
  for (const auto& [id, keys] : BatchFormulas()) {
    SCOPED_TRACE(id);
    const std::string base = dir + "/" + id;
    int st = 0;
    std::string out = Shell("'" + batch + "' --keys '" + keys + "' --bmp-res 300 --bmp '" + base + ".bmp' --png '" + base +
                                ".png' --svg '" + base + ".svg' --pdf '" + base + ".pdf' --eps '" + base + ".eps'",
                            &st);
    ASSERT_EQ(st, 0) << out;
    const Raster bmp = ReadBMP(base + ".bmp");
    ASSERT_GT(bmp.Count(), 0);

    // SVG: well-formed, titled with the LaTeX, rendered by librsvg.
    const std::string svg = ReadFile(base + ".svg");
    EXPECT_NE(svg.find("<title>\\["), std::string::npos);
    EXPECT_EQ(Shell("xmllint --noout '" + base + ".svg'", &st), "");
    out = Shell("rsvg-convert -d 288 -p 288 -b white -o '" + base + ".svg.png' '" + base + ".svg'", &st);
    EXPECT_EQ(st, 0) << out;
    out = Shell("rsvg-convert -d 300 -p 300 -b white -o '" + base + ".svg300.png' '" + base + ".svg'", &st);
    EXPECT_EQ(st, 0) << out;

    // PNG: density and alpha; the size of the SVG page at 300 dpi, within 3 %
    // and 3 pixels, and its ink on the same pixels.
    int pw = 0, ph = 0;
    char units[32] = "", alpha[16] = "";
    double xres = 0, yres = 0;
    sscanf(Shell("identify -units PixelsPerInch -format '%w %h %x %y %U %A' '" + base + ".png'", &st).c_str(),
           "%d %d %lf %lf %31s %15s", &pw, &ph, &xres, &yres, units, alpha);
    EXPECT_EQ(std::string(units) + " " + alpha, "PixelsPerInch True");
    EXPECT_NEAR(xres, 300, 0.05);
    EXPECT_NEAR(yres, 300, 0.05);
    const Raster png = ReadPicture(base + ".png"), svg300 = ReadPicture(base + ".svg300.png");
    EXPECT_LE(100 * std::abs(pw - svg300.w), 3 * svg300.w + 300) << pw << " wide against " << svg300.w;
    EXPECT_LE(100 * std::abs(ph - svg300.h), 3 * svg300.h + 300) << ph << " high against " << svg300.h;
    EXPECT_GE(Covered(svg300, png, 3), 0.9) << "SVG ink covered by PNG ink";
    EXPECT_GE(Covered(png, svg300, 3), 0.9) << "PNG ink covered by SVG ink";
    int dx = 0, dy = 0;
    EXPECT_GE(Overlap(bmp, ReadPicture(base + ".svg.png"), &dx, &dy), 0.85) << "SVG against bitmap";

    // PDF: rendered by poppler, every font embedded.
    out = Shell("pdftoppm -r 288 -png -singlefile '" + base + ".pdf' '" + base + ".pdf'", &st);
    EXPECT_EQ(st, 0) << out;
    EXPECT_GE(Overlap(bmp, ReadPicture(base + ".pdf.png")), 0.85) << "PDF against bitmap";
    const std::string fonts = Shell("pdffonts '" + base + ".pdf'", &st);
    std::istringstream lines(fonts);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0) continue;
      count++;
      EXPECT_NE(line.find(" yes yes "), std::string::npos) << "embedded subset: " << line;
    }
    EXPECT_GT(count, 0) << fonts;

    ExpectBoxHoldsMarks(base + ".eps", base);
  }
}

// The PNG's options: white or transparent, any resolution from 72 to 2400
// dpi, each picture of the SVG page's size at its resolution, and the
// refusals of the batch converter.
TEST_F(RealTools, PngBackgroundsAndResolutions) {
  if (!NeedTools({"identify"})) return;
  const std::string batch = testenv::BuildDir() + "/shell/vurk2-batch";
  const std::string dir = testenv::ScratchDir("smooth_png");
  int st = 0;
  auto size = [&](const std::string& path) { return Shell("identify -format '%w %h' '" + path + "'", &st); };
  struct Case {
    const char* res;
    const char* background;
    const char* alpha;
  } cases[] = {
      {"72", "transparent", "True"}, {"100", "white", "False"},      {"150", "transparent", "True"},
      {"360", "white", "False"},     {"1200", "transparent", "True"}, {"2400", "white", "False"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.res);
    const std::string p = dir + "/p" + c.res + ".png";
    std::string out = Shell("'" + batch + "' --keys '<macro 17>' --png-res " + c.res + " --png-background " +
                                c.background + " --png '" + p + "'",
                            &st);
    ASSERT_EQ(st, 0) << out;
    // pHYs holds whole pixels per metre: the density is the resolution to 0.05 dpi.
    double density = 0;
    char alpha[16] = "";
    sscanf(Shell("identify -units PixelsPerInch -format '%x %A' '" + p + "'", &st).c_str(), "%lf %15s", &density, alpha);
    EXPECT_NEAR(density, atof(c.res), 0.05);
    EXPECT_STREQ(alpha, c.alpha);
  }
  // The sizes: the SVG page's at every resolution, within 3 % and 3 pixels.
  const std::string svg = dir + "/p.svg";
  Shell("'" + batch + "' --keys '<macro 17>' --svg '" + svg + "'", &st);
  double wpt = 0, hpt = 0;
  const std::string head = ReadFile(svg);
  const size_t at = head.find(" width=\"");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(sscanf(head.c_str() + at, " width=\"%lfpt\" height=\"%lfpt\"", &wpt, &hpt), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.res);
    int w = 0, h = 0;
    sscanf(size(dir + "/p" + c.res + ".png").c_str(), "%d %d", &w, &h);
    const double want[2] = {wpt * atof(c.res) / 72, hpt * atof(c.res) / 72};
    EXPECT_LE(100 * std::abs(w - want[0]), 3 * want[0] + 300) << w << " wide against " << want[0];
    EXPECT_LE(100 * std::abs(h - want[1]), 3 * want[1] + 300) << h << " high against " << want[1];
  }

  // Refusals: the one-line message and exit status 1, no file.
  const std::pair<const char*, const char*> bad[] = {
      {"--png-res 71", "vurk2-batch: bad number '71' for --png-res (72 to 2400)"},
      {"--png-res 2401", "vurk2-batch: bad number '2401' for --png-res (72 to 2400)"},
      {"--png-res 3x", "vurk2-batch: bad number '3x' for --png-res (72 to 2400)"},
      {"--png-res ' 300'", "vurk2-batch: bad number ' 300' for --png-res (72 to 2400)"},
      {"--png-background grey", "vurk2-batch: bad value 'grey' for --png-background (white or transparent)"},
  };
  for (const auto& [args, message] : bad) {
    SCOPED_TRACE(args);
    std::string out = Shell("'" + batch + "' --keys x " + args + " --png '" + dir + "/bad.png'", &st);
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_EQ(out, std::string(message) + "\n");
    EXPECT_NE(system(("test -e '" + dir + "/bad.png'").c_str()), 0);
  }
}

// Save As for the smooth formats: the file the dialog names, in its format
// (the PNG at SaveRes), the screen's layout and image untouched; a failing
// write shows the message and leaves neither the file nor a temporary one.
TEST_F(RealTools, SaveAsSmoothFormats) {
  tb::Install({tb::Line({tb::Char('x'), tb::Script(tb::Line({tb::Char('2', SizeSmall)}), nullptr)})});
  Screen();
  const Snapshot before = Take();
  const std::string dir = testenv::ScratchDir("smooth_saveas");
  struct Case {
    const char* name;
    void (*save)();
    const char* start;
  } cases[] = {
      {"f.png", SaveAsPNG, "\x89PNG\r\n"},
      {"f.svg", SaveAsSVG, "<?xml"},
      {"f.pdf", SaveAsPDF, "%PDF-"},
  };
  SaveRes = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::Reset();
    const std::string path = dir + "/" + c.name;
    headless::FileAnswers = {path};
    c.save();
    EXPECT_TRUE(headless::Boxes.empty());
    EXPECT_EQ(ReadFile(path).rfind(c.start, 0), 0u);
    ExpectSame(before, Take());

    headless::Reset();
    const std::string failing = dir + "/failing-" + c.name;
    headless::FileAnswers = {failing};
    fault::FailWriteAt(1);
    c.save();
    fault::FailWriteAt(0);
    ASSERT_EQ(headless::Boxes.size(), 1u);
    EXPECT_EQ(headless::Boxes[0].title, "Save Error:");
    EXPECT_EQ(headless::Boxes[0].text,
              "Unable to write file !! The file was not saved.\n" + failing + ": No space left on device");
    int st = 0;
    EXPECT_EQ(Shell("ls -A '" + dir + "' | grep -c failing", &st), "0\n") << "file or temporary file left";
    ExpectSame(before, Take());
  }
  int st = 0;
  if (NeedTools({"identify"})) {
    EXPECT_EQ(Shell("identify -units PixelsPerInch -format '%[fx:round(resolution.x)]' '" + dir + "/f.png'", &st),
              "150");
  }

  // Too many pixels: refused before anything is drawn, no file.
  tb::Items wide;
  for (int k = 0; k < 200; k++) wide.push_back(tb::Char('W'));
  tb::Install({tb::Line(wide)});
  Screen();
  const ExportStatus big = WritePNGFile((dir + "/big.png").c_str(), 2400, false);
  EXPECT_FALSE(big.ok);
  EXPECT_EQ(big.message, "The formula is too large for a PNG file at this resolution !!");
  EXPECT_NE(system(("test -e '" + dir + "/big.png'").c_str()), 0);
  EXPECT_TRUE(WritePNGFile((dir + "/big300.png").c_str(), 300, false).ok) << "the same at 300 dpi";
}

}  // namespace
