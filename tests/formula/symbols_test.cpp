// The symbol table: its own consistency (one entry per code point and per
// command, storage that round-trips through every look-up), the signs other
// code relies on by name, the negations and the math alphabets with Unicode's
// holes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "formula/Formula.h"
#include "formula/Symbols.h"

namespace {

std::vector<std::string> Commands(const SymbolEntry& e) {
  std::vector<std::string> out;
  std::string all = e.latex, name;
  for (char c : all + " ") {
    if (c == ' ') {
      if (!name.empty()) out.push_back(name);
      name.clear();
    } else {
      name += c;
    }
  }
  return out;
}

// Every entry: a scalar code point no other entry has, commands no other
// entry has, storage in a real font, and each look-up finds it again.
TEST(SymbolTable, EntriesAreUniqueAndFoundBackInEveryDirection) {
  size_t n = 0;
  const SymbolEntry* table = AllSymbols(&n);
  ASSERT_GT(n, 300u);
  std::set<char32_t> cps;
  std::map<std::string, char32_t> commands;
  std::set<std::pair<unsigned, unsigned>> stored;
  for (size_t i = 0; i < n; i++) {
    const SymbolEntry& e = table[i];
    SCOPED_TRACE(std::to_string(e.cp));
    EXPECT_TRUE(IsUnicodeScalar(e.cp));
    EXPECT_TRUE(cps.insert(e.cp).second) << "code point twice";
    EXPECT_TRUE(stored.insert({e.font, e.code}).second) << "storage twice";
    ASSERT_LE(e.font, (unsigned)FontUnicode);
    if (e.font == FontUnicode) {
      EXPECT_EQ(e.code, (unsigned)e.cp);
    } else {
      EXPECT_LT(e.code, 0x100u);
      EXPECT_TRUE(e.font == FontNormal || e.font == FontGreek);
    }
    // A sign beyond the five faces is not one of Latin-1's, which they have.
    if (e.font == FontUnicode) {
      EXPECT_GT(e.cp, 0xFFu);
    }
    EXPECT_TRUE(e.package && e.palette && e.name && e.latex);
    EXPECT_TRUE(e.name[0]) << "no readable name";
    // A sign with no command of its own says what is written for it.
    if (!e.latex[0] && e.font != FontNormal) {
      EXPECT_TRUE(e.written) << "nothing to write";
    }
    EXPECT_EQ(SymbolForCodePoint(e.cp), &e);
    EXPECT_EQ(SymbolForItem(e.font, e.code), &e);
    for (const std::string& c : Commands(e)) {
      auto [it, fresh] = commands.insert({c, e.cp});
      EXPECT_TRUE(fresh) << "\\" << c << " also names " << it->second;
      EXPECT_EQ(SymbolForCommand(c), &e) << c;
    }
    if (!Commands(e).empty()) {
      EXPECT_EQ(FirstCommand(e), Commands(e)[0]);
    }
  }
}

// The signs other parts code against, with their storage and class.
TEST(SymbolTable, NamedSigns) {
  struct Row {
    const char* command;
    char32_t cp;
    unsigned font, code;
    AtomClass cls;
    const char* package;
  };
  const Row rows[] = {
      // the five faces keep their codes
      {"alpha", 0x3B1, FontGreek, 'a', AtomClass::Ord, ""},
      {"varphi", 0x3D5, FontGreek, 'j', AtomClass::Ord, ""},
      {"int", 0x222B, FontGreek, 0xF2, AtomClass::Op, ""},
      {"sum", 0x2211, FontGreek, 0xE5, AtomClass::Op, ""},
      {"leq", 0x2264, FontGreek, 0xA3, AtomClass::Rel, ""},
      {"langle", 0x27E8, FontGreek, 0xE1, AtomClass::Open, ""},
      {"rangle", 0x27E9, FontGreek, 0xF1, AtomClass::Close, ""},
      {"ldots", 0x2026, FontGreek, 0xBC, AtomClass::Inner, ""},
      {"times", 0xD7, FontGreek, 0xB4, AtomClass::Bin, ""},
      {"lbrace", '{', FontNormal, '{', AtomClass::Open, ""},
      // signs beyond them, each its own code point
      {"cdots", 0x22EF, FontUnicode, 0x22EF, AtomClass::Inner, ""},
      {"vdots", 0x22EE, FontUnicode, 0x22EE, AtomClass::Ord, ""},
      {"ddots", 0x22F1, FontUnicode, 0x22F1, AtomClass::Inner, ""},
      {"ll", 0x226A, FontUnicode, 0x226A, AtomClass::Rel, ""},
      {"gg", 0x226B, FontUnicode, 0x226B, AtomClass::Rel, ""},
      {"digamma", 0x3DD, FontUnicode, 0x3DD, AtomClass::Ord, "amssymb"},
      {"varepsilon", 0x3F5, FontUnicode, 0x3F5, AtomClass::Ord, ""},
      {"nleq", 0x2270, FontUnicode, 0x2270, AtomClass::Rel, "amssymb"},
      {"nsubseteq", 0x2288, FontUnicode, 0x2288, AtomClass::Rel, "amssymb"},
      {"mapsto", 0x21A6, FontUnicode, 0x21A6, AtomClass::Rel, ""},
      {"hookrightarrow", 0x21AA, FontUnicode, 0x21AA, AtomClass::Rel, ""},
      {"longmapsto", 0x27FC, FontUnicode, 0x27FC, AtomClass::Rel, ""},
      {"leftrightarrows", 0x21C6, FontUnicode, 0x21C6, AtomClass::Rel, "amssymb"},
      {"setminus", 0x2216, FontUnicode, 0x2216, AtomClass::Bin, ""},
      {"bigcup", 0x22C3, FontUnicode, 0x22C3, AtomClass::Op, ""},
      {"iint", 0x222C, FontUnicode, 0x222C, AtomClass::Op, "amsmath"},
      {"oint", 0x222E, FontUnicode, 0x222E, AtomClass::Op, ""},
      {"mp", 0x2213, FontUnicode, 0x2213, AtomClass::Bin, ""},
      {"circ", 0x2218, FontUnicode, 0x2218, AtomClass::Bin, ""},
      {"ell", 0x2113, FontUnicode, 0x2113, AtomClass::Ord, ""},
      {"hbar", 0x210F, FontUnicode, 0x210F, AtomClass::Ord, ""},
      {"colon", 0x2236, FontUnicode, 0x2236, AtomClass::Punct, ""},
      {"lfloor", 0x230A, FontUnicode, 0x230A, AtomClass::Open, ""},
      {"rceil", 0x2309, FontUnicode, 0x2309, AtomClass::Close, ""},
      {"|", 0x2016, FontUnicode, 0x2016, AtomClass::Ord, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    const SymbolEntry* e = SymbolForCommand(r.command);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->cp, r.cp);
    EXPECT_EQ(e->font, r.font);
    EXPECT_EQ(e->code, r.code);
    EXPECT_EQ(e->cls, r.cls);
    EXPECT_STREQ(e->package, r.package);
  }
  EXPECT_EQ(SymbolForCommand("mathcal"), nullptr);
  EXPECT_EQ(SymbolForCommand(""), nullptr);
  EXPECT_EQ(SymbolForCommand("alph"), nullptr);
}

// Items: any text face finds the text sign; the symbol face's two forms of
// ® © ™ are one sign; its ASCII punctuation is the text sign; letters,
// digits and unknown code points are no sign.
TEST(SymbolTable, ItemLookUp) {
  EXPECT_EQ(SymbolForItem(FontBoldItalic, '+'), SymbolForCodePoint('+'));
  EXPECT_EQ(SymbolForItem(FontGreek, '('), SymbolForCodePoint('('));
  EXPECT_EQ(SymbolForItem(FontGreek, 0xE2), SymbolForItem(FontGreek, 0xD2));
  EXPECT_EQ(SymbolForItem(FontGreek, 0xE4)->cp, 0x2122u);
  EXPECT_EQ(SymbolForItem(FontItalic, 'x'), nullptr);
  EXPECT_EQ(SymbolForItem(FontNormal, '7'), nullptr);
  EXPECT_EQ(SymbolForItem(FontGreek, 0xF3), nullptr);  // a piece of the integral
  EXPECT_EQ(SymbolForItem(FontUnicode, 0x1D49C), nullptr);
  EXPECT_EQ(SymbolForItem(FontUnicode, 0x2264), nullptr);  // ≤ is the symbol face's
  EXPECT_EQ(SymbolForItem(FontNormal, 0x2264), nullptr);
}

// \not before a sign: the negated sign is in the table, of the same class.
TEST(SymbolTable, Negations) {
  EXPECT_EQ(NegatedCodePoint(0x2264), 0x2270u);
  EXPECT_EQ(NegatedCodePoint(0x2208), 0x2209u);
  EXPECT_EQ(NegatedCodePoint('='), 0x2260u);
  EXPECT_EQ(NegatedCodePoint(0x2286), 0x2288u);
  EXPECT_EQ(NegatedCodePoint(0x2223), 0x2224u);
  EXPECT_EQ(NegatedCodePoint('x'), 0u);
  size_t n = 0;
  const SymbolEntry* table = AllSymbols(&n);
  for (size_t i = 0; i < n; i++) {
    char32_t neg = NegatedCodePoint(table[i].cp);
    if (!neg) continue;
    const SymbolEntry* e = SymbolForCodePoint(neg);
    ASSERT_TRUE(e) << table[i].cp;
    EXPECT_EQ(e->cls, table[i].cls) << table[i].cp;
  }
}

// The alphabets: regular letters, the holes taken by Letterlike Symbols,
// digits where the alphabet has them.
TEST(MathAlphabets, CodePointsAndHoles) {
  struct Row {
    MathAlphabet a;
    char c;
    char32_t cp;
  };
  const Row rows[] = {
      {MathAlphabet::Script, 'A', 0x1D49C}, {MathAlphabet::Script, 'B', 0x212C},
      {MathAlphabet::Script, 'E', 0x2130},  {MathAlphabet::Script, 'F', 0x2131},
      {MathAlphabet::Script, 'H', 0x210B},  {MathAlphabet::Script, 'I', 0x2110},
      {MathAlphabet::Script, 'L', 0x2112},  {MathAlphabet::Script, 'M', 0x2133},
      {MathAlphabet::Script, 'R', 0x211B},  {MathAlphabet::Script, 'e', 0x212F},
      {MathAlphabet::Script, 'g', 0x210A},  {MathAlphabet::Script, 'o', 0x2134},
      {MathAlphabet::Script, 'z', 0x1D4CF}, {MathAlphabet::Script, '1', 0},
      {MathAlphabet::DoubleStruck, 'C', 0x2102}, {MathAlphabet::DoubleStruck, 'H', 0x210D},
      {MathAlphabet::DoubleStruck, 'N', 0x2115}, {MathAlphabet::DoubleStruck, 'P', 0x2119},
      {MathAlphabet::DoubleStruck, 'Q', 0x211A}, {MathAlphabet::DoubleStruck, 'R', 0x211D},
      {MathAlphabet::DoubleStruck, 'Z', 0x2124}, {MathAlphabet::DoubleStruck, 'A', 0x1D538},
      {MathAlphabet::DoubleStruck, '1', 0x1D7D9}, {MathAlphabet::DoubleStruck, 'k', 0x1D55C},
      {MathAlphabet::Fraktur, 'C', 0x212D}, {MathAlphabet::Fraktur, 'H', 0x210C},
      {MathAlphabet::Fraktur, 'I', 0x2111}, {MathAlphabet::Fraktur, 'R', 0x211C},
      {MathAlphabet::Fraktur, 'Z', 0x2128}, {MathAlphabet::Fraktur, 'g', 0x1D524},
      {MathAlphabet::Italic, 'h', 0x210E},  {MathAlphabet::Italic, 'a', 0x1D44E},
      {MathAlphabet::Bold, '0', 0x1D7CE},   {MathAlphabet::SansSerif, 'x', 0x1D5D1},
      {MathAlphabet::Monospace, '9', 0x1D7FF}, {MathAlphabet::None, 'A', 0},
      {MathAlphabet::Script, '+', 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(1, r.c) + " " + std::to_string((int)r.a));
    EXPECT_EQ(AlphabetCodePoint(r.a, r.c), r.cp);
    if (!r.cp) continue;
    MathAlphabet a = MathAlphabet::None;
    char c = 0;
    ASSERT_TRUE(AlphabetOf(r.cp, &a, &c));
    EXPECT_EQ(a, r.a);
    EXPECT_EQ(c, r.c);
  }
  // A hole's own place in the block is no character.
  MathAlphabet a = MathAlphabet::None;
  char c = 0;
  EXPECT_FALSE(AlphabetOf(0x1D49D, &a, &c));  // script B's place
  EXPECT_FALSE(AlphabetOf(0x1D53A, &a, &c));  // double-struck C's place
  EXPECT_FALSE(AlphabetOf(0x1D455, &a, &c));  // italic h's place
  EXPECT_FALSE(AlphabetOf('A', &a, &c));
  EXPECT_EQ(a, MathAlphabet::None);
}

// Every letter and digit of every alphabet maps to a distinct code point
// that maps back, and the commands name their alphabets.
TEST(MathAlphabets, RoundTripAndCommands) {
  const MathAlphabet all[] = {MathAlphabet::Bold,    MathAlphabet::Italic,       MathAlphabet::BoldItalic,
                              MathAlphabet::Script,  MathAlphabet::Fraktur,      MathAlphabet::DoubleStruck,
                              MathAlphabet::SansSerif, MathAlphabet::Monospace};
  std::set<char32_t> seen;
  const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (MathAlphabet a : all) {
    EXPECT_EQ(AlphabetForCommand(AlphabetCommand(a)), a);
    for (char ch : chars) {
      char32_t cp = AlphabetCodePoint(a, ch);
      if (!cp) continue;
      EXPECT_TRUE(seen.insert(cp).second) << (int)a << ch;
      MathAlphabet back = MathAlphabet::None;
      char c = 0;
      ASSERT_TRUE(AlphabetOf(cp, &back, &c)) << cp;
      EXPECT_EQ(back, a);
      EXPECT_EQ(c, ch);
    }
  }
  EXPECT_EQ(AlphabetForCommand("mathscr"), MathAlphabet::Script);
  EXPECT_EQ(AlphabetForCommand("mathrm"), MathAlphabet::None);
  EXPECT_STREQ(AlphabetCommand(MathAlphabet::DoubleStruck), "mathbb");
  EXPECT_STREQ(AlphabetPackage(MathAlphabet::DoubleStruck), "amssymb");
}

}  // namespace
