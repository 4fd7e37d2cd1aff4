// Screen renderer with the real fonts and drawing layer: the image size, the
// figures (fraction bar, stroke counts of bars, accents and radicals,
// stretched brackets), repeated redraws, the copy into the window with its
// scroll offsets, and the paint request.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "platform/pmwin.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/Select.h"
#include "editor/structs.h"
#include "platform/pmgpi.h"
#include "support/platform_support.h"
#include "support/render_support.h"
#include "support/treebuild.h"

namespace {

using rendertest::InkIn;
using tb::Char;
using tb::Line;

class Render : public rendertest::RenderFixture {};

TEST_F(Render, EmptyFormulaGivesA16By26ImageWithoutInk) {
  HBITMAP hbm = Draw({tb::Empty()});
  platform::BitmapView v;
  ASSERT_TRUE(platform::ViewBitmap(hbm, &v));
  EXPECT_EQ(v.width, 16);
  EXPECT_EQ(v.height, 26);
  EXPECT_EQ(EqView.image.xLeft, 0);
  EXPECT_EQ(EqView.image.yBottom, 0);
  EXPECT_EQ(EqView.image.xRight, 16);
  EXPECT_EQ(EqView.image.yTop, 26);
  EXPECT_EQ(platformtest::InkOf(hbm).count, 0);
}

TEST_F(Render, ImageWidthPassesTheNextMultipleOf8) {
  struct Case {
    int cx, width;
  } cases[] = {{1, 8}, {12, 16}, {15, 16}, {16, 24}, {17, 24}, {23, 24}, {24, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cx);
    FontWidth[0][0]['x'] = c.cx;
    HBITMAP hbm = Draw({Line({Char('x')})});
    EXPECT_EQ(EqView.size.cx, c.cx);
    platform::BitmapView v;
    ASSERT_TRUE(platform::ViewBitmap(hbm, &v));
    EXPECT_EQ(v.width, c.width);
    EXPECT_EQ(v.height, 23 + 3);
  }
}

TEST_F(Render, EachRedrawReleasesTheOldImage) {
  Draw({tb::Empty()});
  HBITMAP first = EqView.bitmap;
  Draw({tb::Empty()});
  EXPECT_NE(EqView.bitmap, first);
  platform::BitmapView v;
  EXPECT_FALSE(platform::ViewBitmap(first, &v));
  EXPECT_EQ(platform::BitmapOfPS(hpsMemory), EqView.bitmap);
}

TEST_F(Render, FractionBarAt100DpiIsTwoRowsEightAboveTheBaseLine) {
  ItemStruct* fr = tb::Fraction(Line({Char('1')}), Line({Char('2')}));
  LineStruct* l = Line({Char('a'), fr});
  HBITMAP hbm = Draw({l});
  const int base = EqView.image.yTop + l->Ypos;  // the base line's image row
  const int x0 = l->Xpos + fr->Xpos + 2, x1 = l->Xpos + fr->Xpos + fr->Width - 2;
  const int span = x1 - x0 + 1;
  EXPECT_EQ(InkIn(hbm, x0, base + 8, x1, base + 8), span);
  EXPECT_EQ(InkIn(hbm, x0, base + 7, x1, base + 7), span);
  EXPECT_EQ(InkIn(hbm, x0, base + 9, x1, base + 9), 0);
  EXPECT_EQ(InkIn(hbm, x0, base + 6, x1, base + 6), 0);
  // The bar stops f short of both ends of the item.
  EXPECT_EQ(InkIn(hbm, x0 - 1, base + 7, x0 - 1, base + 8), 0);
  EXPECT_EQ(InkIn(hbm, x1 + 1, base + 7, x1 + 1, base + 8), 0);
}

// At 100 dpi a dot is a thick stroke 2 pixels long whose top row lies d = 2
// below the top of the character's height; the two dots of a double dot are
// as long, 2f and f either side of the centre c = X + Width / 2.
TEST_F(Render, DotAccentsAt100Dpi) {
  struct Case {
    unsigned accent;
    std::vector<int> columns;  // ink columns relative to c
  } cases[] = {{AccentDot, {-1, 0}}, {AccentDoubleDot, {-4, -3, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accent);
    ItemStruct* ch = Char(' ', SizeLarge, FontNormal, c.accent);  // spaces: only the dots are ink
    LineStruct* l = Line({Char(' '), ch});
    HBITMAP hbm = Draw({l});
    const int base = EqView.image.yTop + l->Ypos, cx = l->Xpos + ch->Xpos + ch->Width / 2;
    const int yd = base + ch->Height - 2;
    EXPECT_EQ(platformtest::InkOf(hbm).count, 2 * (int)c.columns.size());
    for (int dx : c.columns) {
      EXPECT_TRUE(rendertest::IsInk(hbm, cx + dx, yd)) << dx;
      EXPECT_TRUE(rendertest::IsInk(hbm, cx + dx, yd - 1)) << dx;
    }
  }
}

TEST_F(Render, FractionWithoutBarDrawsNoBar) {
  ItemStruct* fr = tb::Fraction(Line({Char('1')}), Line({Char('2')}), SizeLarge, false);
  LineStruct* l = Line({fr});
  HBITMAP hbm = Draw({l});
  const int base = EqView.image.yTop + l->Ypos;
  EXPECT_EQ(InkIn(hbm, 2, base + 7, fr->Width - 2, base + 8), 0);
  EXPECT_GT(platformtest::InkOf(hbm).count, 0);
}

// Bars over a line, fraction bars and radical bars are n parallel one-pixel
// strokes, n = H(size) x dpimult / H(3). Spaces keep glyph ink out of the
// counted column.
TEST_F(Render, StrokeCountsBySizeAndResolution) {
  struct Case {
    unsigned dpi;
    int counts[4];
  } cases[] = {{100, {2, 1, 1, 1}}, {300, {9, 7, 5, 4}}};
  for (const Case& c : cases) {
    SetWorkingResolution(c.dpi);
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE(testing::Message() << c.dpi << " dpi, size " << s);
      {
        ItemStruct* a = tb::LineAccent(AccentBar, Line(tb::Text("  ", s)), s);
        LineStruct* l = Line({a});
        HBITMAP hbm = Draw({l});
        const int x = l->Xpos + a->Xpos + a->Width / 2;
        EXPECT_EQ(InkIn(hbm, x, 0, x, EqView.image.yTop - 1), c.counts[s]) << "line accent";
      }
      {
        ItemStruct* fr = tb::Fraction(Line(tb::Text(" ", s)), Line(tb::Text(" ", s)), s);
        LineStruct* l = Line({fr});
        HBITMAP hbm = Draw({l});
        const int x = l->Xpos + fr->Xpos + (int)forhold;  // left end of the bar, left of the parts
        EXPECT_EQ(InkIn(hbm, x, 0, x, EqView.image.yTop - 1), c.counts[s]) << "fraction bar";
      }
      {
        LineStruct* radicand = Line(tb::Text("  ", s));
        ItemStruct* r = tb::Root(tb::Empty(SizeScript), radicand, s);
        LineStruct* l = Line({r});
        HBITMAP hbm = Draw({l});
        const int x = radicand->Xpos + 2;  // absolute after drawing; over the radicand
        EXPECT_EQ(InkIn(hbm, x, 0, x, EqView.image.yTop - 1), c.counts[s]) << "radical";
      }
    }
  }
}

// Ink columns of the glyphs either side of a bracket's content.
struct BracketInk {
  rendertest::Box left, right, content;
};
BracketInk InkAround(HBITMAP hbm, const LineStruct* l, const ItemStruct* b) {
  const LineStruct* p3 = b->ItemPtr3;
  const int contentL = p3->Xpos, contentR = p3->Xpos + p3->Width;  // absolute after drawing
  BracketInk ink;
  ink.left = rendertest::InkBox(hbm, l->Xpos + b->Xpos, contentL - 1);
  ink.right = rendertest::InkBox(hbm, contentR, l->Xpos + b->Xpos + b->Width - 1);
  ink.content = rendertest::InkBox(hbm, contentL, contentR - 1);
  return ink;
}

TEST_F(Render, BracketPairAroundATallFractionStretchesBothGlyphs) {
  ItemStruct* fr = tb::Fraction(Line({tb::Fraction(Line({Char('a')}), Line({Char('b')}))}), Line({Char('c')}));
  ItemStruct* b = tb::Brackets(Line({fr}));
  LineStruct* l = Line({Char('x'), b});
  HBITMAP hbm = Draw({l});
  ASSERT_GT(b->Height, 3 * Heights[0]);
  BracketInk ink = InkAround(hbm, l, b);
  ASSERT_GT(ink.left.count, 0);
  ASSERT_GT(ink.right.count, 0);
  // Both glyphs as tall as the item (a bracket's ink is most of its em box), and equal.
  for (const rendertest::Box& g : {ink.left, ink.right}) {
    EXPECT_GE(g.Height(), b->Height * 8 / 10);
    EXPECT_LE(g.Height(), b->Height * 13 / 10);
  }
  EXPECT_LE(std::abs(ink.left.Height() - ink.right.Height()), 2);
  // They enclose the content: reach over its top and under its bottom.
  EXPECT_GE(ink.left.yMax, ink.content.yMax - 2);
  EXPECT_LE(ink.left.yMin, ink.content.yMin + 2);
  EXPECT_GE(ink.right.yMax, ink.content.yMax - 2);
  EXPECT_LE(ink.right.yMin, ink.content.yMin + 2);
}

TEST_F(Render, SingleBracketDrawsOnlyTheOpeningGlyph) {
  ItemStruct* b = tb::Brackets(Line({tb::Fraction(Line({Char('a')}), Line({Char('b')}))}), '{', 0);
  LineStruct* l = Line({b, Char('y')});
  HBITMAP hbm = Draw({l});
  BracketInk ink = InkAround(hbm, l, b);
  EXPECT_GT(ink.left.count, 0);
  EXPECT_GE(ink.left.Height(), b->Height * 8 / 10);
  EXPECT_EQ(ink.right.count, 0);  // the item ends right after its content
  EXPECT_EQ(b->Width, b->ItemPtr3->Width + FontWidth[4][0]['{']);
}

TEST_F(Render, IntegralSignIsStretchedAndLowered) {
  // The sign reaches from above the upper limit's base line to below the integrand.
  LineStruct* body = Line({tb::Fraction(Line({Char('a')}), Line({Char('b')}))});
  ItemStruct* in = tb::Integral(Line({Char('1', SizeSmall)}), Line({Char('0', SizeSmall)}), body);
  LineStruct* l = Line({in});
  HBITMAP hbm = Draw({l});
  const int g = FontWidth[4][0][GlyphIntegral];
  rendertest::Box sign = rendertest::InkBox(hbm, l->Xpos + in->Xpos, l->Xpos + in->Xpos + g - 1);
  EXPECT_GE(sign.Height(), in->Height * 8 / 10);
  const int base = EqView.image.yTop + l->Ypos;
  // y' = base - Ymin + H/4 - d - 0.3 H: the sign's foot is near the integrand's bottom.
  const int foot = (int)(base - body->Ymin + in->Height / 4 - 2 - 0.3 * in->Height);
  EXPECT_LT(sign.yMin, foot);
  EXPECT_LE(sign.yMin, base - body->Ymin);
  EXPECT_GE(sign.yMax, base + body->Ytop);
}

// The integral sign is the bracket rule's glyph lowered by 0.3 of its height,
// the point's y truncated as a whole: the same glyph drawn at the bracket's
// point is the sign's ink moved up by exactly that much.
TEST_F(Render, IntegralSignIsABracketGlyphLoweredBy0_3OfItsHeight) {
  using namespace tb;
  LineStruct* body = Line({Fraction(Line({Char('a')}), Line({Char('b')}))});
  ItemStruct* in = tb::Integral(Line({Char('1', SizeSmall)}), Line({Char('0', SizeSmall)}), body);
  // Tall brackets after it leave room above and below the sign.
  ItemStruct* tall = Brackets(Line({Fraction(Line({Fraction(Line({Char('a')}), Line({Char('b')}))}),
                                             Line({Fraction(Line({Char('c')}), Line({Char('d')}))}))}));
  LineStruct* l = Line({in, tall});
  HBITMAP hbm = Draw({l});
  const int x = l->Xpos + in->Xpos, g = FontWidth[4][0][GlyphIntegral];
  const rendertest::Box sign = rendertest::InkBox(hbm, x, x + g - 1);
  ASSERT_GT(sign.count, 0);
  const int yBracket = EqView.image.yTop + l->Ypos - body->Ymin + in->Height / 4 - (int)dpiforhold;
  const int drop = yBracket - (int)(yBracket - 0.3 * in->Height);
  ASSERT_GT(sign.yMin, 0);  // not clipped
  WinFillRect(hpsMemory, &EqView.image, CLR_BACKGROUND);
  SIZEF box = {MAKEFIXED(Heights[0], 0), MAKEFIXED(in->Height, 0)};
  GpiSetCharBox(hpsMemory, &box);
  GpiSetCharSet(hpsMemory, FontLcid(FontGreek, SizeLarge));
  POINTL at = {x, yBracket};
  const char glyph = (char)GlyphIntegral;
  GpiCharStringAt(hpsMemory, &at, 1, &glyph);
  const rendertest::Box bracket = rendertest::InkBox(hbm, x, x + g - 1);
  ASSERT_LT(bracket.yMax, EqView.image.yTop - 1);  // not clipped
  EXPECT_EQ(bracket.count, sign.count);
  EXPECT_EQ(bracket.yMin - sign.yMin, drop);
  EXPECT_EQ(bracket.yMax - sign.yMax, drop);
  EXPECT_EQ(drop, (int)std::ceil(0.3 * in->Height));
}

// A formula with every item type, nested.
LineStruct* EverythingLine() {
  using namespace tb;
  return Line(Join({
      {Char('x'), Script(Line({Char('2', SizeSmall)}), Line({Char('i', SizeSmall)}))},
      {Fraction(Line({Char('1')}), Line({Root(Line({Char('3', SizeSmall)}), Line({Char('y')}))}))},
      {tb::Integral(Line({Char('b', SizeSmall)}), Line({Char('a', SizeSmall)}), Line({Char('f')}))},
      {Summa(Empty(SizeSmall), Line(Text("k=1", SizeSmall)), Line({Char('k')}), SizeLarge, GlyphProduct)},
      {Lim(Line({Char('n', SizeSmall)}), Line({Char('z')}))},
      {Matrix(2, 2, {Line({Char('a')}), Empty(), Line({LineAccent(AccentHat, Line({Char('v')}))}), Empty()})},
      {Brackets(Line({Char('q'), Script(nullptr, Line({Char('j', SizeSmall)}))})),
       Script(Line({Char('n', SizeSmall)}), nullptr)},
      {Brackets(Line({Char('w', SizeSmall, FontBold, AccentDoubleDot)}), '{', 0)},
      {LineAccent(AccentArrow, Line(Text("AB"))), LineAccent(AccentCheck, Line({Char('c', SizeLarge, 0, AccentDot)}))},
  }));
}

std::vector<uint8_t> Pixels(HBITMAP hbm) {
  platform::BitmapView v;
  if (!platform::ViewBitmap(hbm, &v)) return {};
  return std::vector<uint8_t>(v.bits, v.bits + (size_t)v.stride * v.height);
}

TEST_F(Render, TwoRedrawsAfterLayoutAreIdentical) {
  tb::Install({EverythingLine(), tb::Empty(), EverythingLine()});
  CalcFormular();
  DrawView(EqView, 0);
  const std::vector<uint8_t> first = Pixels(EqView.bitmap);
  const std::vector<long> absolute = tb::Geometry();
  CalcFormular();
  DrawView(EqView, 0);
  EXPECT_EQ(Pixels(EqView.bitmap), first);
  EXPECT_EQ(tb::Geometry(), absolute);
  EXPECT_GT(platformtest::InkOf(EqView.bitmap).count, 500);
}

// Drawing reads the display list and leaves the tree's relative positions
// alone; the list holds the absolute ones (a sub-line's offset added to the
// line above it).
TEST_F(Render, DrawingLeavesRelativePositionsAndTheListHoldsAbsoluteOnes) {
  LineStruct* sup = Line({Char('2', SizeSmall)});
  ItemStruct* script = tb::Script(sup, nullptr);
  LineStruct* l2 = Line({Char('x'), script});
  tb::Install({Line({Char('a')}), l2});
  CalcFormular();
  const int relY = sup->Ypos, relX = sup->Xpos, lineY = l2->Ypos;
  DrawView(EqView, 0);
  EXPECT_EQ(l2->Ypos, lineY);
  EXPECT_EQ(sup->Ypos, relY);
  EXPECT_EQ(sup->Xpos, relX);
  const ItemBox* two = FindBox(ViewList(EqView), sup->FirstItem);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->y, lineY + relY);
  EXPECT_EQ(two->x, l2->Xpos + relX);
  const ItemBox* sc = FindBox(ViewList(EqView), script);
  ASSERT_NE(sc, nullptr);
  EXPECT_LT(two - ViewList(EqView).boxes.data(), sc - ViewList(EqView).boxes.data());  // nested lines first
}

