// The LaTeX reader's scanning and main loop: the pre-pass, the tokens, the
// characters and groups, scripts, & and $, and the dispatch of a command to
// its entry in the command table (the entries live in the files of their
// kind). Called through macros/LaTeXIn.cpp.
#include "macros/latex/Reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "formula/Symbols.h"
#include "formula/Utf8.h"

namespace latex {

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

// One pass with a stack. Counts follow LaTeX: & and \\ count at the group
// level of the environment only; an empty last row is no row. A bar's
// partner stands in the same group and cell: a closing brace, & or \\ of
// its level, the end of its environment or a \right around it leave it
// without one.
void PrePass::Run(const std::string& s) {
  struct Env {
    size_t at;
    unsigned braces;
    unsigned rows, amps, cols;
    bool content;
  };
  // An open \left, or a bar waiting for its partner ("\\rvert", "\\rVert").
  struct Open {
    size_t at;
    unsigned braces;
    size_t envs;
    char partner;  // 'v' for \lvert, 'V' for \lVert, 0 for \left
  };
  std::vector<Open> opens;
  std::vector<Env> envs;
  unsigned braces = 0;
  auto cur = [&]() -> Env* { return envs.empty() || envs.back().braces != braces ? nullptr : &envs.back(); };
  // Bars deeper than a level (and with `cell`, those of its cell too) lose
  // their chance of a partner.
  auto dropBars = [&](unsigned level, size_t envLevel, bool cell) {
    while (!opens.empty() && opens.back().partner &&
           (opens.back().braces > level || opens.back().envs > envLevel ||
            (cell && opens.back().braces == level && opens.back().envs == envLevel)))
      opens.pop_back();
  };
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '%') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '{' || c == '}') {
      if (c == '{') ++braces;
      else if (braces) --braces;
      if (c == '}')
        while (!opens.empty() && opens.back().partner && opens.back().braces > braces) opens.pop_back();
      if (Env* e = cur()) e->content = true;
      ++i;
      continue;
    }
    if (c == '&') {
      dropBars(braces, envs.size(), true);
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
      dropBars(braces, envs.size(), true);
      if (Env* en = cur()) {
        en->cols = std::max(en->cols, en->amps + 1);
        en->rows++;
        en->amps = 0;
        en->content = false;
      }
    } else if (name == "left") {
      opens.push_back({at, braces, envs.size(), 0});
      size_t end;
      DelimiterAt(s, i, &end);
      i = end;
    } else if (name == "right") {
      size_t end;
      std::string d = DelimiterAt(s, i, &end);
      i = end;
      size_t k = opens.size();
      while (k > 0 && opens[k - 1].partner) --k;
      if (k > 0) {
        closer[opens[k - 1].at] = d;
        opens.resize(k - 1);
      }
    } else if (name == "lvert" || name == "lVert") {
      opens.push_back({at, braces, envs.size(), name[1]});
    } else if (name == "rvert" || name == "rVert") {
      if (!opens.empty() && opens.back().partner == name[1] && opens.back().braces == braces &&
          opens.back().envs == envs.size()) {
        closer[opens.back().at] = "\\" + name;
        opens.pop_back();
      }
    } else if (name == "begin") {
      if (Env* en = cur()) en->content = true;
      envs.push_back({at, braces, 0, 0, 0, false});
      i = SkipEnvName(s, i);
    } else if (name == "end") {
      i = SkipEnvName(s, i);
      dropBars(braces, envs.size() ? envs.size() - 1 : 0, false);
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

bool IsLetter(unsigned c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

// ---- the reader ----------------------------------------------------------------

// Skips blanks and comments (in text mode only comments).
void Reader::SkipSpace() {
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

Token Reader::Read() {
  Token t;
  t.pos = at;
  t.pos.offset = i;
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
    size_t e = i;
    char32_t cp;
    if (!DecodeUtf8(s, &e, &cp)) {
      t.type = Token::Bad;
      t.cp = c;
      Step();
    } else {
      t.type = Token::Char;
      t.cp = cp;
      StepTo(e);
    }
  }
  t.end = i;
  return t;
}

// The next token without taking it.
Token Reader::Peek() {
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
bool Reader::Problem(Pos pos, const std::string& command, const std::string& message) {
  pos = Written(pos);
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

// ---- building ----
// The font of a character of the text face: the math default sets letters
// italic and everything else upright; bold italic sets other signs bold.
unsigned Reader::FontFor(unsigned code) const {
  if (face >= FaceDefault) return text ? FontNormal : IsLetter(code) ? FontItalic : FontNormal;
  if (face == FontBoldItalic && !IsLetter(code)) return FontBold;
  return face;
}

// Appends one character at the caret (the end of the line being filled).
// The dot accent waiting for its character: the innermost frame, or the one
// under face groups in it (\dot{\mathrm{q}} as the writer gives it).
Frame* Reader::DotFrame() {
  for (auto f = stack.rbegin(); f != stack.rend(); ++f) {
    if (f->build == Build::DotAccent) return &*f;
    if (f->build != Build::Face) return nullptr;
  }
  return nullptr;
}

bool Reader::Put(unsigned code, unsigned font, const Token& t) {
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
  // A letter the face commands set upright (\mathrm, \rm, \text and the like).
  item->Upright = font == FontNormal && (face == FontNormal || text) && UprightMarkable(code) ? 1 : 0;
  item->Accent = accent;
  item->Width = CharWidth(font, CurrentSize, code);
  item->Height = Heights[CurrentSize < 4 ? CurrentSize : 0];
  CurrentItem = item->NextItem;
  return true;
}

bool Reader::PutText(const std::string& text, const Token& t) {
  for (unsigned char c : text)
    if (!Put(c, FontNormal, t)) return false;
  return true;
}

// The token's own text as plain characters (the lenient mode's fallback).
bool Reader::AsText(const Token& t) {
  if (failed) return false;
  std::string text = TokenText(t);
  std::string bytes;
  for (size_t k = 0; k < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c >= 0x20 && c < 0x7F) bytes += static_cast<char>(c);
  }
  return PutText(bytes.empty() ? "?" : bytes, t);
}

// A frame for a part of the structure item that t made, in the face and
// text mode of the moment.
Frame& Reader::PushFrame(Kind kind, Build b, const Token& t, ItemStruct* item, LineStruct* holder, unsigned size) {
  Frame f;
  f.kind = kind;
  f.build = b;
  f.item = item;
  f.holder = holder;
  f.size = size;
  f.face = face;
  f.color = CurrentColor;
  f.text = text;
  f.name = TokenText(t);
  f.where = t.pos;
  stack.push_back(std::move(f));
  return stack.back();
}

Frame& Reader::PushArg(Build b, const Token& t, ItemStruct* item, LineStruct* holder, unsigned size) {
  Frame& f = PushFrame(Kind::Arg, b, t, item, holder, size);
  f.pending = true;
  f.cmd = t.pos;
  return f;
}

// ---- the steps ----
bool Reader::Run() {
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
bool Reader::OpenArg() {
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
  const Command* c = t.type == Token::Command ? FindCommand(t.name, text) : nullptr;
  const bool single = t.type == Token::Char || (c && c->single);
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
void Reader::CloseArg() {
  Frame f = std::move(stack.back());
  stack.pop_back();
  face = f.face;
  CurrentColor = f.color;
  text = f.text;
  switch (f.build) {
    case Build::Fraction:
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
void Reader::LimitsStep() {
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
    if (t.name != "displaystyle" && l.build != Build::Lim) l.item->Accent = t.name == "limits" ? LimitsAbove : LimitsBeside;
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
Frame& Reader::EnterBody(const Frame& l, const Token& t) {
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
bool Reader::EndsBody(const Token& t) const {
  switch (t.type) {
    case Token::End: case Token::Close: case Token::Amp: case Token::Dollar: return true;
    case Token::Char: {
      if (t.cp == '=' || t.cp == '<' || t.cp == '>') return true;
      if (t.cp == ']' && stack.size() >= 3 && stack[stack.size() - 3].kind == Kind::Index) return true;
      if (t.cp < 0x80) return false;
      return IsRelation(SignOfChar(t.cp));
    }
    case Token::Command:
      if (t.name == "rvert" || t.name == "rVert")  // the partner of an open bar pair
        for (const Frame& f : stack)
          if (f.barPair && f.closer == "\\" + t.name) return true;
      return t.name == "\\" || t.name == "newline" || t.name == "right" || t.name == "end" || t.name == "]" ||
             t.name == ")" || t.name == "not" || IsRelation(SymbolForCommand(t.name));
    default: return false;
  }
}

// The end of the text: open groups are errors (closed in the lenient mode).
void Reader::Finish() {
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
        Problem(f.where, f.name, f.name == "$" ? "unclosed $" : "unclosed {");
        if (failed) return;
        face = f.face;
        CurrentColor = f.color;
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
bool Reader::AtTop() const {
  for (const Frame& f : stack)
    if (f.kind != Kind::Display) return false;
  return true;
}

// A new top-level line, as Enter makes it.
bool Reader::NewLine(const Token& t) {
  if (!AtTop() || CurrentLine->ParentItem) return Problem(t, TokenText(t) + " inside a structure");
  LineStruct* before = CurrentLine;
  ProcessKeyboard(0x0D, 0, 0);
  if (CurrentLine == before) return NoMemory(t);
  CurrentSize = SizeLarge;
  return true;
}

// One token in math or text mode; false when it was not read (problem
// reported; in the lenient mode the caller reads it as plain text).
bool Reader::Atom(const Token& t, ItemStruct* ls) {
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
      f.color = CurrentColor;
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
    case Token::Command: return CommandToken(t);
  }
  return true;
}

bool Reader::CharToken(const Token& t) {
  const unsigned cp = t.cp;
  if (!stack.empty() && stack.back().kind == Kind::Index && cp == ']') {
    Frame f = std::move(stack.back());
    stack.pop_back();
    face = f.face;
    CurrentColor = f.color;
    text = f.text;
    Enter(f.item->ItemPtr2);
    PushArg(Build::Root, t, f.item, f.holder, f.size).name = f.name;
    return true;
  }
  if (!text && cp >= 0x80) {
    if (cp == 0x2212) return Put('-', FontFor('-'), t);
    if (cp == 0x2211) return CommandToken(Token{Token::Command, 0, "sum", t.pos, t.start, t.end});
    if (cp == 0x220F) return CommandToken(Token{Token::Command, 0, "prod", t.pos, t.start, t.end});
    if (cp == 0x222B) return CommandToken(Token{Token::Command, 0, "int", t.pos, t.start, t.end});
    if (const SymbolEntry* e = SignOfChar(cp)) return PutSign(*e, t);
    MathAlphabet a;
    char c;
    if (AlphabetOf(cp, &a, &c) && cp > 0xFF) return Put(cp, FontUnicode, t);  // a letter of a math alphabet
  }
  if (!text && cp == '#') return Problem(t, "# cannot be read in a formula");
  if (const char32_t a = AlphabetChar(cp)) return Put(a, FontUnicode, t);
  if (cp <= 0xFF && cp != 0x7F && (cp >= 0xA0 || cp < 0x80)) return Put(cp, FontFor(cp), t);
  char buf[80];
  std::snprintf(buf, sizeof buf, "character U+%04X cannot be represented", cp);
  return Problem(t, buf);
}

bool Reader::CloseToken(const Token& t) {
  if (stack.empty() || stack.back().kind == Kind::Display) return Problem(t, "unmatched }");
  Frame& f = stack.back();
  switch (f.kind) {
    case Kind::Group:
      if (f.name == "$") return Problem(t, "unclosed $");
      face = f.face;
      CurrentColor = f.color;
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
bool Reader::ScriptToken(const Token& t, ItemStruct* ls) {
  if (text) return Problem(t, TokenText(t) + " inside text");
  const bool sup = t.type == Token::Sup;
  if (sup && Degree()) return Put(0xB0, FontGreek, t);
  if (BraceLabel(t)) return true;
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
  if (limitsMark && item->PrevItem == limitsSign) item->Accent = limitsMark;
  limitsMark = 0;
  PushArg(Build::Script, t, item, holder, size);
  return true;
}

// The degree sign as the writer gives it: ^{\circ} or ^\circ.
bool Reader::Degree() {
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

bool Reader::AmpToken(const Token& t) {
  if (!stack.empty() && stack.back().kind == Kind::Matrix) {
    Frame& m = stack.back();
    if (m.r >= m.rows) return Problem(t, "too many rows");
    if (!m.item) {  // one row: the cells side by side, a quad apart (nothing inside an aligned pair)
      if (m.c + 1 >= m.cols) return Problem(t, "too many columns");
      m.c++;
      if (m.mode == MatrixAligned && m.c % 2 == 1) return true;
      return Put(' ', FontNormal, t) && Put(' ', FontNormal, t);
    }
    LineStruct* cell = Cell(m, m.r, m.c + 1);
    if (!cell) return Problem(t, "too many columns");
    m.c++;
    Enter(cell);
    return true;
  }
  if (AtTop() && !stack.empty()) return true;  // an alignment point of align and the like
  return Problem(t, "& outside a matrix");
}

bool Reader::DollarToken(const Token& t) {
  // $..$ inside text: math again up to the next $, in the group's frame
  if (!stack.empty() && stack.back().kind == Kind::Group && stack.back().name == "$" && t.name.empty()) {
    face = stack.back().face;
    CurrentColor = stack.back().color;
    text = stack.back().text;
    stack.pop_back();
    return true;
  }
  if (text && t.name.empty()) {
    Frame f;
    f.kind = Kind::Group;
    f.face = face;
    f.color = CurrentColor;
    f.text = text;
    f.where = t.pos;
    f.name = "$";
    stack.push_back(std::move(f));
    face = FaceDefault;
    text = false;
    return true;
  }
  const std::string closer = t.name.empty() ? "$" : "$$";
  if (!stack.empty() && stack.back().kind == Kind::Display && stack.back().closer == closer) {
    stack.pop_back();
    return true;
  }
  return OpenDisplay(t, closer);
}

// A command: its entry in the table of the mode it stands in.
bool Reader::CommandToken(const Token& t) {
  const std::string& n = t.name;
  if (n.empty()) return Problem(t, "a backslash ends the text");
  if (const Command* c = FindCommand(n, text)) return c->handler(*this, t, c->arg);
  if (text) return Problem(t, "unknown command \\" + n + " in text");
  return Problem(t, "unknown command \\" + n);
}

// The table: the kinds' lists in one map per mode, made on first use; where
// two kinds name the same command the earlier list's entry is the one read
// (\sum is a structure before it is a sign).
const Command* FindCommand(std::string_view name, bool inText) {
  using Map = std::unordered_map<std::string_view, const Command*>;
  static const Map* maps = [] {
    static Map m[2];
    const CommandList lists[] = {SpaceCommands(), EnvironmentCommands(), StructureCommands(), FontCommands(),
                                 SignCommands(), UnrepresentableCommands()};
    for (const CommandList& l : lists)
      for (size_t k = 0; k < l.count; ++k) {
        const Command& c = l.entries[k];
        if (c.mode & InMath) m[0].emplace(c.name, &c);
        if (c.mode & InText) m[1].emplace(c.name, &c);
      }
    return m;
  }();
  const Map& m = maps[inText ? 1 : 0];
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

}  // namespace latex
