// Layout engine: the geometry of every item type, the empty-line rule, the
// stacking of top-level lines and EqView.size, with the synthetic widths of
// tb::Width (code 0 is 1 pixel, any other code H(size)/2 + code % 3 + font).
#include <gtest/gtest.h>

#include <functional>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "editor/Commands.h"
#include "support/treebuild.h"
#include "support/treecheck.h"

namespace {

using tb::At;
using tb::Char;
using tb::Line;

// Each test builds a tree with the tb helpers, lets CalcFormular write positions and sizes into
// its nodes, and compares them with hand-computed pixels. Formula, view and width tables are
// global, so SetUp fixes the metrics before any tree is built and TearDown clears the tree
// afterwards.
class Layout : public ::testing::Test {
 protected:
  void SetUp() override { tb::UseMetrics(100); }
  void TearDown() override {
    tb::Clear();
    // Some tests switch to 360 dpi or overwrite single width entries, so the scale is set back to
    // 100 for whatever runs next.
    tb::UseMetrics(100);
  }
  // Installs one top-level line and lays the formula out.
  LineStruct* LayOut(LineStruct* line) {
    tb::Install({line});
    // The results go into the installed nodes themselves, so pointers a test took while building
    // the tree can be checked after this call.
    CalcFormular();
    return line;
  }
};

// Y grows upwards and Ypos is the base line: a first line with Ytop 21 has Ypos -21. Ytop and Ymin
// are the extents above and below the base line, both counted positive, and in the expected values
// Height is their sum, as in 21 + 2 = 23. The order of the fields matters because the tests fill
// them by position.
struct LineGeom {
  int xpos, ypos, ytop, ymin, width, height;
};
void ExpectLine(const LineStruct* l, LineGeom g, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(l->Xpos, g.xpos);
  EXPECT_EQ(l->Ypos, g.ypos);
  EXPECT_EQ(l->Ytop, g.ytop);
  EXPECT_EQ(l->Ymin, g.ymin);
  EXPECT_EQ(l->Width, g.width);
  EXPECT_EQ(l->Height, g.height);
}

// The resolution scale the tests assume, as the resolution switch computes it.
TEST_F(Layout, MetricsOfTheTests) {
  EXPECT_EQ(Heights[0], 24);
  EXPECT_EQ(dpiforhold, 2u);
  EXPECT_EQ(forhold, 2u);
  // From 100 to 360 dpi the distance d (dpiforhold) grows from 2 to 10, but f (forhold) stays 2.
  // Sums that use f therefore keep the same constant at both scales.
  tb::UseMetrics(360);
  EXPECT_EQ(Heights[0], 120);
  EXPECT_EQ(Heights[3], 50);
  EXPECT_EQ(dpiforhold, 10u);
  EXPECT_EQ(forhold, 2u);
  // The first index is the font, the second the size. By the synthetic rule this is 120/2 = 60,
  // plus 4 for the font, plus 2 for the code's remainder by 3.
  EXPECT_EQ(FontWidth[4][0][GlyphIntegral], 66);
}

// --- lines and the formula at 100 dpi ------------------------------------------

TEST_F(Layout, EmptyFormulaIs12By23) {
  LineStruct* l = LayOut(tb::Empty());
  ExpectLine(l, {0, -21, 21, 2, 12, 23}, "empty line");
  EXPECT_EQ(EqView.size.cx, 12);
  EXPECT_EQ(EqView.size.cy, 23);
}

TEST_F(Layout, EmptyLineBySize) {
  // An empty line is h/2 wide, 9h/10 above and h/10 below, whatever its end item.
  struct Case {
    int size;
    unsigned endType;
    LineGeom g;
  } cases[] = {
      {SizeLarge, TypeNone, {0, -21, 21, 2, 12, 23}},
      {SizeNormal, TypeNone, {0, -16, 16, 1, 9, 17}},
      {SizeSmall, TypeChar, {0, -12, 12, 1, 7, 13}},
      {SizeScript, TypeChar, {0, -9, 9, 1, 5, 10}},
  };
  for (const Case& c : cases) {
    LineStruct* l = tb::Empty(c.size);
    // In an empty line the first item is the end item itself. A code-0 character there would be 1
    // pixel wide by the width table, yet the empty-line rule must still give h/2.
    l->FirstItem->Type = c.endType;
    LayOut(l);
    // Divisions drop the fraction: for height 18 the line is 9 wide, 162/10 = 16 above and 18/10 =
    // 1 below, 17 in total rather than 18.
    ExpectLine(l, c.g, ("size " + std::to_string(c.size)).c_str());
  }
}

TEST_F(Layout, OneCharacterAndItsAccent) {
  struct Case {
    unsigned accent;
    int ytop;
  } cases[] = {{0, 21}, {AccentDot, 25}, {AccentDoubleDot, 25}};
  for (const Case& c : cases) {
    LineStruct* l = LayOut(Line({Char('x', SizeLarge, FontItalic, c.accent)}));
    SCOPED_TRACE(c.accent);
    EXPECT_EQ(l->Width, tb::Width(FontItalic, 0, 'x'));
    EXPECT_EQ(l->Ytop, c.ytop);
    EXPECT_EQ(l->Ymin, 2);
    // The accent raises only the line's Ytop, by 4 pixels from 21 to 25; the item's own Height
    // stays at the font height 24.
    EXPECT_EQ(At(l, 0)->Height, 24);
  }
}

TEST_F(Layout, CharactersFollowEachOther) {
  LineStruct* l = LayOut(Line(tb::Text("abc", SizeNormal)));
  EXPECT_EQ(At(l, 0)->Xpos, 0);
  EXPECT_EQ(At(l, 1)->Xpos, 10);  // a: 9 + 1
  EXPECT_EQ(At(l, 2)->Xpos, 21);  // b: 9 + 2
  EXPECT_EQ(At(l, 3)->Xpos, 30);  // c: 9 + 0; the end item
  EXPECT_EQ(l->Width, 30);
  EXPECT_EQ(l->Ytop, 16);
  EXPECT_EQ(l->Ymin, 1);
}

TEST_F(Layout, Code255UsesItsOwnWidthEntry) {
  // Code 255 has its width in a separate table indexed by font and size. The 7 differs from the 12
  // that the synthetic rule would give, so reading the wrong table would show.
  FontWidth255[0][0] = 7;
  LineStruct* l = LayOut(Line({Char(255), Char('x')}));
  EXPECT_EQ(At(l, 0)->Width, 7);
  EXPECT_EQ(At(l, 1)->Xpos, 7);
}

TEST_F(Layout, SecondLineUnderAnEmptyLine) {
  LineStruct* first = tb::Empty();
  LineStruct* second = Line({Char('x')});
  tb::Install({first, second});
  CalcFormular();
  EXPECT_EQ(first->Ypos, -21);
  // Base line 21 + 2 + 2 + its own Ytop (21) below the origin.
  EXPECT_EQ(second->Ypos, -(21 + 2 + 2 + 21));
  EXPECT_EQ(second->Xpos, 0);
  EXPECT_EQ(EqView.size.cx, 12);
  // The formula's height runs from the origin down to the last base line, 46, plus that line's
  // Ymin of 2.
  EXPECT_EQ(EqView.size.cy, 46 + 2);
}

TEST_F(Layout, WidestLineSetsTheFormulaWidth) {
  tb::Install({Line({Char('a')}), Line(tb::Text("abc")), tb::Empty()});
  CalcFormular();
  EXPECT_EQ(EqView.size.cx, 13 + 14 + 12);
  // Each step down is the upper line's Ymin, the distance d and the lower line's Ytop, 2 + 2 + 21
  // = 25, so the base lines lie at 21, 46 and 71.
  EXPECT_EQ(tb::TopLine(2)->Ypos, -(21 + 2 + 2 + 21 + 2 + 2 + 21));
  EXPECT_EQ(EqView.size.cy, 71 + 2);
}

// --- scripts at 100 dpi ------------------------------------------------------

TEST_F(Layout, XWithSuperscript2) {
  LineStruct* sup = Line({Char('2', SizeSmall)});
  LineStruct* l = LayOut(Line({Char('x'), tb::Script(sup, nullptr)}));
  // The superscript's lowest point sits at half the base's height, so its base line is its own
  // Ymin higher: 24/2 + 1 = 13. The enclosing line then reaches 13 + 12 = 25 upwards.
  ExpectLine(sup, {12, 13, 12, 1, 9, 13}, "superscript");  // x is 12 wide; 24/2 + 1
  EXPECT_EQ(At(l, 1)->Width, 9);
  EXPECT_EQ(At(l, 1)->Xpos, 12);
  EXPECT_EQ(l->Ytop, 25);
  EXPECT_EQ(l->Width, 21);
}

// Where scripts go for each kind of base: a character, nothing, or a
// structure without a body line (which takes the character rule).
TEST_F(Layout, ScriptPlacementByBase) {
  using Make = std::function<tb::Items()>;
  // The base is a function rather than a finished tree, so every case gets fresh nodes, built only
  // when its turn comes. After a base, a subscript's top lies 3/10 of the height above the base
  // line: 24 * 3 / 10 = 7, less its Ytop 12, gives -5. With no base the scripts hang from the base
  // line, the subscript one script height of 13 below the superscript.
  struct Case {
    const char* name;
    Make base;
    bool sup, sub;
    int supY, subY;  // expected Ypos of the script lines
  };
  // Script lines: '2' and 'i' at size 2, Ytop 12, Ymin 1, Height 13.
  const Case cases[] = {
      {"char sup", [] { return tb::Items{Char('x')}; }, true, false, 13, 0},
      {"char sub", [] { return tb::Items{Char('x')}; }, false, true, 0, 7 - 12},
      {"char both", [] { return tb::Items{Char('x')}; }, true, true, 13, -5},
      {"no base sup", [] { return tb::Items{}; }, true, false, -12, 0},
      {"no base sub", [] { return tb::Items{}; }, false, true, 0, -12},
      {"no base both", [] { return tb::Items{}; }, true, true, -12, -12 - 13},
      {"fraction base",
       [] { return tb::Items{tb::Fraction(Line({Char('1')}), Line({Char('2')}))}; }, true, true, 13, -5},
      {"root base", [] { return tb::Items{tb::Root(tb::Empty(2), Line({Char('x')}))}; }, true, true, 13, -5},
      {"script base",
       [] { return tb::Items{Char('x'), tb::Script(Line({Char('3', SizeSmall)}), nullptr)}; }, true, true, 13, -5},
      {"matrix base", [] { return tb::Items{tb::Matrix(2, 1, {})}; }, false, true, 0, -5},
      {"line accent base",
       [] { return tb::Items{tb::LineAccent(AccentBar, Line({Char('x')}))}; }, true, false, 13, 0},
      {"lim base", [] { return tb::Items{tb::Lim(tb::Empty(2), Line({Char('x')}))}; }, true, false, 13, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineStruct* sup = c.sup ? Line({Char('2', SizeSmall)}) : nullptr;
    LineStruct* sub = c.sub ? Line({Char('i', SizeSmall)}) : nullptr;
    tb::Items items = c.base();
    items.push_back(tb::Script(sup, sub));
    LineStruct* l = LayOut(Line(items));
    // The script was pushed last, so it is the last item before the end item, whatever number of
    // items the base has.
    ItemStruct* script = At(l, (unsigned)items.size() - 1);
    if (sup) {
      EXPECT_EQ(sup->Ypos, c.supY);
      EXPECT_EQ(sup->Xpos, script->Xpos);
    }
    if (sub) {
      EXPECT_EQ(sub->Ypos, c.subY);
      EXPECT_EQ(sub->Xpos, script->Xpos);
    }
    if (sup && sub) {
      // With both scripts present the item's Height is a Ytop less a Ymin, not the sum of the two
      // script heights.
      EXPECT_EQ(script->Height, 12 - 1);
    }
  }
}

TEST_F(Layout, SuperscriptWithoutBaseTouchesTheBaseLine) {
  LineStruct* sup = Line({Char('2', SizeSmall)});
  LineStruct* l = LayOut(Line({tb::Script(sup, nullptr)}));
  EXPECT_EQ(sup->Ypos, -sup->Ytop);
  EXPECT_EQ(sup->Ypos + sup->Ytop, 0);
  // ymax is the superscript's top (0); the end item adds nothing.
  EXPECT_EQ(l->Ytop, 0);
  // A superscript alone does not extend the line downwards although it hangs below the base line,
  // so this line ends up with no height at all. The brackets test with an empty-height body relies
  // on that.
  EXPECT_EQ(l->Ymin, 0);
}

// Scripts after brackets, an integral or a sum sit by the body line of the base.
TEST_F(Layout, ScriptOnABodyBase) {
  // Bracket around x (size 0): body Ytop 21, Ymin 2.
  LineStruct* sup = Line({Char('2', SizeSmall)});
  LineStruct* sub = Line({Char('i', SizeSmall)});
  LayOut(Line({tb::Brackets(Line({Char('x')})), tb::Script(sup, sub)}));
  // (21 + 1) - 0.7 * 14 = 12.2 -> 12; -2 - 12 + 14 = 0
  EXPECT_EQ(sup->Ypos, 12);
  EXPECT_EQ(sub->Ypos, 0);
}

// --- structures at 100 dpi -----------------------------------------------------

TEST_F(Layout, TwoByThreeMatrixOfEmptyCells) {
  ItemStruct* m = tb::Matrix(2, 3, {});
  LineStruct* l = LayOut(Line({Char('x'), m}));
  const int X = 12;
  EXPECT_EQ(m->Xpos, X);
  EXPECT_EQ(m->Width, 36 + 2 * 8 + 2 * 4);  // the cells, 4d between them, 2d on both sides
  EXPECT_EQ(m->Height, 54);
  // Positions count from the start of the enclosing line, hence the 12 of the x. The second column
  // starts at 4 + 12 + 4 = 20 and the third at 20 + 12 + 8 = 40, so the first step adds 2d and the
  // next 4d.
  const int colX[3] = {X + 4, X + 20, X + 40};
  // The matrix is centred half a font height above the base line, so its top is 27 + 12 = 39. The
  // first row lies at 39 - 21 = 18; the second is a row height of 23 and 2d lower, at -9.
  const int rowY[2] = {18, -9};
  for (unsigned c = 0; c < 3; ++c)
    for (unsigned r = 0; r < 2; ++r) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      LineStruct* cell = tb::Cell(m, r, c);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->Width, 12);
      EXPECT_EQ(cell->Xpos, colX[c]);
      EXPECT_EQ(cell->Ypos, rowY[r]);
    }
  // Half the matrix height is shifted up by 12 for the centring, and a further 4d = 8 is added
  // both above and below.
  EXPECT_EQ(l->Ytop, 27 + 12 + 8);
  EXPECT_EQ(l->Ymin, 27 - 12 + 8);
  EXPECT_EQ(l->Width, X + 60);
}

