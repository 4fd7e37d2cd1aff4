// The MathML writer: the element of every structure, faces as mathvariant,
// symbol-font codes as Unicode, XML's specials escaped, several lines as a
// table; xmllint (a real XML parser) accepts the document of every structure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "export/WriteMathML.h"
#include "platform/fault.h"
#include "platform/pmwin.h"
#include "support/env.h"
#include "tests/export/handtree.h"

using handtree::Arena;

namespace {

// Fixture for the MathML tests. Formulas are built by hand in the arena and reach the writer in
// two ways: FormulaToMathML takes a FormelStruct directly, while SaveAsMathML takes no argument,
// so its test installs the formula in the globals Formular and Formel. Those globals and the
// headless state are shared between tests, so they are reset around each one.
class MathMLTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
  void TearDown() override {
    // TearDown runs before the arena member is destroyed, so Formular lets go of its lines before
    // they are freed. Assigning the whole struct also undoes the Style that the Math style test
    // sets.
    Formular = {nullptr, 0};
    headless::Reset();
  }
  // An empty list still gives a line of one item, the end item, which is how the cases below write
  // an absent index or limit.
  LineStruct* L(std::initializer_list<ItemStruct*> items, bool charEnd = false) { return arena.Line(items, charEnd); }
  // Italic is the default because a single-letter mi is italic in MathML anyway, so the expected
  // text stays a bare mi. Upright letters and digits must ask for FontNormal.
  ItemStruct* C(unsigned v, unsigned font = FontItalic) { return arena.Char(v, font); }
  // The meaning of value and parentes depends on the type: a fraction has 1 in parentes for its
  // bar, a bracket pair has the closing sign in value and the opening one in parentes, a sum has
  // its glyph in value, and an integral has its glyph in parentes.
  ItemStruct* S(unsigned type, LineStruct* p1, LineStruct* p2 = nullptr, LineStruct* p3 = nullptr, unsigned value = 0,
                unsigned parentes = 0, unsigned accent = 0) {
    return arena.Structure(type, p1, p2, p3, value, parentes, accent);
  }
  // The MathML of one line of these items, without the math element (a
  // line of one element is that element alone).
  std::string Items(std::initializer_list<ItemStruct*> items) {
    // Only the first line and the line count are given. The style of f keeps its default, so a
    // test of another style has to set it through Formular.
    FormelStruct f{L(items), 1};
    std::string t = FormulaToMathML(f);
    const std::string head = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\">";
    // These are EXPECT and not ASSERT because gtest's fatal assertions can only be used in
    // functions returning void.
    EXPECT_EQ(t.substr(0, head.size()), head);
    // The 8 counts the seven characters of the closing tag and the newline after it.
    EXPECT_EQ(t.substr(t.size() - 8), "</math>\n");
    return t.substr(head.size(), t.size() - head.size() - 8);
  }
  Arena arena;
};

