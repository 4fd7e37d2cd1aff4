// The MathML writer: the element of every structure, faces as mathvariant,
// symbol-font codes as Unicode, XML's specials escaped, several lines as a
// table; xmllint (a real XML parser) accepts the document of every structure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "export/WriteMathML.h"
#include "support/env.h"
#include "tests/export/handtree.h"

using handtree::Arena;

namespace {

class MathMLTest : public ::testing::Test {
 protected:
  LineStruct* L(std::initializer_list<ItemStruct*> items, bool charEnd = false) { return arena.Line(items, charEnd); }
  ItemStruct* C(unsigned v, unsigned font = FontItalic) { return arena.Char(v, font); }
  ItemStruct* S(unsigned type, LineStruct* p1, LineStruct* p2 = nullptr, LineStruct* p3 = nullptr, unsigned value = 0,
                unsigned parentes = 0, unsigned accent = 0) {
    ItemStruct* i = arena.Item(type, value);
    i->ItemPtr1 = p1;
    i->ItemPtr2 = p2;
    i->ItemPtr3 = p3;
    i->Parentes = parentes;
    i->Accent = accent;
    return i;
  }
  // The MathML of one line of these items, without the math element.
  std::string Items(std::initializer_list<ItemStruct*> items) {
    FormelStruct f{L(items), 1};
    std::string t = FormulaToMathML(f);
    const std::string head = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><mrow>";
    EXPECT_EQ(t.substr(0, head.size()), head);
    EXPECT_EQ(t.substr(t.size() - 15), "</mrow></math>\n");
    return t.substr(head.size(), t.size() - head.size() - 15);
  }
  Arena arena;
};

// One row per structure and per kind of character.
TEST_F(MathMLTest, Elements) {
  auto x = [&] { return L({C('x')}); };
  struct Case {
    const char* id;
    std::function<ItemStruct*()> make;
    const char* text;
  } cases[] = {
      {"fraction", [&] { return S(TypeFraction, L({C('a')}, true), L({C('b')}, true), nullptr, 0, 1); },
       "<mfrac><mrow><mi>a</mi></mrow><mrow><mi>b</mi></mrow></mfrac>"},
      {"fraction without bar", [&] { return S(TypeFraction, x(), x(), nullptr, 0, 0); },
       "<mfrac linethickness=\"0\"><mrow><mi>x</mi></mrow><mrow><mi>x</mi></mrow></mfrac>"},
      {"square root", [&] { return S(TypeRoot, L({}, true), x()); }, "<msqrt><mrow><mi>x</mi></mrow></msqrt>"},
      {"root with index", [&] { return S(TypeRoot, L({C('3', FontNormal)}, true), x()); },
       "<mroot><mrow><mi>x</mi></mrow><mrow><mn>3</mn></mrow></mroot>"},
      {"sum", [&] { return S(TypeSumma, L({C('n')}, true), L({C('k')}, true), x(), GlyphSumma); },
       "<mrow><munderover><mo>\u2211</mo><mrow><mi>k</mi></mrow><mrow><mi>n</mi></mrow></munderover><mrow><mi>x</mi>"
       "</mrow></mrow>"},
      {"product without upper limit", [&] { return S(TypeSumma, L({}, true), L({C('k')}, true), x(), GlyphProduct); },
       "<mrow><munder><mo>\u220F</mo><mrow><mi>k</mi></mrow></munder><mrow><mi>x</mi></mrow></mrow>"},
      {"integral", [&] { return S(TypeIntegral, L({C('b')}, true), L({C('a')}, true), x(), 0, GlyphIntegral); },
       "<mrow><msubsup><mo>\u222B</mo><mrow><mi>a</mi></mrow><mrow><mi>b</mi></mrow></msubsup><mrow><mi>x</mi></mrow>"
       "</mrow>"},
      {"integral without limits", [&] { return S(TypeIntegral, L({}, true), L({}, true), x(), 0, GlyphIntegral); },
       "<mrow><mo>\u222B</mo><mrow><mi>x</mi></mrow></mrow>"},
      {"lim", [&] { return S(TypeLim, x(), L({C('y')}, true)); },
       "<mrow><munder><mo>lim</mo><mrow><mi>x</mi></mrow></munder><mrow><mi>y</mi></mrow></mrow>"},
      {"arrow", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentArrow); },
       "<mover accent=\"true\"><mrow><mi>x</mi></mrow><mo stretchy=\"true\">\u2192</mo></mover>"},
      {"hat", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentHat); },
       "<mover accent=\"true\"><mrow><mi>x</mi></mrow><mo stretchy=\"true\">^</mo></mover>"},
      {"dot", [&] { ItemStruct* i = C('x'); i->Accent = AccentDot; return i; },
       "<mover accent=\"true\"><mi>x</mi><mo>\u02D9</mo></mover>"},
      {"parens", [&] { return S(TypeParentes, nullptr, nullptr, x(), ')', '('); },
       "<mrow><mo fence=\"true\" stretchy=\"true\">(</mo><mrow><mi>x</mi></mrow><mo fence=\"true\" "
       "stretchy=\"true\">)</mo></mrow>"},
      {"single brace", [&] { return S(TypeParentes, nullptr, nullptr, x(), 0, '{'); },
       "<mrow><mo fence=\"true\" stretchy=\"true\">{</mo><mrow><mi>x</mi></mrow></mrow>"},
      {"bold letter", [&] { return C('E', FontBold); },
       "<mi mathvariant=\"bold\" style=\"font-weight:bold;text-transform:none\">E</mi>"},
      {"normal letter", [&] { return C('x', FontNormal); }, "<mi mathvariant=\"normal\">x</mi>"},
      {"bold italic letter", [&] { return C('v', FontBoldItalic); },
       "<mi mathvariant=\"bold-italic\" style=\"font-weight:bold;font-style:italic;text-transform:none\">v</mi>"},
      {"Greek lower", [&] { return C('a', FontGreek); }, "<mi>\u03B1</mi>"},
      {"Greek capital", [&] { return C('D', FontGreek); }, "<mi mathvariant=\"normal\">\u0394</mi>"},
      {"symbol sign", [&] { return C(0xA3, FontGreek); }, "<mo>\u2264</mo>"},
      {"minus", [&] { return C('-'); }, "<mo>\u2212</mo>"},
      {"ampersand", [&] { return C('&'); }, "<mo>&amp;</mo>"},
      {"less than", [&] { return C('<'); }, "<mo>&lt;</mo>"},
      {"Latin-1 letter", [&] { return C(0xE9); }, "<mi>\u00E9</mi>"},
      {"italic digit", [&] { return C('2'); }, "<mn mathvariant=\"italic\" style=\"font-style:italic\">2</mn>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Items({c.make()}), c.text);
  }
  // Control characters and blanks are left out.
  FormelStruct f{L({C(0x01), C(' '), C(0x7F)}), 1};
  EXPECT_EQ(FormulaToMathML(f), "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><mrow/></math>\n");
  // Scripts take the element before them as base, a function name included.
  EXPECT_EQ(Items({C('s', FontNormal), C('i', FontNormal), C('n', FontNormal), S(TypeScript, L({C('2', FontNormal)}))}),
            "<msup><mi>sin</mi><mrow><mn>2</mn></mrow></msup>");
  EXPECT_EQ(Items({C('x'), S(TypeScript, L({C('2', FontNormal)}), L({C('i')}))}),
            "<msubsup><mi>x</mi><mrow><mi>i</mi></mrow><mrow><mn>2</mn></mrow></msubsup>");
  EXPECT_EQ(Items({C('l', FontNormal), C('n', FontNormal), C('x')}), "<mi>ln</mi><mo>\u2061</mo><mi>x</mi>");
}

