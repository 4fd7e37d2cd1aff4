// The LaTeX reader: turns LaTeX math into formula items at the caret. Called by
// the batch converter, the editor's LaTeX dialog and the paste and load paths
// through InsertLaTeX and ReadLaTeXFormula.
//
// The text is read into a scratch formula of one line that stands in for the
// caret's line (same size and font, a sub-line when the caret is in one), with
// Formel pointing at it, so the builders of the keyboard interpreter make every
// structure exactly as typing would, and nothing the user has is touched until
// the whole text has been read. Only then are the scratch items moved in front
// of the caret; on an error the scratch formula is released and nothing
// changed. The builders' layout passes are deferred to one pass at the end.
//
// Parsing is a loop over tokens with an explicit stack of open groups, so that
// deep input cannot exhaust the machine stack; the tree depth is checked
// against MaxDepth before every builder call. One pre-pass over the text finds
// the delimiter closing every \left and the rows and columns of every matrix
// environment, which the builders need up front.
#include "macros/LaTeXIn.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "editor/Matrix.h"
#include "editor/Process.h"
#include "editor/Undo.h"
#include "editor/structs.h"

std::string LaTeXReport::Text() const {
  if (ok) return "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "line %u, column %u: ", line, column);
  return buf + message;
}

namespace {

// ---- the tables ----------------------------------------------------------

// A face: a text font, or the math default (letters italic, the rest upright).
constexpr unsigned FaceDefault = 99;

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

int SignCode(const Sign* table, size_t n, const std::string& name) {
  for (size_t i = 0; i < n; ++i)
    if (name == table[i].name) return table[i].code;
  return -1;
}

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

// The symbol-font code of a sign or Greek command, or -1.
int SymbolCommand(const std::string& name) {
  int g = SignCode(Greeks, std::size(Greeks), name);
  if (g >= 0) return g;
  return SignCode(Signs, std::size(Signs), name);
}

bool Listed(const char* const* table, size_t n, const std::string& name) {
  for (size_t i = 0; i < n; ++i)
    if (name == table[i]) return true;
  return false;
}

bool IsLetter(unsigned c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

// Environments that only wrap display math.
constexpr const char* Wrappers[] = {"equation", "equation*", "align", "align*", "aligned", "gather",
                                    "gather*", "gathered", "displaymath", "math", "multline", "multline*",
                                    "split", "eqnarray", "eqnarray*", "flalign", "flalign*"};

// Matrix environments: the bracket round them (0 none, '|' plain bars).
struct MatrixEnv {
  const char* name;
  char open;
  bool single;  // one opening bracket only (cases)
};
constexpr MatrixEnv MatrixEnvs[] = {{"matrix", 0, false},  {"pmatrix", '(', false}, {"bmatrix", '[', false},
                                    {"Bmatrix", '{', false}, {"vmatrix", '|', false}, {"Vmatrix", 'V', false},
                                    {"array", 0, false},   {"smallmatrix", 0, false}, {"cases", '{', true}};

const MatrixEnv* FindMatrixEnv(const std::string& name) {
  for (const MatrixEnv& e : MatrixEnvs)
    if (name == e.name) return &e;
  return nullptr;
}

// ---- the pre-pass ----------------------------------------------------------

// The text of a command at pos (just after its backslash): letters, or one character.
size_t CommandEnd(const std::string& s, size_t pos) {
  if (pos >= s.size()) return pos;
  size_t e = pos;
  while (e < s.size() && ((s[e] >= 'a' && s[e] <= 'z') || (s[e] >= 'A' && s[e] <= 'Z'))) ++e;
  return e == pos ? pos + 1 : e;
}

size_t SkipBlanks(const std::string& s, size_t pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
  return pos;
}

// The delimiter after \left or \right at pos: its text ("(", "\{", ".") and its end.
std::string DelimiterAt(const std::string& s, size_t pos, size_t* end) {
  pos = SkipBlanks(s, pos);
  if (pos >= s.size()) {
    *end = pos;
    return "";
  }
  if (s[pos] == '\\') {
    size_t e = CommandEnd(s, pos + 1);
    *end = e;
    return s.substr(pos, e - pos);
  }
  size_t e = pos + 1;
  while (e < s.size() && (static_cast<unsigned char>(s[e]) & 0xC0) == 0x80) ++e;  // one UTF-8 character
  *end = e;
  return s.substr(pos, e - pos);
}

// Past the {name} after \begin or \end.
size_t SkipEnvName(const std::string& s, size_t pos) {
  size_t k = SkipBlanks(s, pos);
  if (k >= s.size() || s[k] != '{') return pos;
  size_t e = s.find('}', k);
  return e == std::string::npos ? pos : e + 1;
}

// Rows and columns of a matrix environment, from its \begin.
struct Shape {
  unsigned rows = 0, cols = 0;
};

// One pass with a stack: the closing delimiter of every \left (by the byte
// offset of its backslash) and the shape of every environment body (by the
// offset of its \begin). Counts follow LaTeX: & and \\ count at the group
// level of the environment only; an empty last row is no row.
struct PrePass {
  std::unordered_map<size_t, std::string> closer;
  std::unordered_map<size_t, Shape> shape;

  void Run(const std::string& s) {
    struct Env {
      size_t at;
      unsigned braces;
      unsigned rows, amps, cols;
      bool content;
    };
    std::vector<size_t> lefts;
    std::vector<Env> envs;
    unsigned braces = 0;
    auto cur = [&]() -> Env* { return envs.empty() || envs.back().braces != braces ? nullptr : &envs.back(); };
    for (size_t i = 0; i < s.size();) {
      const char c = s[i];
      if (c == '%') {
        while (i < s.size() && s[i] != '\n') ++i;
        continue;
      }
      if (c == '{' || c == '}') {
        if (c == '{') ++braces;
        else if (braces) --braces;
        if (Env* e = cur()) e->content = true;
        ++i;
        continue;
      }
      if (c == '&') {
        if (Env* e = cur()) {
          e->amps++;
          e->content = true;
        }
        ++i;
        continue;
      }
      if (c != '\\') {
        if (Env* e = cur())
          if (c != ' ' && c != '\t' && c != '\n' && c != '\r') e->content = true;
        ++i;
        continue;
      }
      const size_t at = i;
      const size_t e = CommandEnd(s, i + 1);
      const std::string name = s.substr(i + 1, e - i - 1);
      i = e;
      if (name == "\\" || name == "newline") {
        if (Env* en = cur()) {
          en->cols = std::max(en->cols, en->amps + 1);
          en->rows++;
          en->amps = 0;
          en->content = false;
        }
      } else if (name == "left") {
        lefts.push_back(at);
        size_t end;
        DelimiterAt(s, i, &end);
        i = end;
      } else if (name == "right") {
        size_t end;
        std::string d = DelimiterAt(s, i, &end);
        i = end;
        if (!lefts.empty()) {
          closer[lefts.back()] = d;
          lefts.pop_back();
        }
      } else if (name == "begin") {
        if (Env* en = cur()) en->content = true;
        envs.push_back({at, braces, 0, 0, 0, false});
        i = SkipEnvName(s, i);
      } else if (name == "end") {
        i = SkipEnvName(s, i);
        if (!envs.empty() && envs.back().braces == braces) {
          Env en = envs.back();
          envs.pop_back();
          if (en.content || en.amps) {
            en.cols = std::max(en.cols, en.amps + 1);
            en.rows++;
          }
          shape[en.at] = {en.rows, std::max(en.cols, 1u)};
        }
        if (Env* en = cur()) en->content = true;
      } else if (name != "hline") {
        if (Env* en = cur()) en->content = true;
      }
    }
  }
};

// ---- the reader --------------------------------------------------------------

enum class Kind : unsigned char {
  Group,    // { } within the same line; restores face and mode
  Arg,      // an argument: a builder's sub-line, a face or text group, an accented character
  Index,    // the [ ] index of \sqrt
  Limits,   // after \int \sum \prod \lim: waits for _ ^ and the body
  Left,     // \left .. \right
  Matrix,   // \begin{matrix} .. \end{matrix}
  Display,  // $ .. $, \[ .. \], \( .. \), \begin{equation} .. \end{equation}
};

enum class Build : unsigned char { None, Fraction, Binom, Root, Script, Operator, Lim, LineAccent, DotAccent, Face, Text, Skip };

struct Pos {
  unsigned line = 1, column = 1;
};

struct Frame {
  Kind kind = Kind::Group;
  Build build = Build::None;
  bool pending = false;  // Arg: waits for its { or its one token
  bool braced = false;
  bool body = false;     // Arg: the body of an operator or limit
  bool openEnded = false;  // Arg: an unbraced body, ended by EndsBody
  bool gotSub = false, gotSup = false;
  int step = 0;
  unsigned face = FaceDefault;  // face before the frame
  bool text = false;            // text mode before the frame
  ItemStruct* item = nullptr;
  LineStruct* holder = nullptr;
  unsigned size = 0;  // CurrentSize in the holder
  unsigned accent = 0, count = 0;
  // An outer bracket (binomial, pmatrix): closed after the structure.
  ItemStruct* outer = nullptr;
  LineStruct* outerHolder = nullptr;
  unsigned outerSize = 0;
  std::string name;    // the command or environment, for messages and matching
  std::string closer;  // Left: the closing delimiter; Display: the closing text
  char bars = 0;       // vmatrix: the bar written after the matrix
  Pos where;
  Pos cmd;  // Arg: where its command stands
  std::vector<LineStruct*> cells;
  unsigned rows = 0, cols = 0, r = 0, c = 0;
};

struct Token {
  enum Type { End, Char, Command, Open, Close, Sup, Sub, Amp, Tilde, Dollar, Space, Bad } type = End;
  unsigned cp = 0;     // Char: the code point; Bad: the byte
  std::string name;    // Command: the name without its backslash
  Pos pos;
  size_t start = 0, end = 0;  // byte range in the text
};

struct Reader {
  const std::string& s;
  bool lenient;
  LaTeXReport* report;
  size_t i = 0;
  Pos at;
  std::vector<Frame> stack;
  unsigned face = FaceDefault;
  bool text = false;
  unsigned baseDepth = 0;
  unsigned displays = 0;
  ItemStruct* lastScript = nullptr;
  bool failed = false;
  bool outOfMemory = false;
  PrePass pre;

  Reader(const std::string& text, bool rwyc, LaTeXReport* r) : s(text), lenient(rwyc), report(r) {}

  // ---- scanning ----
  // Advances over one byte, keeping line and column (UTF-8 continuation bytes
  // do not count as columns).
  void Step() {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c == '\n') {
      at.line++;
      at.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      at.column++;
    }
  }
  void StepTo(size_t e) {
    while (i < e) Step();
  }
  bool AtEnd() const { return i >= s.size(); }

  // Skips blanks and comments (in text mode only comments).
  void SkipSpace() {
    while (i < s.size()) {
      const char c = s[i];
      if (c == '%') {
        while (i < s.size() && s[i] != '\n') Step();
      } else if (!text && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
        Step();
      } else {
        break;
      }
    }
  }

  Token Read() {
    Token t;
    t.pos = at;
    t.start = i;
    if (AtEnd()) return t;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\\') {
      const size_t e = CommandEnd(s, i + 1);
      t.type = Token::Command;
      t.name = s.substr(i + 1, e - i - 1);
      StepTo(e);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      t.type = Token::Space;
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) Step();
    } else if (c < 0x80) {
      switch (c) {
        case '{': t.type = Token::Open; break;
        case '}': t.type = Token::Close; break;
        case '^': t.type = Token::Sup; break;
        case '_': t.type = Token::Sub; break;
        case '&': t.type = Token::Amp; break;
        case '~': t.type = Token::Tilde; break;
        case '$': t.type = Token::Dollar; break;
        default: t.type = c < 0x20 || c == 0x7F ? Token::Bad : Token::Char; break;
      }
      t.cp = c;
      Step();
      if (t.type == Token::Dollar && i < s.size() && s[i] == '$') {
        t.name = "$$";
        Step();
      }
    } else {
      // One UTF-8 character, strictly decoded.
      unsigned len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
      unsigned cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
      bool ok = len != 0 && i + len <= s.size();
      for (unsigned k = 1; ok && k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        ok = (cc & 0xC0) == 0x80;
        cp = (cp << 6) | (cc & 0x3F);
      }
      static constexpr unsigned least[5] = {0, 0, 0x80, 0x800, 0x10000};
      ok = ok && cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
      if (!ok) {
        t.type = Token::Bad;
        t.cp = c;
        Step();
      } else {
        t.type = Token::Char;
        t.cp = cp;
        StepTo(i + len);
      }
    }
    t.end = i;
    return t;
  }

  // The next token without taking it.
  Token Peek() {
    const size_t i0 = i;
    const Pos at0 = at;
    Token t = Read();
    i = i0;
    at = at0;
    return t;
  }

  // ---- problems ----
  // A problem at pos: fails the read, or in the lenient mode is listed and
  // false is returned for the caller to read the token as plain text.
  bool Problem(Pos pos, const std::string& command, const std::string& message) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "line %u, column %u: ", pos.line, pos.column);
    if (lenient && !outOfMemory) {
      if (report) report->skipped.push_back(buf + message);
      return false;
    }
    if (!failed && report) {
      report->ok = false;
      report->line = pos.line;
      report->column = pos.column;
      report->command = command;
      report->message = message;
    }
    failed = true;
    return false;
  }
  bool Problem(const Token& t, const std::string& message) { return Problem(t.pos, TokenText(t), message); }
  bool NoMemory(const Token& t) {
    outOfMemory = true;
    return Problem(t, "not enough memory");
  }

  std::string TokenText(const Token& t) const { return s.substr(t.start, t.end - t.start); }

  // ---- building ----
  // The font of a character of the text face: the math default sets letters
  // italic and everything else upright; bold italic sets other signs bold.
  unsigned FontFor(unsigned code) const {
    if (face == FaceDefault) return text ? FontNormal : IsLetter(code) ? FontItalic : FontNormal;
    if (face == FontBoldItalic && !IsLetter(code)) return FontBold;
    return face;
  }

  // Appends one character at the caret (the end of the line being filled).
  // The dot accent waiting for its character: the innermost frame, or the one
  // under face groups in it (\dot{\mathrm{q}} as the writer gives it).
  Frame* DotFrame() {
    for (auto f = stack.rbegin(); f != stack.rend(); ++f) {
      if (f->build == Build::DotAccent) return &*f;
      if (f->build != Build::Face) return nullptr;
    }
    return nullptr;
  }

  bool Put(unsigned code, unsigned font, const Token& t) {
    unsigned accent = 0;
    if (Frame* f = DotFrame()) {
      if (++f->count > 1) return Problem(t, f->name + " takes one character");
      accent = f->accent;
    }
    ItemStruct* before = CurrentItem;
    CurrentFont = font;
    AllocNewItem();
    if (CurrentItem == before) return NoMemory(t);
    ItemStruct* item = CurrentItem;
    item->Value = code;
    item->Font = font;
    item->Accent = accent;
    item->Width = CharWidth(font, CurrentSize, code);
    item->Height = Heights[CurrentSize < 4 ? CurrentSize : 0];
    CurrentItem = item->NextItem;
    return true;
  }
  bool PutText(const std::string& text, const Token& t) {
    for (unsigned char c : text)
      if (!Put(c, FontNormal, t)) return false;
    return true;
  }
  // The token's own text as plain characters (the lenient mode's fallback).
  bool AsText(const Token& t) {
    if (failed) return false;
    std::string text = TokenText(t);
    std::string bytes;
    for (size_t k = 0; k < text.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(text[k]);
      if (c >= 0x20 && c < 0x7F) bytes += static_cast<char>(c);
    }
    return PutText(bytes.empty() ? "?" : bytes, t);
  }

  void Enter(LineStruct* line) {
    CurrentLine = line;
    CurrentItem = line->FirstItem;
    while (CurrentItem->NextItem) CurrentItem = CurrentItem->NextItem;
    CurrentSize = static_cast<unsigned>(CurrentItem->Size);
  }
  void Exit(ItemStruct* item, LineStruct* holder, unsigned size) {
    CurrentLine = holder;
    CurrentItem = item->NextItem;
    CurrentSize = size;
  }

  // Runs a builder at the caret after checking the nesting limit; the new
  // structure item, or null (the problem reported).
  template <typename F>
  ItemStruct* Structure(const Token& t, F build, LineStruct** holder, unsigned* size) {
    if (!stack.empty() && stack.back().build == Build::DotAccent) {
      Problem(t, stack.back().name + " takes one character");
      return nullptr;
    }
    if (baseDepth + LineDepth(CurrentLine) + 1 > MaxDepth) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "nesting deeper than %u levels", MaxDepth);
      Problem(t, buf);
      return nullptr;
    }
    *holder = CurrentLine;
    *size = CurrentSize;
    CurrentFont = FontFor('(');  // the structure item and its sub-lines take the face's upright font
    build();
    if (CurrentLine == *holder) {
      NoMemory(t);
      return nullptr;
    }
    return CurrentLine->ParentMItem ? CurrentLine->ParentMItem : CurrentLine->ParentItem;
  }

  // A frame for a part of the structure item that t made, in the face and
  // text mode of the moment.
  Frame& PushFrame(Kind kind, Build b, const Token& t, ItemStruct* item, LineStruct* holder, unsigned size) {
    Frame f;
    f.kind = kind;
    f.build = b;
    f.item = item;
    f.holder = holder;
    f.size = size;
    f.face = face;
    f.text = text;
    f.name = TokenText(t);
    f.where = t.pos;
    stack.push_back(std::move(f));
    return stack.back();
  }

  Frame& PushArg(Build b, const Token& t, ItemStruct* item, LineStruct* holder, unsigned size) {
    Frame& f = PushFrame(Kind::Arg, b, t, item, holder, size);
    f.pending = true;
    f.cmd = t.pos;
    return f;
  }

  // ---- the steps ----
  bool Run() {
    pre.Run(s);
    while (!failed) {
      if (!stack.empty() && stack.back().kind == Kind::Arg && stack.back().pending) {
        if (!OpenArg()) break;
        continue;
      }
      if (!stack.empty() && stack.back().kind == Kind::Limits) {
        LimitsStep();
        continue;
      }
      SkipSpace();
      if (!stack.empty() && stack.back().openEnded && EndsBody(Peek())) {
        CloseArg();
        continue;
      }
      if (AtEnd()) break;
      Token t = Read();
      ItemStruct* ls = lastScript;
      lastScript = nullptr;
      if (!Atom(t, ls) && !failed) AsText(t);
    }
    if (!failed) Finish();
    return !failed;
  }

  // An argument's start: a brace opens it, a single symbol fills it at once.
  bool OpenArg() {
    Frame& f = stack.back();
    SkipSpace();
    Token t = Read();
    f.pending = false;
    if (t.type == Token::Open) {
      f.braced = true;
      f.where = t.pos;  // an unclosed argument is reported at its brace
      return true;
    }
    if (t.type == Token::End) {
      Problem(f.cmd, f.name, "missing argument of " + f.name);
      return CloseArg(), !failed;
    }
    const bool single = t.type == Token::Char || (t.type == Token::Command && (SymbolCommand(t.name) >= 0 ||
                                                                               SignCode(TextSigns, std::size(TextSigns), t.name) >= 0));
    if (!single || f.build == Build::Text) {
      Problem(t, "the argument of " + f.name + " must be one symbol or a group in braces");
      if (failed) return false;
      CloseArg();
      if (failed) return false;
      // the token is read as if it stood after the argument
      ItemStruct* ls = lastScript;
      lastScript = nullptr;
      if (!Atom(t, ls) && !failed) AsText(t);
      return !failed;
    }
    if (!Atom(t, nullptr) && !failed) AsText(t);
    if (failed) return false;
    CloseArg();
    return !failed;
  }

  // The end of an argument: the structure's next part, or out of it.
  void CloseArg() {
    Frame f = std::move(stack.back());
    stack.pop_back();
    face = f.face;
    text = f.text;
    switch (f.build) {
      case Build::Fraction:
      case Build::Binom:
        if (f.step == 0) {
          Enter(f.item->ItemPtr2);
          Frame& g = PushArg(f.build, Token{}, f.item, f.holder, f.size);
          g.name = f.name;
          g.where = g.cmd = f.cmd;
          g.step = 1;
          g.outer = f.outer;
          g.outerHolder = f.outerHolder;
          g.outerSize = f.outerSize;
          return;
        }
        Exit(f.item, f.holder, f.size);
        if (f.outer) Exit(f.outer, f.outerHolder, f.outerSize);
        return;
      case Build::Script:
        Exit(f.item, f.holder, f.size);
        lastScript = f.item;
        return;
      case Build::Root:
      case Build::LineAccent:
        Exit(f.item, f.holder, f.size);
        return;
      case Build::Operator:
      case Build::Lim:
        if (f.body && !stack.empty() && stack.back().kind == Kind::Limits) {
          Frame l = std::move(stack.back());
          stack.pop_back();
          Exit(l.item, l.holder, l.size);
        }
        return;
      case Build::DotAccent:
        if (f.count == 0) {
          Token t;
          t.pos = f.where;
          stack.push_back(f);
          stack.back().pending = false;
          Put(' ', FontNormal, t);  // an accent over nothing: over a blank
          stack.pop_back();
        }
        return;
      default:
        return;
    }
  }

  // After an operator: _ and ^ fill its limits, a group its body; anything
  // else ends it with an empty body.
  void LimitsStep() {
    Frame& l = stack.back();
    SkipSpace();
    Token t = Peek();
    if (t.type == Token::Sub || t.type == Token::Sup) {
      Read();
      const bool sub = t.type == Token::Sub;
      bool& got = sub ? l.gotSub : l.gotSup;
      LineStruct* line = l.build == Build::Lim ? (sub ? l.item->ItemPtr1 : nullptr)
                                               : (sub ? l.item->ItemPtr2 : l.item->ItemPtr1);
      if (!line || got) {
        Problem(t, !line ? "\\lim takes no upper limit" : sub ? "double subscript" : "double superscript");
        if (!failed) AsText(t);
        return;
      }
      got = true;
      Enter(line);
      ItemStruct* item = l.item;
      LineStruct* holder = l.holder;
      const unsigned size = l.size;
      const Build b = l.build;
      PushArg(b, t, item, holder, size);
      return;
    }
    if (t.type == Token::Command && (t.name == "limits" || t.name == "nolimits" || t.name == "displaystyle")) {
      Read();
      return;
    }
    if (t.type == Token::Open) {
      Read();
      EnterBody(l, t).braced = true;
      return;
    }
    if (EndsBody(t)) {
      Frame done = std::move(stack.back());
      stack.pop_back();
      Exit(done.item, done.holder, done.size);
      return;
    }
    // An unbraced body runs to the next relation or the end of the group,
    // as a reader takes \sum_{n} a_n x^n = ...
    EnterBody(l, t).openEnded = true;
  }

  // Enters the body of the operator or limit of frame l (its line beside the
  // sign, or the limit's argument) as an argument frame made by t. The push
  // may move l, so its parts are taken first.
  Frame& EnterBody(const Frame& l, const Token& t) {
    Enter(l.build == Build::Lim ? l.item->ItemPtr2 : l.item->ItemPtr3);
    ItemStruct* item = l.item;
    LineStruct* holder = l.holder;
    const unsigned size = l.size;
    const Build b = l.build;
    Frame& a = PushArg(b, t, item, holder, size);
    a.pending = false;
    a.body = true;
    return a;
  }

  // Whether a token ends an unbraced operator body: a relation, the end of
  // its group, line, cell or formula.
  bool EndsBody(const Token& t) const {
    static constexpr unsigned char relations[] = {0xA3, 0xB3, 0xB9, 0xBA, 0xBB, 0x7E, 0x40, 0xB5, 0xAE, 0xAC, 0xAB,
                                                  0xDB, 0xDC, 0xDE, 0xCE, 0xCF, 0xCC, 0xCD, 0xC9, 0xCA, 0xCB};
    auto relation = [&](int code) {
      for (unsigned char r : relations)
        if (code == r) return true;
      return false;
    };
    switch (t.type) {
      case Token::End: case Token::Close: case Token::Amp: case Token::Dollar: return true;
      case Token::Char: {
        if (t.cp == '=' || t.cp == '<' || t.cp == '>') return true;
        if (t.cp == ']' && stack.size() >= 3 && stack[stack.size() - 3].kind == Kind::Index) return true;
        if (t.cp < 0x80) return false;
        for (const UniSign& u : UniSigns)
          if (u.cp == t.cp) return relation(u.code);
        return false;
      }
      case Token::Command:
        return t.name == "\\" || t.name == "newline" || t.name == "right" || t.name == "end" || t.name == "]" ||
               t.name == ")" || t.name == "not" || relation(SignCode(Signs, std::size(Signs), t.name));
      default: return false;
    }
  }

  // The end of the text: open groups are errors (closed in the lenient mode).
  void Finish() {
    while (!stack.empty() && !failed) {
      Frame& f = stack.back();
      switch (f.kind) {
        case Kind::Limits: {
          Frame done = std::move(f);
          stack.pop_back();
          Exit(done.item, done.holder, done.size);
          break;
        }
        case Kind::Arg:
          if (f.openEnded) {
            // an unbraced body ends with the text
          } else if (f.pending) {
            Problem(f.cmd, f.name, "missing argument of " + f.name);
            if (failed) return;
            stack.back().pending = false;
          } else {
            Problem(f.where, "{", "unclosed {");
            if (failed) return;
          }
          CloseArg();
          break;
        case Kind::Index: {
          Problem(f.where, f.name, "unclosed [ of \\sqrt");
          if (failed) return;
          Frame g = std::move(f);
          stack.pop_back();
          Exit(g.item, g.holder, g.size);
          break;
        }
        case Kind::Group:
          Problem(f.where, "{", "unclosed {");
          if (failed) return;
          face = f.face;
          text = f.text;
          stack.pop_back();
          break;
        case Kind::Display:
          Problem(f.where, f.name, "unclosed " + f.name);
          if (failed) return;
          stack.pop_back();
          break;
        case Kind::Left:
        case Kind::Matrix:  // closed by the pre-pass's count; cannot stay open
          Problem(f.where, f.name, "unclosed " + f.name);
          if (failed) return;
          stack.pop_back();
          break;
      }
    }
  }

  // Only display frames (or none) are open: the top level of the text.
  bool AtTop() const {
    for (const Frame& f : stack)
      if (f.kind != Kind::Display) return false;
    return true;
  }

  // A new top-level line, as Enter makes it.
  bool NewLine(const Token& t) {
    if (!AtTop() || CurrentLine->ParentItem) return Problem(t, TokenText(t) + " inside a structure");
    LineStruct* before = CurrentLine;
    ProcessKeyboard(0x0D, 0, 0);
    if (CurrentLine == before) return NoMemory(t);
    CurrentSize = SizeLarge;
    return true;
  }

  // One token in math or text mode; false when it was not read (problem
  // reported; in the lenient mode the caller reads it as plain text).
  bool Atom(const Token& t, ItemStruct* ls) {
    switch (t.type) {
      case Token::End: return true;
      case Token::Space: return Put(' ', FontFor(' '), t);  // text mode only
      case Token::Bad: {
        char buf[64];
        if (t.cp >= 0x80)
          std::snprintf(buf, sizeof buf, "invalid UTF-8 byte 0x%02X", t.cp);
        else
          std::snprintf(buf, sizeof buf, "control character 0x%02X", t.cp);
        Problem(t, buf);
        return failed ? false : true;  // lenient: the byte is left out
      }
      case Token::Char: return CharToken(t);
      case Token::Tilde: return Put(' ', FontNormal, t);
      case Token::Open: {
        Frame f;
        f.kind = Kind::Group;
        f.face = face;
        f.text = text;
        f.where = t.pos;
        f.name = "{";
        stack.push_back(std::move(f));
        return true;
      }
      case Token::Close: return CloseToken(t);
      case Token::Sup:
      case Token::Sub: return ScriptToken(t, ls);
      case Token::Amp: return AmpToken(t);
      case Token::Dollar: return DollarToken(t);
      case Token::Command: return CommandToken(t, ls);
    }
    return true;
  }

  bool CharToken(const Token& t) {
    const unsigned cp = t.cp;
    if (!stack.empty() && stack.back().kind == Kind::Index && cp == ']') {
      Frame f = std::move(stack.back());
      stack.pop_back();
      face = f.face;
      text = f.text;
      Enter(f.item->ItemPtr2);
      PushArg(Build::Root, t, f.item, f.holder, f.size).name = f.name;
      return true;
    }
    if (!text && cp >= 0x80) {
      for (const UniSign& u : UniSigns)
        if (u.cp == cp) return Put(u.code, FontGreek, t);
      if (cp == 0x2212) return Put('-', FontFor('-'), t);
      if (cp == 0x2211) return CommandToken(Token{Token::Command, 0, "sum", t.pos, t.start, t.end}, nullptr);
      if (cp == 0x220F) return CommandToken(Token{Token::Command, 0, "prod", t.pos, t.start, t.end}, nullptr);
      if (cp == 0x222B) return CommandToken(Token{Token::Command, 0, "int", t.pos, t.start, t.end}, nullptr);
    }
    if (!text && cp == '#') return Problem(t, "# cannot be read in a formula");
    if (cp <= 0xFF && cp != 0x7F && (cp >= 0xA0 || cp < 0x80)) return Put(cp, FontFor(cp), t);
    char buf[80];
    std::snprintf(buf, sizeof buf, "character U+%04X cannot be represented", cp);
    return Problem(t, buf);
  }

  bool CloseToken(const Token& t) {
    if (stack.empty() || stack.back().kind == Kind::Display) return Problem(t, "unmatched }");
    Frame& f = stack.back();
    switch (f.kind) {
      case Kind::Group:
        face = f.face;
        text = f.text;
        stack.pop_back();
        return true;
      case Kind::Arg:
        CloseArg();
        return !failed;
      case Kind::Index: return Problem(t, "unclosed [ of \\sqrt");
      case Kind::Left: return Problem(t, "unclosed " + f.name);
      case Kind::Matrix: return Problem(t, "unclosed \\begin{" + f.name + "}");
      default: return Problem(t, "unmatched }");
    }
  }

  // ^ and _: a script after the item before the caret; a script right after
  // a script without that part joins it (x_a^b is one script item).
  bool ScriptToken(const Token& t, ItemStruct* ls) {
    if (text) return Problem(t, TokenText(t) + " inside text");
    const bool sup = t.type == Token::Sup;
    if (sup && Degree()) return Put(0xB0, FontGreek, t);
    LineStruct* holder;
    unsigned size;
    ItemStruct* item;
    if (ls && ls->NextItem == CurrentItem) {
      if (sup ? ls->ItemPtr1 != nullptr : ls->ItemPtr2 != nullptr)
        return Problem(t, sup ? "double superscript" : "double subscript");
      CurrentItem = ls;
    }
    item = Structure(t, sup ? SetSuperScriptSize : SetSubScriptSize, &holder, &size);
    if (!item) {
      if (ls && CurrentItem == ls) CurrentItem = ls->NextItem;
      return false;
    }
    PushArg(Build::Script, t, item, holder, size);
    return true;
  }

  // The degree sign as the writer gives it: ^{\circ} or ^\circ.
  bool Degree() {
    size_t k = SkipBlanks(s, i);
    bool brace = k < s.size() && s[k] == '{';
    if (brace) k = SkipBlanks(s, k + 1);
    if (s.compare(k, 5, "\\circ") != 0 || (k + 5 < s.size() && std::isalpha(static_cast<unsigned char>(s[k + 5]))))
      return false;
    k += 5;
    if (brace) {
      k = SkipBlanks(s, k);
      if (k >= s.size() || s[k] != '}') return false;
      ++k;
    }
    StepTo(k);
    return true;
  }

  // The cell at row r, column c of a matrix frame (cells are kept column by
  // column), or null outside the cells the matrix was made with: the lenient
  // mode can go on past the rows and columns the pre-pass counted.
  static LineStruct* Cell(const Frame& m, unsigned r, unsigned c) {
    if (r >= m.rows || c >= m.cols) return nullptr;
    const size_t k = static_cast<size_t>(c) * m.rows + r;
    return k < m.cells.size() ? m.cells[k] : nullptr;
  }

  bool AmpToken(const Token& t) {
    if (!stack.empty() && stack.back().kind == Kind::Matrix) {
      Frame& m = stack.back();
      if (m.r >= m.rows) return Problem(t, "too many rows");
      LineStruct* cell = Cell(m, m.r, m.c + 1);
      if (!cell) return Problem(t, "too many columns");
      m.c++;
      Enter(cell);
      return true;
    }
    if (AtTop() && !stack.empty()) return true;  // an alignment point of align and the like
    return Problem(t, "& outside a matrix");
  }

  bool DollarToken(const Token& t) {
    const std::string closer = t.name.empty() ? "$" : "$$";
    if (!stack.empty() && stack.back().kind == Kind::Display && stack.back().closer == closer) {
      stack.pop_back();
      return true;
    }
    return OpenDisplay(t, closer);
  }

  // A display wrapper: transparent; the second and later ones start a new line.
  bool OpenDisplay(const Token& t, const std::string& closer) {
    if (text) return Problem(t, "math inside text");
    if (!AtTop()) return Problem(t, "display math inside a structure");
    if (displays++ > 0 && !NewLine(t)) return false;
    Frame f;
    f.kind = Kind::Display;
    f.closer = closer;
    f.name = TokenText(t);
    f.where = t.pos;
    stack.push_back(std::move(f));
    return true;
  }

  bool CloseDisplay(const Token& t, const std::string& closer) {
    if (!stack.empty() && stack.back().kind == Kind::Display && stack.back().closer == closer) {
      stack.pop_back();
      return true;
    }
    return Problem(t, TokenText(t) + " without its opening");
  }

  // The name in braces after \begin or \end.
  bool EnvName(const Token& t, std::string* name) {
    SkipSpace();
    if (AtEnd() || s[i] != '{') return Problem(t, "missing environment name after " + TokenText(t));
    size_t e = s.find('}', i);
    if (e == std::string::npos || e - i > 40) return Problem(t, "missing environment name after " + TokenText(t));
    *name = s.substr(i + 1, e - i - 1);
    StepTo(e + 1);
    return true;
  }

  bool CommandToken(const Token& t, ItemStruct*) {
    const std::string& n = t.name;
    if (n.empty()) return Problem(t, "a backslash ends the text");
    if (text) return TextCommand(t);
    if (n == "\\" || n == "newline") return LineBreak(t);
    // Spacing: the nearest blanks.
    if (n == "," || n == ":" || n == ";" || n == ">" || n == " " || n == "\n" || n == "\t" || n == "\r" ||
        n == "thinspace" || n == "enspace")
      return Put(' ', FontNormal, t);
    if (n == "quad") return Put(' ', FontNormal, t) && Put(' ', FontNormal, t);
    if (n == "qquad") {
      for (int k = 0; k < 4; ++k)
        if (!Put(' ', FontNormal, t)) return false;
      return true;
    }
    if (n == "!" || n == "negthinspace" || n == "displaystyle" || n == "textstyle" || n == "scriptstyle" ||
        n == "limits" || n == "nolimits" || n == "nonumber" || n == "notag" || n == "relax" || n == "hline" ||
        n == "mathstrut" || n == "middle")
      return true;
    if (n == "label" || n == "tag") return SkipGroup(t);
    if (n == "[") return OpenDisplay(t, "\\]");
    if (n == "(") return OpenDisplay(t, "\\)");
    if (n == "]") return CloseDisplay(t, "\\]");
    if (n == ")") return CloseDisplay(t, "\\)");
    if (n == "mathaccent") return MathAccent(t);
    int code = SymbolCommand(n);
    if (code >= 0) return Put(static_cast<unsigned>(code), FontGreek, t);
    code = SignCode(TextSigns, std::size(TextSigns), n);
    if (code >= 0) return Put(static_cast<unsigned>(code), FontFor(static_cast<unsigned>(code)), t);
    if (Listed(Functions, std::size(Functions), n)) {
      for (char c : n)
        if (!Put(static_cast<unsigned char>(c), face == FaceDefault ? FontNormal : face, t)) return false;
      return true;
    }
    if (n == "|" || n == "Vert") return Put('|', FontNormal, t) && Put('|', FontNormal, t);
    if (n == "not") return Not(t);
    if (n == "frac" || n == "dfrac" || n == "tfrac") return Fraction(t, false);
    if (n == "binom" || n == "dbinom" || n == "tbinom") return Fraction(t, true);
    if (n == "sqrt") return Root(t);
    if (n == "int" || n == "sum" || n == "prod" || n == "lim") return Operator(t);
    if (n == "overrightarrow" || n == "vec") return LineAccent(t, AccentArrow);
    if (n == "overline" || n == "bar") return LineAccent(t, AccentBar);
    if (n == "widehat" || n == "hat") return LineAccent(t, AccentHat);
    if (n == "check" || n == "widecheck") return LineAccent(t, AccentCheck);
    if (n == "dot" || n == "ddot") {
      Frame& f = PushArg(Build::DotAccent, t, nullptr, nullptr, CurrentSize);
      f.accent = n == "dot" ? AccentDot : AccentDoubleDot;
      return true;
    }
    if (n == "mathrm" || n == "operatorname" || n == "mathup") return Face(t, FontNormal, false);
    if (n == "mathbf") return Face(t, FontBold, false);
    if (n == "mathit") return Face(t, FontItalic, false);
    if (n == "boldsymbol" || n == "bm") return Face(t, FontBoldItalic, false);
    if (n == "text" || n == "mbox" || n == "textrm" || n == "textup" || n == "hbox") return Face(t, FontNormal, true);
    if (n == "textbf") return Face(t, FontBold, true);
    if (n == "textit") return Face(t, FontItalic, true);
    if (n == "left") return Left(t);
    if (n == "right") return Right(t);
    if (n.compare(0, 3, "big") == 0 || n.compare(0, 3, "Big") == 0) {
      static const char* const sizes[] = {"big", "Big", "bigg", "Bigg", "bigl", "bigr", "bigm", "Bigl", "Bigr",
                                          "Bigm", "biggl", "biggr", "biggm", "Biggl", "Biggr", "Biggm"};
      if (Listed(sizes, std::size(sizes), n)) return BigFence(t);
    }
    if (n == "begin") return Begin(t);
    if (n == "end") return End(t);
    if (n == "copyright" || n == "texttrademark") return Put(n[0] == 'c' ? 0xD3 : 0xD4, FontGreek, t);
    if (Listed(NotInTree, std::size(NotInTree), n)) return Problem(t, "\\" + n + " cannot be represented");
    return Problem(t, "unknown command \\" + n);
  }

  bool TextCommand(const Token& t) {
    const std::string& n = t.name;
    int code = SignCode(TextModeSigns, std::size(TextModeSigns), n);
    if (code >= 0) return Put(static_cast<unsigned>(code), FontGreek, t);
    code = SignCode(TextSigns, std::size(TextSigns), n);
    if (code >= 0 && n != "ll" && n != "gg" && n != "eth")
      return Put(static_cast<unsigned>(code), FontFor(static_cast<unsigned>(code)), t);
    if (n == " " || n == "\n" || n == "\t" || n == "\r" || n == "," || n == ";" || n == ":" || n == "quad") return Put(' ', FontFor(' '), t);
    if (n == "mbox" || n == "text" || n == "textrm") return Face(t, FontNormal, true);
    if (n == "textbf") return Face(t, FontBold, true);
    if (n == "textit") return Face(t, FontItalic, true);
    return Problem(t, "unknown command \\" + n + " in text");
  }

  // \label{..}: skipped with its argument.
  bool SkipGroup(const Token& t) {
    Frame& f = PushArg(Build::Skip, t, nullptr, nullptr, CurrentSize);
    f.kind = Kind::Arg;
    // Read the group raw.
    SkipSpace();
    if (AtEnd() || s[i] != '{') {
      stack.pop_back();
      return true;
    }
    unsigned depth = 0;
    while (!AtEnd()) {
      const char c = s[i];
      Step();
      if (c == '{') depth++;
      if (c == '}' && --depth == 0) break;
    }
    stack.pop_back();
    return true;
  }

  bool LineBreak(const Token& t) {
    if (!stack.empty() && stack.back().kind == Kind::Matrix) {
      Frame& m = stack.back();
      SkipOptional();
      if (m.r + 1 >= m.rows) {  // the break ending the last row
        m.r = m.rows;
        return true;
      }
      LineStruct* cell = Cell(m, m.r + 1, 0);
      if (!cell) return Problem(t, "too many rows");
      m.r++;
      m.c = 0;
      Enter(cell);
      return true;
    }
    if (!NewLine(t)) return false;
    SkipOptional();
    return true;
  }

  // The [..] space after \\.
  void SkipOptional() {
    size_t k = SkipBlanks(s, i);
    if (k < s.size() && s[k] == '[') {
      size_t e = s.find(']', k);
      if (e != std::string::npos && e - k < 20) StepTo(e + 1);
    }
  }

  bool Not(const Token& t) {
    SkipSpace();
    Token n = Read();
    if (n.type == Token::Char && n.cp == '=') return Put(0xB9, FontGreek, t);
    if (n.type == Token::Command && n.name == "in") return Put(0xCF, FontGreek, t);
    if (n.type == Token::Command && n.name == "subset") return Put(0xCB, FontGreek, t);
    return Problem(t, "\\not" + TokenText(n) + " cannot be represented");
  }

  bool Fraction(const Token& t, bool binom) {
    LineStruct *holder, *outerHolder = nullptr;
    unsigned size, outerSize = 0;
    ItemStruct* outer = nullptr;
    if (binom) {
      outer = Structure(t, [] { CreateParentes('('); }, &outerHolder, &outerSize);
      if (!outer) return false;
    }
    ItemStruct* item = Structure(t, [binom] { SetFraction(binom ? 0 : 1); }, &holder, &size);
    if (!item) {
      if (outer) Exit(outer, outerHolder, outerSize);
      return false;
    }
    Frame& f = PushArg(binom ? Build::Binom : Build::Fraction, t, item, holder, size);
    f.outer = outer;
    f.outerHolder = outerHolder;
    f.outerSize = outerSize;
    return true;
  }

  bool Root(const Token& t) {
    LineStruct* holder;
    unsigned size;
    ItemStruct* item = Structure(t, SetRoot, &holder, &size);
    if (!item) return false;
    size_t k = SkipBlanks(s, i);
    if (k < s.size() && s[k] == '[') {
      StepTo(k + 1);
      PushFrame(Kind::Index, Build::Root, t, item, holder, size);
      return true;
    }
    Enter(item->ItemPtr2);
    PushArg(Build::Root, t, item, holder, size);
    return true;
  }

  bool Operator(const Token& t) {
    LineStruct* holder;
    unsigned size;
    ItemStruct* item;
    const std::string& n = t.name;
    if (n == "int")
      item = Structure(t, CreateIntegral, &holder, &size);
    else if (n == "lim")
      item = Structure(t, CreateLim, &holder, &size);
    else
      item = Structure(t, [&n] { CreateSumma(n == "sum" ? GlyphSumma : GlyphProduct); }, &holder, &size);
    if (!item) return false;
    Frame f;
    f.kind = Kind::Limits;
    f.build = n == "lim" ? Build::Lim : Build::Operator;
    f.item = item;
    f.holder = holder;
    f.size = size;
    f.name = "\\" + n;
    f.where = t.pos;
    stack.push_back(std::move(f));
    return true;
  }

  // \mathaccent with its number ("hex or decimal): the plain TeX and
  // extension-font accents our writer and others use, read as the accent
  // commands they stand for.
  bool MathAccent(const Token& t) {
    SkipSpace();
    unsigned long v = 0;
    size_t digits = 0;
    const bool hex = i < s.size() && s[i] == '"';
    if (hex) Step();
    while (i < s.size() && digits < 6 && (hex ? std::isxdigit((unsigned char)s[i]) : std::isdigit((unsigned char)s[i]))) {
      v = v * (hex ? 16 : 10) + (unsigned long)(std::isdigit((unsigned char)s[i]) ? s[i] - '0' : (std::tolower((unsigned char)s[i]) - 'a' + 10));
      Step();
      ++digits;
    }
    if (digits == 0) return Problem(t, "\\mathaccent needs the number of its accent");
    switch (v & 0xFFF) {  // the class nibble does not matter here
      case 0x362: case 0x05E: return LineAccent(t, AccentHat);
      case 0x014: return LineAccent(t, AccentCheck);
      case 0x016: return LineAccent(t, AccentBar);
      case 0x17E: return LineAccent(t, AccentArrow);
      case 0x05F:
      case 0x07F: {
        Frame& f = PushArg(Build::DotAccent, t, nullptr, nullptr, CurrentSize);
        f.accent = (v & 0xFFF) == 0x05F ? AccentDot : AccentDoubleDot;
        return !failed;
      }
      default: return Problem(t, "accent cannot be represented");
    }
  }

  bool LineAccent(const Token& t, unsigned accent) {
    LineStruct* holder;
    unsigned size;
    ItemStruct* item = Structure(t, [accent] { CreateLineAccent(accent); }, &holder, &size);
    if (!item) return false;
    PushArg(Build::LineAccent, t, item, holder, size);
    return true;
  }

  bool Face(const Token& t, unsigned font, bool textMode) {
    Frame& f = PushArg(textMode ? Build::Text : Build::Face, t, nullptr, nullptr, CurrentSize);
    (void)f;
    face = font;
    text = textMode;
    if (textMode) {
      // text mode begins at the brace: the blanks before it are no text
      const size_t k = SkipBlanks(s, i);
      if (k < s.size() && s[k] == '{') {
        StepTo(k + 1);
        stack.back().pending = false;
        stack.back().braced = true;
      } else {
        text = false;
        face = stack.back().face;
        Problem(t, "the argument of " + TokenText(t) + " must be a group in braces");
        stack.back().text = false;
        stack.pop_back();
        return false;
      }
    }
    return true;
  }

  // The character(s) of a delimiter read as a plain fence: true when known.
  bool PlainFence(const std::string& d, const Token& t) {
    if (d == ".") return true;
    if (d == "(" || d == ")" || d == "[" || d == "]" || d == "|" || d == "/")
      return Put(static_cast<unsigned char>(d[0]), FontNormal, t);
    if (d == "\\{" || d == "\\lbrace") return Put('{', FontNormal, t);
    if (d == "\\}" || d == "\\rbrace") return Put('}', FontNormal, t);
    if (d == "\\|" || d == "\\Vert") return Put('|', FontNormal, t) && Put('|', FontNormal, t);
    if (d == "\\vert" || d == "\\lvert" || d == "\\rvert") return Put('|', FontNormal, t);
    if (d == "\\langle") return Put(0xE1, FontGreek, t);
    if (d == "\\rangle") return Put(0xF1, FontGreek, t);
    if (d == "\\lbrack") return Put('[', FontNormal, t);
    if (d == "\\rbrack") return Put(']', FontNormal, t);
    if (d.size() > 1 && d[0] == '\\') {
      int code = SymbolCommand(d.substr(1));
      if (code >= 0) return Put(static_cast<unsigned>(code), FontGreek, t);
    }
    return Problem(t, "unknown delimiter " + d);
  }

  // \big( and its kin: a plain fence.
  bool BigFence(const Token& t) {
    size_t end;
    std::string d = DelimiterAt(s, i, &end);
    StepTo(end);
    if (d.empty()) return Problem(t, "missing delimiter after " + TokenText(t));
    return PlainFence(d, t);
  }

  static char Bracket(const std::string& d) {
    if (d == "(" || d == ")" || d == "[" || d == "]") return d[0];
    if (d == "\\{" || d == "\\lbrace") return '{';
    if (d == "\\}" || d == "\\rbrace") return '}';
    if (d == "\\lbrack") return '[';
    if (d == "\\rbrack") return ']';
    return 0;
  }

  // \left: a bracket pair for ( [ \{ , a single bracket when the other side
  // is \left. or \right., plain fences for other delimiters.
  bool Left(const Token& t) {
    auto it = pre.closer.find(t.start);
    size_t end;
    const std::string open = DelimiterAt(s, i, &end);
    if (it == pre.closer.end() || open.empty()) return Problem(t, "\\left without \\right");
    Token whole = t;
    StepTo(end);
    whole.end = i;
    const std::string& close = it->second;
    const char o = Bracket(open), c = Bracket(close);
    Frame f;
    f.kind = Kind::Left;
    f.name = TokenText(whole);
    f.where = t.pos;
    f.closer = close;
    f.face = face;
    const bool pairOpen = o == '(' || o == '[' || o == '{';
    const bool pairClose = c == ')' || c == ']' || c == '}';
    if (pairOpen || (open == "." && pairClose)) {
      const int par = pairOpen ? o : c;
      const bool single = !pairOpen || !pairClose;
      f.item = Structure(whole, [par, single] { single ? CreateSingleParentes(par) : CreateParentes(par); },
                         &f.holder, &f.size);
      if (!f.item) return false;
      if (!single) f.item->Value = static_cast<unsigned>(c);
    } else if (!PlainFence(open, whole)) {
      return false;
    }
    stack.push_back(std::move(f));
    return true;
  }

  bool Right(const Token& t) {
    if (stack.empty() || stack.back().kind != Kind::Left) {
      Problem(t, "\\right without \\left");
      return false;
    }
    size_t end;
    const std::string d = DelimiterAt(s, i, &end);
    StepTo(end);
    Frame f = std::move(stack.back());
    stack.pop_back();
    face = f.face;
    if (f.item) {
      Exit(f.item, f.holder, f.size);
      const char o = static_cast<char>(f.item->Parentes);
      // a delimiter that no bracket of the tree closes stands after it
      if ((o == '(' || o == '[' || o == '{') && f.item->Value == 0 && d != ".") return PlainFence(d, t);
      return true;
    }
    const std::string& open = f.name;
    (void)open;
    return PlainFence(d, t);
  }

  bool Begin(const Token& t) {
    std::string name;
    if (!EnvName(t, &name)) return false;
    Token whole = t;
    whole.end = i;
    if (Listed(Wrappers, std::size(Wrappers), name)) {
      if (!OpenDisplay(whole, name)) return false;
      stack.back().name = name;
      return true;
    }
    const MatrixEnv* env = FindMatrixEnv(name);
    if (!env) return Problem(whole, "unknown environment " + name);
    auto it = pre.shape.find(t.start);
    if (it == pre.shape.end()) return Problem(whole, "\\begin{" + name + "} without \\end{" + name + "}");
    if (name == "array") {  // the column format is not kept: columns are left-aligned
      SkipSpace();
      if (!AtEnd() && s[i] == '{') {
        size_t e = s.find('}', i);
        if (e == std::string::npos) return Problem(whole, "unclosed column format of array");
        StepTo(e + 1);
      }
    }
    const unsigned rows = it->second.rows, cols = it->second.cols;
    if (rows < MatrixMinRows || rows > MatrixMaxRows || cols < MatrixMinCols || cols > MatrixMaxCols) {
      char buf[120];
      std::snprintf(buf, sizeof buf, "a matrix needs 2 to 10 rows and 1 to 10 columns, not %u x %u", rows, cols);
      return Problem(whole, buf);
    }
    Frame f;
    f.kind = Kind::Matrix;
    f.name = name;
    f.where = t.pos;
    f.face = face;
    f.rows = rows;
    f.cols = cols;
    if (env->open == '|' || env->open == 'V') {
      f.bars = env->open;
      if (!PlainFence(env->open == '|' ? "|" : "\\|", whole)) return false;
    } else if (env->open) {
      const int par = env->open;
      const bool single = env->single;
      f.outer = Structure(whole, [par, single] { single ? CreateSingleParentes(par) : CreateParentes(par); },
                          &f.outerHolder, &f.outerSize);
      if (!f.outer) return false;
    }
    f.item = Structure(whole, [rows, cols] { CreateRowsColumn(rows, cols); }, &f.holder, &f.size);
    if (!f.item) {
      if (f.outer) Exit(f.outer, f.outerHolder, f.outerSize);
      return false;
    }
    for (LineStruct* cell = f.item->ItemPtr1; cell; cell = cell->NextLine) f.cells.push_back(cell);
    if (!Cell(f, 0, 0)) {
      Exit(f.item, f.holder, f.size);
      if (f.outer) Exit(f.outer, f.outerHolder, f.outerSize);
      return NoMemory(whole);
    }
    Enter(f.cells[0]);
    stack.push_back(std::move(f));
    return true;
  }

  bool End(const Token& t) {
    std::string name;
    if (!EnvName(t, &name)) return false;
    Token whole = t;
    whole.end = i;
    if (stack.empty()) return Problem(whole, "\\end{" + name + "} without \\begin{" + name + "}");
    Frame& f = stack.back();
    if (f.kind == Kind::Display && f.closer == name) {
      stack.pop_back();
      return true;
    }
    if (f.kind == Kind::Matrix && f.name == name) {
      Frame m = std::move(stack.back());
      stack.pop_back();
      face = m.face;
      Exit(m.item, m.holder, m.size);
      if (m.outer) Exit(m.outer, m.outerHolder, m.outerSize);
      if (m.bars) return PlainFence(m.bars == '|' ? "|" : "\\|", whole);
      return true;
    }
    if (f.kind == Kind::Matrix || f.kind == Kind::Display)
      return Problem(whole, "\\end{" + name + "} does not match \\begin{" + (f.kind == Kind::Display ? f.closer : f.name) + "}");
    return Problem(whole, "\\end{" + name + "} inside an unclosed group");
  }
};

