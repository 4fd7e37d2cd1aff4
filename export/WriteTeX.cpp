// The LaTeX writer: the formula as a plain-text LaTeX fragment, a comment
// header and one displayed equation per top-level line, structures written as
// the standard math commands. It reads the tree only (no layout, no
// resolution change). Reached through SaveAs and the batch converter.
//
// The file is UTF-8, as LaTeX reads it: symbol-font signs are written as math
// commands of base LaTeX or amssymb, text-font bytes above 0x7F as the UTF-8
// form of their ISO Latin-1 character (inside \mbox, as text). Letters keep
// their face: normal as \mathrm, bold as \mathbf, bold italic as amsmath's
// \boldsymbol, italic as plain math letters; a normal-face run that spells a
// standard function is its command (\sin), one that holds blanks is \text
// with them, and a blank elsewhere is a control space. A fraction without its
// bar is \genfrac with a rule of no thickness, and one alone in round
// brackets \binom. Every text character LaTeX treats
// as special is written in a form that compiles in math mode, control
// characters are left out, and every \right has its \left, so that each
// fragment compiles in an article with amsmath and amssymb.
#include "export/WriteTeX.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/Globals.h"
#include "formula/Colors.h"
#include "formula/Symbols.h"
#include "formula/Utf8.h"
#include "platform/pmwin.h"
#include "export/Embed.h"
#include "export/FormulaFile.h"
#include "export/OutFile.h"
#include "export/Savers.h"