// The wider part decides the width, and 4f = 8 is added to it. Both parts count their end item's 1
// pixel, so "2" is 14 + 1 = 15 and the fraction 23.
TEST_F(Layout, FractionWidthIsAtLeast4f) {
  struct Case {
    const char *num, *den;
    int width;
  } cases[] = {
      {"1", "2", 15 + 8},      // 1: 13 + 1, 2: 14 + 1 (code-0 end items)
      {"", "", 12 + 8},        // empty parts are 12 wide
      {"abc", "a", 40 + 8},    // 13 + 14 + 12 + 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.num) + "/" + c.den);
    ItemStruct* fr = tb::Fraction(Line(tb::Text(c.num), 0), Line(tb::Text(c.den), 0));
    LayOut(Line({fr}));
    EXPECT_EQ(fr->Width, c.width);
    EXPECT_GE(fr->Width, 4 * (int)forhold);
  }
  // Parts of no width at all still leave 4f.
  for (unsigned code : {'1', '2'}) FontWidth[0][0][code] = 0;
  ItemStruct* fr = tb::Fraction(Line({Char('1')}), Line({Char('2')}));
  // The item after the single character is the end item. As a code-0 character it would still add
  // 1 pixel, so it is retyped to bring each part to a true width of 0.
  for (LineStruct* part : {fr->ItemPtr1, fr->ItemPtr2}) part->FirstItem->NextItem->Type = TypeNone;
  LayOut(Line({fr}));
  EXPECT_EQ(fr->Width, 8);
}