// ---- the scratch formula and the splice ------------------------------------------

// The editing state the reader borrows and gives back.
struct Saved {
  FormelStruct* formel;
  LineStruct* line;
  ItemStruct* item;
  unsigned font, size, accent;
  bool defer;
};

Saved SaveState() { return {Formel, CurrentLine, CurrentItem, CurrentFont, CurrentSize, Accent, DeferLayout}; }

void RestoreState(const Saved& s) {
  Formel = s.formel;
  CurrentLine = s.line;
  CurrentItem = s.item;
  CurrentFont = s.font;
  CurrentSize = s.size;
  Accent = s.accent;
  DeferLayout = s.defer;
}

// The sub-lines of an item now hang in `line`.
void Rehang(ItemStruct* it, LineStruct* line) {
  if (it->Type == TypeMatrix) {
    if (it->ItemPtr1) it->ItemPtr1->PrevLine = line;
    for (LineStruct* cell = it->ItemPtr1; cell; cell = cell->NextLine) cell->ParentMLine = line;
  } else {
    if (it->ItemPtr1) it->ItemPtr1->PrevLine = line;
    if (it->ItemPtr2) it->ItemPtr2->PrevLine = line;
  }
  if (it->ItemPtr3) it->ItemPtr3->PrevLine = line;
}

