// The LaTeX writer: the formula as a plain-text LaTeX fragment, a comment
// header and one displayed equation per top-level line, structures written as
// the standard math commands. It reads the tree only (no layout, no
// resolution change). Reached through SaveAs and the batch converter.
//
// The file is UTF-8, as LaTeX reads it: symbol-font signs are written as math
// commands of base LaTeX or amssymb, text-font bytes above 0x7F as the UTF-8
// form of their ISO Latin-1 character (inside \mbox, as text).
#include "export/WriteTeX.h"

#include <vector>

#include "display/Globals.h"
#include "platform/pmwin.h"
#include "export/OutFile.h"
#include "export/WriteEPS.h"

// LaTeX names of the symbol font's letters, in its letter order; capitals
// that look like Latin letters stay Latin, the variant letters (j, v, J, V)
// take the variant commands.
const char* const LowerTexGreeks[26] = {
    "alpha", "beta",    "chi",   "delta", "epsilon", "phi",     "gamma",  "eta", "iota",
    "varphi", "kappa",  "lambda", "mu",   "nu",      "o",       "pi",     "theta", "rho",
    "sigma", "tau",     "upsilon", "varpi", "omega", "xi",      "psi",    "zeta"};
const char* const UpperTexGreeks[26] = {
    "A", "B", "X", "Delta", "E", "Phi", "Gamma", "H", "I", "vartheta", "K", "Lambda", "M",
    "N", "O", "Pi", "Theta", "P", "Sigma", "T", "Y", "varsigma", "Omega", "Xi", "Psi", "Z"};