TEST_F(Layout, FractionGeometry) {
  ItemStruct* fr = tb::Fraction(Line({Char('1')}), Line({Char('2')}));
  LineStruct* l = LayOut(Line({Char('x'), fr}));
  EXPECT_EQ(fr->Width, 23);
  EXPECT_EQ(fr->Height, 23 + 23 + 2);
  // Each part is centred on the fraction and shifted by f: 23/2 = 11 and 14/2 = 7 or 15/2 = 7.
  // Halving each width before subtracting is what makes both parts start at 18.
  EXPECT_EQ(fr->ItemPtr1->Xpos, 12 + 11 - 7 + 2);
  EXPECT_EQ(fr->ItemPtr2->Xpos, 12 + 11 - 7 + 2);
  // The numerator's lowest point is at 24/2 = 12, so its base line is its Ymin of 2 higher. The
  // denominator's top is 2f below that same height, which gives 12 - 21 - 4 = -13.
  EXPECT_EQ(fr->ItemPtr1->Ypos, 12 + 2);
  EXPECT_EQ(fr->ItemPtr2->Ypos, 12 - 21 - 4);
  EXPECT_EQ(l->Ytop, 14 + 21 + 2);
  EXPECT_EQ(l->Ymin, 2 + 13);
}

TEST_F(Layout, WideLowerLimitOfASumReachesLeft) {
  LineStruct* upper = tb::Empty(SizeSmall);
  LineStruct* lower = Line(tb::Text("abcdef", SizeSmall));
  ItemStruct* s = tb::Summa(upper, lower, Line({Char('x')}));
  LineStruct* l = LayOut(Line({s}));
  // Glyph 0xE5 is 12 + 1 + 4 = 17 wide; the lower limit 8+9+7+8+9+7 + 1 = 49.
  EXPECT_EQ(lower->Width, 49);
  // Limits are centred on the glyph, 17/2 = 8 less 49/2 = 24, so a wide one gets a negative Xpos
  // and sticks out left of the item.
  EXPECT_EQ(lower->Xpos, 8 - 24);
  EXPECT_LT(lower->Xpos, s->Xpos);
  EXPECT_EQ(upper->Xpos, 8 - 3);
  EXPECT_EQ(s->ItemPtr3->Xpos, 17 + 2);
  // The sum is the body 12, half the font height 12 and the glyph 17.
  EXPECT_EQ(s->Width, 12 + 12 + 17);  // the limit does not widen the item
  EXPECT_EQ(s->Height, 24 + 7 + 7);
  // The limits attach to the body's extents, not to the glyph: the upper one's lowest point
  // touches the body's Ytop of 21, and the lower one's top touches the body's bottom at -2.
  EXPECT_EQ(upper->Ypos, 21 + 1);
  EXPECT_EQ(lower->Ypos, -2 - 12);
  EXPECT_EQ(l->Ytop, 22 + 12);
  EXPECT_EQ(l->Ymin, 1 + 14);
}