namespace {

// True right after a matrix row's \\ and until something other than blanks
// follows: a [ or * written there would be taken as the row end's optional
// argument or star.
bool rowEnded = false;

void Text(OutStream& out, const char* s) {
  out.Put(s);
  if (s[std::strspn(s, " ")]) rowEnded = false;
}

// A byte that means itself; [ and * right after a row end get an empty group
// before them so that they stay characters.
void RawByte(OutStream& out, unsigned char c) {
  if (rowEnded && (c == '[' || c == '*')) Text(out, "{}");
  out.Put(&c, 1);
  rowEnded = false;
}

void TexItems(OutStream& out, LineStruct* line);

// True while the atom written last carries a script (or a prime or degree
// sign, which LaTeX sets as a superscript): a further script or prime then
// needs an empty base of its own. Writes of nothing or of blanks leave it.
bool scripted = false;

// Starts a new atom: an empty base first when the last one carries a script.
void EmptyBaseIfScripted(OutStream& out) {
  if (scripted) Text(out, "{}");
}

// A sub-line written as a group of its own (a script after its start has an
// empty base there, not the atom before the group).
void SubLine(OutStream& out, LineStruct* sub) {
  if (sub) WriteTexLine(out, sub);
}

// True when the line or any line below it holds an item for which `wanted`
// is true (matrix cells included).
bool LineHolds(const LineStruct* line, bool (*wanted)(const ItemStruct*)) {
  if (!line) return false;
  const ItemStruct* item = line->FirstItem;
  for (unsigned i = 0; i < line->NrOfItems && item; i++, item = item->NextItem) {
    if (wanted(item)) return true;
    if (item->Type == TypeMatrix) {
      const LineStruct* cell = item->ItemPtr1;
      for (unsigned k = 0; k < item->Value * item->Parentes && cell; k++, cell = cell->NextLine)
        if (LineHolds(cell, wanted)) return true;
      continue;
    }
    if (LineHolds(item->ItemPtr1, wanted) || LineHolds(item->ItemPtr2, wanted) || LineHolds(item->ItemPtr3, wanted))
      return true;
  }
  return false;
}

// An item written with one of amsmath's accents (\dot, \ddot, \widehat,
// \check, \tilde, \widetilde, \breve, \acute, \grave, \mathring).
bool IsAmsAccent(const ItemStruct* item) {
  if (item->Type == TypeChar) return item->Accent == AccentDot || item->Accent == AccentDoubleDot;
  if (item->Type != TypeLineAccent) return false;
  switch (item->Accent) {
    case AccentHat: case AccentCheck: case AccentTilde: case AccentWideTilde:
    case AccentBreve: case AccentAcute: case AccentGrave: case AccentRing: return true;
    default: return false;
  }
}

bool IsMatrix(const ItemStruct* item) { return item->Type == TypeMatrix; }
bool IsColored(const ItemStruct* item) { return item->NextItem && item->Type != TypeScript && item->Color != 0; }

// The face command of a text font around a run of its letters; null for the
// italic face, whose letters are plain math letters.
const char* FaceCommand(unsigned font) {
  switch (font) {
    case FontNormal: return "\\mathrm{";
    case FontBold: return "\\mathbf{";
    case FontBoldItalic: return "\\boldsymbol{";
    default: return nullptr;
  }
}

// A character that takes part in its face's command: an ASCII letter, or a
// digit of a bold face (normal and italic digits are upright either way).
bool FaceChar(unsigned font, unsigned c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return (font == FontBold || font == FontBoldItalic) && c >= '0' && c <= '9';
}

// The opening text of a bracket glyph, or null for a byte that is no bracket.
const char* OpeningText(unsigned c) {
  switch (c) {
    case '(': return "\\left( ";
    case '[': return "\\left[ ";
    case '{': return "\\left\\{ ";
    case '|': return "\\left| ";
    default: return nullptr;
  }
}

// A sign of the symbol table as it is written: the text it names, or its
// first command and a blank.
void TexSign(OutStream& out, const SymbolEntry& e) {
  if (e.written) {
    Text(out, e.written);
  } else {
    Text(out, "\\");
    Text(out, std::string(FirstCommand(e)).c_str());
    Text(out, " ");
  }
}

// A character of a code point: its sign's command, a math alphabet's letter
// in the alphabet's command (\mathcal{L}), any other character as its UTF-8
// form in an \mbox.
void TexCodePoint(OutStream& out, unsigned cp) {
  scripted = false;
  if (const SymbolEntry* e = SymbolForItem(FontUnicode, cp)) return TexSign(out, *e);
  MathAlphabet a;
  char c;
  if (AlphabetOf(cp, &a, &c)) {
    Text(out, "\\");
    Text(out, AlphabetCommand(a));
    Text(out, "{");
    RawByte(out, (unsigned char)c);
    Text(out, "}");
    return;
  }
  if (!IsUnicodeScalar(cp) || cp < 0x20) return;
  std::string utf8;
  EncodeUtf8(cp, &utf8);
  Text(out, "\\mbox{");
  Text(out, utf8.c_str());
  Text(out, "}");
}

// Character: the glyph in its face, inside \dot or \ddot when it carries a
// dot accent.
void TexChar(OutStream& out, ItemStruct* item) {
  if (item->Big >= 1 && item->Big <= MaxBig) {  // \bigl( \Bigr] \bigg| by the sign's class
    static const char* const Names[] = {"\\big", "\\Big", "\\bigg", "\\Bigg"};
    Text(out, Names[item->Big - 1]);
    const SymbolEntry* e = SymbolForItem(item->Font, item->Value);
    const unsigned c = item->Value;
    if ((e && e->cls == AtomClass::Open) || (item->Font != FontUnicode && item->Font != FontGreek && (c == '(' || c == '[' || c == '{')))
      Text(out, "l");
    else if ((e && e->cls == AtomClass::Close) || (item->Font != FontUnicode && item->Font != FontGreek && (c == ')' || c == ']' || c == '}')))
      Text(out, "r");
    scripted = false;
  }
  const char* accent = item->Accent == AccentDot ? "\\dot{" : item->Accent == AccentDoubleDot ? "\\ddot{" : nullptr;
  if (accent) Text(out, accent);
  if (item->Font == FontUnicode)
    TexCodePoint(out, item->Value);
  else
    WriteTex(out, item->Font, (unsigned char)item->Value);
  if (accent) {
    Text(out, "}");
    scripted = false;
  }
}

// A run of letters of one face, from `first` on: the items of the line it
// spans (at least one). Normal letters that spell a standard function as a
// whole become its command, others go in one face command; italic letters
// are written as they are.
unsigned TexFaceRun(OutStream& out, ItemStruct* first, unsigned left) {
  const unsigned font = first->Font;
  if (font == FontNormal && Formel->Style == StyleMath) {
    // The Math style sets a function name wherever its letters stand, and any
    // other letter of the normal face in math italic unless it is marked
    // upright: written so that LaTeX sets what the picture shows.
    const FunctionName* fn = FunctionNameAt(first);
    if (fn && fn->length <= left) {
      Text(out, "\\");
      Text(out, fn->name);
      Text(out, " ");
      scripted = false;
      return fn->length;
    }
    if (MathItalicLetter(*Formel, first)) {
      RawByte(out, (unsigned char)first->Value);
      scripted = false;
      return 1;
    }
  }
  std::string run;
  unsigned n = 0;
  for (ItemStruct* it = first; it && n < left; it = it->NextItem, n++) {
    if (it->Type != TypeChar || it->Font != font || it->Accent || it->Color != first->Color ||
        !FaceChar(font, it->Value))
      break;
    if (Formel->Style == StyleMath && n > 0 && (MathItalicLetter(*Formel, it) || FunctionNameAt(it))) break;
    run += (char)it->Value;
  }
  if (n == 0) return 0;
  scripted = false;
  if (font == FontNormal && FunctionNamed(run)) {
    Text(out, "\\");
    Text(out, run.c_str());
    Text(out, " ");
    return n;
  }
  const char* face = FaceCommand(font);
  if (face) Text(out, face);
  Text(out, run.c_str());
  if (face) Text(out, "}");
  return n;
}

// A normal-face character of a text run: a letter or a blank, no accent (in
// the Math style a letter only when it is marked upright: the others are
// math italic there).
bool TextRunChar(const ItemStruct* it) {
  if (it->Type != TypeChar || it->Font != FontNormal || it->Accent) return false;
  if (it->Value == ' ') return true;
  if (!((it->Value >= 'a' && it->Value <= 'z') || (it->Value >= 'A' && it->Value <= 'Z'))) return false;
  return !MathItalicLetter(*Formel, it);
}

// A run of normal-face letters and blanks from `first` on that holds both,
// as \text{...} with its blanks (in math mode LaTeX would drop them): the
// items of the line it spans, or 0 when there is no such run here.
unsigned TexTextRun(OutStream& out, ItemStruct* first, unsigned left) {
  std::string run;
  bool letter = false, blank = false;
  unsigned n = 0;
  for (ItemStruct* it = first; it && n < left && TextRunChar(it) && it->Color == first->Color; it = it->NextItem, n++) {
    run += (char)it->Value;
    (it->Value == ' ' ? blank : letter) = true;
  }
  if (!letter || !blank) return 0;
  Text(out, "\\text{");
  Text(out, run.c_str());
  Text(out, "}");
  scripted = false;
  return n;
}

// \\limits or \\nolimits where the item's Accent chose the limits placement.
void TexLimitsPlacement(OutStream& out, const ItemStruct* item) {
  if (item->Accent == LimitsAbove) Text(out, "\\limits");
  if (item->Accent == LimitsBeside) Text(out, "\\nolimits");
}

// An operator with limits: the operator's command, its limits placement,
// lower limit P2, upper limit P1, the body P3 in a group.
void TexOperator(OutStream& out, const char* op, ItemStruct* item) {
  Text(out, op);
  TexLimitsPlacement(out, item);
  Text(out, "_{");
  SubLine(out, item->ItemPtr2);
  Text(out, "}^{");
  SubLine(out, item->ItemPtr1);
  Text(out, "}{");
  SubLine(out, item->ItemPtr3);
  Text(out, "} ");
}

// Integral: \int with lower and upper limit, the integrand in a group.
void TexIntegral(OutStream& out, ItemStruct* item) { TexOperator(out, "\\int", item); }

// Fraction: \frac; without the bar amsmath's \genfrac with a rule of no
// thickness.
void TexFraction(OutStream& out, ItemStruct* item) {
  Text(out, item->Parentes == 1 ? "\\frac{" : "\\genfrac{}{}{0pt}{}{");
  SubLine(out, item->ItemPtr1);
  Text(out, "}{");
  SubLine(out, item->ItemPtr2);
  Text(out, "} ");
}

// Sum or product: \sum or \prod with its limits, the body in a group.
void TexSumma(OutStream& out, ItemStruct* item) {
  const char* op = item->Value == GlyphSumma ? "\\sum" : item->Value == GlyphProduct ? "\\prod" : nullptr;
  if (op) TexOperator(out, op, item);
}

// Limit: \lim with the limit below, the expression in a group.
void TexLim(OutStream& out, ItemStruct* item) {
  Text(out, "\\lim_{");
  SubLine(out, item->ItemPtr1);
  Text(out, "}{");
  SubLine(out, item->ItemPtr2);
  Text(out, "}");
}

// Matrix: an array of left-aligned columns (as laid out), aligned equations
// as aligned, gathered ones as gathered (an array of centred columns when
// there are several), eqnarray's as an array of right, centre and left
// columns; cells in row order separated by &, rows by \\; the cell chain runs
// column by column.
void TexMatrix(OutStream& out, ItemStruct* item) {
  unsigned rows = item->Value, cols = item->Parentes;
  if (rows == 0 || cols == 0 || rows > MatrixMaxRows || cols > MatrixMaxCols) return;
  std::vector<LineStruct*> cells;
  LineStruct* cell = item->ItemPtr1;
  for (unsigned k = 0; k < rows * cols && cell; k++) {
    cells.push_back(cell);
    if (cell->NextLine) cell = cell->NextLine;
  }
  if (cells.size() != rows * cols) return;
  const bool aligned = item->Accent == MatrixAligned, gathered = item->Accent == MatrixCentred && cols == 1;
  if (aligned) {
    Text(out, "\\begin{aligned} ");
  } else if (gathered) {
    Text(out, "\\begin{gathered} ");
  } else {
    Text(out, "\\begin{array}{");
    for (unsigned c = 0; c < cols; c++) {
      const CellAlign a = ColumnAlign(item->Accent, c);
      Text(out, a == CellAlign::Right ? "r" : a == CellAlign::Centre ? "c" : "l");
    }
    Text(out, "} ");
  }
  for (unsigned r = 0; r < rows; r++) {
    if (r) {
      Text(out, "\\\\ ");
      rowEnded = true;
    }
    for (unsigned c = 0; c < cols; c++) {
      if (c) Text(out, "& ");
      WriteTexLine(out, cells[c * rows + r]);
    }
  }
  Text(out, aligned ? "\\end{aligned} " : gathered ? "\\end{gathered} " : "\\end{array} ");
}

// Script: ^{superscript} and _{subscript} where present, then a blank. A
// script right after another script (or a prime or degree sign) gets an
// empty base of its own, which LaTeX needs to take a second superscript or
// subscript.
void TexScript(OutStream& out, ItemStruct* item) {
  EmptyBaseIfScripted(out);
  TexLimitsPlacement(out, item);
  if (item->ItemPtr1) {
    Text(out, "^{");
    WriteTexLine(out, item->ItemPtr1);
    Text(out, "}");
  }
  if (item->ItemPtr2) {
    Text(out, "_{");
    WriteTexLine(out, item->ItemPtr2);
    Text(out, "}");
  }
  Text(out, " ");
  scripted = true;
}

// Root: \sqrt with the index as its optional argument, braced so that a
// bracket or root inside the index cannot end it early; an index holding a
// matrix is braced twice (the root strips one pair, and an alignment sign
// of the matrix would then stop it inside an outer matrix).
void TexRoot(OutStream& out, ItemStruct* item) {
  const bool twice = LineHolds(item->ItemPtr1, IsMatrix);
  Text(out, twice ? "\\sqrt[{{" : "\\sqrt[{");
  SubLine(out, item->ItemPtr1);
  Text(out, twice ? "}}]{" : "}]{");
  SubLine(out, item->ItemPtr2);
  Text(out, "} ");
}

// Line accent: the accent command over the whole line (\underline under
// it). An accent of amsmath's over a line that holds another one (or a dot)
// is the plain TeX accent of the same glyph: amsmath's accents stop on
// several of theirs nested or side by side inside one.
void TexLineAccent(OutStream& out, ItemStruct* item) {
  const char* cmd = nullptr;
  const bool nested = LineHolds(item->ItemPtr1, IsAmsAccent);
  switch (item->Accent) {
    case AccentArrow: cmd = " \\overrightarrow{"; break;
    case AccentBar: cmd = " \\overline{"; break;
    case AccentHat: cmd = nested ? " \\mathaccent\"0362{" : " \\widehat{"; break;
    case AccentCheck: cmd = nested ? " \\mathaccent\"7014{" : " \\check{"; break;
    case AccentTilde: cmd = nested ? " \\mathaccent\"707E{" : " \\tilde{"; break;
    case AccentWideTilde: cmd = nested ? " \\mathaccent\"0365{" : " \\widetilde{"; break;
    case AccentBreve: cmd = nested ? " \\mathaccent\"7015{" : " \\breve{"; break;
    case AccentAcute: cmd = nested ? " \\mathaccent\"7013{" : " \\acute{"; break;
    case AccentGrave: cmd = nested ? " \\mathaccent\"7012{" : " \\grave{"; break;
    case AccentRing: cmd = nested ? " \\mathaccent\"7017{" : " \\mathring{"; break;
    case AccentLeftArrow: cmd = " \\overleftarrow{"; break;
    case AccentLeftRightArrow: cmd = " \\overleftrightarrow{"; break;
    case AccentUnderline: cmd = " \\underline{"; break;
    case AccentOverBrace: cmd = " \\overbrace{"; break;
    case AccentUnderBrace: cmd = " \\underbrace{"; break;
    case AccentBox: cmd = " \\boxed{"; break;
    case AccentPhantom: cmd = " \\phantom{"; break;
    case AccentHPhantom: cmd = " \\hphantom{"; break;
    case AccentVPhantom: cmd = " \\vphantom{"; break;
    default: return;
  }
  Text(out, cmd);
  SubLine(out, item->ItemPtr1);
  Text(out, "} ");
  scripted = false;
  // A brace's label is its superscript (subscript under it), as LaTeX sets it.
  const LineStruct* label = IsBraceAccent(item->Accent) ? item->ItemPtr2 : nullptr;
  if (label && label->NrOfItems > 1) {
    Text(out, item->Accent == AccentOverBrace ? "^{" : "_{");
    SubLine(out, item->ItemPtr2);
    Text(out, "} ");
    scripted = true;
  }
}

// The text of a closing bracket glyph set where an opening one stands (a
// lone closing bracket before its content), or null.
const char* LoneClosingText(unsigned c) {
  switch (c) {
    case ')': return "\\left) ";
    case ']': return "\\left] ";
    case '}': return "\\left\\} ";
    default: return nullptr;
  }
}

// The delimiter after \left or \right for a sign a bracket of code points
// holds (0: the invisible one).
const char* DelimiterText(unsigned cp) {
  switch (cp) {
    case '(': return "( ";
    case ')': return ") ";
    case '[': return "[ ";
    case ']': return "] ";
    case '{': return "\\{ ";
    case '}': return "\\} ";
    case '|': return "| ";
    case DoubleBar: return "\\| ";
    case 0x2308: return "\\lceil ";
    case 0x2309: return "\\rceil ";
    case 0x230A: return "\\lfloor ";
    case 0x230B: return "\\rfloor ";
    case 0x27E8: return "\\langle ";
    case 0x27E9: return "\\rangle ";
    default: return ". ";
  }
}

// Brackets: \left and \right around the content; a single bracket is closed
// by the invisible \right. so that the pair balances. A lone closing bracket
// stands left of its content as drawn, so it opens with \left and the
// invisible \right. closes it too.
void TexParentes(OutStream& out, ItemStruct* item) {
  if (item->Font == FontUnicode) {  // signs of code points, either side possibly none
    Text(out, "\\left");
    Text(out, DelimiterText(item->Parentes));
    SubLine(out, item->ItemPtr3);
    Text(out, "\\right");
    Text(out, DelimiterText(item->Value));
    scripted = false;
    return;
  }
  // Round brackets around nothing but a fraction without its bar: \binom.
  const LineStruct* in = item->ItemPtr3;
  const ItemStruct* only = in && in->NrOfItems == 2 ? in->FirstItem : nullptr;
  if (item->Parentes == '(' && item->Value == ')' && only && only->Type == TypeFraction &&
      only->Parentes == 0 && only->ItemPtr1 && only->ItemPtr2) {
    Text(out, "\\binom{");
    SubLine(out, only->ItemPtr1);
    Text(out, "}{");
    SubLine(out, only->ItemPtr2);
    Text(out, "} ");
    scripted = false;
    return;
  }
  const char* lone = LoneClosingText(item->Parentes);
  bool opened = OpeningText(item->Parentes) != nullptr || lone;
  if (lone)
    Text(out, lone);
  else
    WriteTexParentes(out, (unsigned char)item->Parentes);
  // The content of known brackets is a group of its own; that of an unknown
  // glyph (written as nothing) continues the line.
  if (opened) scripted = false;
  if (opened)
    SubLine(out, item->ItemPtr3);
  else if (item->ItemPtr3)
    TexItems(out, item->ItemPtr3);
  if (!opened) return;
  if (!lone && item->Value == '|')
    Text(out, "\\right| ");
  else if (!lone && item->Value != 0 && (item->Value == ')' || item->Value == ']' || item->Value == '}'))
    WriteTexParentes(out, (unsigned char)item->Value);
  else
    Text(out, "\\right. ");
  scripted = false;
}

// Latin-1 letters and signs that LaTeX's default OT1 text encoding lacks:
// the nearest math sign or letters instead.
const char* NotInOT1(unsigned char c) {
  switch (c) {
    case 0xAB: return "\\ll ";
    case 0xBB: return "\\gg ";
    case 0xD0: return "\\mbox{D}";
    case 0xDE: return "\\mbox{Th}";
    case 0xF0: return "\\eth ";
    case 0xFE: return "\\mbox{th}";
    default: return nullptr;
  }
}

// The text-mode face of a text font for \mbox: upright, bold, italic, or
// bold italic.
const char* TextFace(unsigned font) {
  switch (font) {
    case FontBold: return "\\bfseries ";
    case FontItalic: return "\\itshape ";
    case FontBoldItalic: return "\\bfseries\\itshape ";
    default: return "";
  }
}

// ASCII that LaTeX treats as special: the form that sets the character
// itself in math mode; null for a byte that means itself there.
const char* EscapedSpecial(unsigned char c) {
  switch (c) {
    case '#': return "\\# ";
    case '$': return "\\$ ";
    case '%': return "\\% ";
    case '&': return "\\& ";
    case '_': return "\\_ ";
    case '{': return "\\{ ";
    case '}': return "\\} ";
    case '\\': return "\\backslash ";
    case '^': return "\\mbox{\\textasciicircum} ";
    case '~': return "\\mbox{\\textasciitilde} ";
    default: return nullptr;
  }
}

// A text-font byte: a letter (and a bold digit) in its face command, LaTeX's
// specials escaped, a blank as a control space, code 0 as a blank, other control characters
// left out, a prime as a superscript prime; 0xA0 to 0xFF as the UTF-8 form of
// the ISO Latin-1 character in an \mbox in its face (LaTeX sets accented
// letters and text signs only in text mode); 0x80 to 0x9F (no character
// there) as a blank.
void TextByte(OutStream& out, unsigned font, unsigned char c) {
  if (const char* sub = NotInOT1(c)) {
    Text(out, sub);
  } else if (c == ' ') {
    Text(out, "\\ ");  // a blank is a space in the formula, which math mode would drop
  } else if (c == 0 || (c >= 0x80 && c < 0xA0)) {
    Text(out, " ");
    return;
  } else if (c < 0x20 || c == 0x7F) {
    return;
  } else if (c == '\'') {
    EmptyBaseIfScripted(out);
    Text(out, "'");
    scripted = true;
    return;
  } else if (const char* esc = EscapedSpecial(c)) {
    Text(out, esc);
  } else if (FaceChar(font, c) && FaceCommand(font)) {
    Text(out, FaceCommand(font));
    out.Put(&c, 1);
    Text(out, "}");
  } else if (c < 0x80) {
    RawByte(out, c);
  } else {
    unsigned char utf8[2] = {(unsigned char)(0xC0 | (c >> 6)), (unsigned char)(0x80 | (c & 0x3F))};
    Text(out, "\\mbox{");
    Text(out, TextFace(font));
    out.Put(utf8, 2);
    Text(out, "}");
  }
  scripted = false;
}

}  // namespace

