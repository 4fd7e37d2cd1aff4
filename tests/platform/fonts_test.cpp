// The font set and the font half of the drawing layer: the resolution scale,
// the twenty logical fonts and their notices, the width table, the symbol
// encoding, stretched character boxes and base-line placement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "support/env.h"
#include "support/platform_support.h"

namespace {

using platformtest::Ink;

class FontSet : public ::testing::Test {
 protected:
  void SetUp() override {
    platformtest::ResetPlatform();
    GpiDeleteSetId(hpsMemory, LCID_ALL);
    std::memset(FontWidth, 0, sizeof FontWidth);
    std::memset(FontWidth255, 0, sizeof FontWidth255);
  }
  void TearDown() override { platformtest::ResetPlatform(); }

  static std::vector<std::string> BoxTexts(const char* caption) {
    std::vector<std::string> out;
    for (const auto& b : headless::Boxes) {
      EXPECT_EQ(b.title, caption);
      out.push_back(b.text);
    }
    return out;
  }
  static bool Defined(long font, long size) {
    bool ok = GpiSetCharSet(hpsMemory, FontLcid(font, size));
    GpiSetCharSet(hpsMemory, 0);
    return ok;
  }
};

// A scratch bitmap with one string drawn at a point in a font and box.
struct Drawing : platformtest::MemPS {
  Drawing(int w, int h) : MemPS(w, h) {}
  // Defines lcid 1 as the face and draws str at (x, y) with a w x h box.
  LONG Draw(const char* face, int bw, int bh, LONG x, LONG y, const std::string& str) {
    FATTRS fat{};
    fat.usRecordLength = 56;
    fat.usCodePage = 65400;
    fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
    std::strncpy(fat.szFacename, face, FACESIZE - 1);
    LONG rc = GpiCreateLogFont(hps, nullptr, 1, &fat);
    GpiSetCharSet(hps, 1);
    SIZEF box{MAKEFIXED(bw, 0), MAKEFIXED(bh, 0)};
    GpiSetCharBox(hps, &box);
    POINTL p{x, y};
    GpiCharStringAt(hps, &p, (LONG)str.size(), str.data());
    return rc;
  }
  LONG Advance(unsigned char code) {
    LONG w = -1;
    GpiQueryWidthTable(hps, code, 1, &w);
    return w;
  }
  std::vector<BYTE> Bits() {
    platform::BitmapView v;
    platform::ViewBitmap(hbm, &v);
    return std::vector<BYTE>(v.bits, v.bits + (size_t)v.stride * v.height);
  }
};

// Size heights, the pixel-per-point factor and the spacing units by resolution.
TEST(Resolution, TableOfScales) {
  struct Case { unsigned dpi, dpimult; unsigned char h[4]; unsigned forhold, dpiforhold; };
  const Case cases[] = {
      {72, 1, {24, 18, 14, 10}, 2, 2},   {100, 1, {24, 18, 14, 10}, 2, 2},
      {143, 1, {24, 18, 14, 10}, 2, 2},  {144, 2, {48, 36, 28, 20}, 2, 4},
      {150, 2, {48, 36, 28, 20}, 2, 4},  {300, 4, {96, 72, 56, 40}, 2, 8},
      {360, 5, {120, 90, 70, 50}, 2, 10},
      // Outside 72..431 the factor is held at 1 or 5: no zero heights, no
      // heights above 127.
      {50, 1, {24, 18, 14, 10}, 2, 2},   {600, 5, {120, 90, 70, 50}, 2, 10},
  };
  for (const Case& c : cases) {
    Resolution = c.dpi;
    CalcNewResolution();
    EXPECT_EQ(dpimult, c.dpimult) << c.dpi;
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Heights[s], c.h[s]) << c.dpi << " size " << s;
    EXPECT_EQ(forhold, c.forhold) << c.dpi;
    EXPECT_EQ(dpiforhold, c.dpiforhold) << c.dpi;
  }
  Resolution = 100;
  CalcNewResolution();
}

