// The LaTeX writer: the text of every structure, the Greek tables, the
// symbol-font signs, UTF-8 for text bytes above 0x7F, the file header; and
// every such fragment compiled by latex in a minimal article with amsmath and amssymb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "export/Embed.h"
#include "formula/Utf8.h"
#include "export/WriteEPS.h"
#include "export/WriteTeX.h"
#include "tests/export/handtree.h"
#include "platform/fault.h"
#include "platform/pmwin.h"
#include "support/env.h"

using handtree::Arena;
using handtree::Capture;

namespace {

using testenv::ReadFile;

class TexTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
  void TearDown() override {
    Formular = {nullptr, 0};
    headless::Reset();
  }
  // WriteTexLines for a formula of these top-level lines.
  std::string Tex(std::initializer_list<LineStruct*> lines) {
    arena.SetFormula(lines);
    Capture cap;
    WriteTexLines(cap);
    return cap.Text();
  }
  // The text of one line of these items, without the display brackets.
  std::string Items(std::initializer_list<ItemStruct*> items) {
    std::string t = Tex({arena.Line(items)});
    EXPECT_EQ(t.substr(0, 5), "  \\[ ");
    EXPECT_EQ(t.substr(t.size() - 6), " \\] \n\n");
    return t.substr(5, t.size() - 11);
  }
  LineStruct* L(std::initializer_list<ItemStruct*> items, bool charEnd = false) { return arena.Line(items, charEnd); }
  // Italic by default: its letters are plain math letters, so the structure
  // texts read as they are.
  ItemStruct* C(unsigned v, unsigned font = FontItalic) { return arena.Char(v, font); }
  ItemStruct* S(unsigned type, LineStruct* p1, LineStruct* p2 = nullptr, LineStruct* p3 = nullptr, unsigned value = 0,
                unsigned parentes = 0, unsigned accent = 0) {
    return arena.Structure(type, p1, p2, p3, value, parentes, accent);
  }
  ItemStruct* Matrix2x2() {
    ItemStruct* m = S(TypeMatrix, nullptr, nullptr, nullptr, 2, 2);
    LineStruct* cells[4] = {L({C('a')}, true), L({C('b')}, true), L({C('c')}, true), L({C('d')}, true)};
    for (int k = 0; k < 3; k++) cells[k]->NextLine = cells[k + 1];
    m->ItemPtr1 = cells[0];
    m->ItemPtr2 = cells[3];
    return m;
  }
  // A line of these items and an end item.
  LineStruct* LineOf(const std::vector<ItemStruct*>& items) {
    LineStruct* l = L({});
    ItemStruct* end = l->FirstItem;
    for (size_t k = 0; k < items.size(); k++) {
      items[k]->PrevItem = k ? items[k - 1] : nullptr;
      items[k]->NextItem = k + 1 < items.size() ? items[k + 1] : end;
    }
    if (!items.empty()) {
      l->FirstItem = items.front();
      end->PrevItem = items.back();
    }
    l->NrOfItems = (unsigned)items.size() + 1;
    return l;
  }
  ItemStruct* Dotted(unsigned v, unsigned accent) {
    ItemStruct* i = C(v);
    i->Accent = accent;
    return i;
  }

  Arena arena;
};