ExportStatus WriteTeXFile(const char* path) {
  const std::string refusal = StoreRefusal(path);
  if (!refusal.empty()) return {false, refusal};
  ExportFile out;
  if (!out.Open(path)) return {false, ExportErrorText("Unable to open file !!")};
  Text(out, "%\n");
  Text(out, "% This file is created by Vurk/2 \n");
  Text(out, "%\n");
  Text(out, "% Vurk/2 formula editor, 2026\n");
  bool colored = false;
  for (LineStruct* l = Formel->FirstLine; l && !colored; l = l->NextLine) colored = LineHolds(l, IsColored);
  Text(out, colored ? "% Needs the LaTeX packages amsmath, amssymb and xcolor.\n"
                    : "% Needs the LaTeX packages amsmath and amssymb.\n");
  Text(out, "%\n");
  // The formula itself, for Load, as comment lines after the header comments.
  for (const std::string& l : EmbeddedFormulaLines(*Formel)) out.Print("%s\n", l.c_str());
  Text(out, "\n\n\n");
  WriteTexLines(out);
  Text(out, "\n\n\n\n");
  if (!out.Close()) return {false, ExportErrorText(WriteErrorText)};
  return {};
}

void SaveAsTEX() { SaveAsWith("Save as Latex file.", "LaTeX fragment (*.tex)", WriteTeXFile); }

