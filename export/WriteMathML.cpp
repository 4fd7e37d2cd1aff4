// The MathML writer: the formula tree as presentation MathML. Each item type
// has its element (mfrac, msqrt/mroot, msub/msup/msubsup, munderover for sums
// and products, msubsup for integrals, munder for limits, mover for accents,
// mtable for matrices, stretchy fences for brackets); characters become mi,
// mn or mo with the mathvariant of their face, symbol-font codes and the
// signs beyond the five faces the code points of the symbol table. Called by SaveAsMathML (Save As,
// the batch converter) and by anyone who wants the text (FormulaToMathML).
#include "export/WriteMathML.h"

#include <cstdio>
#include <new>
#include <vector>

#include "formula/Symbols.h"
#include "formula/Utf8.h"
#include "export/OutFile.h"
#include "export/Savers.h"
#include "export/WriteTeX.h"
#include "platform/pmwin.h"

namespace {

// A character as UTF-8, XML's specials escaped.
void Put(std::string& out, char32_t c) {
  switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"': out += "&quot;"; return;
    default: break;
  }
  EncodeUtf8(c, &out);
}

// The mathvariant attribute of a text face for an element whose default is
// italic (single-letter mi) or upright (mn, mo, longer mi), with the same
// face as CSS for browsers that read only MathML Core's normal variant.
const char* Variant(unsigned font, bool italicDefault) {
  switch (font) {
    case FontNormal: return italicDefault ? " mathvariant=\"normal\"" : "";
    case FontBold:
      return italicDefault ? " mathvariant=\"bold\" style=\"font-weight:bold;text-transform:none\""
                           : " mathvariant=\"bold\" style=\"font-weight:bold\"";
    case FontItalic: return italicDefault ? "" : " mathvariant=\"italic\" style=\"font-style:italic\"";
    case FontBoldItalic:
      return " mathvariant=\"bold-italic\" style=\"font-weight:bold;font-style:italic;text-transform:none\"";
    default: return "";
  }
}

bool IsLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsBracketSign(char32_t c) {
  switch (c) {
    case '(': case ')': case '[': case ']': case '{': case '}': case '|':
    case 0x2329: case 0x232A: case 0x27E8: case 0x27E9: case 0x2016: return true;
    default: return false;
  }
}

// The element of a sign beyond the five faces: a math alphabet's letter mi
// and its digit mn; from the table, ordinary signs mi and the rest mo.
const char* CodePointTag(char32_t c) {
  MathAlphabet a;
  char ch;
  if (AlphabetOf(c, &a, &ch)) return ch >= '0' && ch <= '9' ? "mn" : "mi";
  const SymbolEntry* e = SymbolForCodePoint(c);
  return e && e->cls == AtomClass::Ord ? "mi" : "mo";
}

// One token element: mi for letters, mn for digits, mo for the rest.
std::string Token(char32_t c, unsigned font) {
  std::string out;
  const char* tag = font == FontUnicode ? CodePointTag(c)
                    : IsLetter(c) || (c >= 0x391 && c <= 0x3D6) ? "mi"
                    : IsDigit(c) ? "mn"
                                 : "mo";
  const bool mi = tag[1] == 'i';
  out += "<";
  out += tag;
  if (font == FontUnicode) {
    // The code point carries its face; a single-letter mi would be italic.
    MathAlphabet a;
    char ch;
    if (mi && !(AlphabetOf(c, &a, &ch) && a == MathAlphabet::Italic)) out += " mathvariant=\"normal\"";
  } else if (font == FontGreek) {
    // Greek capitals are upright in mathematics, lower-case letters italic.
    if (mi && c >= 0x391 && c <= 0x3A9) out += " mathvariant=\"normal\"";
  } else if (tag[1] == 'o') {
    // Operators are upright in every face; the bold faces make them bold.
    if (font == FontBold || font == FontBoldItalic) out += " mathvariant=\"bold\" style=\"font-weight:bold\"";
  } else {
    out += Variant(font, mi);
  }
  // A bracket sign that is no bracket structure is drawn at its size: not a
  // fence the browser would stretch over the line.
  if (!mi && IsBracketSign(c)) out += " stretchy=\"false\"";
  out += ">";
  Put(out, c);
  out += "</";
  out += tag;
  out += ">";
  return out;
}

std::string Line(const LineStruct* line);

// A sub-line as one element (an empty mrow for a missing or empty line).
std::string Sub(const LineStruct* line) { return line ? Line(line) : "<mrow/>"; }