TEST_F(Render, OutOfRangeMatrixAndOddCodesDoNotCrash) {
  ItemStruct* tall = tb::Matrix(12, 11, {});
  ItemStruct* shortChain = tb::Matrix(2, 2, {});
  shortChain->Value = 40;
  shortChain->Parentes = 1000;
  ItemStruct* odd = Char(255);
  ItemStruct* unknown = Char('u');
  unknown->Type = 1;  // never produced; drawn as nothing
  ItemStruct* badSize = Char('v');
  badSize->Size = 9;
  Draw({Line({tall, shortChain, odd, unknown, badSize})});
  EXPECT_GT(EqView.size.cx, 0);
}

// Random trees of every item type, nested, with now and then a field out of
// range (size, font, accent, code, matrix shape, an unknown type): layout and
// redraw never read outside a table (run under the sanitizer build), and two
// redraws after a layout pass agree.
class RandomTrees {
 public:
  explicit RandomTrees(unsigned seed) : rng_(seed) {}
  std::vector<LineStruct*> Formula() {
    std::vector<LineStruct*> lines;
    for (int n = 1 + R(3); n > 0; --n) lines.push_back(Mutated(RandLine(0, R(4) == 0 ? R(4) : 0)));
    return lines;
  }

 private:
  int R(int n) { return (int)(rng_() % (unsigned)n); }
  LineStruct* RandLine(int depth, int size) {
    tb::Items items;
    for (int n = R(5); n > 0; --n) items.push_back(RandItem(depth, size));
    return Line(items, R(4) == 0 ? R(4) : -1);
  }
  ItemStruct* RandItem(int depth, int size) {
    const int sub = size < SizeScript ? size + 1 : SizeScript;
    auto L = [&](int s) { return RandLine(depth + 1, s); };
    switch (depth > 3 ? 0 : R(12)) {
      case 1: return tb::Script(R(3) ? L(sub) : nullptr, R(2) ? L(sub) : nullptr, size);
      case 2: return tb::Fraction(L(size), L(size), size, R(2));
      case 3: return tb::Root(L(sub), L(size), size);
      case 4: return tb::Integral(L(sub), L(sub), L(size), size);
      case 5: return tb::Summa(L(sub), L(sub), L(size), size, R(2) ? GlyphSumma : GlyphProduct);
      case 6: return tb::Lim(L(sub), L(size), size);
      case 7: {
        const unsigned rows = 1 + R(4), cols = 1 + R(4);
        std::vector<LineStruct*> cells;
        for (unsigned i = 0; i < rows * cols; ++i) cells.push_back(L(size));
        return tb::Matrix(rows, cols, cells);
      }
      case 8: return tb::LineAccent(1 + R(4), L(size), size);
      case 9: {
        const unsigned open[] = {'(', '[', '{'}, close[] = {')', ']', '}', 0};
        return tb::Brackets(L(size), open[R(3)], close[R(4)], size);
      }
      default: return Char(R(256), size, R(5), R(4) == 0 ? AccentDot + R(2) : 0);
    }
  }
  LineStruct* Mutated(LineStruct* line) {
    for (ItemStruct* it = line ? line->FirstItem : nullptr; it; it = it->NextItem) {
      if (it->Type == TypeMatrix)
        for (LineStruct* c = it->ItemPtr1; c; c = c->NextLine) Mutated(c);
      else
        for (LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3}) Mutated(sub);
      if (R(15)) continue;
      switch (R(6)) {
        case 0: it->Size = R(12) - 2; break;
        case 1: it->Font = R(8); break;
        case 2: it->Accent = R(9); break;
        case 3: it->Value = R(400); break;
        case 4:
          if (it->Type == TypeChar) it->Type = R(2) ? 1 : 200;
          break;
        default:
          if (it->Type == TypeMatrix) it->Value = R(15), it->Parentes = R(15);
          else it->Parentes = R(300);
      }
    }
    return line;
  }
  std::mt19937 rng_;
};

