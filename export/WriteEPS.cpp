// The EPS writer: lays the formula out again at 360 dots per inch (five layout
// units to the PostScript point) and writes it as Encapsulated PostScript: the
// fixed header and prolog, one block of drawing commands per top-level line,
// and the trailer. It follows the screen renderer primitive by primitive, with
// PostScript text instead of drawing calls. Reached through SaveAs and the
// batch converter; SaveError here is the message box of all three writers.
//
// Prolog additions. The prolog's first `mk` looks its font up as /PSFont,
// which nothing defines (an interpreter then scales Courier). Right after it
// the prolog redefines `mk` to stretch the current font instead: the font key
// written before every `mk` has just set the face at a points, so the scaling
// [a 0 0 b 0 0] becomes [1 0 0 b/a 0 0] on the current font, and the glyph
// comes out a points wide and b points high in that key's face. Before the
// four ReENCODE lines guarded aliases map SymbolSet to Symbol and, for the
// default family, TimesNewRoman to the Times faces where an interpreter does
// not know those names itself. Right after "%%EndComments" come the comment
// lines that carry the formula for Load (export/Embed.h). Every given line
// keeps its words and order.
#include "export/WriteEPS.h"

#include <cstring>
#include <string>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "export/Embed.h"
#include "export/OutFile.h"

FILE* fp = nullptr;