// A missing line or one of its end item alone.
bool Empty(const LineStruct* line) { return !line || line->NrOfItems <= 1; }

// The code point of a symbol-font code: the symbol table's, its ASCII digits
// and punctuation as themselves; 0 for the bracket and integral pieces and
// the radical extender.
char32_t SymbolFontChar(unsigned c) {
  if (const SymbolEntry* e = SymbolForItem(FontGreek, c)) return e->cp;
  return c >= 0x20 && c < 0x7F && c != 0x60 ? c : 0;
}

// The character of an item, 0 for none: text bytes as ISO Latin-1 (control
// characters, code 0 and 0x80-0x9F none), symbol-font codes as the symbol
// table's code points (its ASCII digits and punctuation as themselves; the
// bracket and integral pieces and the radical extender none), code points as
// they are.
char32_t ItemChar(const ItemStruct* it) {
  if (it->Font == FontUnicode) return it->Value;
  const unsigned c = it->Value & 0xFF;
  if (it->Font == FontGreek) return SymbolFontChar(c);
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  return c == '-' ? 0x2212 : c;  // a typed hyphen is the minus sign
}

// Character: its token; a dot accent as mover. A blank writes no token
// here (the line writes blanks as mtext).
// A fence of fixed size is an mo stretched to exactly that size.
std::string MmlChar(const ItemStruct* it) {
  const char32_t c = ItemChar(it);
  std::string tok;
  if (c && c != ' ' && it->Big >= 1 && it->Big <= MaxBig) {
    char size[96];
    std::snprintf(size, sizeof size, "<mo stretchy=\"true\" symmetric=\"true\" minsize=\"%.1fem\" maxsize=\"%.1fem\">",
                  BigFenceHeight(it->Big), BigFenceHeight(it->Big));
    tok = size;
    Put(tok, c);
    return tok + "</mo>";
  }
  if (c && c != ' ') tok = Token(c, MathItalicLetter(*Formel, it) ? FontItalic : it->Font);
  if (it->Accent == AccentDot || it->Accent == AccentDoubleDot) {
    if (tok.empty()) tok = "<mrow/>";
    std::string out = "<mover accent=\"true\">" + tok + "<mo>";
    Put(out, it->Accent == AccentDot ? 0x2D9 : 0xA8);
    return out + "</mo></mover>";
  }
  return tok;
}

// An operator sign with limits: munderover, or munder/mover when one limit
// is empty, or the bare sign when both are.
std::string Limits(const std::string& sign, const LineStruct* lower, const LineStruct* upper, const char* both,
                   const char* under, const char* over) {
  const bool lo = !Empty(lower), up = !Empty(upper);
  if (lo && up) return std::string("<") + both + ">" + sign + Sub(lower) + Sub(upper) + "</" + both + ">";
  if (lo) return std::string("<") + under + ">" + sign + Sub(lower) + "</" + under + ">";
  if (up) return std::string("<") + over + ">" + sign + Sub(upper) + "</" + over + ">";
  return sign;
}

// Integral: the sign with the limits at its side (msubsup), then the integrand.
std::string MmlIntegral(const ItemStruct* it) {
  return "<mrow>" + Limits("<mo>\xE2\x88\xAB</mo>", it->ItemPtr2, it->ItemPtr1, "msubsup", "msub", "msup") +
         Sub(it->ItemPtr3) + "</mrow>";
}

// Fraction: mfrac; without a bar its line thickness is 0.
std::string MmlFraction(const ItemStruct* it) {
  return std::string(it->Parentes == 1 ? "<mfrac>" : "<mfrac linethickness=\"0\">") + Sub(it->ItemPtr1) +
         Sub(it->ItemPtr2) + "</mfrac>";
}

// Sum or product: the big sign with limits below and above, then the body.
std::string MmlSumma(const ItemStruct* it) {
  const char* sign = it->Value == GlyphSumma ? "<mo>\xE2\x88\x91</mo>" : it->Value == GlyphProduct ? "<mo>\xE2\x88\x8F</mo>" : nullptr;
  if (!sign) return "";
  return "<mrow>" + Limits(sign, it->ItemPtr2, it->ItemPtr1, "munderover", "munder", "mover") + Sub(it->ItemPtr3) +
         "</mrow>";
}

// Limit: "lim" with the limit below, then the expression.
std::string MmlLim(const ItemStruct* it) {
  return "<mrow>" + Limits("<mo>lim</mo>", it->ItemPtr1, nullptr, "munder", "munder", "mover") + Sub(it->ItemPtr2) +
         "</mrow>";
}