TEST_F(Layout, RootWithNarrowAndWideIndex) {
  // W of size 0 is 12 wide: w = 6.
  struct Case {
    // The index takes at least w = 6, then another w follows before the radicand. An index of 5
    // therefore puts the radicand at 6 + 6 = 12, and one of 25 puts it at 25 + 6 = 31. The
    // remaining 2 + 8 in the width are f and 4d.
    const char* index;
    int size, width, radicandX;
  } cases[] = {
      {"", SizeScript, 2 * 6 + 13 + 2 + 8, 12},  // empty index of size 3 (5 wide) is narrow
      {"abc", SizeSmall, 25 + 13 + 6 + 2 + 8, 31},  // 8 + 9 + 7 + 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    LineStruct* radicand = Line({Char('x')});
    ItemStruct* r = tb::Root(Line(tb::Text(c.index, c.size), c.size), radicand);
    LineStruct* l = LayOut(Line({r}));
    EXPECT_EQ(radicand->Width, 13);
    EXPECT_EQ(r->Width, c.width);
    EXPECT_EQ(radicand->Xpos, c.radicandX);
    EXPECT_EQ(r->ItemPtr1->Xpos, 0);
    // 23 + 4 < 13 + 3 is false: Height = 21 + 4, t = 0.
    EXPECT_EQ(r->Height, 25);
    EXPECT_EQ(radicand->Ypos, 0);
    // The index's lowest point sits a quarter of the font height, 6, above the radicand's base
    // line; its own Ymin of 1 comes on top.
    EXPECT_EQ(r->ItemPtr1->Ypos, 6 + 1);
    EXPECT_EQ(l->Ytop, 21 + 4);
    EXPECT_EQ(l->Ymin, 2);
  }
}