void WriteTexLines(OutStream& out) {
  WinShowCursor(EqHD, FALSE);
  LineStruct* line = Formel->FirstLine;
  for (unsigned j = 0; j < Formel->NrOfLines && line; j++) {
    Text(out, "  \\[ ");
    scripted = false;
    WriteTexLine(out, line);
    Text(out, " \\] \n\n");
    if (line->NextLine) line = line->NextLine;
  }
}

// A line as a group of its own: a script at its start has an empty base
// there, and the atom the group makes carries no script of its own.
void WriteTexLine(OutStream& out, LineStruct* line) {
  scripted = false;
  TexItems(out, line);
  scripted = false;
}

namespace {

// The colour in effect where the writer stands: that of the \textcolor
// group open around it (0 outside any).
unsigned inkColor = 0;

// An item's colour as xcolor names it: a base colour's name, any other as
// its HTML value; the default ink is black.
void TexColor(OutStream& out, unsigned color) {
  const unsigned rgb = ColorRgb(color);
  if (const char* name = ColorName(rgb)) {
    Text(out, "{");
    Text(out, name);
    Text(out, "}");
    return;
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "[HTML]{%06X}", rgb);
  Text(out, buf);
}

// The items of a line, in the current group; a run of letters of one face
// goes through TexFaceRun. A run of items of a colour other than the one in
// effect is a \textcolor group; a script item draws nothing of its own and
// stays in the group of its base.
void TexItems(OutStream& out, LineStruct* line) {
  const unsigned outer = inkColor;
  bool open = false;
  ItemStruct* item = line->FirstItem;
  for (unsigned i = 0; i < line->NrOfItems && item; i++, item = item->NextItem) {
    if (item->NextItem && item->Type != TypeScript && item->Color != inkColor) {
      if (open) {
        Text(out, "}");
        open = false;
        inkColor = outer;
        scripted = false;
      }
      if (item->Color != outer) {
        Text(out, "\\textcolor");
        TexColor(out, item->Color);
        Text(out, "{");
        open = true;
        inkColor = item->Color;
        scripted = false;
      }
    }
    switch (item->Type) {
      case TypeChar:
        if (unsigned n = TexTextRun(out, item, line->NrOfItems - i)) {
          for (unsigned k = 1; k < n; k++) item = item->NextItem;
          i += n - 1;
        } else if (item->Font < FontGreek && !item->Accent && FaceChar(item->Font, item->Value)) {
          unsigned n = TexFaceRun(out, item, line->NrOfItems - i);
          for (unsigned k = 1; k < n; k++) item = item->NextItem;
          i += n - 1;
        } else {
          TexChar(out, item);
        }
        break;
      case TypeIntegral: TexIntegral(out, item); break;
      case TypeFraction: TexFraction(out, item); break;
      case TypeSumma: TexSumma(out, item); break;
      case TypeLim: TexLim(out, item); break;
      case TypeMatrix: TexMatrix(out, item); break;
      case TypeScript: TexScript(out, item); break;
      case TypeRoot: TexRoot(out, item); break;
      case TypeLineAccent: TexLineAccent(out, item); break;
      case TypeParentes: TexParentes(out, item); break;
      default: break;
    }
  }
  if (open) {
    Text(out, "}");
    scripted = false;
  }
  inkColor = outer;
}

}  // namespace