// Matrix: an mtable of left-aligned cells (aligned equations right and left
// by turns, the other modes as ColumnAlign says); the cell chain runs column
// by column, so the cell of row r and column c is number c * rows + r.
std::string MmlMatrix(const ItemStruct* it) {
  const unsigned rows = it->Value, cols = it->Parentes;
  if (rows == 0 || cols == 0 || rows > MatrixMaxRows || cols > MatrixMaxCols) return "";
  std::vector<const LineStruct*> cells;
  for (const LineStruct* cell = it->ItemPtr1; cell && cells.size() < rows * cols; cell = cell->NextLine)
    cells.push_back(cell);
  if (cells.size() != rows * cols) return "";
  // Aligned equations: right and left by turns, no space inside a pair.
  const bool aligned = it->Accent == MatrixAligned;
  auto align = [&](unsigned c) {
    switch (ColumnAlign(it->Accent, c)) {
      case CellAlign::Right: return "right";
      case CellAlign::Centre: return "center";
      default: return "left";
    }
  };
  std::string out = "<mtable columnalign=\"";
  for (unsigned c = 0; c < (it->Accent != 0 ? cols : 1); c++) out += std::string(c ? " " : "") + align(c);
  out += aligned ? "\" columnspacing=\"0em 1em\">" : "\">";
  for (unsigned r = 0; r < rows; r++) {
    out += "<mtr>";
    // Each cell aligned for renderers that take no columnalign (MathML Core).
    for (unsigned c = 0; c < cols; c++)
      out += std::string("<mtd columnalign=\"") + align(c) + "\" style=\"text-align:" + align(c) + "\">" +
             Sub(cells[c * rows + r]) + "</mtd>";
    out += "</mtr>";
  }
  return out + "</mtable>";
}

// Root: msqrt without an index, mroot with one.
std::string MmlRoot(const ItemStruct* it) {
  if (Empty(it->ItemPtr1)) return "<msqrt>" + Sub(it->ItemPtr2) + "</msqrt>";
  return "<mroot>" + Sub(it->ItemPtr2) + Sub(it->ItemPtr1) + "</mroot>";
}

// Brace: the content over (under) the stretchy brace U+23DE (U+23DF), as
// an accent, and the label, when there is one, over (under) that.
std::string MmlBrace(const ItemStruct* it) {
  const bool over = it->Accent == AccentOverBrace;
  std::string out = over ? "<mover accent=\"true\">" : "<munder accentunder=\"true\">";
  out += Sub(it->ItemPtr1) + "<mo stretchy=\"true\">";
  Put(out, over ? 0x23DE : 0x23DF);
  out += over ? "</mo></mover>" : "</mo></munder>";
  if (Empty(it->ItemPtr2)) return out;
  return (over ? "<mover>" : "<munder>") + out + Sub(it->ItemPtr2) + (over ? "</mover>" : "</munder>");
}

// Line accent: the line under its accent sign (mover accent="true"),
// stretchy for the accents as wide as the line; the underline under it
// (munder accentunder="true").
std::string MmlLineAccent(const ItemStruct* it) {
  char32_t sign;
  bool stretchy = true;
  switch (it->Accent) {
    case AccentArrow: sign = 0x2192; break;
    case AccentBar: sign = 0x203E; break;
    case AccentHat: sign = 0x5E; break;
    case AccentCheck: sign = 0x2C7; break;
    case AccentTilde: sign = 0x2DC, stretchy = false; break;
    case AccentWideTilde: sign = 0x2DC; break;
    case AccentBreve: sign = 0x2D8, stretchy = false; break;
    case AccentAcute: sign = 0xB4, stretchy = false; break;
    case AccentGrave: sign = 0x60, stretchy = false; break;
    case AccentRing: sign = 0x2DA, stretchy = false; break;
    case AccentLeftArrow: sign = 0x2190; break;
    case AccentLeftRightArrow: sign = 0x2194; break;
    case AccentUnderline: sign = 0x5F; break;
    case AccentOverBrace:
    case AccentUnderBrace: return MmlBrace(it);
    // The frame also as CSS: MathML Core (Chromium) has no menclose of its own.
    case AccentBox:
      return "<menclose notation=\"box\" style=\"border:0.4pt solid;padding:3pt\">" + Sub(it->ItemPtr1) + "</menclose>";
    case AccentPhantom: return "<mphantom>" + Sub(it->ItemPtr1) + "</mphantom>";
    case AccentHPhantom: return "<mpadded height=\"0\" depth=\"0\"><mphantom>" + Sub(it->ItemPtr1) + "</mphantom></mpadded>";
    case AccentVPhantom: return "<mpadded width=\"0\"><mphantom>" + Sub(it->ItemPtr1) + "</mphantom></mpadded>";
    default: return Sub(it->ItemPtr1);
  }
  const bool under = it->Accent == AccentUnderline;
  std::string out = under ? "<munder accentunder=\"true\">" : "<mover accent=\"true\">";
  out += Sub(it->ItemPtr1) + (stretchy ? "<mo stretchy=\"true\">" : "<mo stretchy=\"false\">");
  Put(out, sign);
  return out + (under ? "</mo></munder>" : "</mo></mover>");
}