// Moves the items first..last (a run of `from`, not its end item) in front of
// `before` in line `to`.
void MoveItems(LineStruct* from, ItemStruct* first, ItemStruct* last, unsigned n, LineStruct* to, ItemStruct* before) {
  if (!first) return;
  // unlink from `from`
  if (first->PrevItem)
    first->PrevItem->NextItem = last->NextItem;
  else
    from->FirstItem = last->NextItem;
  last->NextItem->PrevItem = first->PrevItem;
  from->NrOfItems -= n;
  // link into `to`
  first->PrevItem = before->PrevItem;
  if (before->PrevItem)
    before->PrevItem->NextItem = first;
  else
    to->FirstItem = first;
  last->NextItem = before;
  before->PrevItem = last;
  to->NrOfItems += n;
  for (ItemStruct* it = first;; it = it->NextItem) {
    Rehang(it, to);
    if (it == last) break;
  }
}

ItemStruct* EndItem(LineStruct* line) {
  ItemStruct* it = line->FirstItem;
  while (it->NextItem) it = it->NextItem;
  return it;
}

// Reads `text` into a scratch formula whose first line stands for `caretLine`
// (null: a top-level line of size 0). On success *scratch holds the lines.
bool Read(const std::string& text, bool lenient, LaTeXReport* report, LineStruct* caretLine, FormelStruct* scratch,
          ItemStruct* dummyParent) {
  if (text.size() > LaTeXMaxBytes) {
    // the place where the limit is crossed
    Pos p;
    for (size_t k = 0; k < LaTeXMaxBytes; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[k]);
      if (c == '\n') {
        p.line++;
        p.column = 1;
      } else if ((c & 0xC0) != 0x80) {
        p.column++;
      }
    }
    if (report) {
      report->ok = false;
      report->line = p.line;
      report->column = p.column;
      report->message = "the text is longer than " + std::to_string(LaTeXMaxBytes) + " bytes";
    }
    return false;
  }
  ItemStruct* end = NewItem();
  LineStruct* line = end ? NewLine() : nullptr;
  if (!line) {
    ReleaseItem(end);
    if (report) {
      report->ok = false;
      report->line = report->column = 1;
      report->message = "not enough memory";
    }
    return false;
  }
  end->Type = TypeNone;
  end->Font = CurrentFont;
  end->Size = static_cast<int>(CurrentSize);
  end->Height = Heights[CurrentSize < 4 ? CurrentSize : 0];
  line->FirstItem = end;
  line->NrOfItems = 1;
  line->ParentItem = caretLine && caretLine->ParentItem ? dummyParent : nullptr;
  *scratch = {line, 1};
  Formel = scratch;
  CurrentLine = line;
  CurrentItem = end;
  DeferLayout = true;

  bool ok = false;
  Reader r(text, lenient, report);
  r.baseDepth = caretLine ? LineDepth(caretLine) : 0;
  // Records come from the allocator without exceptions; the reader's own
  // tables (its stack, names, the pre-pass) may throw, and the read then
  // fails where it stood.
  const char* failure = nullptr;
  try {
    ok = r.Run();
  } catch (const std::bad_alloc&) {
    failure = "not enough memory";
  } catch (const std::exception&) {
    failure = "the text could not be read";
  }
  if (failure && report) {
    report->ok = false;
    report->line = r.at.line;
    report->column = r.at.column;
    report->command.clear();
    report->message = failure;
  }
  if (failure) ok = false;
  line->ParentItem = nullptr;
  if (!ok) ReleaseFormel(scratch);
  return ok;
}