// One row per structure and per kind of character.
TEST_F(MathMLTest, Elements) {
  // Builds a new line on each call. Line() links a sub-line to a parent only while it has none, so
  // a line used in two places would keep its first parent.
  auto x = [&] { return L({C('x')}); };
  // The order of the sub-lines differs by type: a sum or integral takes upper limit, lower limit,
  // body; a root takes index, radicand; a lim takes the part below, then the body. The expected
  // text often reverses this, since mroot puts the radicand first and munderover the lower limit
  // before the upper.
  struct Case {
    const char* id;
    std::function<ItemStruct*()> make;
    const char* text;
  } cases[] = {
      {"fraction", [&] { return S(TypeFraction, L({C('a')}, true), L({C('b')}, true), nullptr, 0, 1); },
       "<mfrac><mi>a</mi><mi>b</mi></mfrac>"},
      {"fraction without bar", [&] { return S(TypeFraction, x(), x(), nullptr, 0, 0); },
       "<mfrac linethickness=\"0\"><mi>x</mi><mi>x</mi></mfrac>"},
      {"square root", [&] { return S(TypeRoot, L({}, true), x()); }, "<msqrt><mi>x</mi></msqrt>"},
      {"root with index", [&] { return S(TypeRoot, L({C('3', FontNormal)}, true), x()); },
       "<mroot><mi>x</mi><mn>3</mn></mroot>"},
      {"sum", [&] { return S(TypeSumma, L({C('n')}, true), L({C('k')}, true), x(), GlyphSumma); },
       "<mrow><munderover><mo>\u2211</mo><mi>k</mi><mi>n</mi></munderover><mi>x</mi></mrow>"},
      {"product without upper limit", [&] { return S(TypeSumma, L({}, true), L({C('k')}, true), x(), GlyphProduct); },
       "<mrow><munder><mo>\u220F</mo><mi>k</mi></munder><mi>x</mi></mrow>"},
      {"integral", [&] { return S(TypeIntegral, L({C('b')}, true), L({C('a')}, true), x(), 0, GlyphIntegral); },
       "<mrow><msubsup><mo>\u222B</mo><mi>a</mi><mi>b</mi></msubsup><mi>x</mi></mrow>"},
      {"integral without limits", [&] { return S(TypeIntegral, L({}, true), L({}, true), x(), 0, GlyphIntegral); },
       "<mrow><mo>\u222B</mo><mi>x</mi></mrow>"},
      {"lim", [&] { return S(TypeLim, x(), L({C('y')}, true)); },
       "<mrow><munder><mo>lim</mo><mi>x</mi></munder><mi>y</mi></mrow>"},
      {"arrow", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentArrow); },
       "<mover accent=\"true\"><mi>x</mi><mo stretchy=\"true\">\u2192</mo></mover>"},
      {"hat", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentHat); },
       "<mover accent=\"true\"><mi>x</mi><mo stretchy=\"true\">^</mo></mover>"},
      {"tilde", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentTilde); },
       "<mover accent=\"true\"><mi>x</mi><mo stretchy=\"false\">\u02DC</mo></mover>"},
      {"wide tilde", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentWideTilde); },
       "<mover accent=\"true\"><mi>x</mi><mo stretchy=\"true\">\u02DC</mo></mover>"},
      {"breve", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentBreve); },
       "<mover accent=\"true\"><mi>x</mi><mo stretchy=\"false\">\u02D8</mo></mover>"},
      {"acute", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentAcute); },
       "<mover accent=\"true\"><mi>x</mi><mo stretchy=\"false\">\u00B4</mo></mover>"},
      {"grave", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentGrave); },
       "<mover accent=\"true\"><mi>x</mi><mo stretchy=\"false\">`</mo></mover>"},
      {"ring", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentRing); },
       "<mover accent=\"true\"><mi>x</mi><mo stretchy=\"false\">\u02DA</mo></mover>"},
      {"left arrow", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentLeftArrow); },
       "<mover accent=\"true\"><mi>x</mi><mo stretchy=\"true\">\u2190</mo></mover>"},
      {"left-right arrow", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentLeftRightArrow); },
       "<mover accent=\"true\"><mi>x</mi><mo stretchy=\"true\">\u2194</mo></mover>"},
      {"underline", [&] { return S(TypeLineAccent, x(), nullptr, nullptr, 0, 0, AccentUnderline); },
       "<munder accentunder=\"true\"><mi>x</mi><mo stretchy=\"true\">_</mo></munder>"},
      {"dot", [&] { ItemStruct* i = C('x'); i->Accent = AccentDot; return i; },
       "<mover accent=\"true\"><mi>x</mi><mo>\u02D9</mo></mover>"},
      {"parens", [&] { return S(TypeParentes, nullptr, nullptr, x(), ')', '('); },
       "<mrow><mo fence=\"true\" stretchy=\"true\">(</mo><mi>x</mi><mo fence=\"true\" "
       "stretchy=\"true\">)</mo></mrow>"},
      {"single brace", [&] { return S(TypeParentes, nullptr, nullptr, x(), 0, '{'); },
       "<mrow><mo fence=\"true\" stretchy=\"true\">{</mo><mi>x</mi></mrow>"},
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
    // All rows share one EXPECT line, so the trace is what names the failing row.
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Items({c.make()}), c.text);
  }
  // Control characters are left out; a blank is a no-break space of text.
  FormelStruct f{L({C(0x01), C(' '), C(0x7F)}), 1};
  // Two of the three characters vanish, which leaves a single token and therefore no mrow around
  // it.
  EXPECT_EQ(FormulaToMathML(f),
            "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><mtext>\u00A0</mtext></math>\n");
  // Brackets that are no bracket structure do not stretch; a structure's fences do.
  EXPECT_EQ(Items({C('('), C('x'), C(')', FontBold), C(']', FontItalic), C('|')}),
            "<mrow><mo stretchy=\"false\">(</mo><mi>x</mi>"
            "<mo mathvariant=\"bold\" style=\"font-weight:bold\" stretchy=\"false\">)</mo>"
            "<mo stretchy=\"false\">]</mo><mo stretchy=\"false\">|</mo></mrow>");
  EXPECT_EQ(Items({S(TypeParentes, nullptr, nullptr, x(), ')', '(')}),
            "<mrow><mo fence=\"true\" stretchy=\"true\">(</mo><mi>x</mi><mo fence=\"true\" stretchy=\"true\">)</mo></mrow>");
  // Runs of normal letters and blanks are text with their blanks; other
  // letters and blanks stay tokens.
  EXPECT_EQ(Items({C('i', FontNormal), C('f', FontNormal), C(' ', FontNormal), C('x')}),
            "<mrow><mtext>if\u00A0</mtext><mi>x</mi></mrow>");
  EXPECT_EQ(Items({C('x'), C(' '), C('+')}), "<mrow><mi>x</mi><mtext>\u00A0</mtext><mo>+</mo></mrow>");
  // Scripts take the element before them as base, a function name included.
  EXPECT_EQ(Items({C('s', FontNormal), C('i', FontNormal), C('n', FontNormal), S(TypeScript, L({C('2', FontNormal)}))}),
            "<msup><mi>sin</mi><mn>2</mn></msup>");
  // The script item holds the superscript first and the subscript second, while msubsup wants
  // base, subscript, superscript, so i comes out before 2.
  EXPECT_EQ(Items({C('x'), S(TypeScript, L({C('2', FontNormal)}), L({C('i')}))}),
            "<msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup>");
  // U+2061 is the invisible function application sign. It stands between the name and its
  // argument; the sin with a script above has nothing after it and gets none.
  EXPECT_EQ(Items({C('l', FontNormal), C('n', FontNormal), C('x')}), "<mrow><mi>ln</mi><mo>\u2061</mo><mi>x</mi></mrow>");
  // Only a whole run of normal letters is a function name.
  EXPECT_EQ(Items({C('A', FontNormal), C('s', FontNormal), C('i', FontNormal), C('n', FontNormal)}),
            "<mrow><mi mathvariant=\"normal\">A</mi><mi mathvariant=\"normal\">s</mi><mi mathvariant=\"normal\">i</mi>"
            "<mi mathvariant=\"normal\">n</mi></mrow>");
}