void WriteTex(OutStream& out, long font, unsigned char str) {
  if (font == FontGreek)
    WriteGreek(out, str);
  else
    TextByte(out, (unsigned)font, str);
}

// A symbol-font code through the symbol table: its sign's command or text
// (a capital that looks Latin as the Latin letter), its ASCII punctuation as
// the text faces' (LaTeX's specials escaped); codes of no sign as
// themselves when they are printable ASCII, else (bracket and integral
// pieces, the radical extender) a blank. The degree sign is a superscript,
// with an empty base after a script.
void WriteGreek(OutStream& out, unsigned char str) {
  if (str == 0) {
    Text(out, " ");
    return;
  }
  const SymbolEntry* e = SymbolForItem(FontGreek, str);
  // The face's ASCII punctuation is the text faces' sign, written as they write it.
  if (e && e->font != FontGreek) {
    if (const char* esc = EscapedSpecial(str))
      Text(out, esc);
    else
      RawByte(out, str);
    scripted = false;
    return;
  }
  if (e && (e->written || e->latex[0])) {
    if (str == 0xB0) EmptyBaseIfScripted(out);
    TexSign(out, *e);
    const bool blank = e->written && std::strcmp(e->written, " ") == 0;
    if (str == 0xB0)
      scripted = true;
    else if (!blank)
      scripted = false;
    return;
  }
  if (str >= 0x20 && str < 0x7F && str != 0x60) {
    RawByte(out, str);
    scripted = false;
  } else {
    Text(out, " ");
  }
}

void WriteTexParentes(OutStream& out, unsigned char str) {
  switch (str) {
    case '(': Text(out, "\\left( "); break;
    case '[': Text(out, "\\left[ "); break;
    case ')': Text(out, "\\right) "); break;
    case ']': Text(out, "\\right] "); break;
    case '{': Text(out, "\\left\\{ "); break;
    case '}': Text(out, "\\right\\} "); break;
    case '|': Text(out, "\\left| "); break;  // a bar pair's opening one
    default: break;
  }
}