TEST_F(Layout, RootOfATallRadicandIsLowered) {
  LineStruct* radicand = Line({tb::Fraction(Line({Char('1')}), Line({Char('2')}))});
  ItemStruct* r = tb::Root(tb::Empty(SizeSmall), radicand);
  LayOut(Line({r}));
  // Radicand: Ytop 37, Ymin 15, Height 52. Height = 37 + 4 = 41; t = (41 - 24) / 2 = 8.
  EXPECT_EQ(r->Height, 41);
  // The radicand moves down by half of what the sign's height exceeds the font height, and the
  // index moves with it.
  EXPECT_EQ(radicand->Ypos, -8);
  EXPECT_EQ(r->ItemPtr1->Ypos, -8 + 6 + 1);
}

TEST_F(Layout, LineAccentOfZeroWidthLine) {
  FontWidth[0][0]['x'] = 0;
  ItemStruct* a = tb::LineAccent(AccentArrow, Line({Char('x')}));
  LineStruct* l = LayOut(Line({a}));
  EXPECT_EQ(a->ItemPtr1->Width, 0);
  // The height of size 2 is the least width of a line accent, so the mark keeps some extent even
  // over a line of width 0.
  EXPECT_EQ(a->Width, 14);  // H(2)
  EXPECT_EQ(a->Height, 24);  // H is above the line's 23
  EXPECT_EQ(l->Ytop, 21 + 6);
}

TEST_F(Layout, LimitGeometry) {
  LineStruct* under = Line({Char('n', SizeSmall)});
  LineStruct* expr = Line({Char('x')});
  ItemStruct* lim = tb::Lim(under, expr);
  LineStruct* l = LayOut(Line({lim}));
  // lim: l 12, i 12, m 13 = 37; under: 9 + 1; expression: 12 + 1.
  EXPECT_EQ(under->Xpos, 18 - 5);
  EXPECT_EQ(under->Ypos, -2 - 12);
  EXPECT_EQ(expr->Xpos, 37 + 6);
  EXPECT_EQ(lim->Width, 37 + 13 + 12);
  EXPECT_EQ(lim->Height, 24 + 13);
  // The division comes first: 24 / 9 is 2, so the word counts 20 and the expression's 21 wins. At
  // 360 dpi the same rule gives 13 * 10 = 130, above the expression's 108.
  EXPECT_EQ(l->Ytop, 21);  // max(10 * (24 / 9), 21)
  EXPECT_EQ(l->Ymin, 1 + 14);
}

TEST_F(Layout, BracketsPairAndSingle) {
  struct Case {
    unsigned open, close;
    int width;
  } cases[] = {
      {'(', ')', 12 + 2 * 13},  // '(' is 12 + 1
      {'[', 0, 12 + 17},        // single: font 4, 12 + 1 + 4
  };
  for (const Case& c : cases) {
    ItemStruct* b = tb::Brackets(Line({Char('x')}), c.open, c.close);
    LineStruct* l = LayOut(Line({b}));
    SCOPED_TRACE(c.open);
    EXPECT_EQ(b->Width, c.width);
    EXPECT_EQ(b->Height, 23 + 4);
    // The body starts after the opening bracket: 38 - 12 - 13 = 13 for the pair, and 29 - 12 = 17
    // for the single one, which has no closing width to take off.
    EXPECT_EQ(b->ItemPtr3->Xpos, c.width - 12 - (c.close ? 13 : 0));
    EXPECT_EQ(l->Ytop, 21 + 4);
    // Below the base line more is added than above it: 6 against 4 here, and 30 against 20 at 360
    // dpi.
    EXPECT_EQ(l->Ymin, 2 + 6);
  }
}