TEST_F(Render, RandomTreesDrawSafelyAndAlike) {
  for (unsigned dpi : {100u, 300u}) {
    SetWorkingResolution(dpi);
    RandomTrees trees(dpi);
    for (int i = 0; i < 40; ++i) {
      SCOPED_TRACE(testing::Message() << dpi << " dpi, tree " << i);
      tb::Install(trees.Formula());
      CalcFormular();
      DrawView(EqView, 0);
      const std::vector<uint8_t> first = Pixels(EqView.bitmap);
      CalcFormular();
      DrawView(EqView, 0);
      ASSERT_EQ(Pixels(EqView.bitmap), first);
    }
  }
}

// --- the window copy ---------------------------------------------------------

class RenderWindow : public rendertest::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    EqView.window = platform::CreateSurfacePS(200, 100, nullptr, nullptr);
    EqView.rect = {0, 0, 200, 100};
  }
  void TearDown() override {
    GpiDestroyPS(EqView.window);
    EqView.window = 0;
    RenderFixture::TearDown();
  }
  HBITMAP Window() { return platform::BitmapOfPS(EqView.window); }
};

TEST_F(RenderWindow, ImageTopLeftLandsAtTheWindowTopLeft) {
  tb::Install({Line(tb::Text("Hx")), Line({Char('g')})});
  CalcFormular();
  DrawView(EqView, EqView.window);
  const platformtest::Ink img = platformtest::InkOf(EqView.bitmap);
  const platformtest::Ink win = platformtest::InkOf(Window());
  ASSERT_GT(img.count, 0);
  EXPECT_EQ(win.count, img.count);
  const int shift = 100 - EqView.image.yTop;  // image row top-1 shows in window row 99
  EXPECT_EQ(win.yMax, img.yMax + shift);
  EXPECT_EQ(win.yMin, img.yMin + shift);
  EXPECT_EQ(win.xMin, img.xMin);
  // Pixel for pixel: black in the image is black in the window.
  for (int y = 0; y < EqView.image.yTop; ++y)
    for (int x = 0; x < EqView.image.xRight; ++x)
      ASSERT_EQ(rendertest::IsInk(EqView.bitmap, x, y), rendertest::IsInk(Window(), x, y + shift)) << x << "," << y;
}