// In the Math style the letters are written as the Math picture sets them:
// an unmarked normal-face letter math italic, a function name wherever its
// letters stand, text only of marked letters.
TEST_F(MathMLTest, MathStyleLettersAsSet) {
  // The cast keeps a char above 127 from being sign-extended into a huge unsigned code. The
  // upright flag is the mark that keeps a normal-face letter out of math italic.
  auto N = [&](char c, bool upright = false) {
    ItemStruct* it = C((unsigned char)c, FontNormal);
    it->Upright = upright;
    return it;
  };
  // Items() passes a struct without a style, so the Math style is set on the global formula that
  // Formel points to.
  Formel = &Formular;
  Formular.Style = StyleMath;
  EXPECT_EQ(Items({N('a'), N('b')}), "<mrow><mi>a</mi><mi>b</mi></mrow>");
  EXPECT_EQ(Items({N('d', true), N('x')}), "<mrow><mi mathvariant=\"normal\">d</mi><mi>x</mi></mrow>");
  // The name is found inside the run xsiny, whereas in the Elements test the run Asin is split
  // into four letters. The bytes are U+2061 in UTF-8.
  EXPECT_EQ(Items({N('x'), N('s'), N('i'), N('n'), N('y')}),
            "<mrow><mi>x</mi><mi>sin</mi><mo>\xE2\x81\xA1</mo><mi>y</mi></mrow>");
  EXPECT_EQ(Items({N('i', true), N('f', true), C(' ', FontNormal), N('y')}),
            "<mrow><mtext>if\xC2\xA0</mtext><mi>y</mi></mrow>");
}