TEST_F(Layout, BracketsAroundAnEmptyHeightLine) {
  // A line holding only a superscript without base has no height: take H(0).
  LineStruct* body = Line({tb::Script(Line({Char('2', SizeSmall)}), nullptr)});
  ItemStruct* b = tb::Brackets(body);
  LayOut(Line({b}));
  // The layout writes the substitute height into the body line itself, and the bracket's height
  // builds on it.
  EXPECT_EQ(body->Height, 24);
  EXPECT_EQ(b->Height, 24 + 4);
}

// --- one case per item type at 360 dpi (d = 10, f = 2, heights 120 90 70 50) ---

class Layout360 : public Layout {
 protected:
  // This hides the base SetUp, so the metrics go straight to 360 dpi; the inherited TearDown still
  // returns them to 100.
  void SetUp() override { tb::UseMetrics(360); }
};

TEST_F(Layout360, Character) {
  LineStruct* l = LayOut(Line({Char('x', SizeLarge, FontNormal, AccentDot)}));
  ExpectLine(l, {0, -128, 128, 12, 60, 140}, "x with a dot");
}

TEST_F(Layout360, EmptyLine) { ExpectLine(LayOut(tb::Empty()), {0, -108, 108, 12, 60, 120}, "empty"); }

TEST_F(Layout360, Integral) {
  LineStruct *up = Line({Char('b', SizeSmall)}), *lo = Line({Char('a', SizeSmall)}), *body = Line({Char('x')});
  ItemStruct* in = tb::Integral(up, lo, body);
  LineStruct* l = LayOut(Line({in}));
  // The terms are the body 60, the glyph 66, half the font height 60 and the wider limit. That
  // limit is "b" with 35 + 2 and 1 for its end item, 38. Unlike in a sum, the limits stand beside
  // the glyph and so widen the item and push the body right.
  EXPECT_EQ(in->Width, 60 + 66 + 60 + 38);
  EXPECT_EQ(in->Height, 120 + 35 + 35);
  // The upper limit's base line itself lies at the body's Ytop, without the limit's Ymin of 7 that
  // a sum adds.
  EXPECT_EQ(up->Ypos, 108);
  EXPECT_EQ(lo->Ypos, -12 - 63);
  EXPECT_EQ(body->Ypos, 0);
  EXPECT_EQ(up->Xpos, 66);
  EXPECT_EQ(lo->Xpos, 66);
  EXPECT_EQ(body->Xpos, 66 + 38);
  EXPECT_EQ(l->Ytop, 108 + 63);
  EXPECT_EQ(l->Ymin, 7 + 75);
}

TEST_F(Layout360, Fraction) {
  ItemStruct* fr = tb::Fraction(Line({Char('1')}), Line({Char('2')}));
  LineStruct* l = LayOut(Line({fr}));
  EXPECT_EQ(fr->Width, 63 + 8);
  EXPECT_EQ(fr->Height, 242);
  EXPECT_EQ(fr->ItemPtr1->Xpos, 35 - 31 + 2);
  EXPECT_EQ(fr->ItemPtr2->Xpos, 35 - 31 + 2);
  EXPECT_EQ(fr->ItemPtr1->Ypos, 60 + 12);
  EXPECT_EQ(fr->ItemPtr2->Ypos, 60 - 108 - 4);
  EXPECT_EQ(l->Ytop, 72 + 108 + 2);
  EXPECT_EQ(l->Ymin, 12 + 52);
}

TEST_F(Layout360, Summa) {
  LineStruct *up = tb::Empty(SizeSmall), *lo = Line({Char('i', SizeSmall)}), *body = Line({Char('x')});
  ItemStruct* s = tb::Summa(up, lo, body);
  LineStruct* l = LayOut(Line({s}));
  EXPECT_EQ(s->Width, 60 + 60 + 65);
  EXPECT_EQ(s->Height, 190);
  EXPECT_EQ(up->Ypos, 108 + 7);
  EXPECT_EQ(lo->Ypos, -12 - 63);
  // Half the glyph's 65 is 32; the empty limit is 35 wide and "i" with its end item 36, so their
  // halves are 17 and 18.
  EXPECT_EQ(up->Xpos, 32 - 17);
  EXPECT_EQ(lo->Xpos, 32 - 18);
  EXPECT_EQ(body->Xpos, 65 + 10);
  EXPECT_EQ(l->Ytop, 115 + 63);
  EXPECT_EQ(l->Ymin, 7 + 75);
}

TEST_F(Layout360, Lim) {
  LineStruct *under = Line({Char('n', SizeSmall)}), *expr = Line({Char('x')});
  ItemStruct* lim = tb::Lim(under, expr);
  LineStruct* l = LayOut(Line({lim}));
  EXPECT_EQ(lim->Width, 181 + 61 + 60);
  EXPECT_EQ(lim->Height, 190);
  EXPECT_EQ(under->Ypos, -12 - 63);
  EXPECT_EQ(under->Xpos, 90 - 19);
  EXPECT_EQ(expr->Xpos, 181 + 30);
  EXPECT_EQ(l->Ytop, 130);  // 10 * (120 / 9)
  EXPECT_EQ(l->Ymin, 7 + 75);
}