TEST_F(RenderWindow, ScrollOffsetsMoveTheContent) {
  tb::Install({Line(tb::Text("Hx")), Line({Char('g')}), Line({Char('H')})});
  CalcFormular();
  DrawView(EqView, EqView.window);
  const platformtest::Ink before = platformtest::InkOf(Window());
  EqView.ySkip = Heights[0];
  CalcFormular();
  DrawView(EqView, EqView.window);
  const platformtest::Ink up = platformtest::InkOf(Window());
  EXPECT_EQ(up.yMin, before.yMin + Heights[0]);
  EqView.ySkip = 0;
  EqView.xSkip = 3;
  CalcFormular();
  DrawView(EqView, EqView.window);
  const platformtest::Ink left = platformtest::InkOf(Window());
  EXPECT_EQ(left.xMax, before.xMax - 3);
  EXPECT_EQ(left.yMin, before.yMin);
}

TEST_F(RenderWindow, OffScreenRedrawLeavesTheWindowAlone) {
  Draw({Line({Char('H')})});  // DrawView(EqView, 0)
  EXPECT_EQ(platformtest::InkOf(Window()).count, 0);
  CalcFormular();
  DrawView(EqView, EqView.window);
  EXPECT_GT(platformtest::InkOf(Window()).count, 0);
  // Without a window presentation space the copy is skipped.
  HPS keep = EqView.window;
  EqView.window = 0;
  CalcFormular();
  DrawView(EqView, keep);
  EqView.window = keep;
}