// With the installed fonts and no family chosen, the font set is complete and
// silent: Times New Roman (served by Liberation Serif) and the symbol font.
TEST_F(FontSet, DefaultsLoadWithoutNotice) {
  ASSERT_EQ(FontName[0], 0);
  EXPECT_EQ(GetVurkFonts(), 1);
  EXPECT_STREQ(FontName, "Times New Roman");
  EXPECT_TRUE(headless::Boxes.empty()) << headless::Boxes[0].text;
  for (long f = 0; f < NumFonts; ++f)
    for (long s = 0; s < NumSizes; ++s) EXPECT_TRUE(Defined(f, s)) << f << "," << s;
}

// The width table after the font set is made.
TEST_F(FontSet, WidthTableProperties) {
  ASSERT_EQ(GetVurkFonts(), 1);
  for (long f = 0; f < NumFonts; ++f) {
    for (long s = 0; s < NumSizes; ++s) {
      EXPECT_GE(FontWidth[f][s][0], 1) << f << "," << s;
      EXPECT_EQ(FontWidth[f][s][254], 0) << f << "," << s;
      if (s > 0) {
        EXPECT_LT(FontWidth[f][s]['W'], FontWidth[f][s - 1]['W']) << f << "," << s;
        EXPECT_LT(FontWidth[f][s][0xE5], FontWidth[f][s - 1][0xE5]) << f << "," << s;
      }
    }
    if (f != 4) {
      EXPECT_GT(Width255(f, 0), 0) << f;  // ydieresis; the Symbol encoding has no 0xFF
    }
    EXPECT_EQ(CharWidth(f, 0, 255), Width255(f, 0));
  }
  for (long s = 0; s < NumSizes; ++s) {
    EXPECT_GE(FontWidth[1][s]['W'], FontWidth[0][s]['W']) << s;
    EXPECT_GE(FontWidth[3][s]['W'], FontWidth[2][s]['W']) << s;
  }
  // Times metrics at 24 pixels, and the Symbol encoding of font 4.
  EXPECT_EQ(FontWidth[0][0]['W'], 23);
  EXPECT_EQ(FontWidth[0][0][' '], 6);
  EXPECT_EQ(FontWidth[4][0][0x61], 15);  // alpha
  EXPECT_EQ(FontWidth[4][0][0xF2], 7);   // integral
  EXPECT_EQ(FontWidth[4][0][0xE5], 17);  // summation
  EXPECT_EQ(FontWidth[4][0][0xD5], 20);  // product
  EXPECT_EQ(FontWidth[4][0][0xD6], 13);  // radical
  EXPECT_EQ(CharWidth(0, 0, 256), 0);
  EXPECT_EQ(CharWidth(FontUnicode + 1, 0, 'a'), 0);
  // The math face by code point: ℓ and ⋯ have advances, a missing one none.
  EXPECT_GT(CharWidth(FontUnicode, 0, 0x2113), 0);
  EXPECT_GT(CharWidth(FontUnicode, 0, 0x22EF), CharWidth(FontUnicode, 0, 0x2113));
  EXPECT_EQ(CharWidth(FontUnicode, 0, 0xE000), 0);  // private use: no glyph
  EXPECT_EQ(CharWidth(FontUnicode, NumSizes, 0x2113), 0);
}

// A width query that fails leaves every code at the size's height.
TEST_F(FontSet, FailedWidthQueryUsesHeight) {
  HPS saved = hpsMemory;
  hpsMemory = 0;
  GetFontWidths(2, 1);
  hpsMemory = saved;
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "Unknown Error !");
  EXPECT_EQ(headless::Boxes[0].text, "Unable to get font widths via GpiQueryWiadthTable, using width=18");
  EXPECT_EQ(headless::Boxes[0].style, MB_OK | MB_ERROR);
  for (int c = 0; c < 254; ++c) ASSERT_EQ(FontWidth[2][1][c], 18) << c;
  EXPECT_EQ(FontWidth[2][1][254], 0);
  EXPECT_EQ(Width255(2, 1), 18);
}