TEST_F(Layout360, Matrix) {
  ItemStruct* m = tb::Matrix(2, 2, {Line({Char('a')}), Line({Char('b')}), Line({Char('c')}), Line({Char('d')})});
  LineStruct* l = LayOut(Line({m}));
  // The cell list fills the matrix column by column. Column 0 holds a and b, whose wider cell is
  // 62 + 1 = 63, and column 1 holds c and d with 61 + 1 = 62.
  EXPECT_EQ(m->Width, 63 + 62 + 40 + 2 * 20);
  EXPECT_EQ(m->Height, 240 + 40);
  EXPECT_EQ(tb::Cell(m, 0, 0)->Xpos, 20);
  EXPECT_EQ(tb::Cell(m, 1, 0)->Xpos, 20);
  EXPECT_EQ(tb::Cell(m, 0, 1)->Xpos, 40 + 63);
  EXPECT_EQ(tb::Cell(m, 0, 0)->Ypos, 200 - 108);
  EXPECT_EQ(tb::Cell(m, 1, 1)->Ypos, 200 - 120 - 108 - 20);
  EXPECT_EQ(l->Ytop, 140 + 60 + 40);
  EXPECT_EQ(l->Ymin, 140 - 60 + 40);
}

TEST_F(Layout360, ScriptOnCharacter) {
  LineStruct *sup = Line({Char('2', SizeSmall)}), *sub = Line({Char('i', SizeSmall)});
  LineStruct* l = LayOut(Line({Char('x'), tb::Script(sup, sub)}));
  EXPECT_EQ(At(l, 1)->Width, 37);
  EXPECT_EQ(At(l, 1)->Height, 63 - 7);
  EXPECT_EQ(sup->Ypos, 60 + 7);
  EXPECT_EQ(sub->Ypos, 36 - 63);
  EXPECT_EQ(sup->Xpos, 60);
  EXPECT_EQ(l->Ytop, 67 + 63);
  EXPECT_EQ(l->Ymin, 7 + 27);
}

TEST_F(Layout360, ScriptOnBrackets) {
  LineStruct* sup = Line({Char('2', SizeSmall)});
  LineStruct* l = LayOut(Line({tb::Brackets(Line({Char('x')})), tb::Script(sup, nullptr)}));
  // (108 + 7) - 0.7 * 70 in floating point = 66.000..., truncated 66.
  EXPECT_EQ(sup->Ypos, 66);
  EXPECT_EQ(sup->Xpos, 182);
  EXPECT_EQ(l->Ytop, 66 + 63);
}

TEST_F(Layout360, ScriptWithoutBase) {
  LineStruct *sup = Line({Char('2', SizeSmall)}), *sub = Line({Char('i', SizeSmall)});
  LineStruct* l = LayOut(Line({tb::Script(sup, sub)}));
  EXPECT_EQ(sup->Ypos, -63);
  EXPECT_EQ(sub->Ypos, -63 - 70);
  // The two scripts hang below each other, so the line reaches down two script heights, 2 * 70 =
  // 140.
  EXPECT_EQ(l->Ymin, 7 + 133);
  EXPECT_EQ(l->Ytop, 0);
}

TEST_F(Layout360, Root) {
  LineStruct *index = Line({Char('3', SizeSmall)}), *radicand = Line({Char('x')});
  ItemStruct* r = tb::Root(index, radicand);
  LineStruct* l = LayOut(Line({r}));
  // Here the index, 35 + 1 = 36, is wider than w = 30 and so counts with its own width.
  EXPECT_EQ(r->Width, 36 + 61 + 30 + 2 + 40);
  EXPECT_EQ(radicand->Xpos, 36 + 30);
  EXPECT_EQ(r->Height, 108 + 20);
  // The sign is 128 high against a font height of 120, and half of the excess, 4, lowers the
  // radicand.
  EXPECT_EQ(radicand->Ypos, -4);
  EXPECT_EQ(index->Ypos, -4 + 30 + 7);
  EXPECT_EQ(l->Ytop, -4 + 108 + 20);
  EXPECT_EQ(l->Ymin, 12 + 4);
}

TEST_F(Layout360, LineAccent) {
  ItemStruct* a = tb::LineAccent(AccentBar, Line({Char('x')}));
  LineStruct* l = LayOut(Line({Char('a'), a}));
  EXPECT_EQ(a->Width, 60);
  EXPECT_EQ(a->Height, 140);
  EXPECT_EQ(a->ItemPtr1->Xpos, 61);
  EXPECT_EQ(a->ItemPtr1->Ypos, 0);
  EXPECT_EQ(l->Ytop, 108 + 30);
  EXPECT_EQ(l->Ymin, 12);
}

