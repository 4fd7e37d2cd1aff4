// The LaTeX reader's structures: fractions and binomials, roots, operators
// with limits, accents, \not, and the fences (\left .. \right, \big and its
// kin); their entries in the command table.
#include "macros/latex/Reader.h"

#include <cctype>

#include "formula/Symbols.h"

namespace latex {

namespace {

// The bracket of the tree a delimiter stands for, or 0.
char Bracket(const std::string& d) {
  if (d == "(" || d == ")" || d == "[" || d == "]") return d[0];
  if (d == "\\{" || d == "\\lbrace") return '{';
  if (d == "\\}" || d == "\\rbrace") return '}';
  if (d == "\\lbrack") return '[';
  if (d == "\\rbrack") return ']';
  return 0;
}

}  // namespace

// \not before a relation: the negated sign where Unicode has one (\not\in
// is \notin), from the symbol table.
bool Reader::Not(const Token& t) {
  SkipSpace();
  Token n = Read();
  const SymbolEntry* e = nullptr;
  if (n.type == Token::Char) e = n.cp < 0x80 ? SymbolForCodePoint(n.cp) : SignOfChar(n.cp);
  if (n.type == Token::Command) e = SymbolForCommand(n.name);
  if (e && e->cls == AtomClass::Rel)
    if (const char32_t neg = NegatedCodePoint(e->cp))
      if (const SymbolEntry* ne = SymbolForCodePoint(neg)) return PutSign(*ne, t);
  return Problem(t, "\\not" + TokenText(n) + " cannot be represented");
}

// A fraction, with a bar or without, inside brackets when paren is given
// (\binom is a fraction without a bar in parentheses).
bool Reader::Fraction(const Token& t, char paren, bool bar) {
  LineStruct *holder, *outerHolder = nullptr;
  unsigned size, outerSize = 0;
  ItemStruct* outer = nullptr;
  if (paren) {
    outer = Structure(t, [paren] { CreateParentes(paren); }, &outerHolder, &outerSize);
    if (!outer) return false;
  }
  ItemStruct* item = Structure(t, [bar] { SetFraction(bar ? 1 : 0); }, &holder, &size);
  if (!item) {
    if (outer) Exit(outer, outerHolder, outerSize);
    return false;
  }
  Frame& f = PushArg(Build::Fraction, t, item, holder, size);
  f.outer = outer;
  f.outerHolder = outerHolder;
  f.outerSize = outerSize;
  return true;
}

// \genfrac{left}{right}{thickness}{style}: a fraction in the brackets the
// tree has ((, [, \{; others are left out), without a bar for a zero
// thickness; the style is not kept.
bool Reader::Genfrac(const Token& t) {
  std::string part[4];
  for (std::string& p : part)
    if (!RawGroup(&p)) return Problem(t, "\\genfrac needs its four settings in braces");
  auto trim = [](std::string v) {
    v.erase(0, v.find_first_not_of(" \t\n\r"));
    v.erase(v.find_last_not_of(" \t\n\r") + 1);
    return v;
  };
  const std::string l = trim(part[0]), th = trim(part[2]);
  const char paren = l == "(" ? '(' : l == "[" ? '[' : (l == "\\{" || l == "\\lbrace") ? '{' : 0;
  const bool bar = th.empty() || th.find_first_not_of("0.") != 0;
  return Fraction(t, paren, bar);
}

// The text of a group in braces at the next non-blank, braces balanced; false
// when there is none.
bool Reader::RawGroup(std::string* content) {
  const size_t k = SkipBlanks(s, i);
  if (k >= s.size() || s[k] != '{') return false;
  unsigned depth = 0;
  size_t e = k;
  for (; e < s.size(); ++e) {
    if (s[e] == '\\') {
      ++e;
      continue;
    }
    if (s[e] == '{') depth++;
    if (s[e] == '}' && --depth == 0) break;
  }
  if (e >= s.size()) return false;
  *content = s.substr(k + 1, e - k - 1);
  StepTo(e + 1);
  return true;
}

bool Reader::Root(const Token& t) {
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

bool Reader::Operator(const Token& t) {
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
bool Reader::MathAccent(const Token& t) {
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
    case 0x05F: return DotAccent(t, AccentDot);
    case 0x07F: return DotAccent(t, AccentDoubleDot);
    default: return Problem(t, "accent cannot be represented");
  }
}

bool Reader::LineAccent(const Token& t, unsigned accent) {
  LineStruct* holder;
  unsigned size;
  ItemStruct* item = Structure(t, [accent] { CreateLineAccent(accent); }, &holder, &size);
  if (!item) return false;
  PushArg(Build::LineAccent, t, item, holder, size);
  return true;
}

// The character(s) of a delimiter read as a plain fence: true when known.
bool Reader::PlainFence(const std::string& d, const Token& t) {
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
    if (const SymbolEntry* e = SymbolForCommand(std::string_view(d).substr(1))) return PutSign(*e, t);
  }
  return Problem(t, "unknown delimiter " + d);
}

// \big( and its kin: a plain fence.
bool Reader::BigFence(const Token& t) {
  size_t end;
  std::string d = DelimiterAt(s, i, &end);
  StepTo(end);
  if (d.empty()) return Problem(t, "missing delimiter after " + TokenText(t));
  return PlainFence(d, t);
}


// \left: a bracket pair for ( [ \{ , a single bracket when the other side
// is \left. or \right., plain fences for other delimiters.
bool Reader::Left(const Token& t) {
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

bool Reader::Right(const Token& t) {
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

// A dot accent waits for the one character it goes over.
bool Reader::DotAccent(const Token& t, unsigned accent) {
  Frame& f = PushArg(Build::DotAccent, t, nullptr, nullptr, CurrentSize);
  f.accent = accent;
  return true;
}

namespace {

bool NotCmd(Reader& r, const Token& t, unsigned) { return r.Not(t); }
// The entry's number: the bracket round the fraction (0 none), and NoBar.
constexpr unsigned NoBar = 0x100;
bool FracCmd(Reader& r, const Token& t, unsigned arg) {
  return r.Fraction(t, static_cast<char>(arg & 0xFF), (arg & NoBar) == 0);
}
bool GenfracCmd(Reader& r, const Token& t, unsigned) { return r.Genfrac(t); }
bool SqrtCmd(Reader& r, const Token& t, unsigned) { return r.Root(t); }
bool OperatorCmd(Reader& r, const Token& t, unsigned) { return r.Operator(t); }
bool MathAccentCmd(Reader& r, const Token& t, unsigned) { return r.MathAccent(t); }
bool LineAccentCmd(Reader& r, const Token& t, unsigned accent) { return r.LineAccent(t, accent); }
bool DotAccentCmd(Reader& r, const Token& t, unsigned accent) { return r.DotAccent(t, accent); }
bool LeftCmd(Reader& r, const Token& t, unsigned) { return r.Left(t); }
bool RightCmd(Reader& r, const Token& t, unsigned) { return r.Right(t); }
bool BigCmd(Reader& r, const Token& t, unsigned) { return r.BigFence(t); }

constexpr Command Structures[] = {
    {"not", NotCmd, 0, InMath},
    {"frac", FracCmd, 0, InMath}, {"dfrac", FracCmd, 0, InMath}, {"tfrac", FracCmd, 0, InMath},
    {"cfrac", FracCmd, 0, InMath},
    {"binom", FracCmd, '(' | NoBar, InMath}, {"dbinom", FracCmd, '(' | NoBar, InMath},
    {"tbinom", FracCmd, '(' | NoBar, InMath}, {"genfrac", GenfracCmd, 0, InMath},
    {"sqrt", SqrtCmd, 0, InMath},
    {"int", OperatorCmd, 0, InMath}, {"sum", OperatorCmd, 0, InMath}, {"prod", OperatorCmd, 0, InMath},
    {"lim", OperatorCmd, 0, InMath},
    {"mathaccent", MathAccentCmd, 0, InMath},
    {"overrightarrow", LineAccentCmd, AccentArrow, InMath}, {"vec", LineAccentCmd, AccentArrow, InMath},
    {"overline", LineAccentCmd, AccentBar, InMath}, {"bar", LineAccentCmd, AccentBar, InMath},
    {"widehat", LineAccentCmd, AccentHat, InMath}, {"hat", LineAccentCmd, AccentHat, InMath},
    {"check", LineAccentCmd, AccentCheck, InMath}, {"widecheck", LineAccentCmd, AccentCheck, InMath},
    {"dot", DotAccentCmd, AccentDot, InMath}, {"ddot", DotAccentCmd, AccentDoubleDot, InMath},
    {"tilde", LineAccentCmd, AccentTilde, InMath}, {"widetilde", LineAccentCmd, AccentWideTilde, InMath},
    {"breve", LineAccentCmd, AccentBreve, InMath}, {"acute", LineAccentCmd, AccentAcute, InMath},
    {"grave", LineAccentCmd, AccentGrave, InMath}, {"ring", LineAccentCmd, AccentRing, InMath},
    {"mathring", LineAccentCmd, AccentRing, InMath},
    {"overleftarrow", LineAccentCmd, AccentLeftArrow, InMath},
    {"overleftrightarrow", LineAccentCmd, AccentLeftRightArrow, InMath},
    {"underline", LineAccentCmd, AccentUnderline, InMath},
    {"left", LeftCmd, 0, InMath}, {"right", RightCmd, 0, InMath},
    {"big", BigCmd, 0, InMath}, {"Big", BigCmd, 0, InMath}, {"bigg", BigCmd, 0, InMath},
    {"Bigg", BigCmd, 0, InMath}, {"bigl", BigCmd, 0, InMath}, {"bigr", BigCmd, 0, InMath},
    {"bigm", BigCmd, 0, InMath}, {"Bigl", BigCmd, 0, InMath}, {"Bigr", BigCmd, 0, InMath},
    {"Bigm", BigCmd, 0, InMath}, {"biggl", BigCmd, 0, InMath}, {"biggr", BigCmd, 0, InMath},
    {"biggm", BigCmd, 0, InMath}, {"Biggl", BigCmd, 0, InMath}, {"Biggr", BigCmd, 0, InMath},
    {"Biggm", BigCmd, 0, InMath},
};

}  // namespace

CommandList StructureCommands() { return {Structures, std::size(Structures)}; }

}  // namespace latex