// Without an off-screen space nothing is created and nothing is shown.
TEST_F(FontSet, NoMemorySpaceCreatesNothing) {
  HPS saved = hpsMemory;
  hpsMemory = 0;
  EXPECT_EQ(GetVurkFonts(), 0);
  hpsMemory = saved;
  EXPECT_STREQ(FontName, "Times New Roman");
  EXPECT_TRUE(headless::Boxes.empty());
  EXPECT_FALSE(Defined(0, 0));
}

// A family without a bold face: the normal face is made, the bold one fails
// at its first size and the font set stops there.
TEST_F(FontSet, MissingBoldFaceStopsTheSet) {
  const std::string family = "Vurkmade Serif";
  platform::SetFontConfigFile(platformtest::MakeFontConfig("font_nobold", family, false, true).c_str());
  std::strcpy(FontName, family.c_str());
  EXPECT_EQ(GetVurkFonts(), 0);
  EXPECT_EQ(BoxTexts("Unable to load current font:"), std::vector<std::string>{"24.Vurkmade Serif Bold"});
  EXPECT_EQ(headless::Boxes.at(0).style, MB_OK | MB_ERROR);
  for (long s = 0; s < NumSizes; ++s) {
    EXPECT_TRUE(Defined(4, s));
    EXPECT_TRUE(Defined(0, s));
    EXPECT_GT(FontWidth[0][s]['a'], 0);
    EXPECT_FALSE(Defined(2, s));
    EXPECT_FALSE(Defined(3, s));
    EXPECT_EQ(FontWidth[1][s]['a'], 0);  // the failing size is not measured either
    EXPECT_EQ(FontWidth[2][s]['a'], 0);
    EXPECT_EQ(FontWidth[3][s]['a'], 0);
  }
  EXPECT_FALSE(Defined(1, 1));
}

// Without the symbol face: four notices, and the text faces are made anyway.
TEST_F(FontSet, MissingSymbolFaceGivesFourNotices) {
  const std::string family = "Vurkmade Serif";
  platform::SetFontConfigFile(platformtest::MakeFontConfig("font_nosymbol", family, true, false).c_str());
  std::strcpy(FontName, family.c_str());
  EXPECT_EQ(GetVurkFonts(), 1);
  const std::vector<std::string> want = {"24.Symbol Set", "18.Symbol Set", "14.Symbol Set", "10.Symbol Set"};
  EXPECT_EQ(BoxTexts("Unable to load current font:"), want);
  for (long f = 0; f < NumFonts; ++f)
    for (long s = 0; s < NumSizes; ++s) {
      EXPECT_TRUE(Defined(f, s)) << f << "," << s;
      EXPECT_GE(FontWidth[f][s][0], 1);
    }
  EXPECT_GT(FontWidth[4][0]['a'], 0);  // measured from the fallback font
}