TEST_F(Layout360, Brackets) {
  ItemStruct* pair = tb::Brackets(Line({Char('x')}));
  ItemStruct* single = tb::Brackets(Line({Char('x')}), '[', 0);
  LineStruct* l = LayOut(Line({pair, single}));
  EXPECT_EQ(pair->Width, 60 + 2 * 61);
  EXPECT_EQ(single->Width, 60 + 65);
  EXPECT_EQ(single->Xpos, 182);
  EXPECT_EQ(single->ItemPtr3->Xpos, 182 + 65);
  EXPECT_EQ(pair->Height, 140);
  EXPECT_EQ(l->Ytop, 108 + 20);
  EXPECT_EQ(l->Ymin, 12 + 30);
}

// --- robustness ----------------------------------------------------------------

// A formula with every item type, nested.
LineStruct* EverythingLine() {
  using namespace tb;
  // Each call builds a whole new tree, so the line can be installed more than once in one formula
  // without two lines sharing nodes.
  return Line(Join({
      {Char('x'), Script(Line({Char('2', SizeSmall)}), Line({Char('i', SizeSmall)}))},
      {Fraction(Line({Char('1')}), Line({Root(Line({Char('3', SizeSmall)}), Line({Char('y')}))}))},
      {Integral(Line({Char('b', SizeSmall)}), Line({Char('a', SizeSmall)}), Line({Char('f')}))},
      {Summa(Empty(SizeSmall), Line(Text("k=1", SizeSmall)), Line({Char('k')}), SizeLarge, GlyphProduct)},
      {Lim(Line({Char('n', SizeSmall)}), Line({Char('z')}))},
      {Matrix(2, 2, {Line({Char('a')}), Empty(), Line({LineAccent(AccentHat, Line({Char('v')}))}), Empty()})},
      {Brackets(Line({Char('q'), Script(nullptr, Line({Char('j', SizeSmall)}))})), Script(Line({Char('n', SizeSmall)}), nullptr)},
      {Brackets(Line({Char('w', SizeSmall, FontBold, AccentDoubleDot)}), '{', 0)},
  }));
}

// The trees the tests build keep every invariant of the formula model.
TEST_F(Layout, TreeBuilderMakesSoundTrees) {
  using namespace tb;
  Install({Line({Char('x'), Script(Line({Char('2', SizeSmall)}), nullptr), Char('+'),
                 Fraction(Line({Char('1')}), Line({Char('2')}))})});
  EXPECT_TREE_OK();
  // The picture shows the two kinds of end item: script and top-level lines end in a dot, fraction
  // parts in a comma. That matches the widths, where a fraction part is 1 pixel wider than its
  // characters and a script line is not.
  EXPECT_EQ(treecheck::Dump(), "xScr{2.|-}+Frac{1,|2,}^.");
  Install({EverythingLine(), Empty(), Line({Matrix(3, 2, {})})});
  EXPECT_TREE_OK();
  // The cells form one chain in column order, so in a matrix of 3 rows the top of the second
  // column is three steps after the first cell.
  EXPECT_EQ(Cell(At(TopLine(2), 0), 0, 1), At(TopLine(2), 0)->ItemPtr1->NextLine->NextLine->NextLine);
}

TEST_F(Layout, TwoPassesGiveTheSameGeometry) {
  tb::Install({EverythingLine(), tb::Empty(), EverythingLine()});
  CalcFormular();
  const std::vector<long> once = tb::Geometry();
  const SIZEL size = EqView.size;
  // The second pass starts with the first one's results still in the nodes, so a layout step that
  // reads an old value before setting it anew would change the geometry here.
  CalcFormular();
  EXPECT_EQ(tb::Geometry(), once);
  EXPECT_EQ(EqView.size.cx, size.cx);
  EXPECT_EQ(EqView.size.cy, size.cy);
  // Without this the comparison would also pass if both passes left the formula at size 0.
  EXPECT_GT(size.cx, 0);
}

TEST_F(Layout, MatrixLargerThanItsTablesDoesNotCrash) {
  // Never built by the editor: 52 rows (the tables hold 50), then a chain
  // shorter than Value x Parentes claims.
  ItemStruct* tall = tb::Matrix(52, 51, {});
  ItemStruct* shortChain = tb::Matrix(2, 2, {});
  LineStruct* l = LayOut(Line({tall, shortChain}));
  // The counts are changed only after a first normal layout. They now claim 40 * 1000 cells while
  // the chain holds 4, so the second pass has to stop at the end of the chain.
  shortChain->Value = 40;
  shortChain->Parentes = 1000;
  CalcFormular();
  EXPECT_GT(tall->Width, 0);
  EXPECT_GT(l->Width, tall->Width);
  // Cells past row or column 50 are not skipped: column index 50 gets the same position as 49, the
  // last one the tables hold.
  EXPECT_EQ(tb::Cell(tall, 51, 50)->Xpos, tb::Cell(tall, 49, 49)->Xpos);
}

TEST_F(Layout, EmptyFormulaRecordHasNoSize) {
  // With no line at all the result is 0 by 0, unlike a formula of one empty line, which still
  // measures 12 by 23.
  Formular.FirstLine = nullptr;
  Formular.NrOfLines = 0;
  CalcFormular();
  EXPECT_EQ(EqView.size.cx, 0);
  EXPECT_EQ(EqView.size.cy, 0);
}

}  // namespace
