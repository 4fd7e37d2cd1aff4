// The LaTeX reader's signs: the commands and Unicode characters of the
// symbol font, the text-font characters written as commands, the operator
// names set upright, and the well-known commands the tree has nothing for;
// their entries in the command table.
#include "macros/latex/Reader.h"

namespace latex {

namespace {

// Math commands for signs of the symbol font (the writer's names first, then
// the common synonyms).
struct Sign {
  const char* name;
  unsigned char code;
};
constexpr Sign Signs[] = {
    {"forall", 0x22}, {"exists", 0x24}, {"ni", 0x27}, {"owns", 0x27}, {"ast", 0x2A}, {"cong", 0x40},
    {"therefore", 0x5C}, {"perp", 0x5E}, {"bot", 0x5E}, {"sim", 0x7E}, {"Upsilon", 0xA1}, {"prime", 0xA2},
    {"leq", 0xA3}, {"le", 0xA3}, {"infty", 0xA5}, {"clubsuit", 0xA7}, {"diamondsuit", 0xA8},
    {"heartsuit", 0xA9}, {"spadesuit", 0xAA}, {"leftrightarrow", 0xAB}, {"leftarrow", 0xAC}, {"gets", 0xAC},
    {"uparrow", 0xAD}, {"rightarrow", 0xAE}, {"to", 0xAE}, {"downarrow", 0xAF}, {"circ", 0xB0}, {"pm", 0xB1},
    {"geq", 0xB3}, {"ge", 0xB3}, {"times", 0xB4}, {"propto", 0xB5}, {"partial", 0xB6}, {"bullet", 0xB7},
    {"div", 0xB8}, {"neq", 0xB9}, {"ne", 0xB9}, {"equiv", 0xBA}, {"approx", 0xBB}, {"ldots", 0xBC},
    {"dots", 0xBC}, {"cdots", 0xBC}, {"vert", 0xBD}, {"mid", 0xBD}, {"relbar", 0xBE}, {"aleph", 0xC0},
    {"Im", 0xC1}, {"Re", 0xC2}, {"wp", 0xC3}, {"otimes", 0xC4}, {"oplus", 0xC5}, {"emptyset", 0xC6},
    {"varnothing", 0xC6}, {"cap", 0xC7}, {"cup", 0xC8}, {"supset", 0xC9}, {"supseteq", 0xCA},
    {"subset", 0xCC}, {"subseteq", 0xCD}, {"in", 0xCE}, {"notin", 0xCF}, {"angle", 0xD0}, {"nabla", 0xD1},
    {"circledR", 0xD2}, {"surd", 0xD6}, {"cdot", 0xD7}, {"neg", 0xD8}, {"lnot", 0xD8}, {"wedge", 0xD9},
    {"land", 0xD9}, {"vee", 0xDA}, {"lor", 0xDA}, {"Leftrightarrow", 0xDB}, {"iff", 0xDB},
    {"Leftarrow", 0xDC}, {"Uparrow", 0xDD}, {"Rightarrow", 0xDE}, {"implies", 0xDE}, {"Downarrow", 0xDF},
    {"lozenge", 0xE0}, {"langle", 0xE1}, {"rangle", 0xF1},
};

// Text-font characters written as commands: the escapes of LaTeX's special
// characters and the Latin-1 signs the writer gives as math commands.
constexpr Sign TextSigns[] = {
    {"#", '#'}, {"$", '$'}, {"%", '%'}, {"&", '&'}, {"_", '_'}, {"{", '{'}, {"}", '}'},
    {"lbrace", '{'}, {"rbrace", '}'}, {"backslash", '\\'}, {"textbackslash", '\\'},
    {"textasciicircum", '^'}, {"textasciitilde", '~'}, {"ll", 0xAB}, {"gg", 0xBB}, {"eth", 0xF0},
};

// Text-mode commands that stand for a symbol-font sign.
constexpr Sign TextModeSigns[] = {{"copyright", 0xD3}, {"texttrademark", 0xD4}, {"textregistered", 0xD2}};

// Operator names LaTeX sets upright: read as their letters in the normal font.
constexpr const char* Functions[] = {
    "sin", "cos", "tan", "cot", "sec", "csc", "sinh", "cosh", "tanh", "coth", "arcsin", "arccos", "arctan",
    "log", "ln", "lg", "exp", "max", "min", "sup", "inf", "det", "dim", "ker", "arg", "gcd", "deg", "hom",
    "Pr", "liminf", "limsup"};

// Well-known commands the tree has nothing for (reported as such rather than
// as unknown).
constexpr const char* NotInTree[] = {
    "tilde", "widetilde", "breve", "acute", "grave", "mathring", "underline", "overbrace", "underbrace",
    "mathbb", "mathcal", "mathfrak", "mathsf", "mathtt", "mathscr", "hbar", "ell", "iint", "iiint",
    "oint", "bigcup", "bigcap", "coprod", "bigoplus", "bigotimes", "mapsto", "mp", "hookrightarrow",
    "longrightarrow", "Longrightarrow", "overleftarrow", "stackrel", "overset", "underset", "genfrac",
    "cfrac", "substack", "color", "hspace", "vspace", "phantom", "ll", "gg"};

// Unicode characters of the symbol font: letters and signs.
struct UniSign {
  unsigned cp;
  unsigned char code;
};
constexpr UniSign UniSigns[] = {
    {0x3B1, 'a'}, {0x3B2, 'b'}, {0x3B3, 'g'}, {0x3B4, 'd'}, {0x3B5, 'e'}, {0x3B6, 'z'}, {0x3B7, 'h'},
    {0x3B8, 'q'}, {0x3B9, 'i'}, {0x3BA, 'k'}, {0x3BB, 'l'}, {0x3BC, 'm'}, {0x3BD, 'n'}, {0x3BE, 'x'},
    {0x3BF, 'o'}, {0x3C0, 'p'}, {0x3C1, 'r'}, {0x3C2, 'V'}, {0x3C3, 's'}, {0x3C4, 't'}, {0x3C5, 'u'},
    {0x3C6, 'f'}, {0x3C7, 'c'}, {0x3C8, 'y'}, {0x3C9, 'w'}, {0x3D1, 'J'}, {0x3D5, 'j'}, {0x3D6, 'v'},
    {0x393, 'G'}, {0x394, 'D'}, {0x398, 'Q'}, {0x39B, 'L'}, {0x39E, 'X'}, {0x3A0, 'P'}, {0x3A3, 'S'},
    {0x3A5, 0xA1}, {0x3A6, 'F'}, {0x3A8, 'Y'}, {0x3A9, 'W'},
    {0x2200, 0x22}, {0x2203, 0x24}, {0x2202, 0xB6}, {0x2207, 0xD1}, {0x2208, 0xCE}, {0x2209, 0xCF},
    {0x220B, 0x27}, {0x2217, 0x2A}, {0x221A, 0xD6}, {0x221D, 0xB5}, {0x221E, 0xA5}, {0x2220, 0xD0},
    {0x2227, 0xD9}, {0x2228, 0xDA}, {0x2229, 0xC7}, {0x222A, 0xC8}, {0x2234, 0x5C}, {0x223C, 0x7E},
    {0x2245, 0x40}, {0x2248, 0xBB}, {0x2260, 0xB9}, {0x2261, 0xBA}, {0x2264, 0xA3}, {0x2265, 0xB3},
    {0x2282, 0xCC}, {0x2283, 0xC9}, {0x2284, 0xCB}, {0x2286, 0xCD}, {0x2287, 0xCA}, {0x2295, 0xC5},
    {0x2297, 0xC4}, {0x22A5, 0x5E}, {0x22C5, 0xD7}, {0x2190, 0xAC}, {0x2191, 0xAD}, {0x2192, 0xAE},
    {0x2193, 0xAF}, {0x2194, 0xAB}, {0x21D0, 0xDC}, {0x21D1, 0xDD}, {0x21D2, 0xDE}, {0x21D3, 0xDF},
    {0x21D4, 0xDB}, {0x2032, 0xA2}, {0x2033, 0xB2}, {0x2026, 0xBC}, {0x22EF, 0xBC}, {0x2022, 0xB7},
    {0x2135, 0xC0}, {0x2111, 0xC1}, {0x211C, 0xC2}, {0x2118, 0xC3}, {0x2205, 0xC6}, {0x25CA, 0xE0},
    {0x27E8, 0xE1}, {0x27E9, 0xF1}, {0x2329, 0xE1}, {0x232A, 0xF1}, {0x2122, 0xD4},
    // Latin-1 signs that are math operators outside text.
    {0xD7, 0xB4}, {0xF7, 0xB8}, {0xB1, 0xB1}, {0xAC, 0xD8}, {0xB7, 0xD7}, {0xB0, 0xB0},
};

// Greek commands and their symbol-font letters (the letter order of the
// symbol font: a alpha, b beta, c chi, ...). Capitals that look like Latin
// letters have no command and are read as Latin letters.
constexpr Sign Greeks[] = {
    {"alpha", 'a'}, {"beta", 'b'}, {"chi", 'c'}, {"delta", 'd'}, {"epsilon", 'e'}, {"phi", 'f'},
    {"gamma", 'g'}, {"eta", 'h'}, {"iota", 'i'}, {"varphi", 'j'}, {"kappa", 'k'}, {"lambda", 'l'},
    {"mu", 'm'}, {"nu", 'n'}, {"pi", 'p'}, {"theta", 'q'}, {"rho", 'r'}, {"sigma", 's'}, {"tau", 't'},
    {"upsilon", 'u'}, {"varpi", 'v'}, {"omega", 'w'}, {"xi", 'x'}, {"psi", 'y'}, {"zeta", 'z'},
    {"Delta", 'D'}, {"Phi", 'F'}, {"Gamma", 'G'}, {"vartheta", 'J'}, {"Lambda", 'L'}, {"Pi", 'P'},
    {"Theta", 'Q'}, {"Sigma", 'S'}, {"varsigma", 'V'}, {"Omega", 'W'}, {"Xi", 'X'}, {"Psi", 'Y'},
    {"varepsilon", 'e'}, {"omicron", 'o'}, {"varrho", 'r'}, {"digamma", 'F'},
};

int SignCode(const Sign* table, size_t n, std::string_view name) {
  for (size_t i = 0; i < n; ++i)
    if (name == table[i].name) return table[i].code;
  return -1;
}

// A sign of the symbol font.
bool GreekSign(Reader& r, const Token& t, unsigned code) { return r.Put(code, FontGreek, t); }

// A text-font character, in the face of the moment.
bool TextSign(Reader& r, const Token& t, unsigned code) { return r.Put(code, r.FontFor(code), t); }

// An operator name: its letters upright (or in the face of the moment).
bool Function(Reader& r, const Token& t, unsigned) {
  for (char c : t.name)
    if (!r.Put(static_cast<unsigned char>(c), r.face == FaceDefault ? FontNormal : r.face, t)) return false;
  return true;
}

// \| and \Vert: the double bar as two bars.
bool DoubleBar(Reader& r, const Token& t, unsigned) { return r.Put('|', FontNormal, t) && r.Put('|', FontNormal, t); }

bool Unrepresentable(Reader& r, const Token& t, unsigned) {
  return r.Problem(t, "\\" + t.name + " cannot be represented");
}

std::vector<Command> MakeSignCommands() {
  std::vector<Command> c;
  for (const Sign& g : Greeks) c.push_back({g.name, GreekSign, g.code, InMath});
  for (const Sign& g : Signs) c.push_back({g.name, GreekSign, g.code, InMath});
  for (const Sign& g : TextSigns) {
    const std::string_view n = g.name;
    c.push_back({g.name, TextSign, g.code, n == "ll" || n == "gg" || n == "eth" ? InMath : InBoth});
  }
  for (const Sign& g : TextModeSigns)
    c.push_back({g.name, GreekSign, g.code, std::string_view(g.name) == "textregistered" ? InText : InBoth});
  for (const char* f : Functions) c.push_back({f, Function, 0, InMath});
  c.push_back({"|", DoubleBar, 0, InMath});
  c.push_back({"Vert", DoubleBar, 0, InMath});
  return c;
}

}  // namespace

int SymbolCommand(std::string_view name) {
  int g = SignCode(Greeks, std::size(Greeks), name);
  if (g >= 0) return g;
  return SignCode(Signs, std::size(Signs), name);
}

int TextSignCode(std::string_view name) { return SignCode(TextSigns, std::size(TextSigns), name); }

int UniSignCode(unsigned cp) {
  for (const UniSign& u : UniSigns)
    if (u.cp == cp) return u.code;
  return -1;
}

bool IsRelationCode(int code) {
  static constexpr unsigned char relations[] = {0xA3, 0xB3, 0xB9, 0xBA, 0xBB, 0x7E, 0x40, 0xB5, 0xAE, 0xAC, 0xAB,
                                                0xDB, 0xDC, 0xDE, 0xCE, 0xCF, 0xCC, 0xCD, 0xC9, 0xCA, 0xCB};
  for (unsigned char r : relations)
    if (code == r) return true;
  return false;
}

CommandList SignCommands() {
  static const std::vector<Command> c = MakeSignCommands();
  return {c.data(), c.size()};
}

CommandList UnrepresentableCommands() {
  static const std::vector<Command> c = [] {
    std::vector<Command> v;
    for (const char* n : NotInTree) v.push_back({n, Unrepresentable, 0, InMath});
    return v;
  }();
  return {c.data(), c.size()};
}

}  // namespace latex