namespace {

// The fixed header and prolog; null marks a line built from the path, the
// date, the family name or the bounding box.
constexpr const char* PrologLines[118] = {
    "%!PS-Adobe-3.0 EPSF-3.0",
    "%%Creator: Vurk/2",
    nullptr,  // 3
    nullptr,  // 4
    nullptr,  // 5
    nullptr,  // 6
    nullptr,  // 7
    nullptr,  // 8
    "%%+ Symbol Set",
    nullptr,  // 10
    "%%EndComments",
    "100 dict begin",
    "/mk {/PSFont findfont exch makefont setfont} def",
    "/q{bind def}bind def",
    "/Q{load def}q",
    "/l{lineto}q",
    "/m{moveto}q",
    "/s{show}q",
    "/ISOLatin1Encoding [",
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef",
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef",
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef",
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef",
    "/.notdef /.notdef /.notdef /.notdef /space /exclam /quotedbl",
    "/numbersign /dollar /percent /ampersand /quotesingle /parenleft",
    "/parenright /asterisk /plus /comma /hyphen /period /slash /zero /one",
    "/two /three /four /five /six /seven /eight /nine /colon /semicolon",
    "/less /equal /greater /question /at /A /B /C /D /E /F /G /H /I /J /K",
    "/L /M /N /O /P /Q /R /S /T /U /V /W /X /Y /Z /bracketleft /backslash",
    "/bracketright /asciicircum /underscore /grave /a /b /c /d /e /f /g /h",
    "/i /j /k /l /m /n /o /p /q /r /s /t /u /v /w /x /y /z /braceleft /bar",
    "/braceright /asciitilde /.notdef",
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef",
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef",
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef",
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef",
    "/.notdef /.notdef /.notdef /.notdef",
    "/space/exclamdown/cent/sterling",
    "/currency/yen/brokenbar/section",
    "/dieresis/copyright/ordfeminine/guillemotleft",
    "/logicalnot/hyphen/registered/macron",
    "/degree/plusminus/twosuperior/threesuperior",
    "/acute/mu/paragraph/periodcentered",
    "/cedilla/onesuperior/ordmasculine/guillemotright",
    "/onequarter/onehalf/threequarters/questiondown",
    "/Agrave/Aacute/Acircumflex/Atilde",
    "/Adieresis/Aring/AE/Ccedilla",
    "/Egrave/Eacute/Ecircumflex/Edieresis",
    "/Igrave/Iacute/Icircumflex/Idieresis",
    "/Eth/Ntilde/Ograve/Oacute",
    "/Ocircumflex/Otilde/Odieresis/multiply",
    "/Oslash/Ugrave/Uacute/Ucircumflex",
    "/Udieresis/Yacute/Thorn/germandbls",
    "/agrave/aacute/acircumflex/atilde",
    "/adieresis/aring/ae/ccedilla",
    "/egrave/eacute/ecircumflex/edieresis",
    "/igrave/iacute/icircumflex/idieresis",
    "/eth/ntilde/ograve/oacute",
    "/ocircumflex/otilde/odieresis/divide",
    "/oslash/ugrave/uacute/ucircumflex",
    "/udieresis/yacute/thorn/ydieresis",
    "] def",
    "",
    "/ReENCODE {",
    "    /newencoding exch def",
    "    /newfontname exch def",
    "    findfont",
    "    /basefontdict exch def",
    "    basefontdict maxlength dict begin",
    "    basefontdict {",
    "        1 index /FID ne {",
    "        def",
    "        } {",
    "        pop pop",
    "        } ifelse",
    "    } forall",
    "    /FontName newfontname def",
    "    /Encoding newencoding def",
    "    newfontname currentdict definefont",
    "    pop",
    "    end",
    "}def",
    "",
    nullptr,  // 84
    nullptr,  // 85
    nullptr,  // 86
    nullptr,  // 87
    "",
    "/TR{/F1 findfont}q",
    "/TI{/F2 findfont}q",
    "/TB{/F3 findfont}q",
    "/TBI{/F4 findfont}q",
    "/SF{/SymbolSet findfont}q",
    "/TRD{TR 24 scalefont setfont}q",
    "/TRT{TR 18 scalefont setfont}q",
    "/TRS{TR 14 scalefont setfont}q",
    "/TRs{TR 10 scalefont setfont}q",
    "/TID{TI 24 scalefont setfont}q",
    "/TIT{TI 18 scalefont setfont}q",
    "/TIS{TI 14 scalefont setfont}q",
    "/TIs{TI 10 scalefont setfont}q",
    "/TBD{TB 24 scalefont setfont}q",
    "/TBT{TB 18 scalefont setfont}q",
    "/TBS{TB 14 scalefont setfont}q",
    "/TBs{TB 10 scalefont setfont}q",
    "/TBID{TBI 24 scalefont setfont}q",
    "/TBIT{TBI 18 scalefont setfont}q",
    "/TBIS{TBI 14 scalefont setfont}q",
    "/TBIs{TBI 10 scalefont setfont}q",
    "/SD{SF 24 scalefont setfont}q",
    "/ST{SF 18 scalefont setfont}q",
    "/SS{SF 14 scalefont setfont}q",
    "/Ss{SF 10 scalefont setfont}q",
    "/LD{0.050 setlinewidth}q",
    "/LT{0.42 setlinewidth}q",
    "/LS{0.210 setlinewidth}q",
    "/Ls{0.21 setlinewidth}q",
    "%%EndProlog",
};

// Lines added to the prolog (see the file comment): after line 13, and before
// line 84.
constexpr const char* MkRedefinition =
    "/mk {dup 3 get exch 0 get div [1 0 0 5 -1 roll 0 0] currentfont exch makefont setfont} def";
constexpr const char* SymbolAlias =
    "/SymbolSet /Font resourcestatus {pop pop} {/SymbolSet /Symbol findfont definefont pop} ifelse";
constexpr const char* TimesAliases[4][2] = {
    {"TimesNewRoman", "Times-Roman"},
    {"TimesNewRoman-Italic", "Times-Italic"},
    {"TimesNewRoman-Bold", "Times-Bold"},
    {"TimesNewRoman-BoldItalic", "Times-BoldItalic"},
};

constexpr const char* FontPrefix[NumFonts] = {"TR", "TB", "TI", "TBI", "S"};
constexpr const char* SizeSuffix[NumSizes] = {"D", "T", "S", "s"};

long Clamp(long v, long hi) { return v < 0 ? 0 : (v >= hi ? hi - 1 : v); }

// Layout y is written relative to the formula's bottom: C is its height.
int C() { return FormelSize.cy; }

// A layout point as "x y m" or "x y l", in points.
void Point(long x, long y, char op) { Out("%.4f %.4f %c\n", x / 5.0, y / 5.0, op); }
void MoveTo(long x, long y) { Point(x, y, 'm'); }
void LineTo(long x, long y) { Point(x, y, 'l'); }

// The key that selects the face of a font code at a size code.
void FontKey(long font, long size) { Out("%s%s\n", FontPrefix[Clamp(font, NumFonts)], SizeSuffix[Clamp(size, NumSizes)]); }

// A glyph shown with s: parentheses and backslash always as octal escapes,
// symbol-font codes from 0x80 as octal, every other byte as itself.
void ShowByte(long font, unsigned char c) {
  if (c == '(' || c == ')' || c == '\\' || (font == FontGreek && c >= 0x80)) {
    Out("(\\%o) s\n", c);
  } else {
    Out("(");
    OutBytes(&c, 1);
    Out(") s\n");
  }
}

// Thick lines are this many strokes one layout unit apart.
int Strokes(int size) {
  size = (int)Clamp(size, NumSizes);
  return Heights[3] ? (int)((unsigned)Heights[size] * dpimult / Heights[3]) : 0;
}

long Width(long font, long size, unsigned code) { return CharWidth((unsigned)font, (unsigned)size, code); }

void SubLine(LineStruct* sub, int AY, int AX) {
  if (sub) WriteEPSLine(sub, AY + sub->Ypos, AX + sub->Xpos);
}

// Dot: one stroke f long, d below the top of the character's height.
void EPSDot(ItemStruct* item, int AY, int AX) {
  int f = (int)forhold, d = (int)dpiforhold;
  int x0 = AX + item->Xpos + item->Width / 2 - f / 2;
  int y = C() + AY + item->Height - d;
  Out("LD\n");
  MoveTo(x0, y);
  LineTo(x0 + f, y);
  Out("stroke\n");
}

// Double dot: two strokes f long, 2f apart, centred over the character.
void EPSDoubleDot(ItemStruct* item, int AY, int AX) {
  int f = (int)forhold, d = (int)dpiforhold;
  int x0 = AX + item->Xpos + item->Width / 2 - 2 * f;
  int y = C() + AY + item->Height - d;
  Out("LD\n");
  MoveTo(x0, y);
  LineTo(x0 + f, y);
  MoveTo(x0 + 3 * f, y);
  LineTo(x0 + 4 * f, y);
  Out("stroke\n");
}

// Character: the glyph at its offset on the line's base line, then its dots.
void EPSChar(LineStruct* line, ItemStruct* item, int AY, int AX) {
  WriteEPS(item->Xpos, item->Ypos, item->Font, item->Size, (unsigned char)item->Value, line);
  if (item->Accent == AccentDot) EPSDot(item, AY, AX);
  if (item->Accent == AccentDoubleDot) EPSDoubleDot(item, AY, AX);
}

// Integral: limits and integrand, then the sign stretched to the item's height.
void EPSIntegral(LineStruct* line, ItemStruct* item, int AY, int AX) {
  SubLine(item->ItemPtr1, AY, AX);
  SubLine(item->ItemPtr2, AY, AX);
  SubLine(item->ItemPtr3, AY, AX);
  WriteEPSParentes(item->Xpos, item->Font, item->Size, (unsigned char)item->Parentes, line, item->Height, item);
}

// Fraction: numerator, denominator, and for Parentes 1 a bar of N div 2
// strokes at (H div 2) / 1.5 above the base line, f in from either side.
void EPSFraction(LineStruct*, ItemStruct* item, int AY, int AX) {
  SubLine(item->ItemPtr1, AY, AX);
  SubLine(item->ItemPtr2, AY, AX);
  if (item->Parentes != 1) return;
  int f = (int)forhold;
  int size = (int)Clamp(item->Size, NumSizes);
  Out("LD\n");
  for (int m = 0; m < Strokes(size) / 2; m++) {
    int x0 = AX + item->Xpos + f;
    int y = (int)(AY + (Heights[size] / 2) / 1.5 + C() - m);
    int x1 = item->Width ? x0 + item->Width - 2 * f : x0 + Heights[2];
    MoveTo(x0, y);
    LineTo(x1, y);
    Out("stroke\n");
  }
}

// Sum or product: limits and body, then the operator as an ordinary character.
void EPSSumma(LineStruct* line, ItemStruct* item, int AY, int AX) {
  SubLine(item->ItemPtr1, AY, AX);
  SubLine(item->ItemPtr2, AY, AX);
  SubLine(item->ItemPtr3, AY, AX);
  WriteEPS(item->Xpos, item->Ypos, item->Font, item->Size, (unsigned char)item->Value, line);
}

// Limit: the limit line and the expression, then "lim" in the normal face.
void EPSLim(LineStruct* line, ItemStruct* item, int AY, int AX) {
  SubLine(item->ItemPtr1, AY, AX);
  SubLine(item->ItemPtr2, AY, AX);
  long size = item->Size;
  int wl = (int)Width(FontNormal, size, 'l'), wi = (int)Width(FontNormal, size, 'i');
  WriteEPS(item->Xpos, item->Ypos, FontNormal, size, 'l', line);
  WriteEPS(item->Xpos + wl, item->Ypos, FontNormal, size, 'i', line);
  WriteEPS(item->Xpos + wl + wi, item->Ypos, FontNormal, size, 'm', line);
}

// Matrix: rows times columns cells along the cell chain.
void EPSMatrix(LineStruct*, ItemStruct* item, int AY, int AX) {
  LineStruct* cell = item->ItemPtr1;
  unsigned cells = item->Value * item->Parentes;
  for (unsigned k = 0; k < cells && cell; k++) {
    SubLine(cell, AY, AX);
    if (cell->NextLine) cell = cell->NextLine;
  }
}

// Script: superscript, then subscript, where present.
void EPSScript(LineStruct*, ItemStruct* item, int AY, int AX) {
  SubLine(item->ItemPtr1, AY, AX);
  SubLine(item->ItemPtr2, AY, AX);
}

// Root: index and radicand, then N copies of the radical: a short down-stroke
// to the radicand's bottom, the long up-stroke, the bar and the end tick.
void EPSRoot(LineStruct*, ItemStruct* item, int AY, int AX) {
  SubLine(item->ItemPtr1, AY, AX);
  SubLine(item->ItemPtr2, AY, AX);
  LineStruct* R = item->ItemPtr2;
  if (!R || !R->FirstItem) return;
  int f = (int)forhold, d = (int)dpiforhold;
  int w = (int)Width(FontNormal, R->FirstItem->Size, 'W');
  int a = w / 2, b = w / 3;
  Out("LD\n");
  for (int m = 0; m < Strokes(item->Size); m++) {
    int x = R->Xpos - 2 * a;
    int y = R->Ypos + C() - R->Ymin - m + a;
    int top = y - a + R->Height;
    int xe = x + 3 * b + R->Width + f;
    MoveTo(x, y);
    LineTo(x + b, y - a);
    LineTo(x + 3 * b, top);
    LineTo(xe, top);
    LineTo(xe, top - d);
    Out("stroke\n");
  }
}

// Line accent: the accented line, then N copies of arrow, bar, hat or check
// at the line's top, one unit apart downward.
void EPSLineAccent(LineStruct*, ItemStruct* item, int AY, int AX) {
  SubLine(item->ItemPtr1, AY, AX);
  Out("LT\n");
  LineStruct* P = item->ItemPtr1;
  if (!P || item->Accent < AccentArrow || item->Accent > AccentCheck) return;
  int f = (int)forhold, d = (int)dpiforhold;
  int W = item->Width ? item->Width : Heights[2];
  for (int m = 0; m < Strokes(item->Size); m++) {
    int x0 = AX + item->Xpos;
    int yT = C() + AY + P->Ytop - m;
    switch (item->Accent) {
      case AccentArrow:
        MoveTo(x0, yT);
        LineTo(x0 + W, yT);
        LineTo(x0 + W - 2 * d, yT - d);
        MoveTo(x0 + W - 2 * d, yT + d);
        LineTo(x0 + W, yT);
        break;
      case AccentBar:
        MoveTo(x0, yT);
        LineTo(x0 + W, yT);
        break;
      case AccentHat: {
        int h = item->Width ? item->Width / 2 - 1 : Heights[2] / 2;
        int y = yT - f;
        MoveTo(x0, y);
        LineTo(x0 + h, y + 2 * d);
        LineTo(x0 + 2 * h, y);
        break;
      }
      case AccentCheck: {
        int h = item->Width ? item->Width / 2 : Heights[2] / 2;
        int y = yT + 2 * d;
        MoveTo(x0, y);
        LineTo(x0 + h, y - 2 * d);
        LineTo(x0 + 2 * h, y);
        break;
      }
    }
    Out("stroke\n");
  }
}

// Brackets: the enclosed line, the opening glyph stretched to the item's
// height and, for a pair, the closing glyph after the content.
void EPSParentes(LineStruct* line, ItemStruct* item, int AY, int AX) {
  SubLine(item->ItemPtr3, AY, AX);
  WriteEPSParentes(item->Xpos, item->Font, item->Size, (unsigned char)item->Parentes, line, item->Height, item);
  if (item->Value != 0) {
    int inner = item->ItemPtr3 ? item->ItemPtr3->Width : 0;
    int x = item->Xpos + inner + (int)Width(item->Font, item->Size, item->Parentes);
    WriteEPSParentes(x, item->Font, item->Size, (unsigned char)item->Value, line, item->Height, item);
  }
}

// The header comments and the prolog, with the additions described above.
void WritePrologue(const char* path, unsigned year, unsigned month, unsigned day, const std::string& family) {
  for (int n = 1; n <= 118; n++) {
    const char* text = PrologLines[n - 1];
    switch (n) {
      case 3: Out("%%%%Title: %s\n", path); break;
      case 4: Out("%%%%CreationDate: %u %u %u\n", year, month, day); break;
      case 5: Out("%%%%DocumentFonts: %s\n", family.c_str()); break;
      case 6: Out("%%%%+ %s Italic\n", family.c_str()); break;
      case 7: Out("%%%%+ %s Bold\n", family.c_str()); break;
      case 8: Out("%%%%+ %s Bold Italic\n", family.c_str()); break;
      case 10: Out("%%%%BoundingBox: 0 0 %ld %ld\n", (long)(FormelSize.cx / 5 + 1), (long)(FormelSize.cy / 5 + Heights[1] / 5)); break;
      case 84:
        Out("%s\n", SymbolAlias);
        if (family == "TimesNewRoman")
          for (auto& alias : TimesAliases)
            Out("/%s /Font resourcestatus {pop pop} {/%s /%s findfont definefont pop} ifelse\n", alias[0], alias[0], alias[1]);
        Out("/%s /F1 ISOLatin1Encoding ReENCODE\n", family.c_str());
        break;
      case 85: Out("/%s-Italic /F2 ISOLatin1Encoding ReENCODE\n", family.c_str()); break;
      case 86: Out("/%s-Bold /F3 ISOLatin1Encoding ReENCODE\n", family.c_str()); break;
      case 87: Out("/%s-BoldItalic /F4 ISOLatin1Encoding ReENCODE\n", family.c_str()); break;
      default: Out("%s\n", text); break;
    }
    if (n == 13) Out("%s\n", MkRedefinition);
    // The formula itself, for Load, as comment lines after the header comments.
    if (n == 11)
      for (const std::string& l : EmbeddedFormulaLines(*Formel)) Out("%s\n", l.c_str());
  }
}

}  // namespace