TEST_F(RenderWindow, RedrawClearsWhatTheWindowShowedBefore) {
  Draw({Line(tb::Text("HHHHHH"))});
  CalcFormular();
  DrawView(EqView, EqView.window);
  const int wide = platformtest::InkOf(Window()).xMax;
  Draw({Line({Char('.')})});
  CalcFormular();
  DrawView(EqView, EqView.window);
  EXPECT_LT(platformtest::InkOf(Window()).xMax, wide / 2);
}

HPS paintTarget = 0;
int paintsEnded = 0;
RECTL paintAsked{};
HPS TestBeginPaint(HWND, RECTL* update) {
  paintAsked = *update;
  return paintTarget;
}
void TestEndPaint(HPS hps) {
  if (hps == paintTarget) ++paintsEnded;
}

TEST_F(RenderWindow, PaintCopiesTheLastImageWithoutRedrawing) {
  tb::Install({Line(tb::Text("Hx"))});
  CalcFormular();
  DrawView(EqView, 0);
  const platformtest::Ink img = platformtest::InkOf(EqView.bitmap);
  // Without hooks: into EqView.window over EqView.rect.
  PaintView(EqView, EqHD);
  platformtest::Ink win = platformtest::InkOf(Window());
  EXPECT_EQ(win.count, img.count);
  // With the window layer's hooks: into the paint presentation space.
  paintTarget = platform::CreateSurfacePS(200, 100, nullptr, nullptr);
  BeginPaintHook = TestBeginPaint;
  EndPaintHook = TestEndPaint;
  PaintView(EqView, EqHD);
  BeginPaintHook = nullptr;
  EndPaintHook = nullptr;
  EXPECT_EQ(paintsEnded, 1);
  EXPECT_EQ(platformtest::InkOf(platform::BitmapOfPS(paintTarget)).count, img.count);
  GpiDestroyPS(paintTarget);
}