void PrepareFonts() {
  if (FirstTime) {
    FirstTime = 0;
    GetVurkFonts();
  }
}

}  // namespace

bool InsertLaTeX(const std::string& text, bool readWhatYouCan, LaTeXReport* report) {
  if (report) *report = LaTeXReport{};
  if (!CurrentLine || !CurrentItem || !Formel) {
    if (report) {
      report->ok = false;
      report->message = "no formula to insert into";
    }
    return false;
  }
  PrepareFonts();
  WidenEditStep();  // the reading builds a scratch tree and may add lines: one undo step of the whole formula
  const Saved saved = SaveState();
  FormelStruct scratch{nullptr, 0};
  ItemStruct dummy{};
  const bool ok = Read(text, readWhatYouCan, report, saved.line, &scratch, &dummy);
  RestoreState(saved);
  if (!ok) return false;

  // The first scratch line goes in front of the caret.
  LineStruct* real = saved.line;
  LineStruct* first = scratch.FirstLine;
  ItemStruct* firstEnd = EndItem(first);
  if (first->FirstItem != firstEnd)
    MoveItems(first, first->FirstItem, firstEnd->PrevItem, first->NrOfItems - 1, real, saved.item);
  if (scratch.NrOfLines > 1) {
    // Further lines follow the caret's line, the last one taking what stood
    // right of the caret.
    LineStruct* next = first->NextLine;
    LineStruct* last = next;
    unsigned added = 0;
    for (LineStruct* l = next; l; l = l->NextLine) {
      last = l;
      ++added;
    }
    ItemStruct* realEnd = EndItem(real);
    ItemStruct* lastEnd = EndItem(last);
    ItemStruct* caret = lastEnd;
    if (saved.item != realEnd) {
      unsigned n = 0;
      for (ItemStruct* it = saved.item; it != realEnd; it = it->NextItem) ++n;
      caret = saved.item;
      MoveItems(real, saved.item, realEnd->PrevItem, n, last, lastEnd);
    }
    next->PrevLine = real;
    last->NextLine = real->NextLine;
    if (real->NextLine) real->NextLine->PrevLine = last;
    real->NextLine = next;
    Formel->NrOfLines += added;
    CurrentLine = last;
    CurrentItem = caret;
  }
  first->NextLine = nullptr;
  ReleaseLine(first);
  CalcFormular();
  RedrawView();
  PlaceCursor();
  return true;
}

bool ReadLaTeXFormula(const std::string& text, bool readWhatYouCan, LaTeXReport* report) {
  if (report) *report = LaTeXReport{};
  PrepareFonts();
  Saved saved = SaveState();
  CurrentFont = FontNormal;
  CurrentSize = SizeLarge;
  FormelStruct scratch{nullptr, 0};
  ItemStruct dummy{};
  const bool ok = Read(text, readWhatYouCan, report, nullptr, &scratch, &dummy);
  RestoreState(saved);
  if (!ok) return false;
  ReleaseFormel(&Formular);
  Formular = scratch;
  Formel = &Formular;
  LineStruct* last = Formular.FirstLine;
  while (last->NextLine) last = last->NextLine;
  CurrentLine = last;
  CurrentItem = EndItem(last);
  CurrentFont = FontNormal;
  CurrentSize = SizeLarge;
  Accent = 0;
  CalcFormular();
  RedrawView();
  PlaceCursor();
  return true;
}