void SaveError(const char* txt) { WinMessageBox(HWND_DESKTOP, MainDlgHD, txt, "Save Error:", 0, MB_OK | MB_ERROR); }

void SaveAsEPS() {
  FILEDLG dlg{};
  if (!AskExportPath("Save as an EPS file.", &dlg)) return;
  if (!OpenExportFile(dlg.szFullFile)) {
    SaveError("Unable to open file !!");
    return;
  }
  unsigned screen = Resolution;
  SwitchResolution(360);
  DATETIME date{};
  DosGetDateTime(&date);
  WriteEPSPrologue(dlg.szFullFile, date.year, date.month, date.day);
  WriteEPSLines();
  SwitchResolution(screen);
  if (!CloseExportFile()) SaveError(WriteErrorText);
}

void WriteEPSPrologue(const char* path, unsigned year, unsigned month, unsigned day) {
  // The family name: FontName without its blanks.
  std::string family;
  for (size_t i = 0; i < sizeof FontName && FontName[i] && family.size() < 49; i++)
    if (FontName[i] != ' ') family += FontName[i];
  WritePrologue(path, year, month, day, family);
}

void WriteEPSLines() {
  WinShowCursor(EqHD, FALSE);
  LineStruct* line = Formel->FirstLine;
  for (unsigned j = 0; j < Formel->NrOfLines && line; j++) {
    WriteEPSLine(line, line->Ypos, line->Xpos);
    if (line->NextLine) line = line->NextLine;
    Out("%%%% Line %u Done\n", j);
  }
  Out("%%%%Trailer\n");
  Out(" end\n");
  Out(" showpage\n");
}