TEST_F(RenderWindow, PaintCopiesTheRulerAboveTheDrawingRectangle) {
  // A ruler strip of solid ink 10 rows high, above a drawing rectangle 10 rows lower.
  HPS ruler = platform::CreateSurfacePS(200, 10, nullptr, nullptr);
  RECTL all = {0, 0, 200, 10};
  WinFillRect(ruler, &all, CLR_BLACK);
  hpsRuler = ruler;
  EqView.rect = {0, 0, 200, 90};
  Draw({tb::Empty()});
  Ruler = 1;
  PaintView(EqView, EqHD);
  EXPECT_EQ(InkIn(Window(), 0, 90, 199, 99), 200 * 10);
  EXPECT_EQ(InkIn(Window(), 0, 0, 199, 89), 0);
  hpsRuler = 0;
  GpiDestroyPS(ruler);
}

}  // namespace

// A formula many windows wide and high: the window's image is only the part
// in view (with a margin), yet every window pixel is what a copy from the
// whole image gives, wherever the view is scrolled to.
TEST_F(RenderWindow, PartInViewEqualsTheWholeImage) {
  std::vector<LineStruct*> lines;
  for (int r = 0; r < 12; ++r) {
    std::vector<ItemStruct*> items;
    for (int i = 0; i < 40; ++i) {
      items.push_back(tb::Char((unsigned)('a' + (i + r) % 26)));
      items.push_back(tb::Fraction(tb::Line({tb::Char('1')}), tb::Line({tb::Char((unsigned)('0' + i % 10))})));
      items.push_back(tb::Brackets(tb::Line({tb::Char('x'), tb::Script(tb::Line({tb::Char('2', SizeSmall)}), nullptr)}), '(', ')'));
    }
    lines.push_back(tb::Line(items));
  }
  tb::Install(lines);
  CalcFormular();
  struct View {
    unsigned x;
    int y;
  } views[] = {{0, 0}, {517, 0}, {2003, 96}, {7, 480}, {EqView.size.cx > 250 ? (unsigned)EqView.size.cx - 150 : 0u, 600}};
  for (const View& v : views) {
    SCOPED_TRACE(std::to_string(v.x) + "," + std::to_string(v.y));
    EqView.xSkip = v.x;
    EqView.ySkip = v.y;
    CalcFormular();  // with a window the list holds only the lines near the view
    EXPECT_FALSE(EqView.list.whole);
    DrawView(EqView, EqView.window);
    platform::BitmapView part;
    ASSERT_TRUE(platform::ViewBitmap(EqView.bitmap, &part));
    EXPECT_LT(part.width, EqView.image.xRight);
    DrawView(EqView, 0);  // the whole image, as a reference
    EXPECT_TRUE(EqView.list.whole);
    HPS ref = platform::CreateSurfacePS(200, 100, nullptr, nullptr);
    POINTL pts[3] = {{0, 0}, {200, 100}, {(LONG)EqView.xSkip, EqView.image.yTop - 100 - EqView.ySkip}};
    GpiBitBlt(ref, hpsMemory, 3, pts, ROP_NOTSRCCOPY, BBO_IGNORE);
    int ink = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        const bool want = rendertest::IsInk(platform::BitmapOfPS(ref), x, y);
        ink += want;
        ASSERT_EQ(rendertest::IsInk(Window(), x, y), want) << x << "," << y;
      }
    EXPECT_GT(ink, 0);
    GpiDestroyPS(ref);
  }
  EqView.xSkip = 0;
  EqView.ySkip = 0;
}