// A 2 x 2 matrix: its cell chain runs column by column (a, b down the first
// column), the table row by row.
TEST_F(MathMLTest, MatrixRowsFromColumnChain) {
  ItemStruct* m = S(TypeMatrix, nullptr, nullptr, nullptr, 2, 2);
  LineStruct* cells[4] = {L({C('a')}, true), L({C('b')}, true), L({C('c')}, true), L({C('d')}, true)};
  for (int k = 0; k < 3; k++) cells[k]->NextLine = cells[k + 1];
  m->ItemPtr1 = cells[0];
  m->ItemPtr2 = cells[3];
  EXPECT_EQ(Items({m}),
            "<mtable columnalign=\"left\"><mtr><mtd><mrow><mi>a</mi></mrow></mtd><mtd><mrow><mi>c</mi></mrow></mtd>"
            "</mtr><mtr><mtd><mrow><mi>b</mi></mrow></mtd><mtd><mrow><mi>d</mi></mrow></mtd></mtr></mtable>");
}

// Several top-level lines are the rows of a left-aligned table, and
// xmllint accepts the document.
TEST_F(MathMLTest, LinesAsTableAndWellFormed) {
  LineStruct* a = L({C('a'), C('<'), C('&')});
  LineStruct* b = L({S(TypeRoot, L({C('"')}, true), L({S(TypeFraction, L({C('>')}), L({C(0xF2, FontGreek)}))}))});
  a->NextLine = b;
  FormelStruct f{a, 2};
  std::string t = FormulaToMathML(f);
  EXPECT_NE(t.find("<mtable columnalign=\"left\"><mtr><mtd><mrow><mi>a</mi><mo>&lt;</mo><mo>&amp;</mo></mrow></mtd>"
                   "</mtr><mtr><mtd>"),
            std::string::npos)
      << t;
  if (system("command -v xmllint >/dev/null 2>&1") != 0) FAIL() << "xmllint is not installed (libxml2-utils)";
  std::string dir = testenv::ScratchDir("mathml_lint");
  std::ofstream(dir + "/f.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << t;
  EXPECT_EQ(system(("xmllint --noout '" + dir + "/f.xml'").c_str()), 0) << t;
}

}  // namespace
