// The LaTeX reader's blanks and passed-over commands: spacing commands read
// as the nearest blanks (lengths given or not), style and numbering commands
// that change nothing the tree keeps, \label skipped with its argument and
// \tag kept as text, \limits and \nolimits kept for the script after an
// operator sign; their entries in the command table.
#include "macros/latex/Reader.h"

#include <cctype>

#include "editor/structs.h"
#include "formula/Symbols.h"

namespace latex {

// \label{..}: skipped with its argument, read raw.
bool Reader::SkipGroup(const Token&) {
  SkipSpace();
  if (AtEnd() || s[i] != '{') return true;
  unsigned depth = 0;
  while (!AtEnd()) {
    const char c = s[i];
    Step();
    if (c == '{') depth++;
    if (c == '}' && --depth == 0) break;
  }
  return true;
}

// \tag{..} as its text at the caret, a quad after what stands before it, in
// parentheses (\tag* without).
bool Reader::Tag(const Token& t) {
  const bool star = i < s.size() && s[i] == '*';
  if (star) Step();
  std::string label;
  if (!RawGroup(&label)) return Problem(t, "missing argument of \\tag");
  std::string text = "  ";
  if (!star) text += '(';
  for (char c : label)
    if (c >= 0x20 && c < 0x7F) text += c;
  if (!star) text += ')';
  // in a row of equations: at the row's end, once it is read
  if (!stack.empty() && stack.back().kind == Kind::Matrix && stack.back().item && stack.back().mode != 0) {
    stack.back().tag = text;
    return true;
  }
  return PutText(text, t);
}

// The [..] space after \\.
void Reader::SkipOptional() {
  size_t k = SkipBlanks(s, i);
  if (k < s.size() && s[k] == '[') {
    size_t e = s.find(']', k);
    if (e != std::string::npos && e - k < 20) StepTo(e + 1);
  }
}

// \hspace{..}, \kern and \mkern with their lengths: one blank.
bool Reader::SkipLength(const Token& t) {
  if (t.name == "hspace") {
    if (i < s.size() && s[i] == '*') Step();
    SkipGroup(t);
  } else {
    // a TeX dimension: sign, digits with a point, a unit of two letters
    size_t k = SkipBlanks(s, i);
    if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
    while (k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == '.')) ++k;
    k = SkipBlanks(s, k);
    if (k + 1 < s.size() && std::isalpha(static_cast<unsigned char>(s[k])) &&
        std::isalpha(static_cast<unsigned char>(s[k + 1])))
      k += 2;
    StepTo(k);
  }
  return Put(' ', FontNormal, t);
}

namespace {

// In math: arg blanks of the normal font.
bool Blanks(Reader& r, const Token& t, unsigned n) {
  for (unsigned k = 0; k < n; ++k)
    if (!r.Put(' ', FontNormal, t)) return false;
  return true;
}
// In text: one blank of the text's face.
bool TextBlank(Reader& r, const Token& t, unsigned) { return r.Put(' ', r.FontFor(' '), t); }
bool Nothing(Reader&, const Token&, unsigned) { return true; }
// \\limits and \\nolimits after an operator sign: kept for its script item;
// anywhere else passed over.
bool LimitsCmd(Reader& r, const Token&, unsigned mark) {
  const ItemStruct* sign = CurrentItem ? CurrentItem->PrevItem : nullptr;
  const SymbolEntry* e = sign && sign->Type == TypeChar ? SymbolForItem(sign->Font, sign->Value) : nullptr;
  r.limitsMark = e && e->cls == AtomClass::Op ? mark : 0;
  r.limitsSign = sign;
  return true;
}
bool SkipGroupCmd(Reader& r, const Token& t, unsigned) { return r.SkipGroup(t); }
bool LengthCmd(Reader& r, const Token& t, unsigned) { return r.SkipLength(t); }
// \vspace{..} and \vspace*{..}: vertical room between lines, passed over.
bool VspaceCmd(Reader& r, const Token& t, unsigned) {
  if (r.i < r.s.size() && r.s[r.i] == '*') r.Step();
  return r.SkipGroup(t);
}
bool TagCmd(Reader& r, const Token& t, unsigned) { return r.Tag(t); }

constexpr Command Spaces[] = {
    {",", Blanks, 1, InMath}, {":", Blanks, 1, InMath}, {";", Blanks, 1, InMath}, {">", Blanks, 1, InMath},
    {" ", Blanks, 1, InMath}, {"\n", Blanks, 1, InMath}, {"\t", Blanks, 1, InMath}, {"\r", Blanks, 1, InMath},
    {"thinspace", Blanks, 1, InMath}, {"enspace", Blanks, 1, InMath}, {"quad", Blanks, 2, InMath},
    {"qquad", Blanks, 4, InMath},
    {" ", TextBlank, 0, InText}, {"\n", TextBlank, 0, InText}, {"\t", TextBlank, 0, InText},
    {"\r", TextBlank, 0, InText}, {",", TextBlank, 0, InText}, {";", TextBlank, 0, InText},
    {":", TextBlank, 0, InText}, {"quad", TextBlank, 0, InText},
    {"!", Nothing, 0, InMath}, {"negthinspace", Nothing, 0, InMath}, {"displaystyle", Nothing, 0, InMath},
    {"textstyle", Nothing, 0, InMath}, {"scriptstyle", Nothing, 0, InMath}, {"limits", LimitsCmd, LimitsAbove, InMath},
    {"nolimits", LimitsCmd, LimitsBeside, InMath}, {"nonumber", Nothing, 0, InMath}, {"notag", Nothing, 0, InMath},
    {"relax", Nothing, 0, InMath}, {"hline", Nothing, 0, InMath}, {"mathstrut", Nothing, 0, InMath},
    {"middle", Nothing, 0, InMath}, {"scriptscriptstyle", Nothing, 0, InMath}, {"qedhere", Nothing, 0, InMath},
    {"nobreak", Nothing, 0, InMath}, {"allowbreak", Nothing, 0, InMath}, {"hspace", LengthCmd, 0, InMath},
    {"kern", LengthCmd, 0, InMath}, {"mkern", LengthCmd, 0, InMath},
    {"label", SkipGroupCmd, 0, InMath}, {"vspace", VspaceCmd, 0, InBoth}, {"tag", TagCmd, 0, InMath},
};

}  // namespace

CommandList SpaceCommands() { return {Spaces, std::size(Spaces)}; }

}  // namespace latex