// With a window the list holds only the lines near the view: a click in a
// scrolled view still finds the item under it, and the caret of an item far
// outside the view stands where the whole list puts it.
TEST_F(RenderWindow, ClicksAndCaretWithAPartialList) {
  std::vector<LineStruct*> lines;
  for (int r = 0; r < 30; ++r) lines.push_back(tb::Line(tb::Text("abcdefgh")));
  tb::Install(lines);
  ItemStruct* far = lines[29]->FirstItem->NextItem->NextItem;  // the 'c' of the last line
  CalcFormular();
  DrawView(EqView, 0);
  const ItemBox* whole = FindBox(ViewList(EqView), far);
  ASSERT_NE(whole, nullptr);
  const ItemBox farBox = *whole;
  EqView.ySkip = 0;
  CalcFormular();
  ASSERT_FALSE(EqView.list.whole);
  EXPECT_EQ(FindBox(ViewList(EqView), far), nullptr);  // far below the view
  CurrentLine = lines[29];
  CurrentItem = far;
  PlaceCursor();  // scrolls down to it
  EXPECT_GT(EqView.ySkip, 0);
  EXPECT_EQ(headless::CaretPos.x, EqView.rect.xLeft + farBox.x - (long)EqView.xSkip);
  EXPECT_EQ(headless::CaretPos.y, EqView.rect.yTop + farBox.y + EqView.ySkip);
  // A click on the 'e' of the last line, now in view.
  ItemStruct* e = far->NextItem->NextItem;
  CurrentLine = lines[0];
  CurrentItem = lines[0]->FirstItem;
  CalcFormular();
  const ItemBox* eb = FindBox(ViewList(EqView), e);
  ASSERT_NE(eb, nullptr);
  FindCursorPos((unsigned)(eb->x - (long)EqView.xSkip + 1), (unsigned)(EqView.rect.yTop + eb->y + EqView.ySkip + 2));
  EXPECT_EQ(CurrentItem, e);
  EXPECT_EQ(CurrentLine, lines[29]);
  EqView.xSkip = 0;
  EqView.ySkip = 0;
}