// A bracket glyph as a stretchy fence, or "" when the code draws no bracket.
std::string Fence(unsigned code, unsigned font) {
  char32_t c = font == FontGreek ? SymbolFontChar(code) : code;
  if (!c || c == ' ' || (font != FontGreek && font != FontUnicode && (code < 0x20 || code >= 0x7F))) return "";
  std::string out = "<mo fence=\"true\" stretchy=\"true\">";
  Put(out, c);
  return out + "</mo>";
}

// Brackets: opening fence, content, closing fence; a single bracket is one
// fence before its content.
// A bracket of code points holds them whole, and may have no opening sign.
std::string MmlParentes(const ItemStruct* it) {
  const unsigned mask = it->Font == FontUnicode ? ~0u : 0xFFu;
  return "<mrow>" + (it->Parentes ? Fence(it->Parentes & mask, it->Font) : std::string()) + Sub(it->ItemPtr3) +
         (it->Value ? Fence(it->Value & mask, it->Font) : std::string()) + "</mrow>";
}

// A run of normal-face letters and blanks from `it` (at most `left` items)
// that holds both: its length, 0 when there is none here.
unsigned TextRun(const ItemStruct* it, unsigned left) {
  bool letter = false, blank = false;
  unsigned n = 0;
  for (; it && n < left && it->Type == TypeChar && it->Font == FontNormal && !it->Accent; it = it->NextItem, n++) {
    const unsigned c = it->Value;
    if (c == ' ') blank = true;
    else if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && !MathItalicLetter(*Formel, it)) letter = true;
    else break;
  }
  return letter && blank ? n : 0;
}

// Text as mtext, each blank a no-break space (XML would drop the blanks at
// its ends and join the others).
std::string MText(const ItemStruct* it, unsigned n) {
  std::string out = "<mtext>";
  for (unsigned k = 0; k < n && it; k++, it = it->NextItem) {
    if (it->Value == ' ') Put(out, 0xA0);
    else out += (char)it->Value;
  }
  return out + "</mtext>";
}