// A family whose styled names do not fit the 32-byte face-name field is
// still found whole, through the enumeration's match number.
TEST_F(FontSet, LongFamilyNameLoads) {
  const std::string family = "Vurkmade Serif Long Family Name";  // 31 characters
  platform::SetFontConfigFile(platformtest::MakeFontConfig("font_longname", family, true, true).c_str());
  std::strcpy(FontName, family.c_str());
  EXPECT_EQ(GetVurkFonts(), 1);
  EXPECT_TRUE(headless::Boxes.empty()) << headless::Boxes[0].text;
  struct Case { long font; const char* style; };
  const Case cases[] = {{0, ""}, {1, " Bold"}, {2, " Italic"}, {3, " Bold Italic"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(GpiSetCharSet(hpsMemory, FontLcid(c.font, 0)));
    FONTMETRICS fm{};
    ASSERT_TRUE(GpiQueryFontMetrics(hpsMemory, sizeof fm, &fm));
    EXPECT_EQ(std::string(fm.szFacename), std::string("Liberation Serif") + c.style) << c.font;
  }
}

// The test hook reports a face missing on the system configuration too;
// the notice for the bold italic face carries the family and the style.
TEST_F(FontSet, MissingFaceHook) {
  struct Case { const char* face; int result; std::vector<std::string> texts; };
  const Case cases[] = {
      {"Symbol Set", 1, {"24.Symbol Set", "18.Symbol Set", "14.Symbol Set", "10.Symbol Set"}},
      {"Times New Roman", 0, {"24.Times New Roman"}},
      {"Times New Roman Italic", 0, {"24.Times New Roman Italic"}},
      {"Times New Roman Bold Italic", 0, {"24.Times New Roman Bold Italic"}},
  };
  for (const Case& c : cases) {
    headless::Reset();
    platform::SetMissingFace(c.face);
    std::strcpy(FontName, "Times New Roman");
    EXPECT_EQ(GetVurkFonts(), c.result) << c.face;
    EXPECT_EQ(BoxTexts("Unable to load current font:"), c.texts) << c.face;
  }
  platform::SetMissingFace(nullptr);
  headless::Reset();
  Resolution = 300;
  CalcNewResolution();
  platform::SetMissingFace("Times New Roman Bold");
  EXPECT_EQ(GetVurkFonts(), 0);
  EXPECT_EQ(BoxTexts("Unable to load current font:"), std::vector<std::string>{"96.Times New Roman Bold"});
}

// The enumeration counts a face once when it is installed, by the same rule
// as the exact match of logical-font creation.
TEST_F(FontSet, EnumerationAndExactMatch) {
  struct Case { const char* face; LONG count; LONG match; };
  const Case cases[] = {
      {"Times New Roman", 1, FONT_MATCH},        {"Times New Roman Bold Italic", 1, FONT_MATCH},
      {"Liberation Serif Bold", 1, FONT_MATCH},  {"Symbol Set", 1, FONT_MATCH},
      {"Vurk No Such Family", 0, FONT_DEFAULT},  {"", 0, FONT_DEFAULT},
  };
  for (const Case& c : cases) {
    LONG req = 0;
    EXPECT_EQ(GpiQueryFonts(hpsMemory, QF_PUBLIC, c.face, &req, 0, nullptr), c.count) << c.face;
    FATTRS fat{};
    std::strncpy(fat.szFacename, c.face, FACESIZE - 1);
    EXPECT_EQ(GpiCreateLogFont(hpsMemory, nullptr, 200, &fat), c.match) << c.face;
  }
  LONG req = 1;
  FONTMETRICS fm{};
  EXPECT_EQ(GpiQueryFonts(hpsMemory, QF_PUBLIC, "Times New Roman Italic", &req, sizeof fm, &fm), 0);
  EXPECT_EQ(req, 1);
  EXPECT_STREQ(fm.szFacename, "Times New Roman Italic");
  EXPECT_STREQ(fm.szFamilyname, "Times New Roman");
  EXPECT_GT(fm.lMatch, 0);
  FATTRS fat{};
  EXPECT_EQ(GpiCreateLogFont(hpsMemory, nullptr, 0, &fat), GPI_ERROR);
  EXPECT_EQ(GpiCreateLogFont(hpsMemory, nullptr, 255, &fat), GPI_ERROR);
  EXPECT_TRUE(GpiDeleteSetId(hpsMemory, 200));
  EXPECT_FALSE(GpiDeleteSetId(hpsMemory, 200));
}

// A made-up family in a test configuration: its one face is exact, its bold
// is not, even though fontconfig hands out the regular face for it.
TEST_F(FontSet, StyleMustMatch) {
  platform::SetFontConfigFile(platformtest::MakeFontConfig("font_style", "Vurkmade Serif", false, false).c_str());
  struct Case { const char* face; LONG count; };
  const Case cases[] = {{"Vurkmade Serif", 1}, {"Vurkmade Serif Bold", 0}, {"Vurkmade Serif Italic", 0},
                        {"Times New Roman", 0}, {"Symbol Set", 0}};
  for (const Case& c : cases) {
    LONG req = 0;
    EXPECT_EQ(GpiQueryFonts(hpsMemory, QF_PUBLIC, c.face, &req, 0, nullptr), c.count) << c.face;
  }
}

// Font 4 draws the Symbol encoding: its 0x61 is alpha, not the Latin a.
TEST_F(FontSet, SymbolCodeDrawsSymbolGlyph) {
  Drawing latin(40, 40), symbol(40, 40);
  EXPECT_EQ(latin.Draw("Times New Roman", 24, 24, 5, 10, "a"), FONT_MATCH);
  EXPECT_EQ(symbol.Draw("Symbol Set", 24, 24, 5, 10, "a"), FONT_MATCH);
  Ink a = platformtest::InkOf(latin.hbm), alpha = platformtest::InkOf(symbol.hbm);
  EXPECT_GT(a.count, 20);
  EXPECT_GT(alpha.count, 20);
  EXPECT_NE(latin.Bits(), symbol.Bits());
  EXPECT_GT(alpha.Width(), a.Width());  // alpha is wider than a
  platformtest::WritePBM(latin.hbm, testenv::ScratchDir("font_glyphs_a") + "/latin_a.pbm");
  platformtest::WritePBM(symbol.hbm, testenv::ScratchDir("font_glyphs_alpha") + "/symbol_61.pbm");
}

// Base line: ink of 'x' starts at the row of the point and goes up; 'p'
// descends below it; the advance moves the pen by the width-table value.
TEST_F(FontSet, BaseLineAndAdvance) {
  Drawing x(60, 40);
  x.Draw("Times New Roman", 24, 24, 5, 10, "x");
  Ink ix = platformtest::InkOf(x.hbm);
  EXPECT_EQ(ix.yMin, 10);
  EXPECT_GT(ix.yMax, 15);
  Drawing p(60, 40);
  p.Draw("Times New Roman", 24, 24, 5, 10, "p");
  EXPECT_LT(platformtest::InkOf(p.hbm).yMin, 10);
  Drawing two(80, 40);
  two.Draw("Times New Roman", 24, 24, 5, 10, "ll");
  Drawing one(80, 40);
  one.Draw("Times New Roman", 24, 24, 5, 10, "l");
  LONG adv = one.Advance('l');
  EXPECT_GT(adv, 0);
  EXPECT_EQ(platformtest::InkOf(two.hbm).xMax, platformtest::InkOf(one.hbm).xMax + adv);
}

// A stretched character box: same advance and width, taller ink.
TEST_F(FontSet, StretchedGlyphKeepsWidth) {
  struct Case { const char* face; unsigned char code; };
  const Case cases[] = {{"Times New Roman", '('}, {"Symbol Set", 0xF2}, {"Symbol Set", 0xE5}};
  for (const Case& c : cases) {
    Drawing plain(60, 100), tall(60, 100);
    std::string s(1, (char)c.code);
    plain.Draw(c.face, 24, 24, 10, 30, s);
    tall.Draw(c.face, 24, 60, 10, 30, s);
    Ink a = platformtest::InkOf(plain.hbm), b = platformtest::InkOf(tall.hbm);
    EXPECT_EQ(plain.Advance(c.code), tall.Advance(c.code)) << c.face << " " << (int)c.code;
    EXPECT_NEAR(a.Width(), b.Width(), 1) << c.face << " " << (int)c.code;
    EXPECT_GT(b.Height(), a.Height() * 2) << c.face << " " << (int)c.code;
    if (c.code == 0xF2) {
      platformtest::WritePBM(plain.hbm, testenv::ScratchDir("font_stretch") + "/integral_24x24.pbm");
      platformtest::WritePBM(tall.hbm, testenv::BuildDir() + "/test-scratch/font_stretch/integral_24x60.pbm");
    }
  }
}

}  // namespace

