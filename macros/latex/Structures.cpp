// The LaTeX reader's structures: fractions and binomials, roots, operators
// with limits, accents, \not, and the fences (\left .. \right, \big and its
// kin); their entries in the command table.
#include "macros/latex/Reader.h"

#include <cctype>

#include "formula/Symbols.h"

namespace latex {

namespace {

// Signs that open a bracket, and signs that close one.
bool OpensBracket(char32_t c) {
  return c == '(' || c == '[' || c == '{' || c == '|' || c == DoubleBar || c == 0x2308 || c == 0x230A || c == 0x27E8;
}
bool ClosesBracket(char32_t c) {
  return c == ')' || c == ']' || c == '}' || c == '|' || c == DoubleBar || c == 0x2309 || c == 0x230B || c == 0x27E9;
}

}  // namespace

char32_t DelimiterSign(const std::string& d) {
  struct Name {
    const char* text;
    char32_t sign;
  };
  static constexpr Name Names[] = {
      {"(", '('}, {")", ')'}, {"[", '['}, {"]", ']'}, {"\\lbrack", '['}, {"\\rbrack", ']'},
      {"\\{", '{'}, {"\\}", '}'}, {"\\lbrace", '{'}, {"\\rbrace", '}'},
      {"|", '|'}, {"\\vert", '|'}, {"\\lvert", '|'}, {"\\rvert", '|'},
      {"\\|", DoubleBar}, {"\\Vert", DoubleBar}, {"\\lVert", DoubleBar}, {"\\rVert", DoubleBar}, {"\u2016", DoubleBar},
      {"\\lceil", 0x2308}, {"\\rceil", 0x2309}, {"\\lfloor", 0x230A}, {"\\rfloor", 0x230B},
      {"\u2308", 0x2308}, {"\u2309", 0x2309}, {"\u230A", 0x230A}, {"\u230B", 0x230B},
      {"\\langle", 0x27E8}, {"\\rangle", 0x27E9}, {"<", 0x27E8}, {">", 0x27E9}, {"\u27E8", 0x27E8}, {"\u27E9", 0x27E9},
  };
  for (const Name& n : Names)
    if (d == n.text) return n.sign;
  return 0;
}

// A bracket item around what follows, with the signs' code points (0: a
// side without a sign). Pairs of ( [ { | with ) ] } | and single openings
// keep the five faces' storage (a single one in the symbol font); every
// other pair holds code points.
ItemStruct* Reader::Brackets(const Token& t, char32_t open, char32_t close, LineStruct** holder, unsigned* size) {
  const bool faces = (open == '(' || open == '[' || open == '{' || open == '|') &&
                     (close == 0 || close == ')' || close == ']' || close == '}' || close == '|');
  if (faces) {
    const int par = static_cast<int>(open);
    ItemStruct* item = Structure(t, [par, close] { close ? CreateParentes(par) : CreateSingleParentes(par); }, holder, size);
    if (item && close) item->Value = close;
    return item;
  }
  ItemStruct* item = Structure(t, [] { CreateParentes('('); }, holder, size);
  if (item) {
    item->Font = FontUnicode;
    item->Parentes = open;
    item->Value = close;
  }
  return item;
}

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

bool Reader::BraceLabel(const Token& t) {
  ItemStruct* brace = CurrentItem->PrevItem;
  if (!brace || brace->Type != TypeLineAccent || !brace->ItemPtr2 || brace->ItemPtr2->NrOfItems != 1) return false;
  if (brace->Accent != (t.type == Token::Sup ? AccentOverBrace : AccentUnderBrace)) return false;
  LineStruct* holder = CurrentLine;
  const unsigned size = CurrentSize;
  Enter(brace->ItemPtr2);
  PushArg(Build::LineAccent, t, brace, holder, size);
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

// \big( and its kin: one sign drawn as a fence of its fixed size (the
// entry's number); \big. is nothing.
bool Reader::BigFence(const Token& t, unsigned big) {
  size_t end;
  std::string d = DelimiterAt(s, i, &end);
  StepTo(end);
  if (d.empty()) return Problem(t, "missing delimiter after " + TokenText(t));
  if (d == ".") return true;
  const char32_t sign = DelimiterSign(d);
  bool ok;
  if (sign == 0x27E8 || sign == 0x27E9)  // the angle brackets as the symbol table keeps them
    ok = PutSign(*SymbolForCommand(sign == 0x27E8 ? "langle" : "rangle"), t);
  else if (sign == DoubleBar)
    ok = PutSign(*SymbolForCodePoint(DoubleBar), t);
  else if (sign == '{' || sign == '}')
    ok = Put(sign, FontNormal, t);
  else
    ok = PlainFence(d, t);
  if (ok && CurrentItem->PrevItem && CurrentItem->PrevItem->Type == TypeChar) CurrentItem->PrevItem->Big = big;
  return ok;
}


// \left: a bracket item when the delimiters are bracket signs (either side
// may be \left. or \right.), else plain fences.
bool Reader::Left(const Token& t) {
  auto it = pre.closer.find(t.start);
  size_t end;
  const std::string open = DelimiterAt(s, i, &end);
  if (it == pre.closer.end() || open.empty()) return Problem(t, "\\left without \\right");
  Token whole = t;
  StepTo(end);
  whole.end = i;
  const std::string& close = it->second;
  const char32_t o = DelimiterSign(open), c = DelimiterSign(close);
  const bool opens = OpensBracket(o), closes = ClosesBracket(c);
  Frame f;
  f.kind = Kind::Left;
  f.name = TokenText(whole);
  f.where = t.pos;
  f.closer = close;
  f.face = face;
  f.color = CurrentColor;
  if (opens || (open == "." && closes)) {
    // a closing delimiter that no bracket holds stands after it
    f.ownsCloser = closes || close == ".";
    f.item = Brackets(whole, opens ? o : 0, closes ? c : 0, &f.holder, &f.size);
    if (!f.item) return false;
  } else if (!PlainFence(open, whole)) {
    return false;
  }
  stack.push_back(std::move(f));
  return true;
}

bool Reader::Right(const Token& t) {
  if (stack.empty() || stack.back().kind != Kind::Left || stack.back().barPair) {
    Problem(t, "\\right without \\left");
    return false;
  }
  size_t end;
  const std::string d = DelimiterAt(s, i, &end);
  StepTo(end);
  Frame f = std::move(stack.back());
  stack.pop_back();
  face = f.face;
  CurrentColor = f.color;
  if (f.item) Exit(f.item, f.holder, f.size);
  return f.ownsCloser || PlainFence(d, t);
}

// \lvert and \lVert with their partner in the same group: a bracket pair of
// bars or double bars; without one, and a partner without its opening, the
// sign itself.
bool Reader::BarPair(const Token& t, char32_t sign, bool closing) {
  if (!closing && pre.closer.count(t.start)) {
    Frame f;
    f.kind = Kind::Left;
    f.name = TokenText(t);
    f.where = t.pos;
    f.closer = pre.closer[t.start];
    f.face = face;
    f.color = CurrentColor;
    f.barPair = true;
    f.item = Brackets(t, sign, sign, &f.holder, &f.size);
    if (!f.item) return false;
    stack.push_back(std::move(f));
    return true;
  }
  if (closing && !stack.empty() && stack.back().barPair && stack.back().closer == TokenText(t)) {
    Frame f = std::move(stack.back());
    stack.pop_back();
    face = f.face;
    CurrentColor = f.color;
    Exit(f.item, f.holder, f.size);
    return true;
  }
  const SymbolEntry* e = SymbolForCommand(t.name);
  return e ? PutSign(*e, t) : Problem(t, "unknown command " + TokenText(t));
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
bool BigCmd(Reader& r, const Token& t, unsigned big) { return r.BigFence(t, big); }
// The entry's number: the sign, and Closing for \rvert and \rVert.
constexpr unsigned Closing = 1u << 31;
bool BarCmd(Reader& r, const Token& t, unsigned arg) { return r.BarPair(t, arg & ~Closing, (arg & Closing) != 0); }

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
    {"overbrace", LineAccentCmd, AccentOverBrace, InMath},
    {"underbrace", LineAccentCmd, AccentUnderBrace, InMath},
    {"boxed", LineAccentCmd, AccentBox, InMath},
    {"phantom", LineAccentCmd, AccentPhantom, InMath},
    {"hphantom", LineAccentCmd, AccentHPhantom, InMath},
    {"vphantom", LineAccentCmd, AccentVPhantom, InMath},
    {"left", LeftCmd, 0, InMath}, {"right", RightCmd, 0, InMath},
    {"lvert", BarCmd, '|', InMath, true}, {"rvert", BarCmd, '|' | Closing, InMath, true},
    {"lVert", BarCmd, DoubleBar, InMath, true}, {"rVert", BarCmd, DoubleBar | Closing, InMath, true},
    {"big", BigCmd, 1, InMath}, {"Big", BigCmd, 2, InMath}, {"bigg", BigCmd, 3, InMath},
    {"Bigg", BigCmd, 4, InMath}, {"bigl", BigCmd, 1, InMath}, {"bigr", BigCmd, 1, InMath},
    {"bigm", BigCmd, 1, InMath}, {"Bigl", BigCmd, 2, InMath}, {"Bigr", BigCmd, 2, InMath},
    {"Bigm", BigCmd, 2, InMath}, {"biggl", BigCmd, 3, InMath}, {"biggr", BigCmd, 3, InMath},
    {"biggm", BigCmd, 3, InMath}, {"Biggl", BigCmd, 4, InMath}, {"Biggr", BigCmd, 4, InMath},
    {"Biggm", BigCmd, 4, InMath},
};

}  // namespace

CommandList StructureCommands() { return {Structures, std::size(Structures)}; }

}  // namespace latex