// The run of normal-face ASCII letters from `it` (at most `left` items): its
// length, and in *name the run when it spells a standard function as a whole
// (in the Math style: the function name starting at `it`, else one letter).
unsigned NormalRun(const ItemStruct* it, unsigned left, std::string* name) {
  if (Formel->Style == StyleMath) {
    // The Math style finds a function name wherever its letters stand and
    // sets the other letters one by one.
    const FunctionName* fn = FunctionNameAt(it);
    if (fn && fn->length <= left) {
      *name = fn->name;
      return fn->length;
    }
    return 1;
  }
  std::string run;
  unsigned n = 0;
  for (; it && n < left; it = it->NextItem, n++) {
    const unsigned c = it->Value;
    if (it->Type != TypeChar || it->Font != FontNormal || it->Accent || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      break;
    run += (char)c;
  }
  if (FunctionNamed(run)) *name = run;
  return n;
}

// The colour in effect where the writer stands: that of the element being
// written (0 the default ink).
unsigned inkColor = 0;

// An element of an item in a colour other than the one in effect: the
// colour as its mathcolor (black for the default ink).
std::string Colored(const std::string& part, unsigned color) {
  if (part.size() < 2 || part[0] != '<') return part;
  const size_t at = part.find_first_of(" />", 1);
  if (at == std::string::npos) return part;
  char attr[32];
  std::snprintf(attr, sizeof attr, " mathcolor=\"#%06X\"", ColorRgb(color));
  std::string out = part;
  return out.insert(at, attr);
}

// A line: one mrow of its items' elements (the element itself when there is
// one); a script takes the element
// before it as its base (an empty mrow at the start of the line or after
// another script).
std::string Line(const LineStruct* line) {
  std::vector<std::string> parts;
  bool lastScript = false;
  unsigned lettersLeft = 0;  // letters still to write of a normal run that is no function
  const ItemStruct* it = line->FirstItem;
  for (unsigned i = 0; i < line->NrOfItems && it; i++, it = it->NextItem) {
    std::string part;
    if (it->Type == TypeScript) {
      std::string base = "<mrow/>";
      if (!parts.empty() && !lastScript) {
        base = parts.back();
        parts.pop_back();
      }
      const bool sup = it->ItemPtr1 != nullptr, sub = it->ItemPtr2 != nullptr;
      if (sup && sub)
        part = "<msubsup>" + base + Sub(it->ItemPtr2) + Sub(it->ItemPtr1) + "</msubsup>";
      else if (sup)
        part = "<msup>" + base + Sub(it->ItemPtr1) + "</msup>";
      else if (sub)
        part = "<msub>" + base + Sub(it->ItemPtr2) + "</msub>";
      else
        part = base;
      parts.push_back(part);
      lastScript = true;
      continue;
    }
    std::string name;
    const unsigned outer = inkColor, color = it->Color;
    inkColor = color;
    switch (it->Type) {
      case TypeChar:
        if (lettersLeft) {
          lettersLeft--;
          part = MmlChar(it);
        } else if (const unsigned t = TextRun(it, line->NrOfItems - i)) {
          part = MText(it, t);
          for (unsigned k = 1; k < t; k++) it = it->NextItem;
          i += t - 1;
        } else if (ItemChar(it) == ' ' && !it->Accent) {
          part = "<mtext>\xC2\xA0</mtext>";  // a blank alone
        } else if (unsigned n = NormalRun(it, line->NrOfItems - i, &name); !name.empty()) {
          for (unsigned k = 1; k < n; k++) it = it->NextItem;
          i += n - 1;
          // The name, and the invisible function application unless a
          // script follows, whose base the name then is.
          part = "<mi>" + name + "</mi>";
          if (!(it->NextItem && it->NextItem->Type == TypeScript)) {
            parts.push_back(part);
            part = "<mo>\xE2\x81\xA1</mo>";
          }
        } else {
          // Letters of a run that is no function name, one by one.
          lettersLeft = n ? n - 1 : 0;
          part = MmlChar(it);
        }
        break;
      case TypeIntegral: part = MmlIntegral(it); break;
      case TypeFraction: part = MmlFraction(it); break;
      case TypeSumma: part = MmlSumma(it); break;
      case TypeLim: part = MmlLim(it); break;
      case TypeMatrix: part = MmlMatrix(it); break;
      case TypeRoot: part = MmlRoot(it); break;
      case TypeLineAccent: part = MmlLineAccent(it); break;
      case TypeParentes: part = MmlParentes(it); break;
      default: break;
    }
    inkColor = outer;
    if (color != outer && !part.empty()) part = Colored(part, color);
    if (!part.empty()) {
      parts.push_back(part);
      lastScript = false;
    }
  }
  if (parts.empty()) return "<mrow/>";
  // A line of one element is that element: no mrow of its own, so that the
  // nesting stays shallow for XML parsers' depth limits.
  if (parts.size() == 1) return parts[0];
  std::string out = "<mrow>";
  for (const std::string& p : parts) out += p;
  return out + "</mrow>";
}

}  // namespace

std::string FormulaToMathML(const FormelStruct& f) {
  std::string out = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\">";
  const LineStruct* line = f.FirstLine;
  if (f.NrOfLines == 1 && line) {
    out += Line(line);
  } else if (line) {
    out += "<mtable columnalign=\"left\">";
    for (unsigned j = 0; j < f.NrOfLines && line; j++, line = line->NextLine)
      out += "<mtr><mtd>" + Line(line) + "</mtd></mtr>";
    out += "</mtable>";
  }
  return out + "</math>\n";
}

ExportStatus WriteMathMLFile(const char* path) {
  std::string text;
  try {
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + FormulaToMathML(*Formel);
  } catch (const std::bad_alloc&) {
    return {false, NoMemoryText};
  }
  ExportFile out;
  if (!out.Open(path)) return {false, ExportErrorText("Unable to open file !!")};
  out.Put(text);
  if (!out.Close()) return {false, ExportErrorText(WriteErrorText)};
  return {};
}

void SaveAsMathML() { SaveAsWith("Save as MathML file.", "MathML (*.mml)", WriteMathMLFile); }