void WriteEPSLine(LineStruct* line, int Ypos, int Xpos) {
  ItemStruct* item = line->FirstItem;
  for (unsigned i = 0; i < line->NrOfItems && item; i++, item = item->NextItem) {
    line->Ypos = Ypos;
    line->Xpos = Xpos;
    switch (item->Type) {
      case TypeChar: EPSChar(line, item, Ypos, Xpos); break;
      case TypeIntegral: EPSIntegral(line, item, Ypos, Xpos); break;
      case TypeFraction: EPSFraction(line, item, Ypos, Xpos); break;
      case TypeSumma: EPSSumma(line, item, Ypos, Xpos); break;
      case TypeLim: EPSLim(line, item, Ypos, Xpos); break;
      case TypeMatrix: EPSMatrix(line, item, Ypos, Xpos); break;
      case TypeScript: EPSScript(line, item, Ypos, Xpos); break;
      case TypeRoot: EPSRoot(line, item, Ypos, Xpos); break;
      case TypeLineAccent: EPSLineAccent(line, item, Ypos, Xpos); break;
      case TypeParentes: EPSParentes(line, item, Ypos, Xpos); break;
      default: break;
    }
  }
}

// One character: a move to its base-line origin, its font key and the glyph
// (code 0, a line's end item, as a blank).
void WriteEPS(int x, int y, long font, long size, unsigned char str, LineStruct* line) {
  MoveTo(line->Xpos + x, C() + line->Ypos - y);
  FontKey(font, size);
  ShowByte(font, str ? str : ' ');
}

// One growing glyph: the face of the key stretched by mk to the size's width
// and the item's height; its base line a quarter of the height above the
// bottom of the enclosed line, less d; the integral sign 0.3 of its height lower.
void WriteEPSParentes(int x, long font, long size, unsigned char str, LineStruct* line, int Height, ItemStruct* item) {
  int ymin = item && item->ItemPtr3 ? item->ItemPtr3->Ymin : 0;
  int X = line->Xpos + x;
  int Y = C() + line->Ypos - ymin + Height / 4 - (int)dpiforhold;
  if (str == GlyphIntegral) Y = (int)(Y - 0.3 * Height);
  MoveTo(X, Y);
  FontKey(font, size);
  Out("[%.4f 0 0 %.4f 0 0] mk\n", Heights[Clamp(size, NumSizes)] / 5.0, Height / 5.0);
  Out("%% Linien ovenover laver en font der er x points bred og y points hxj\n");
  Out("%% Hilsen Orvan\n");
  Out("\n");
  ShowByte(font, str);
}