// A selection shows inverted in the window: the rectangle from the left edge
// of its first item to that of the item after it, over its line's extent,
// turns dark where it was light; a plain cursor move takes it away again.
TEST_F(RenderWindow, SelectionShowsInverted) {
  LineStruct* l = tb::Line(tb::Text("abcd"));
  tb::Install({l});
  CurrentLine = l;
  CurrentItem = l->FirstItem->NextItem;  // before the b
  CalcFormular();
  DrawView(EqView, EqView.window);
  const int plain = platformtest::InkOf(Window()).count;
  SelectRight();
  FlushView();  // b selected and shown
  SelectRight();  // b and c selected
  FlushView();
  const ItemBox* b = FindBox(ViewList(EqView), l->FirstItem->NextItem);
  const ItemBox* d = FindBox(ViewList(EqView), l->FirstItem->NextItem->NextItem->NextItem);
  ASSERT_TRUE(b && d);
  const int area = (d->x - b->x) * (l->Ytop + l->Ymin);
  const int inverted = platformtest::InkOf(Window()).count;
  EXPECT_GT(inverted - plain, area / 2);
  EXPECT_LT(inverted - plain, area);
  ClearSelection();
  CursorLeft();
  PlaceCursor();
  FlushView();
  EXPECT_EQ(platformtest::InkOf(Window()).count, plain);
}