namespace {
// Many character boxes (a growing bracket at every height, here a code with no
// glyph so that nothing is rasterised) fill the glyph cache's tables until it
// starts afresh; glyphs drawn after that are the same as before.
TEST(GlyphCache, StartsAfreshAndStillDraws) {
  platformtest::ResetPlatform();
  Drawing before(60, 60), after(60, 60), many(60, 60);
  before.Draw("Times New Roman", 24, 24, 10, 20, "xW(");
  for (int h = 1; h <= 5000; ++h) many.Draw("Times New Roman", 24, h, 0, 0, "\x01");
  after.Draw("Times New Roman", 24, 24, 10, 20, "xW(");
  EXPECT_EQ(platformtest::InkOf(many.hbm).count, 0);
  platform::BitmapView a, b;
  ASSERT_TRUE(platform::ViewBitmap(before.hbm, &a));
  ASSERT_TRUE(platform::ViewBitmap(after.hbm, &b));
  EXPECT_GT(platformtest::InkOf(before.hbm).count, 50);
  EXPECT_EQ(std::memcmp(a.bits, b.bits, (size_t)a.stride * a.height), 0);
}
}  // namespace

namespace {

// Every width of the screen tables and of another resolution's metrics.
std::vector<long> AllWidths(const Metrics& m) {
  std::vector<long> out;
  for (unsigned f = 0; f < NumFonts; ++f)
    for (unsigned s = 0; s < NumSizes; ++s)
      for (unsigned c = 0; c <= 255; ++c) out.push_back(m.W(f, s, c));
  return out;
}

}  // namespace