// A 2 x 2 matrix: its cell chain runs column by column (a, b down the first
// column), the table row by row.
TEST_F(MathMLTest, MatrixRowsFromColumnChain) {
  // The cell pointers stay null here and are filled in once the cells are chained.
  ItemStruct* m = S(TypeMatrix, nullptr, nullptr, nullptr, 2, 2);
  LineStruct* cells[4] = {L({C('a')}, true), L({C('b')}, true), L({C('c')}, true), L({C('d')}, true)};
  // Three links join four cells; the last NextLine stays null from the arena and ends the chain.
  for (int k = 0; k < 3; k++) cells[k]->NextLine = cells[k + 1];
  // The matrix item points to the first and last cell only, and the others are reached through
  // NextLine. Both must be set before Items() puts the matrix into a line, because that is when
  // parent links are made.
  m->ItemPtr1 = cells[0];
  m->ItemPtr2 = cells[3];
  // With two rows, the cell at row r and column c is number 2c + r of the chain: row 0, column 1
  // is number 2, the letter c.
  EXPECT_EQ(Items({m}),
            "<mtable columnalign=\"left\"><mtr><mtd columnalign=\"left\" style=\"text-align:left\"><mi>a</mi></mtd>"
            "<mtd columnalign=\"left\" style=\"text-align:left\"><mi>c</mi></mtd></mtr><mtr>"
            "<mtd columnalign=\"left\" style=\"text-align:left\"><mi>b</mi></mtd>"
            "<mtd columnalign=\"left\" style=\"text-align:left\"><mi>d</mi></mtd></mtr></mtable>");
}

// Several top-level lines are the rows of a left-aligned table, and
// xmllint accepts the document.
TEST_F(MathMLTest, LinesAsTableAndWellFormed) {
  LineStruct* a = L({C('a'), C('<'), C('&')});
  // Nests a fraction in a root and puts a quote and a greater-than sign inside, so the parser sees
  // special characters at depth.
  LineStruct* b = L({S(TypeRoot, L({C('"')}, true), L({S(TypeFraction, L({C('>')}), L({C(0xF2, FontGreek)}))}))});
  a->NextLine = b;
  FormelStruct f{a, 2};
  std::string t = FormulaToMathML(f);
  // Only the first row and the start of the second are compared; the rest of the document is left
  // to xmllint.
  EXPECT_NE(t.find("<mtable columnalign=\"left\"><mtr><mtd><mrow><mi>a</mi><mo>&lt;</mo><mo>&amp;</mo></mrow></mtd>"
                   "</mtr><mtr><mtd>"),
            std::string::npos)
      << t;
  // A missing tool fails the test instead of skipping it, and FAIL also returns at once.
  if (system("command -v xmllint >/dev/null 2>&1") != 0) FAIL() << "xmllint is not installed (libxml2-utils)";
  std::string dir = testenv::ScratchDir("mathml_lint");
  // The writer returns only the math element, so the declaration is added here. The temporary
  // stream closes at the end of this statement, so the file is complete before xmllint opens it.
  std::ofstream(dir + "/f.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << t;
  EXPECT_EQ(system(("xmllint --noout '" + dir + "/f.xml'").c_str()), 0) << t;
}

// The export: the dialog title, the XML declaration and the math element in
// the chosen file; a failed write leaves no file and says so.
TEST_F(MathMLTest, SaveAsMathMLFile) {
  std::string dir = testenv::ScratchDir("mathml_save");
  Formular = {L({C('x')}), 1};
  Formel = &Formular;
  // The answer must be queued before the call, since the headless dialog takes its file name from
  // here.
  headless::FileAnswers = {dir + "/f.mml"};
  SaveAsMathML();
  // Fatal, because the next line reads element 0.
  ASSERT_FALSE(headless::FileDlgTitles.empty()) << "headless file dialog not available";
  EXPECT_EQ(headless::FileDlgTitles[0], "Save as MathML file.");
  EXPECT_TRUE(headless::Boxes.empty());
  EXPECT_EQ(testenv::ReadFile(dir + "/f.mml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><mi>x</mi></math>\n");

  // Makes the first write fail. The second save uses another name, so the file left by the first
  // cannot be mistaken for its result.
  fault::FailWriteAt(1);
  headless::FileAnswers = {dir + "/g.mml"};
  SaveAsMathML();
  // Disarmed before the fatal check below, which could otherwise leave the fault set for later
  // tests.
  fault::FailWriteAt(0);
  // The first save showed no box and nothing was reset since, so the single box belongs to the
  // failed save.
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "Save Error:");
  EXPECT_EQ(headless::Boxes[0].text,
            "Unable to write file !! The file was not saved.\n" + dir + "/g.mml: No space left on device");
  EXPECT_EQ(system(("test ! -e '" + dir + "/g.mml'").c_str()), 0);
}

}  // namespace
