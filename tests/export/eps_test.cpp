// The EPS writer's exact text: the header and prolog, the body of every item
// type and figure on hand-built trees with the 360 dpi scale set directly,
// and the export as a whole (file dialog, temporary file, failures).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/structs.h"
#include "editor/Commands.h"
#include "export/Embed.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "tests/export/handtree.h"
#include "platform/fault.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "support/env.h"

using handtree::Arena;
using handtree::Capture;

namespace {

// The body and trailer of the window's formula as it is laid out now.
void PaintWindowFormula(OutStream& out) {
  DisplayList list;
  BuildDisplayList(*Formel, ScreenMetrics(), EqView.size, &list);
  PaintEPS(out, list);
}

// A list that draws nothing, of the window's formula size: its bounding box
// is that size.
DisplayList EmptyList() {
  DisplayList list;
  list.metrics = ScreenMetrics();
  list.size = EqView.size;
  return list;
}

using testenv::ReadFile;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The headless editor with its fonts, once per test binary (for the tests
// that run a whole export, which lays out again and measures the fonts).
void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  StartHeadless();
  GetVurkFonts();
  ReleaseFormula();
  headless::Reset();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// The 360 dpi scale and a few widths, as the export sees them, restored after.
class EpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memcpy(savedHeights, Heights, sizeof Heights);
    savedWidths.assign(&FontWidth[0][0][0], &FontWidth[0][0][0] + sizeof FontWidth / sizeof(long));
    saved = {dpimult, forhold, dpiforhold};
    savedSize = EqView.size;
    const unsigned char h[4] = {120, 90, 70, 50};
    memcpy(Heights, h, sizeof h);
    dpimult = 5;
    forhold = 2;
    dpiforhold = 10;
    EqView.size = {300, 200};
    FontWidth[0][0]['l'] = 33;
    FontWidth[0][0]['i'] = 33;
    FontWidth[0][0]['W'] = 113;
    FontWidth[0][0]['('] = 40;
    strcpy(savedName, FontName);
    strcpy(FontName, "Times New Roman");
    headless::Reset();
  }
  void TearDown() override {
    memcpy(Heights, savedHeights, sizeof Heights);
    std::copy(savedWidths.begin(), savedWidths.end(), &FontWidth[0][0][0]);
    dpimult = saved[0];
    forhold = saved[1];
    dpiforhold = saved[2];
    EqView.size = savedSize;
    strcpy(FontName, savedName);
    Formular = {nullptr, 0};
    fault::FailWriteAt(0);
    headless::Reset();
  }
  // The body written for these top-level lines, without the trailer.
  std::string Body(std::initializer_list<LineStruct*> lines) {
    arena.SetFormula(lines);
    Capture cap;
    PaintWindowFormula(cap);
    std::string text = cap.Text();
    const std::string trailer = "%%Trailer\n end\n showpage\n";
    EXPECT_GE(text.size(), trailer.size());
    EXPECT_EQ(text.substr(text.size() - trailer.size()), trailer);
    return text.substr(0, text.size() - trailer.size());
  }

  Arena arena;
  unsigned char savedHeights[4];
  std::vector<long> savedWidths;
  std::array<unsigned, 3> saved;
  SIZEL savedSize;
  char savedName[50];
};

constexpr const char* GlyphComments =
    "% Linien ovenover laver en font der er x points bred og y points hxj\n% Hilsen Orvan\n\n";