// Widths measured on demand are the widths a whole measurement gives, at the
// screen's resolution and at an export's; until asked for, an entry is not
// measured, and the notices of a failing font still come when the fonts are made.
TEST_F(FontSet, LazyWidthsEqualTheWholeMeasurement) {
  ASSERT_EQ(GetVurkFonts(), 1);
  const std::vector<long> eager = AllWidths(ScreenMetrics()), eager300 = AllWidths(MetricsAt(300));
  LazyWidths = true;
  ASSERT_EQ(GetVurkFonts(), 1);
  EXPECT_EQ(FontWidth[0][0]['W'], Unmeasured);
  EXPECT_EQ(CharWidth(0, 0, 'W'), 23);
  EXPECT_EQ(FontWidth[0][0]['W'], 23);
  EXPECT_EQ(FontWidth[0][0]['V'], Unmeasured);
  EXPECT_EQ(AllWidths(ScreenMetrics()), eager);
  EXPECT_EQ(AllWidths(MetricsAt(300)), eager300);
  EXPECT_EQ(CharWidth(2, 1, 254), 0);
  LazyWidths = false;
  EXPECT_TRUE(headless::Boxes.empty());
}

// Without the math face: one notice naming it, the five faces made as ever,
// and the signs beyond them measured from the fallback face without a crash.
TEST_F(FontSet, MissingMathFaceGivesOneNotice) {
  platform::SetMissingFace(MathFaceName);
  std::strcpy(FontName, "Times New Roman");
  EXPECT_EQ(GetVurkFonts(), 1);
  EXPECT_EQ(BoxTexts("Unable to load current font:"), std::vector<std::string>{"24.TeX Gyre Termes Math"});
  for (long f = 0; f < NumFonts; ++f) EXPECT_TRUE(Defined(f, 0)) << f;
  EXPECT_GE(CharWidth(FontUnicode, 0, 0x2113), 0);
  platform::SetMissingFace(nullptr);
  headless::Reset();
  EXPECT_EQ(GetVurkFonts(), 1);
  EXPECT_TRUE(headless::Boxes.empty());
  EXPECT_GT(CharWidth(FontUnicode, 0, 0x2113), 0);
}