// Every structure, with the end items the builders make (code-0 TypeChar
// ends write a blank).
TEST_F(TexTest, Structures) {
  struct Case {
    const char* id;
    std::function<ItemStruct*()> make;
    const char* text;
  } cases[] = {
      {"fraction", [&] { return S(TypeFraction, L({C('a')}, true), L({C('b')}, true), nullptr, 0, 1); }, "\\frac{a }{b } "},
      {"superscript", [&] { return S(TypeScript, L({C('2')})); }, "^{2} "},
      {"subscript", [&] { return S(TypeScript, nullptr, L({C('i')})); }, "_{i} "},
      {"both scripts", [&] { return S(TypeScript, L({C('2')}), L({C('i')})); }, "^{2}_{i} "},
      {"integral", [&] { return S(TypeIntegral, L({C('b')}, true), L({C('a')}, true), L({C('x')}), 0, 0xF2); },
       "\\int_{a }^{b }{x} "},
      {"sum", [&] { return S(TypeSumma, L({C('n')}, true), L({C('k')}, true), L({C('k')}), 0xE5); }, "\\sum_{k }^{n }{k} "},
      {"product", [&] { return S(TypeSumma, L({C('n')}, true), L({C('k')}, true), L({C('k')}), 0xD5); },
       "\\prod_{k }^{n }{k} "},
      {"other operator", [&] { return S(TypeSumma, L({C('n')}, true), L({C('k')}, true), L({C('k')}), 0xC5); }, ""},
      {"lim", [&] { return S(TypeLim, L({C('x')}, true), L({C('y')}, true)); }, "\\lim_{x }{y }"},
      {"root", [&] { return S(TypeRoot, L({C('n')}, true), L({C('x')}, true)); }, "\\sqrt[{n }]{x } "},
      {"root of matrix index",
       [&] { return S(TypeRoot, L({Matrix2x2()}, true), L({C('x')}, true)); },
       "\\sqrt[{{\\begin{array}{ll} a & c \\\\ b & d \\end{array}  }}]{x } "},
      {"arrow", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentArrow); }, " \\overrightarrow{v} "},
      {"bar", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentBar); }, " \\overline{v} "},
      {"hat", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentHat); }, " \\widehat{v} "},
      {"check", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentCheck); }, " \\check{v} "},
      {"tilde", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentTilde); }, " \\tilde{v} "},
      {"wide tilde", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentWideTilde); }, " \\widetilde{v} "},
      {"breve", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentBreve); }, " \\breve{v} "},
      {"acute", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentAcute); }, " \\acute{v} "},
      {"grave", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentGrave); }, " \\grave{v} "},
      {"ring", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentRing); }, " \\mathring{v} "},
      {"left arrow", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentLeftArrow); }, " \\overleftarrow{v} "},
      {"left-right arrow", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentLeftRightArrow); }, " \\overleftrightarrow{v} "},
      {"underline", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentUnderline); }, " \\underline{v} "},
      {"dot", [&] { return Dotted('x', AccentDot); }, "\\dot{x}"},
      {"ddot", [&] { return Dotted('x', AccentDoubleDot); }, "\\ddot{x}"},
      {"parens", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), ')', '('); }, "\\left( x\\right) "},
      {"brackets", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), ']', '['); }, "\\left[ x\\right] "},
      {"braces", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), '}', '{'); }, "\\left\\{ x\\right\\} "},
      {"single paren", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, '('); }, "\\left( x\\right. "},
      {"single brace", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, '{'); }, "\\left\\{ x\\right. "},
      {"lone closing paren", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, ')'); }, "\\left) x\\right. "},
      {"lone closing brace", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, '}'); },
       "\\left\\} x\\right. "},
      {"bar pair", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), '|', '|'); }, "\\left| x\\right| "},
      {"single bar", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, '|'); }, "\\left| x\\right. "},
      {"unknown bracket glyph", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, '<'); }, "x"},
      {"hat over a dot", [&] { return S(TypeLineAccent, L({Dotted('v', AccentDot)}), nullptr, nullptr, 0, 0, AccentHat); },
       " \\mathaccent\"0362{\\dot{v}} "},
      {"check over a hat",
       [&] { return S(TypeLineAccent, L({S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentHat)}), nullptr,
                      nullptr, 0, 0, AccentCheck); },
       " \\mathaccent\"7014{ \\widehat{v} } "},
      {"tilde over a dot", [&] { return S(TypeLineAccent, L({Dotted('v', AccentDot)}), nullptr, nullptr, 0, 0, AccentTilde); },
       " \\mathaccent\"707E{\\dot{v}} "},
      {"ring over a breve",
       [&] { return S(TypeLineAccent, L({S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentBreve)}), nullptr,
                      nullptr, 0, 0, AccentRing); },
       " \\mathaccent\"7017{ \\breve{v} } "},
      {"matrix", [&] { return Matrix2x2(); }, "\\begin{array}{ll} a & c \\\\ b & d \\end{array} "},
      // A [ or * opening a row would be read as the row end's argument or star.
      {"matrix rows opening with [ and *",
       [&] {
         ItemStruct* m = Matrix2x2();
         m->ItemPtr1->NextLine->FirstItem->Value = '[';
         m->ItemPtr1->NextLine->NextLine->NextLine->FirstItem->Value = '*';
         return m;
       },
       "\\begin{array}{ll} a & c \\\\ {}[ & * \\end{array} "},
  };
  // A second script after a script takes an empty base.
  {
    ItemStruct* first = S(TypeScript, L({C('2')}));
    EXPECT_EQ(Items({C('x'), first, S(TypeScript, nullptr, L({C('i')}))}), "x^{2} {}_{i} ");
    Formular = {nullptr, 0};
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Items({c.make()}), c.text);
    Formular = {nullptr, 0};
  }
}