// Characters: position, font keys of every font and size, code 0 as a blank,
// octal escapes for ( ) \ and for symbol-font codes from 0x80, raw text bytes.
TEST_F(EpsTest, CharactersKeysAndEscapes) {
  struct Case {
    const char* id;
    unsigned value, font;
    int size;
    const char* text;
  } cases[] = {
      {"normal", 'x', FontNormal, SizeLarge, "2.0000 10.0000 m\nTRD\n(x) s\n"},
      {"bold", 'x', FontBold, SizeNormal, "2.0000 10.0000 m\nTBT\n(x) s\n"},
      {"italic", 'x', FontItalic, SizeSmall, "2.0000 10.0000 m\nTIS\n(x) s\n"},
      {"bolditalic0", 'x', FontBoldItalic, SizeLarge, "2.0000 10.0000 m\nTBID\n(x) s\n"},
      {"bolditalic3", 'x', FontBoldItalic, SizeScript, "2.0000 10.0000 m\nTBIs\n(x) s\n"},
      {"greek", 'a', FontGreek, SizeScript, "2.0000 10.0000 m\nSs\n(a) s\n"},
      {"code0", 0, FontNormal, SizeLarge, "2.0000 10.0000 m\nTRD\n( ) s\n"},
      {"lparen", '(', FontNormal, SizeLarge, "2.0000 10.0000 m\nTRD\n(\\50) s\n"},
      {"rparen", ')', FontGreek, SizeLarge, "2.0000 10.0000 m\nSD\n(\\51) s\n"},
      {"backslash", '\\', FontItalic, SizeLarge, "2.0000 10.0000 m\nTID\n(\\134) s\n"},
      {"latin1raw", 0xE9, FontNormal, SizeLarge, "2.0000 10.0000 m\nTRD\n(\xE9) s\n"},
      {"greekoctal", 0xE5, FontGreek, SizeLarge, "2.0000 10.0000 m\nSD\n(\\345) s\n"},
      {"greekF2", 0xF2, FontGreek, SizeNormal, "2.0000 10.0000 m\nST\n(\\362) s\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Arena a;
    LineStruct* line = a.Line({a.Char(c.value, c.font, c.size, 10)}, false, 0, -150);
    a.SetFormula({line});
    Capture cap;
    PaintWindowFormula(cap);
    EXPECT_EQ(cap.Text(), std::string(c.text) + "%% Line 0 Done\n%%Trailer\n end\n showpage\n");
    Formular = {nullptr, 0};
  }
}

// One empty line: no drawing, the line marker 0 and the trailer; a TypeChar
// end item with code 0 writes a blank.
TEST_F(EpsTest, EmptyLinesAndMarkers) {
  EXPECT_EQ(Body({arena.Line({}, false, 0, -150)}), "%% Line 0 Done\n");
  Formular = {nullptr, 0};
  EXPECT_EQ(Body({arena.Line({}, true, 0, -150), arena.Line({arena.Char('y', 0, 0, 5)}, false, 0, -180)}),
            "0.0000 10.0000 m\nTRD\n( ) s\n%% Line 0 Done\n1.0000 4.0000 m\nTRD\n(y) s\n%% Line 1 Done\n");
}

// The dot figures: filled squares as wide as the strokes are many (12 at size
// 0), their top d below the top of the character, over the middle of the
// glyph's ink; two dots a square apart.
TEST_F(EpsTest, DotAccents) {
  ItemStruct* x = arena.Char('x', 0, 0, 10);
  x->Accent = AccentDot;
  x->Width = 50;
  x->Height = 120;
  const std::string body = Body({arena.Line({x}, false, 0, -150)});
  const std::string head = "2.0000 10.0000 m\nTRD\n(x) s\n";
  ASSERT_EQ(body.substr(0, head.size()), head);
  double x0, y0, x1, y1, x2, y2, x3, y3;
  ASSERT_EQ(sscanf(body.c_str() + head.size(), "%lf %lf m\n%lf %lf l\n%lf %lf l\n%lf %lf l\nclosepath fill\n", &x0, &y0,
                   &x1, &y1, &x2, &y2, &x3, &y3),
            8)
      << body;
  EXPECT_DOUBLE_EQ(y0, 32.0);
  EXPECT_DOUBLE_EQ(x1 - x0, 2.4);
  EXPECT_DOUBLE_EQ(y1 - y2, 2.4);
  EXPECT_NEAR((x0 + x1) / 2, 2.0 + 5.0, 2.0);  // near the middle of the item
  EXPECT_NE(body.find("closepath fill\n%% Line 0 Done\n"), std::string::npos);
  x->Accent = AccentDoubleDot;
  const std::string two = Body({Formular.FirstLine});
  size_t at = two.find(" m\n");
  const double left = atof(two.c_str() + two.rfind('\n', two.find(" m\n", head.size())) + 1);
  at = two.find("closepath fill\n");
  ASSERT_NE(at, std::string::npos);
  const double right = atof(two.c_str() + at + 15);
  EXPECT_DOUBLE_EQ(right - left, 4.8);  // the second dot a square's width after the first
  EXPECT_EQ(std::count(two.begin(), two.end(), 'f') - std::count(body.begin(), body.end(), 'f'), 1);
}

// The fraction bar: N div 2 strokes (3 at size 2), y truncated from
// (H div 2) / 1.5; a zero-width fraction takes Heights[2]; no bar for 0.
TEST_F(EpsTest, FractionBar) {
  ItemStruct* frac = arena.Item(TypeFraction, 0, 0, SizeSmall);
  frac->Parentes = 1;
  frac->ItemPtr1 = arena.Line({arena.Char('a', 0, 2)}, true, 30, 60);
  frac->ItemPtr2 = arena.Line({arena.Char('b', 0, 2)}, true, 30, -40);
  EXPECT_EQ(Body({arena.Line({frac}, false, 0, -150)}),
            "6.0000 22.0000 m\nTRS\n(a) s\n6.0000 22.0000 m\nTRD\n( ) s\n"
            "6.0000 2.0000 m\nTRS\n(b) s\n6.0000 2.0000 m\nTRD\n( ) s\n"
            "LD\n0.4000 14.6000 m\n14.4000 14.6000 l\nstroke\n0.4000 14.4000 m\n14.4000 14.4000 l\nstroke\n"
            "0.4000 14.2000 m\n14.4000 14.2000 l\nstroke\n%% Line 0 Done\n");
  frac->Width = 100;
  frac->Size = SizeLarge;  // 12 strokes, 6 written, at 90 - m
  std::string body = Body({Formular.FirstLine});
  EXPECT_NE(body.find("LD\n0.4000 18.0000 m\n19.6000 18.0000 l\nstroke\n"), std::string::npos) << body;
  EXPECT_NE(body.find("0.4000 17.0000 m\n19.6000 17.0000 l\nstroke\n%% Line"), std::string::npos) << body;
  frac->Parentes = 0;
  EXPECT_EQ(Body({Formular.FirstLine}).find("LD"), std::string::npos);
}

// Growing glyphs: a bracket pair around its content, a single bracket, and
// the integral sign 0.3 of its height lower; mk with the size's point size
// and the height in points.
TEST_F(EpsTest, GrowingGlyphs) {
  ItemStruct* par = arena.Item(TypeParentes, ')', 0, 0);
  par->Parentes = '(';
  par->Height = 200;
  LineStruct* inner = arena.Line({arena.Char('x')}, false, 40, 0);
  inner->Width = 100;
  inner->Ymin = 20;
  par->ItemPtr3 = inner;
  EXPECT_EQ(Body({arena.Line({par}, false, 0, -150)}),
            std::string("8.0000 10.0000 m\nTRD\n(x) s\n"
                        "0.0000 14.0000 m\nTRD\n[24.0000 0 0 40.0000 0 0] mk\n") +
                GlyphComments + "(\\50) s\n" + "28.0000 14.0000 m\nTRD\n[24.0000 0 0 40.0000 0 0] mk\n" +
                GlyphComments + "(\\51) s\n%% Line 0 Done\n");
  Formular = {nullptr, 0};

  ItemStruct* single = arena.Item(TypeParentes, 0, FontGreek, SizeNormal);
  single->Parentes = '[';
  single->Height = 200;
  single->ItemPtr3 = arena.Line({}, false, 40, 0);
  single->ItemPtr3->Ymin = 20;
  EXPECT_EQ(Body({arena.Line({single}, false, 0, -150)}),
            std::string("0.0000 14.0000 m\nST\n[18.0000 0 0 40.0000 0 0] mk\n") + GlyphComments + "([) s\n%% Line 0 Done\n");
  Formular = {nullptr, 0};

  ItemStruct* integral = arena.Item(TypeIntegral, 0, FontGreek, SizeLarge);
  integral->Parentes = GlyphIntegral;
  integral->Height = 301;  // 95 - 0.3 * 301 = 4.7, truncated to 4
  integral->ItemPtr1 = arena.Line({}, false, 30, 100);
  integral->ItemPtr2 = arena.Line({}, false, 30, -100);
  integral->ItemPtr3 = arena.Line({}, false, 60, 0);
  integral->ItemPtr3->Ymin = 20;
  EXPECT_EQ(Body({arena.Line({integral}, false, 0, -150)}),
            std::string("0.0000 0.8000 m\nSD\n[24.0000 0 0 60.2000 0 0] mk\n") + GlyphComments + "(\\362) s\n%% Line 0 Done\n");
}

// Sum and product: the operator as an ordinary character; "lim" in the
// normal face at the item's size, letter by letter.
TEST_F(EpsTest, SummaAndLim) {
  ItemStruct* sum = arena.Item(TypeSumma, GlyphProduct, FontGreek, SizeNormal);
  sum->ItemPtr1 = arena.Line({}, true, 0, 100);
  sum->ItemPtr2 = arena.Line({}, true, 0, -100);
  sum->ItemPtr3 = arena.Line({arena.Char('k')}, false, 80, 0);
  EXPECT_EQ(Body({arena.Line({sum}, false, 0, -150)}),
            "0.0000 30.0000 m\nTRD\n( ) s\n0.0000 -10.0000 m\nTRD\n( ) s\n16.0000 10.0000 m\nTRD\n(k) s\n"
            "0.0000 10.0000 m\nST\n(\\325) s\n%% Line 0 Done\n");
  Formular = {nullptr, 0};

  ItemStruct* lim = arena.Item(TypeLim, 0, FontItalic, SizeLarge);
  lim->Xpos = 10;
  lim->ItemPtr1 = arena.Line({}, true, 20, -40);
  lim->ItemPtr2 = arena.Line({}, true, 140, 0);
  EXPECT_EQ(Body({arena.Line({lim}, false, 0, -150)}),
            "4.0000 2.0000 m\nTRD\n( ) s\n28.0000 10.0000 m\nTRD\n( ) s\n"
            "2.0000 10.0000 m\nTRD\n(l) s\n8.6000 10.0000 m\nTRD\n(i) s\n15.2000 10.0000 m\nTRD\n(m) s\n%% Line 0 Done\n");
}

// Matrix cells in chain order (column by column) and the two script lines.
TEST_F(EpsTest, MatrixAndScripts) {
  ItemStruct* mat = arena.Item(TypeMatrix, 2);
  mat->Parentes = 2;
  LineStruct* cells[4] = {arena.Line({arena.Char('a')}, false, 20, 50), arena.Line({arena.Char('b')}, false, 20, -50),
                          arena.Line({arena.Char('c')}, false, 80, 50), arena.Line({arena.Char('d')}, false, 80, -50)};
  for (int k = 0; k < 3; k++) cells[k]->NextLine = cells[k + 1];
  mat->ItemPtr1 = cells[0];
  mat->ItemPtr2 = cells[3];
  ItemStruct* script = arena.Item(TypeScript);
  script->ItemPtr1 = arena.Line({arena.Char('2', 0, SizeSmall)}, false, 50, 60);
  script->ItemPtr2 = arena.Line({arena.Char('i', 0, SizeSmall)}, false, 50, -30);
  EXPECT_EQ(Body({arena.Line({mat, script}, false, 0, -150)}),
            "4.0000 20.0000 m\nTRD\n(a) s\n4.0000 0.0000 m\nTRD\n(b) s\n"
            "16.0000 20.0000 m\nTRD\n(c) s\n16.0000 0.0000 m\nTRD\n(d) s\n"
            "10.0000 22.0000 m\nTRS\n(2) s\n10.0000 4.0000 m\nTRS\n(i) s\n%% Line 0 Done\n");
}

// The radical: N copies (12 at size 0) one unit apart, from the radicand's
// absolute position after it was written.
TEST_F(EpsTest, Radical) {
  ItemStruct* root = arena.Item(TypeRoot);
  root->ItemPtr1 = arena.Line({}, true, 0, 40);
  LineStruct* rad = arena.Line({arena.Char('x')}, true, 60, 0);
  rad->Width = 100;
  rad->Height = 130;
  rad->Ymin = 20;
  root->ItemPtr2 = rad;
  std::string body = Body({arena.Line({root}, false, 0, -150)});
  const std::string first =
      "0.0000 18.0000 m\nTRD\n( ) s\n12.0000 10.0000 m\nTRD\n(x) s\n12.0000 10.0000 m\nTRD\n( ) s\nLD\n"
      "-10.4000 17.2000 m\n-3.0000 6.0000 l\n11.8000 32.0000 l\n32.2000 32.0000 l\n32.2000 30.0000 l\nstroke\n"
      "-10.4000 17.0000 m\n-3.0000 5.8000 l\n11.8000 31.8000 l\n32.2000 31.8000 l\n32.2000 29.8000 l\nstroke\n";
  EXPECT_EQ(body.substr(0, first.size()), first);
  size_t strokes = 0;
  for (size_t p = body.find("stroke"); p != std::string::npos; p = body.find("stroke", p + 1)) strokes++;
  EXPECT_EQ(strokes, 12u);
  EXPECT_NE(body.find("-10.4000 15.0000 m\n-3.0000 3.8000 l\n11.8000 29.8000 l\n32.2000 29.8000 l\n"
                      "32.2000 27.8000 l\nstroke\n%% Line 0 Done\n"),
            std::string::npos)
      << body;
}

// The four line accents: first copy exact, N copies; the hat's half width is
// one unit less than the check's; a zero-width item takes Heights[2].
TEST_F(EpsTest, LineAccents) {
  struct Case {
    unsigned accent;
    int width;
    const char* first;
  } cases[] = {
      {AccentArrow, 100,
       "0.0000 31.6000 m\n20.0000 31.6000 l\n16.0000 29.6000 l\n16.0000 33.6000 m\n20.0000 31.6000 l\nstroke\n"},
      {AccentBar, 100, "0.0000 31.6000 m\n20.0000 31.6000 l\nstroke\n"},
      {AccentBar, 0, "0.0000 31.6000 m\n14.0000 31.6000 l\nstroke\n"},
      {AccentHat, 100, "0.0000 31.2000 m\n9.8000 35.2000 l\n19.6000 31.2000 l\nstroke\n"},
      {AccentCheck, 100, "0.0000 35.6000 m\n10.0000 31.6000 l\n20.0000 35.6000 l\nstroke\n"},
      {AccentCheck, 0, "0.0000 35.6000 m\n7.0000 31.6000 l\n14.0000 35.6000 l\nstroke\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accent * 1000 + c.width);
    Arena a;
    ItemStruct* acc = a.Item(TypeLineAccent);
    acc->Accent = c.accent;
    acc->Width = c.width;
    acc->ItemPtr1 = a.Line({}, false, 0, 0);
    acc->ItemPtr1->Ytop = 108;
    a.SetFormula({a.Line({acc}, false, 0, -150)});
    Capture cap;
    PaintWindowFormula(cap);
    std::string body = cap.Text();
    EXPECT_EQ(body.substr(0, 3 + strlen(c.first)), std::string("LT\n") + c.first);
    size_t strokes = 0;
    for (size_t p = body.find("stroke"); p != std::string::npos; p = body.find("stroke", p + 1)) strokes++;
    EXPECT_EQ(strokes, 12u);
    Formular = {nullptr, 0};
  }
}

// The header and prolog: the 118 given lines in order, with the lines added
// for mk, the exact box and the font aliases in between, the carried formula
// right after "%%EndComments", and nothing else; the bounding box of a
// 1000 x 400 layout that draws nothing is its own box.
TEST_F(EpsTest, HeaderAndPrologLines) {
  EqView.size = {1000, 400};
  std::vector<std::string> got;
  {
    Capture cap;
    WriteEPSPrologue(cap, "/tmp/some dir/f.eps", 2001, 6, 17, EmptyList());
    got = Lines(cap.Text());
  }
  std::vector<std::string> want = Lines(ReadFile(std::string(VURK2_SOURCE_DIR) + "/tests/export/eps_prolog.txt"));
  ASSERT_EQ(want.size(), 118u);
  for (auto& w : want) {
    if (w == "%%Title: @PATH@") w = "%%Title: /tmp/some dir/f.eps";
    if (w == "%%CreationDate: @DATE@") w = "%%CreationDate: 2001 6 17";
    if (w == "%%BoundingBox: 0 0 @W@ @H@") w = "%%BoundingBox: 0 0 200 80";
  }
  const std::vector<std::string> added = {
      "%%HiResBoundingBox: 0.0000 0.0000 200.0000 80.0000",
      "/mk {dup 3 get exch 0 get div [1 0 0 5 -1 roll 0 0] currentfont exch makefont setfont} def",
      "/SymbolSet /Font resourcestatus {pop pop} {/SymbolSet /Symbol findfont definefont pop} ifelse",
      "/TimesNewRoman /Font resourcestatus {pop pop} {/TimesNewRoman /Times-Roman findfont definefont pop} ifelse",
      "/TimesNewRoman-Italic /Font resourcestatus {pop pop} {/TimesNewRoman-Italic /Times-Italic findfont definefont pop} ifelse",
      "/TimesNewRoman-Bold /Font resourcestatus {pop pop} {/TimesNewRoman-Bold /Times-Bold findfont definefont pop} ifelse",
      "/TimesNewRoman-BoldItalic /Font resourcestatus {pop pop} {/TimesNewRoman-BoldItalic /Times-BoldItalic findfont definefont pop} ifelse",
  };
  const std::vector<std::string> carried = EmbeddedFormulaLines(*Formel);
  ASSERT_EQ(got.size(), want.size() + added.size() + carried.size());
  EXPECT_EQ(std::vector<std::string>(got.begin() + 12, got.begin() + 12 + carried.size()), carried);
  got.erase(got.begin() + 12, got.begin() + 12 + carried.size());
  EXPECT_EQ(got[10], added[0]);  // right after the bounding box
  EXPECT_EQ(got[14], added[1]);  // right after the given mk
  std::vector<std::string> given;
  for (const auto& g : got)
    if (std::find(added.begin(), added.end(), g) == added.end()) given.push_back(g);
  EXPECT_EQ(given, want);

  // Another family: blanks left out, no Times aliases.
  strcpy(FontName, "Liberation Serif");
  Capture cap2;
  WriteEPSPrologue(cap2, "x.eps", 2026, 12, 1, EmptyList());
  std::string text = cap2.Text();
  EXPECT_NE(text.find("%%DocumentFonts: LiberationSerif\n%%+ LiberationSerif Italic\n"), std::string::npos);
  EXPECT_NE(text.find("\n/LiberationSerif-BoldItalic /F4 ISOLatin1Encoding ReENCODE\n"), std::string::npos);
  EXPECT_EQ(text.find("Times-Roman"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

// The export as a whole: dialog title and flags, path from the dialog, the
// file complete, no temporary file left, the same bytes on a second export.
TEST_F(EpsTest, SaveAsEpsWritesFileOnce) {
  std::string dir = testenv::ScratchDir("eps_save");
  std::string path = dir + "/a.eps";
  StartOnce();
  arena.SetFormula({arena.Line({arena.Char('x')}, false, 0, -150)});
  headless::FileAnswers = {path, path};
  SaveAsEPS();
  ASSERT_FALSE(headless::FileDlgTitles.empty()) << "headless file dialog not available";
  ASSERT_EQ(headless::FileDlgTitles.size(), 1u);
  EXPECT_EQ(headless::FileDlgTitles[0], "Save as an EPS file.");
  EXPECT_TRUE(headless::Boxes.empty());
  std::string first = ReadFile(path);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.rfind("%%Trailer\n end\n showpage\n"), first.size() - 25);
  EXPECT_NE(first.find("%%Title: " + path + "\n"), std::string::npos);
  SaveAsEPS();
  EXPECT_EQ(ReadFile(path), first);
  int entries = 0;
  for (const auto& e : std::vector<std::string>{"a.eps"}) entries += Exists(dir + "/" + e);
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(system(("test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0) << "temporary file left";

  // Cancelled dialog: nothing at all.
  headless::FileAnswers = {""};
  SaveAsEPS();
  EXPECT_TRUE(headless::Boxes.empty());
}

// Failures: a directory that does not exist, and a write or the close that
// fails part-way: the message box, no file, an older file left as it was.
TEST_F(EpsTest, SaveFailures) {
  StartOnce();
  arena.SetFormula({arena.Line({arena.Char('x')}, false, 0, -150)});
  headless::FileAnswers = {"/nonexistent-dir/x.eps"};
  SaveAsEPS();
  ASSERT_FALSE(headless::FileDlgTitles.empty()) << "headless file dialog not available";
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "Save Error:");
  EXPECT_EQ(headless::Boxes[0].text, "Unable to open file !!\n/nonexistent-dir/x.eps: No such file or directory");
  EXPECT_EQ(headless::Boxes[0].style, MB_OK | MB_ERROR);

  fault::FailWriteAt(1);
  bool injectable = fault::WriteFails();
  fault::FailWriteAt(0);
  ASSERT_TRUE(injectable) << "write fault injection not available";
  std::string dir = testenv::ScratchDir("eps_fail");
  std::string path = dir + "/old.eps";
  { std::ofstream(path) << "old contents\n"; }
  for (long n : {1L, 50L, 130L}) {
    SCOPED_TRACE(n);
    headless::Reset();
    headless::FileAnswers = {path};
    fault::FailWriteAt(n);
    SaveAsEPS();
    fault::FailWriteAt(0);
    ASSERT_EQ(headless::Boxes.size(), 1u);
    EXPECT_EQ(headless::Boxes[0].title, "Save Error:");
    EXPECT_EQ(headless::Boxes[0].text, "Unable to write file !! The file was not saved.\n" + path + ": No space left on device");
    EXPECT_EQ(ReadFile(path), "old contents\n");
    EXPECT_EQ(system(("test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0) << "temporary file left";
  }
}


// A new target: while it is written no name shows in its directory (neither
// the target nor a temporary one), so no reader ever sees half a file; a
// write that fails leaves nothing; a file that turns up at the name during
// the write is replaced whole.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string WatchedDir;
std::vector<std::string> SeenWhileWriting;
void NoteEntries() {
  for (const std::string& e : Entries(WatchedDir))
    if (std::find(SeenWhileWriting.begin(), SeenWhileWriting.end(), e) == SeenWhileWriting.end())
      SeenWhileWriting.push_back(e);
}

TEST_F(EpsTest, NewFileShowsOnlyWhenWhole) {
  StartOnce();
  arena.SetFormula({arena.Line({arena.Char('x')}, false, 0, -150)});
  WatchedDir = testenv::ScratchDir("eps_new");
  const std::string path = WatchedDir + "/new.eps";

  SeenWhileWriting.clear();
  fault::OnWrite = NoteEntries;
  headless::Reset();
  headless::FileAnswers = {path};
  SaveAsEPS();
  fault::OnWrite = nullptr;
  EXPECT_TRUE(headless::Boxes.empty());
  EXPECT_TRUE(SeenWhileWriting.empty()) << "a name showed while writing: " << SeenWhileWriting[0];
  const std::string whole = ReadFile(path);
  EXPECT_EQ(whole.rfind("%%Trailer\n end\n showpage\n"), whole.size() - 25);
  EXPECT_EQ(Entries(WatchedDir), std::vector<std::string>{"new.eps"});

  // A failed write: no file at all.
  const std::string failed = WatchedDir + "/failed.eps";
  for (long n : {1L, 60L}) {
    SCOPED_TRACE(n);
    headless::Reset();
    headless::FileAnswers = {failed};
    fault::FailWriteAt(n);
    SaveAsEPS();
    fault::FailWriteAt(0);
    ASSERT_EQ(headless::Boxes.size(), 1u);
    EXPECT_EQ(headless::Boxes[0].text, "Unable to write file !! The file was not saved.\n" + failed + ": No space left on device");
    EXPECT_EQ(Entries(WatchedDir), std::vector<std::string>{"new.eps"});
  }

  // Another program makes the file while the export is being written.
  const std::string raced = WatchedDir + "/raced.eps";
  static std::string racedPath;
  racedPath = raced;
  fault::OnWrite = [] {
    if (!Exists(racedPath)) std::ofstream(racedPath) << "made meanwhile\n";
  };
  headless::Reset();
  headless::FileAnswers = {raced};
  SaveAsEPS();
  fault::OnWrite = nullptr;
  EXPECT_TRUE(headless::Boxes.empty());
  const std::string replaced = ReadFile(raced);
  EXPECT_EQ(replaced.rfind("%%Trailer\n end\n showpage\n"), replaced.size() - 25);
  EXPECT_NE(replaced.find("%%Title: " + raced + "\n"), std::string::npos);
  EXPECT_EQ(Entries(WatchedDir), (std::vector<std::string>{"new.eps", "raced.eps"}));
}
}  // namespace