namespace {

// The symbol font's other codes: the math command (with its blank) or the
// character that means itself; null writes a blank (no standard command:
// bracket and integral pieces, the carriage-return sign, unassigned codes).
const char* SymbolSign(unsigned char c) {
  switch (c) {
    case 0x22: return "\\forall ";
    case 0x23: return "\\# ";
    case 0x24: return "\\exists ";
    case 0x25: return "\\% ";
    case 0x26: return "\\& ";
    case 0x27: return "\\ni ";
    case 0x2A: return "\\ast ";
    case 0x40: return "\\cong ";
    case 0x5C: return "\\therefore ";
    case 0x5E: return "\\perp ";
    case 0x5F: return "\\_ ";
    case 0x60: return " ";  // the radical extender: no sign of its own
    case 0x7B: return "\\{ ";
    case 0x7D: return "\\} ";
    case 0x7E: return "\\sim ";
    case 0xA1: return "\\Upsilon ";
    case 0xA2: return "\\prime ";
    case 0xA3: return "\\leq ";
    case 0xA4: return "/";
    case 0xA5: return "\\infty ";
    case 0xA6: return "f";
    case 0xA7: return "\\clubsuit ";
    case 0xA8: return "\\diamondsuit ";
    case 0xA9: return "\\heartsuit ";
    case 0xAA: return "\\spadesuit ";
    case 0xAB: return "\\leftrightarrow ";
    case 0xAC: return "\\leftarrow ";
    case 0xAD: return "\\uparrow ";
    case 0xAE: return "\\rightarrow ";
    case 0xAF: return "\\downarrow ";
    case 0xB0: return "^{\\circ} ";
    case 0xB1: return "\\pm ";
    case 0xB2: return "\\prime\\prime ";
    case 0xB3: return "\\geq ";
    case 0xB4: return "\\times ";
    case 0xB5: return "\\propto ";
    case 0xB6: return "\\partial ";
    case 0xB7: return "\\bullet ";
    case 0xB8: return "\\div ";
    case 0xB9: return "\\neq ";
    case 0xBA: return "\\equiv ";
    case 0xBB: return "\\approx ";
    case 0xBC: return "\\ldots ";
    case 0xBD: return "\\vert ";
    case 0xBE: return "\\relbar ";
    case 0xC0: return "\\aleph ";
    case 0xC1: return "\\Im ";
    case 0xC2: return "\\Re ";
    case 0xC3: return "\\wp ";
    case 0xC4: return "\\otimes ";
    case 0xC5: return "\\oplus ";
    case 0xC6: return "\\emptyset ";
    case 0xC7: return "\\cap ";
    case 0xC8: return "\\cup ";
    case 0xC9: return "\\supset ";
    case 0xCA: return "\\supseteq ";
    case 0xCB: return "\\not\\subset ";
    case 0xCC: return "\\subset ";
    case 0xCD: return "\\subseteq ";
    case 0xCE: return "\\in ";
    case 0xCF: return "\\notin ";
    case 0xD0: return "\\angle ";
    case 0xD1: return "\\nabla ";
    case 0xD2: case 0xE2: return "\\circledR ";
    case 0xD3: case 0xE3: return "\\mbox{\\copyright} ";
    case 0xD4: case 0xE4: return "\\mbox{\\texttrademark} ";
    case 0xD5: return "\\prod ";
    case 0xD6: return "\\surd ";
    case 0xD7: return "\\cdot ";
    case 0xD8: return "\\neg ";
    case 0xD9: return "\\wedge ";
    case 0xDA: return "\\vee ";
    case 0xDB: return "\\Leftrightarrow ";
    case 0xDC: return "\\Leftarrow ";
    case 0xDD: return "\\Uparrow ";
    case 0xDE: return "\\Rightarrow ";
    case 0xDF: return "\\Downarrow ";
    case 0xE0: return "\\lozenge ";
    case 0xE1: return "\\langle ";
    case 0xE5: return "\\sum ";
    case 0xF1: return "\\rangle ";
    case 0xF2: return "\\int ";
    default: break;
  }
  // Printable ASCII that means itself: digits, + - = < > , . / : ; ! ? | ( ) [ ].
  if (c >= 0x20 && c < 0x7F) return nullptr;
  return " ";
}

void Text(const char* s) { Out("%s", s); }

void SubLine(LineStruct* sub) {
  if (sub) WriteTexLine(sub);
}

// The opening text of a bracket glyph, or null for a byte that is no bracket.
const char* OpeningText(unsigned c) {
  switch (c) {
    case '(': return "\\left( ";
    case '[': return "\\left[ ";
    case '{': return "\\left\\{ ";
    default: return nullptr;
  }
}

// Character: the glyph, inside \dot or \ddot when it carries a dot accent.
void TexChar(ItemStruct* item) {
  const char* accent = item->Accent == AccentDot ? "\\dot{" : item->Accent == AccentDoubleDot ? "\\ddot{" : nullptr;
  if (accent) Text(accent);
  WriteTex(item->Font, (unsigned char)item->Value);
  if (accent) Text("}");
}

// An operator with limits: the opening text (which opens the lower limit),
// lower limit P2, upper limit P1, the body P3 in a group.
void TexOperator(const char* open, ItemStruct* item) {
  Text(open);
  SubLine(item->ItemPtr2);
  Text("}^{");
  SubLine(item->ItemPtr1);
  Text("}{");
  SubLine(item->ItemPtr3);
  Text("} ");
}

// Integral: \int with lower and upper limit, the integrand in a group.
void TexIntegral(ItemStruct* item) { TexOperator("\\int_{", item); }

// Fraction: \frac, with or without the bar alike.
void TexFraction(ItemStruct* item) {
  Text("\\frac{");
  SubLine(item->ItemPtr1);
  Text("}{");
  SubLine(item->ItemPtr2);
  Text("} ");
}

// Sum or product: \sum or \prod with its limits, the body in a group.
void TexSumma(ItemStruct* item) {
  const char* op = item->Value == GlyphSumma ? "\\sum_{" : item->Value == GlyphProduct ? "\\prod_{" : nullptr;
  if (op) TexOperator(op, item);
}

// Limit: \lim with the limit below, the expression in a group.
void TexLim(ItemStruct* item) {
  Text("\\lim_{");
  SubLine(item->ItemPtr1);
  Text("}{");
  SubLine(item->ItemPtr2);
  Text("}");
}

// Matrix: an array of left-aligned columns (as laid out), cells in row order
// separated by &, rows by \\; the cell chain runs column by column.
void TexMatrix(ItemStruct* item) {
  unsigned rows = item->Value, cols = item->Parentes;
  if (rows == 0 || cols == 0 || rows > 10 || cols > 10) return;
  std::vector<LineStruct*> cells;
  LineStruct* cell = item->ItemPtr1;
  for (unsigned k = 0; k < rows * cols && cell; k++) {
    cells.push_back(cell);
    if (cell->NextLine) cell = cell->NextLine;
  }
  if (cells.size() != rows * cols) return;
  Text("\\begin{array}{");
  for (unsigned c = 0; c < cols; c++) Text("l");
  Text("} ");
  for (unsigned r = 0; r < rows; r++) {
    if (r) Text("\\\\ ");
    for (unsigned c = 0; c < cols; c++) {
      if (c) Text("& ");
      WriteTexLine(cells[c * rows + r]);
    }
  }
  Text("\\end{array} ");
}

// Script: ^{superscript} and _{subscript} where present, then a blank. A
// script right after another script gets an empty base of its own, which
// LaTeX needs to take a second superscript or subscript.
void TexScript(ItemStruct* item) {
  if (item->PrevItem && item->PrevItem->Type == TypeScript) Text("{}");
  if (item->ItemPtr1) {
    Text("^{");
    WriteTexLine(item->ItemPtr1);
    Text("}");
  }
  if (item->ItemPtr2) {
    Text("_{");
    WriteTexLine(item->ItemPtr2);
    Text("}");
  }
  Text(" ");
}

// Root: \sqrt with the index as its optional argument.
void TexRoot(ItemStruct* item) {
  Text("\\sqrt[");
  SubLine(item->ItemPtr1);
  Text("]{");
  SubLine(item->ItemPtr2);
  Text("} ");
}

// Line accent: arrow, bar, wide hat or check over the whole line.
void TexLineAccent(ItemStruct* item) {
  const char* cmd = nullptr;
  switch (item->Accent) {
    case AccentArrow: cmd = " \\overrightarrow{"; break;
    case AccentBar: cmd = " \\overline{"; break;
    case AccentHat: cmd = " \\widehat{"; break;
    case AccentCheck: cmd = " \\check{"; break;
    default: return;
  }
  Text(cmd);
  SubLine(item->ItemPtr1);
  Text("} ");
}

// Brackets: \left and \right around the content; a single bracket is closed
// by the invisible \right. so that the pair balances.
void TexParentes(ItemStruct* item) {
  bool opened = OpeningText(item->Parentes) != nullptr;
  WriteTexParentes((unsigned char)item->Parentes);
  SubLine(item->ItemPtr3);
  if (!opened) return;
  if (item->Value != 0 && (item->Value == ')' || item->Value == ']' || item->Value == '}'))
    WriteTexParentes((unsigned char)item->Value);
  else
    Text("\\right. ");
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

// A text-font byte: ASCII as itself, code 0 as a blank, 0xA0 to 0xFF as the
// UTF-8 form of the ISO Latin-1 character in an \mbox (LaTeX sets accented
// letters and text signs only in text mode); 0x80 to 0x9F (no character
// there) as a blank.
void TextByte(unsigned char c) {
  if (const char* sub = NotInOT1(c)) {
    Text(sub);
  } else if (c == 0) {
    Text(" ");
  } else if (c < 0x80) {
    OutBytes(&c, 1);
  } else if (c < 0xA0) {
    Text(" ");
  } else {
    unsigned char utf8[2] = {(unsigned char)(0xC0 | (c >> 6)), (unsigned char)(0x80 | (c & 0x3F))};
    Text("\\mbox{");
    OutBytes(utf8, 2);
    Text("}");
  }
}

}  // namespace

void SaveAsTEX() {
  FILEDLG dlg{};
  if (!AskExportPath("Save as Latex file.", "LaTeX fragment (*.tex)", &dlg)) return;
  if (!OpenExportFile(dlg.szFullFile)) {
    SaveError("Unable to open file !!");
    return;
  }
  Text("%\n");
  Text("% This file is created by Vurk/2 \n");
  Text("%\n");
  Text("% Vurk/2 formula editor, 2026\n");
  Text("%\n");
  Text("\n\n\n");
  WriteTexLines();
  Text("\n\n\n\n");
  if (!CloseExportFile()) SaveError(WriteErrorText);
}

void WriteTexLines() {
  WinShowCursor(EqHD, FALSE);
  LineStruct* line = Formel->FirstLine;
  for (unsigned j = 0; j < Formel->NrOfLines && line; j++) {
    Text("  \\[ ");
    WriteTexLine(line);
    Text(" \\] \n\n");
    if (line->NextLine) line = line->NextLine;
  }
}

void WriteTexLine(LineStruct* line) {
  ItemStruct* item = line->FirstItem;
  for (unsigned i = 0; i < line->NrOfItems && item; i++, item = item->NextItem) {
    switch (item->Type) {
      case TypeChar: TexChar(item); break;
      case TypeIntegral: TexIntegral(item); break;
      case TypeFraction: TexFraction(item); break;
      case TypeSumma: TexSumma(item); break;
      case TypeLim: TexLim(item); break;
      case TypeMatrix: TexMatrix(item); break;
      case TypeScript: TexScript(item); break;
      case TypeRoot: TexRoot(item); break;
      case TypeLineAccent: TexLineAccent(item); break;
      case TypeParentes: TexParentes(item); break;
      default: break;
    }
  }
}

void WriteTex(long font, unsigned char str) {
  if (font == FontGreek)
    WriteGreek(str);
  else
    TextByte(str);
}

// Letters through the Greek tables (one-letter names as themselves, longer
// ones as a command and a blank); every other sign through SymbolSign.
void WriteGreek(unsigned char str) {
  const char* name = nullptr;
  if (str >= 'a' && str <= 'z') name = LowerTexGreeks[str - 'a'];
  if (str >= 'A' && str <= 'Z') name = UpperTexGreeks[str - 'A'];
  if (name) {
    if (name[0] && !name[1])
      Text(name);
    else
      Out("\\%s ", name);
    return;
  }
  if (str == 0) {
    Text(" ");
    return;
  }
  const char* sign = SymbolSign(str);
  if (sign)
    Text(sign);
  else
    OutBytes(&str, 1);
}

void WriteTexParentes(unsigned char str) {
  switch (str) {
    case '(': Text("\\left( "); break;
    case '[': Text("\\left[ "); break;
    case ')': Text("\\right) "); break;
    case ']': Text("\\right] "); break;
    case '{': Text("\\left\\{ "); break;
    case '}': Text("\\right\\} "); break;
    default: break;
  }
}