// Characters: text letters in their face (bold digits too), LaTeX's specials
// escaped, control characters left out, code 0 and a blank as a blank, bytes
// above 0x7F as UTF-8 in an \mbox of their face; symbol-font letters through
// the tables, its signs as commands, its ASCII that means itself unchanged.
TEST_F(TexTest, Characters) {
  struct Case {
    unsigned value, font;
    const char* text;
  } cases[] = {
      // Faces of one letter or digit.
      {'x', FontNormal, "\\mathrm{x}"}, {'x', FontItalic, "x"}, {'x', FontBold, "\\mathbf{x}"},
      {'x', FontBoldItalic, "\\boldsymbol{x}"}, {'2', FontNormal, "2"}, {'2', FontItalic, "2"},
      {'2', FontBold, "\\mathbf{2}"}, {'2', FontBoldItalic, "\\boldsymbol{2}"}, {'+', FontBold, "+"},
      // LaTeX's specials, in every face alike.
      {'#', FontNormal, "\\# "}, {'$', FontBold, "\\$ "}, {'%', FontItalic, "\\% "}, {'&', FontNormal, "\\& "},
      {'_', FontNormal, "\\_ "}, {'{', FontNormal, "\\{ "}, {'}', FontBoldItalic, "\\} "},
      {'\\', FontBold, "\\backslash "}, {'^', FontNormal, "\\mbox{\\textasciicircum} "},
      {'~', FontNormal, "\\mbox{\\textasciitilde} "}, {'\'', FontNormal, "'"},
      // Control characters, code 0 and blanks.
      {0x01, FontNormal, ""}, {0x09, FontItalic, ""}, {0x1F, FontBold, ""}, {0x7F, FontNormal, ""},
      {0, FontNormal, " "}, {' ', FontNormal, "\\ "}, {' ', FontItalic, "\\ "},
      // Latin-1.
      {0xE9, FontNormal, "\\mbox{\xC3\xA9}"}, {0xE9, FontBold, "\\mbox{\\bfseries \xC3\xA9}"},
      {0xE9, FontItalic, "\\mbox{\\itshape \xC3\xA9}"}, {0xFF, FontBoldItalic, "\\mbox{\\bfseries\\itshape \xC3\xBF}"},
      {0xA0, FontNormal, "\\mbox{\xC2\xA0}"}, {0x85, FontNormal, " "}, {0xAB, FontBold, "\\ll "},
      // The symbol font.
      {'D', FontGreek, "\\Delta "}, {'o', FontGreek, "o"},      {'K', FontGreek, "K"},
      {'L', FontGreek, "\\Lambda "}, {'S', FontGreek, "\\Sigma "}, {'R', FontGreek, "P"},
      {'j', FontGreek, "\\varphi "}, {'v', FontGreek, "\\varpi "}, {'J', FontGreek, "\\vartheta "},
      {'V', FontGreek, "\\varsigma "}, {0, FontGreek, " "},
      {0xF2, FontGreek, "\\int "},  {0xE5, FontGreek, "\\sum "}, {0xD5, FontGreek, "\\prod "},
      {0xD6, FontGreek, "\\surd "}, {0xA3, FontGreek, "\\leq "}, {0xAE, FontGreek, "\\rightarrow "},
      {0xA5, FontGreek, "\\infty "}, {0x5C, FontGreek, "\\therefore "}, {0x7B, FontGreek, "\\{ "},
      {'=', FontGreek, "="},        {'1', FontGreek, "1"},      {'<', FontGreek, "<"},
      {'+', FontGreek, "+"},        {'(', FontGreek, "("},      {']', FontGreek, "]"},
      {0xE6, FontGreek, " "},       {0xFF, FontGreek, " "},     {0x01, FontGreek, " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value * 10 + c.font);
    Capture cap;
    WriteTex(cap, c.font, (unsigned char)c.value);
    EXPECT_EQ(cap.Text(), c.text);
  }
}

// Runs of letters of one face: one face command for the run, a normal run
// that spells a standard function as a whole as its command, any other item
// (another face, a digit, a dot accent, a symbol-font letter) ending the run.
TEST_F(TexTest, FaceRuns) {
  const unsigned N = FontNormal, I = FontItalic, B = FontBold, X = FontBoldItalic;
  struct Case {
    const char* id;
    std::vector<std::pair<unsigned, unsigned>> chars;  // (code, font)
    const char* text;
  } cases[] = {
      {"normal word", {{'a', N}, {'b', N}, {'c', N}}, "\\mathrm{abc}"},
      {"italic word", {{'a', I}, {'b', I}}, "ab"},
      {"bold word and digit", {{'A', B}, {'B', B}, {'2', B}}, "\\mathbf{AB2}"},
      {"bold italic word", {{'v', X}, {'w', X}}, "\\boldsymbol{vw}"},
      {"faces side by side", {{'a', N}, {'b', B}, {'c', I}, {'d', X}}, "\\mathrm{a}\\mathbf{b}c\\boldsymbol{d}"},
      {"normal digit ends a run", {{'x', N}, {'2', N}, {'y', N}}, "\\mathrm{x}2\\mathrm{y}"},
      {"sin", {{'s', N}, {'i', N}, {'n', N}}, "\\sin "},
      {"sinh whole", {{'s', N}, {'i', N}, {'n', N}, {'h', N}}, "\\sinh "},
      {"since is no function", {{'s', N}, {'i', N}, {'n', N}, {'c', N}, {'e', N}}, "\\mathrm{since}"},
      {"Asin is one run", {{'A', N}, {'s', N}, {'i', N}, {'n', N}}, "\\mathrm{Asin}"},
      {"sin then italic x", {{'s', N}, {'i', N}, {'n', N}, {'x', I}}, "\\sin x"},
      {"italic sin stays letters", {{'s', I}, {'i', I}, {'n', I}}, "sin"},
      {"bold sin stays bold", {{'s', B}, {'i', B}, {'n', B}}, "\\mathbf{sin}"},
      {"log then digit", {{'l', N}, {'o', N}, {'g', N}, {'2', N}}, "\\log 2"},
      {"Greek ends a run", {{'l', N}, {'n', N}, {'a', FontGreek}, {'x', N}}, "\\ln \\alpha \\mathrm{x}"},
      {"control byte ends a run", {{'a', N}, {1, N}, {'b', N}}, "\\mathrm{a}\\mathrm{b}"},
      {"special ends a run", {{'a', N}, {'_', N}, {'b', N}}, "\\mathrm{a}\\_ \\mathrm{b}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<ItemStruct*> items;
    for (auto [code, font] : c.chars) items.push_back(C(code, font));
    EXPECT_EQ(Tex({LineOf(items)}), std::string("  \\[ ") + c.text + " \\] \n\n");
    Formular = {nullptr, 0};
  }
  // Every standard function name, and the same letters with a dot accent
  // (which ends the run) left as letters.
  for (const char* name : {"sin", "cos", "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh",
                           "log", "ln", "lg", "exp", "lim", "max", "min", "sup", "inf", "det", "dim", "ker", "deg",
                           "gcd", "arg"}) {
    SCOPED_TRACE(name);
    std::vector<ItemStruct*> items;
    for (const char* p = name; *p; p++) items.push_back(C((unsigned char)*p, N));
    LineStruct* l = LineOf(items);
    EXPECT_EQ(Tex({l}), std::string("  \\[ \\") + name + "  \\] \n\n");
    Formular = {nullptr, 0};
    items.back()->Accent = AccentDot;
    std::string t = Tex({l});
    EXPECT_EQ(t.find(std::string("\\") + name + " "), std::string::npos) << t;
    Formular = {nullptr, 0};
  }
}

// A formula of the Math style is written as the Math picture sets it: a
// normal-face letter is math italic unless it is marked upright, a function
// name is found wherever its letters stand, and a text run holds only marked
// letters.
TEST_F(TexTest, MathStyleWritesLettersAsSet) {
  const struct {
    const char* id;
    const char* letters;
    const char* upright;  // '1' for a marked letter
    const char* text;
  } cases[] = {
      {"plain letters italic", "ab", "00", "ab"},
      {"marked letter upright", "dx", "10", "\\mathrm{d}x"},
      {"function inside a word", "xsiny", "00000", "x\\sin y"},
      {"marked run ends at a function", "dsin", "1111", "\\mathrm{d}\\sin "},
      {"marked letters and a blank are text", "if x", "11 0", "\\text{if }x"},
      {"a blank beside italic letters", "a b", "0 0", "a\\ b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<ItemStruct*> items;
    for (size_t k = 0; c.letters[k]; k++) {
      items.push_back(C((unsigned char)c.letters[k], FontNormal));
      items.back()->Upright = c.upright[k] == '1';
    }
    LineStruct* l = LineOf(items);
    Formular.Style = StyleMath;
    EXPECT_EQ(Tex({l}), std::string("  \\[ ") + c.text + " \\] \n\n");
    Formular = {nullptr, 0};
  }
}

// A script, prime or degree sign after a script (control bytes and items
// that write nothing in between) takes an empty base of its own; after a
// blank (a control space) it needs none.
TEST_F(TexTest, EmptyBasesAfterScripts) {
  auto sup = [&] { return S(TypeScript, L({C('2')})); };
  EXPECT_EQ(Items({C('x'), C('\'', FontNormal), sup()}), "x'{}^{2} ");
  Formular = {nullptr, 0};
  EXPECT_EQ(Items({C('x'), sup(), C('\'', FontNormal)}), "x^{2} {}'");
  Formular = {nullptr, 0};
  EXPECT_EQ(Items({C('x'), sup(), C(' '), C(1), sup()}), "x^{2} \\ ^{2} ");
  Formular = {nullptr, 0};
  EXPECT_EQ(Items({C('x'), sup(), C(1), sup()}), "x^{2} {}^{2} ");
  Formular = {nullptr, 0};
  EXPECT_EQ(Items({C('x'), sup(), C(0xB0, FontGreek), sup()}), "x^{2} {}^{\\circ} {}^{2} ");
  Formular = {nullptr, 0};
  EXPECT_EQ(Items({C('x'), sup(), C('y'), sup()}), "x^{2} y^{2} ");
  Formular = {nullptr, 0};
  // A sub-line is a group: a script at its start needs no empty base.
  EXPECT_EQ(Items({C('x'), sup(), S(TypeFraction, L({sup()}, true), L({C('b')}, true), nullptr, 0, 1), sup()}),
            "x^{2} \\frac{^{2}  }{b } ^{2} ");
  Formular = {nullptr, 0};
}

// The symbol font's letters, row by row in its letter order: a name of one
// letter as that letter, a longer one as its command and a blank.
TEST_F(TexTest, GreekLetters) {
  const char* lower[26] = {"alpha", "beta", "chi",  "delta",   "epsilon", "phi",   "gamma", "eta",   "iota",
                           "varphi", "kappa", "lambda", "mu",  "nu",      "o",     "pi",    "theta", "rho",
                           "sigma", "tau",  "upsilon", "varpi", "omega", "xi",    "psi",   "zeta"};
  const char* upper[26] = {"A", "B", "X", "Delta", "E", "Phi", "Gamma", "H", "I", "vartheta", "K", "Lambda", "M",
                           "N", "O", "Pi", "Theta", "P", "Sigma", "T", "Y", "varsigma", "Omega", "Xi", "Psi", "Z"};
  for (int k = 0; k < 52; k++) {
    const char* name = k < 26 ? lower[k] : upper[k - 26];
    const std::string want = name[1] ? std::string("\\") + name + " " : name;
    EXPECT_EQ(Items({C(k < 26 ? 'a' + k : 'A' + k - 26, FontGreek)}), want) << name;
    Formular = {nullptr, 0};
  }
}

// Signs beyond the five faces: their first command, a math alphabet's letter
// in its alphabet's command, another character in an \mbox.
TEST_F(TexTest, CodePoints) {
  const std::pair<unsigned, const char*> rows[] = {
      {0x21A6, "\\mapsto "},      {0x22EF, "\\cdots "},     {0x226A, "\\ll "},
      {0x3DD, "\\digamma "},      {0x2262, "\\not\\equiv "}, {0x2112, "\\mathcal{L}"},
      {0x211D, "\\mathbb{R}"},    {0x1D524, "\\mathfrak{g}"}, {0x1D7D9, "\\mathbb{1}"},
      {0x1D5BA, "\\mathsf{a}"},   {0x3B1, "\\mbox{\xce\xb1}"},
  };
  for (const auto& [cp, want] : rows) {
    EXPECT_EQ(Items({C(cp, FontUnicode)}), want) << cp;
    Formular = {nullptr, 0};
  }
  // A script after a sign belongs to it.
  EXPECT_EQ(Items({C(0x2113, FontUnicode), S(TypeScript, L({C('2')}), nullptr)}), "\\ell ^{2} ");
  Formular = {nullptr, 0};
}

// Display brackets per top-level line.
TEST_F(TexTest, TopLevelLines) {
  EXPECT_EQ(Tex({L({C('a')}), L({C('b')})}), "  \\[ a \\] \n\n  \\[ b \\] \n\n");
  Formular = {nullptr, 0};
  EXPECT_EQ(Tex({L({})}), "  \\[  \\] \n\n");
}

// The whole file of an empty formula: header, three empty lines, the line,
// four line feeds; a write failure leaves nothing.
TEST_F(TexTest, SaveAsTexFile) {
  std::string dir = testenv::ScratchDir("tex_save");
  std::string path = dir + "/f.tex";
  arena.SetFormula({L({})});
  headless::FileAnswers = {path};
  SaveAsTEX();
  ASSERT_FALSE(headless::FileDlgTitles.empty()) << "headless file dialog not available";
  EXPECT_EQ(headless::FileDlgTitles[0], "Save as Latex file.");
  EXPECT_TRUE(headless::Boxes.empty());
  std::string carried;  // the formula for Load, after the header comments
  for (const std::string& l : EmbeddedFormulaLines(*Formel)) carried += l + "\n";
  EXPECT_EQ(ReadFile(path),
            "%\n% This file is created by Vurk/2 \n%\n% Vurk/2 formula editor, 2026\n"
            "% Needs the LaTeX packages amsmath and amssymb.\n%\n" + carried +
                "\n\n\n  \\[  \\] \n\n\n\n\n\n");

  fault::FailWriteAt(3);
  headless::FileAnswers = {dir + "/g.tex"};
  SaveAsTEX();
  fault::FailWriteAt(0);
  ASSERT_FALSE(headless::Boxes.empty()) << "write fault injection not available";
  EXPECT_EQ(headless::Boxes[0].text, "Unable to write file !! The file was not saved.\n" + dir + "/g.tex: No space left on device");
  EXPECT_EQ(system(("test ! -e '" + dir + "/g.tex' && test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0);
}

// latex compiles the fragment of every structure, palette sign, symbol
// code, face, special and control character in an article with amsmath and amssymb, and the file is valid UTF-8.
TEST_F(TexTest, LatexCompilesEveryFragment) {
  ASSERT_EQ(system("command -v latex >/dev/null 2>&1"), 0) << "latex is not installed (scripts/install-deps.sh)";
  std::vector<LineStruct*> lines;
  // Structures, nested in one another.
  lines.push_back(L({C('x'), S(TypeScript, L({C('2')})), S(TypeScript, L({C('3')})), C('+'),
                     S(TypeFraction, L({C('1')}, true), L({C('2')}, true), nullptr, 0, 1)}));
  lines.push_back(L({S(TypeIntegral, L({C('b')}, true), L({C('a')}, true),
                       L({S(TypeRoot, L({C('3')}, true), L({C('x')}, true)), C('d'), C('x')}), 0, 0xF2),
                     S(TypeSumma, L({C('n')}, true), L({C('k'), C('=')}, true), L({C('k')}), 0xE5),
                     S(TypeSumma, L({C('n')}, true), L({C('k')}, true), L({C('k')}), 0xD5)}));
  lines.push_back(L({S(TypeLim, L({C('x'), C(0xAE, FontGreek), C('0')}, true), L({C('f')}, true)),
                     S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentArrow),
                     S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentBar),
                     S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentHat),
                     S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentCheck), Dotted('x', AccentDot),
                     Dotted('y', AccentDoubleDot)}));
  // Text runs with blanks, lone blanks, fractions without a bar, a binomial.
  lines.push_back(L({C('i'), C('f'), C(' '), C('x', FontItalic), C(' '), C('+'), C(' '),
                     S(TypeFraction, L({C('a')}, true), L({C('b')}, true), nullptr, 0, 0),
                     S(TypeParentes, nullptr, nullptr, L({S(TypeFraction, L({C('n')}, true), L({C('k')}, true), nullptr, 0, 0)}),
                       ')', '(')}));
  // Every other line accent, plain and over dotted letters.
  {
    std::vector<ItemStruct*> items;
    for (unsigned acc = AccentTilde; acc <= AccentUnderline; acc++) {
      items.push_back(S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, acc));
      items.push_back(S(TypeLineAccent, L({Dotted('x', AccentDot), Dotted('y', AccentDoubleDot)}), nullptr, nullptr, 0,
                        0, acc));
    }
    lines.push_back(LineOf(items));
  }
  lines.push_back(L({S(TypeParentes, nullptr, nullptr, L({C('x')}), ')', '('),
                     S(TypeParentes, nullptr, nullptr, L({C('x')}), ']', '['),
                     S(TypeParentes, nullptr, nullptr, L({C('x')}), '}', '{'),
                     S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, '('),
                     S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, '['),
                     S(TypeParentes, nullptr, nullptr, L({Matrix2x2()}), 0, '{')}));
  // Every face, function runs, every LaTeX special, control characters, primes
  // and degree signs after scripts, nested amsmath accents, a matrix in a
  // root's index inside a matrix.
  {
    std::vector<ItemStruct*> items;
    for (unsigned font : {FontNormal, FontBold, FontItalic, FontBoldItalic})
      for (const char* p = "Ex2sinh"; *p; p++) items.push_back(C((unsigned char)*p, font));
    for (const char* p = "lnsince#$%&_{}\\^~'\"`@|<>"; *p; p++) items.push_back(C((unsigned char)*p, FontNormal));
    for (unsigned c = 1; c < 0x20; c++) items.push_back(C(c, c & 1 ? FontNormal : FontBold));
    items.push_back(C(0x7F));
    items.push_back(S(TypeScript, L({C('2')})));
    items.push_back(C('\'', FontNormal));
    items.push_back(S(TypeScript, L({C('3')})));
    items.push_back(C(0xB0, FontGreek));
    items.push_back(S(TypeScript, L({C('4')})));
    lines.push_back(LineOf(items));
  }
  {
    ItemStruct* inner = S(TypeLineAccent, L({Dotted('x', AccentDot), Dotted('y', AccentDoubleDot)}), nullptr, nullptr, 0,
                          0, AccentHat);
    ItemStruct* outer = S(TypeLineAccent, L({inner}), nullptr, nullptr, 0, 0, AccentCheck);
    ItemStruct* m = S(TypeMatrix, nullptr, nullptr, nullptr, 2, 1);
    LineStruct* cells[2] = {L({S(TypeRoot, L({Matrix2x2()}, true), L({C('x')}, true))}, true),
                            L({C(' '), C('['), C('b'), C(']')}, true)};
    cells[0]->NextLine = cells[1];
    m->ItemPtr1 = cells[0];
    m->ItemPtr2 = cells[1];
    lines.push_back(L({outer, m, S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, ')'),
                       S(TypeParentes, nullptr, nullptr, L({C('y')}), 0, '}')}));
  }
  // Every symbol-font code, a line of 16 each, and text bytes above 0x7F.
  for (unsigned base = 0x20; base < 0x100; base += 16) {
    LineStruct* l = L({});
    ItemStruct* end = l->FirstItem;
    ItemStruct* prev = nullptr;
    for (unsigned c = base; c < base + 16 && c < 0xFF; c++) {
      ItemStruct* i = C(c, FontGreek);
      i->NextItem = end;
      i->PrevItem = prev;
      if (prev) prev->NextItem = i; else l->FirstItem = i;
      prev = i;
      l->NrOfItems++;
    }
    end->PrevItem = prev;
    lines.push_back(l);
  }
  for (unsigned base = 0xA0; base < 0x100; base += 16) {
    LineStruct* l = L({});
    ItemStruct* end = l->FirstItem;
    ItemStruct* prev = nullptr;
    for (unsigned c = base; c < base + 16; c++) {
      ItemStruct* i = C(c, base & 0x10 ? FontItalic : FontNormal);
      i->NextItem = end;
      i->PrevItem = prev;
      if (prev) prev->NextItem = i; else l->FirstItem = i;
      prev = i;
      l->NrOfItems++;
    }
    end->PrevItem = prev;
    lines.push_back(l);
  }

  arena.SetFormula({lines[0]});
  for (size_t k = 0; k + 1 < lines.size(); k++) {
    lines[k]->NextLine = lines[k + 1];
    lines[k + 1]->PrevLine = lines[k];
  }
  Formular.NrOfLines = (unsigned)lines.size();
  Capture cap;
  WriteTexLines(cap);
  std::string fragment = cap.Text();
  EXPECT_TRUE(IsUtf8(fragment));

  std::string dir = testenv::ScratchDir("tex_compile");
  {
    std::ofstream doc(dir + "/doc.tex", std::ios::binary);
    doc << "\\documentclass{article}\n\\usepackage{amsmath,amssymb}\n\\begin{document}\n" << fragment << "\\end{document}\n";
  }
  std::string cmd = "cd '" + dir + "' && latex -interaction=nonstopmode -halt-on-error doc.tex >latex.out 2>&1";
  EXPECT_EQ(system(cmd.c_str()), 0) << ReadFile(dir + "/latex.out");
}

}  // namespace
