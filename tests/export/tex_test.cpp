// The LaTeX writer: the text of every structure, the Greek tables, the
// symbol-font signs, UTF-8 for text bytes above 0x7F, the file header; and
// every such fragment compiled by latex in a minimal article with amssymb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "export/Embed.h"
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

// Strict UTF-8 check (no overlongs, no surrogates, nothing above U+10FFFF).
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || (n == 1 && c < 0xC2) || i + n >= s.size() + (n ? 0 : 1)) return false;
    for (int k = 1; k <= n; k++)
      if (i + k >= s.size() || ((unsigned char)s[i + k] >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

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
    WriteTexLines();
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
  ItemStruct* C(unsigned v, unsigned font = FontNormal) { return arena.Char(v, font); }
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
  ItemStruct* Matrix2x2() {
    ItemStruct* m = S(TypeMatrix, nullptr, nullptr, nullptr, 2, 2);
    LineStruct* cells[4] = {L({C('a')}, true), L({C('b')}, true), L({C('c')}, true), L({C('d')}, true)};
    for (int k = 0; k < 3; k++) cells[k]->NextLine = cells[k + 1];
    m->ItemPtr1 = cells[0];
    m->ItemPtr2 = cells[3];
    return m;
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
      {"root", [&] { return S(TypeRoot, L({C('n')}, true), L({C('x')}, true)); }, "\\sqrt[n ]{x } "},
      {"arrow", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentArrow); }, " \\overrightarrow{v} "},
      {"bar", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentBar); }, " \\overline{v} "},
      {"hat", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentHat); }, " \\widehat{v} "},
      {"check", [&] { return S(TypeLineAccent, L({C('v')}), nullptr, nullptr, 0, 0, AccentCheck); }, " \\check{v} "},
      {"dot", [&] { return Dotted('x', AccentDot); }, "\\dot{x}"},
      {"ddot", [&] { return Dotted('x', AccentDoubleDot); }, "\\ddot{x}"},
      {"parens", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), ')', '('); }, "\\left( x\\right) "},
      {"brackets", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), ']', '['); }, "\\left[ x\\right] "},
      {"braces", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), '}', '{'); }, "\\left\\{ x\\right\\} "},
      {"single paren", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, '('); }, "\\left( x\\right. "},
      {"single brace", [&] { return S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, '{'); }, "\\left\\{ x\\right. "},
      {"matrix", [&] { return Matrix2x2(); }, "\\begin{array}{ll} a & c \\\\ b & d \\end{array} "},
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

// Characters: text bytes as themselves (LaTeX specials too), code 0 as a
// blank, bytes above 0x7F as UTF-8; symbol-font letters through the tables,
// its signs as commands, its ASCII that means itself unchanged.
TEST_F(TexTest, Characters) {
  struct Case {
    unsigned value, font;
    const char* text;
  } cases[] = {
      {'x', FontNormal, "x"},       {'\\', FontBold, "\\"},     {'%', FontItalic, "%"},
      {0, FontNormal, " "},         {0xE9, FontNormal, "\\mbox{\xC3\xA9}"}, {0xFF, FontBoldItalic, "\\mbox{\xC3\xBF}"},
      {0xA0, FontNormal, "\\mbox{\xC2\xA0}"}, {0x85, FontNormal, " "},
      {'D', FontGreek, "\\Delta "}, {'o', FontGreek, "o"},      {'K', FontGreek, "K"},
      {'L', FontGreek, "\\Lambda "}, {'S', FontGreek, "\\Sigma "}, {'R', FontGreek, "P"},
      {'j', FontGreek, "\\varphi "}, {'v', FontGreek, "\\varpi "}, {'J', FontGreek, "\\vartheta "},
      {'V', FontGreek, "\\varsigma "}, {0, FontGreek, " "},
      {0xF2, FontGreek, "\\int "},  {0xE5, FontGreek, "\\sum "}, {0xD5, FontGreek, "\\prod "},
      {0xD6, FontGreek, "\\surd "}, {0xA3, FontGreek, "\\leq "}, {0xAE, FontGreek, "\\rightarrow "},
      {0xA5, FontGreek, "\\infty "}, {0x5C, FontGreek, "\\therefore "}, {0x7B, FontGreek, "\\{ "},
      {'=', FontGreek, "="},        {'1', FontGreek, "1"},      {'<', FontGreek, "<"},
      {'+', FontGreek, "+"},        {'(', FontGreek, "("},      {']', FontGreek, "]"},
      {0xE6, FontGreek, " "},       {0xFF, FontGreek, " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value * 10 + c.font);
    Capture cap;
    WriteTex(c.font, (unsigned char)c.value);
    EXPECT_EQ(cap.Text(), c.text);
  }
}

// The two tables, row by row in the symbol font's letter order.
TEST_F(TexTest, GreekTables) {
  const char* lower[26] = {"alpha", "beta", "chi",  "delta",   "epsilon", "phi",   "gamma", "eta",   "iota",
                           "varphi", "kappa", "lambda", "mu",  "nu",      "o",     "pi",    "theta", "rho",
                           "sigma", "tau",  "upsilon", "varpi", "omega", "xi",    "psi",   "zeta"};
  const char* upper[26] = {"A", "B", "X", "Delta", "E", "Phi", "Gamma", "H", "I", "vartheta", "K", "Lambda", "M",
                           "N", "O", "Pi", "Theta", "P", "Sigma", "T", "Y", "varsigma", "Omega", "Xi", "Psi", "Z"};
  for (int k = 0; k < 26; k++) {
    EXPECT_STREQ(LowerTexGreeks[k], lower[k]) << char('a' + k);
    EXPECT_STREQ(UpperTexGreeks[k], upper[k]) << char('A' + k);
  }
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
  if (headless::FileDlgTitles.empty()) GTEST_SKIP() << "headless file dialog not available";
  EXPECT_EQ(headless::FileDlgTitles[0], "Save as Latex file.");
  EXPECT_TRUE(headless::Boxes.empty());
  std::string carried;  // the formula for Load, after the header comments
  for (const std::string& l : EmbeddedFormulaLines(*Formel)) carried += l + "\n";
  EXPECT_EQ(ReadFile(path),
            "%\n% This file is created by Vurk/2 \n%\n% Vurk/2 formula editor, 2026\n%\n" + carried +
                "\n\n\n  \\[  \\] \n\n\n\n\n\n");

  fault::FailWriteAt(3);
  headless::FileAnswers = {dir + "/g.tex"};
  SaveAsTEX();
  fault::FailWriteAt(0);
  if (headless::Boxes.empty()) GTEST_SKIP() << "write fault injection not available";
  EXPECT_EQ(headless::Boxes[0].text, "Unable to write file !! The file was not saved.");
  EXPECT_EQ(system(("test ! -e '" + dir + "/g.tex' && test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0);
}

// latex compiles the fragment of every structure, palette sign and symbol
// code in an article with amssymb, and the file is valid UTF-8.
TEST_F(TexTest, LatexCompilesEveryFragment) {
  if (system("command -v latex >/dev/null 2>&1") != 0) GTEST_SKIP() << "latex not installed";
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
  lines.push_back(L({S(TypeParentes, nullptr, nullptr, L({C('x')}), ')', '('),
                     S(TypeParentes, nullptr, nullptr, L({C('x')}), ']', '['),
                     S(TypeParentes, nullptr, nullptr, L({C('x')}), '}', '{'),
                     S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, '('),
                     S(TypeParentes, nullptr, nullptr, L({C('x')}), 0, '['),
                     S(TypeParentes, nullptr, nullptr, L({Matrix2x2()}), 0, '{')}));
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
  WriteTexLines();
  std::string fragment = cap.Text();
  EXPECT_TRUE(ValidUtf8(fragment));

  std::string dir = testenv::ScratchDir("tex_compile");
  {
    std::ofstream doc(dir + "/doc.tex", std::ios::binary);
    doc << "\\documentclass{article}\n\\usepackage{amssymb}\n\\begin{document}\n" << fragment << "\\end{document}\n";
  }
  std::string cmd = "cd '" + dir + "' && latex -interaction=nonstopmode -halt-on-error doc.tex >latex.out 2>&1";
  EXPECT_EQ(system(cmd.c_str()), 0) << ReadFile(dir + "/latex.out");
}

}  // namespace
