// The EPS writer: lays the formula out again at 360 dots per inch (five layout
// units to the PostScript point) and writes it as Encapsulated PostScript: the
// fixed header and prolog, one block of drawing commands per top-level line,
// and the trailer. It follows the screen renderer primitive by primitive, with
// PostScript text instead of drawing calls. Reached through SaveAs and the
// batch converter.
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
//
// Bounding box. Line 10 holds the box of the marks drawn (InkOf the list,
// fraction bars with the EPS painter's half strokes, and 0.75 pt allowed on
// every side for an interpreter's own text faces) rounded outward to whole
// points, and right after it `%%HiResBoundingBox` holds the same box unrounded;
// a list that draws nothing has the formula's box.
#include "export/WriteEPS.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>
#include <string>

#include "display/Calc.h"
#include "display/DisplayList.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Ink.h"
#include "platform/ftface.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "export/Cairo.h"
#include "export/Embed.h"
#include "export/FormulaFile.h"
#include "export/OutFile.h"
#include "export/Savers.h"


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

// A layout point as "x y m" or "x y l", in points.
void Point(OutStream& out, long x, long y, char op) { out.Print("%.4f %.4f %c\n", x / 5.0, y / 5.0, op); }
void MoveTo(OutStream& out, long x, long y) { Point(out, x, y, 'm'); }
void LineTo(OutStream& out, long x, long y) { Point(out, x, y, 'l'); }

// The key that selects the face of a font code at a size code.
void FontKey(OutStream& out, long font, long size) { out.Print("%s%s\n", FontPrefix[Clamp(font, NumFonts)], SizeSuffix[Clamp(size, NumSizes)]); }

// A glyph shown with s: parentheses and backslash always as octal escapes,
// symbol-font codes from 0x80 as octal, every other byte as itself.
void ShowByte(OutStream& out, long font, unsigned char c) {
  if (c == '(' || c == ')' || c == '\\' || (font == FontGreek && c >= 0x80)) {
    out.Print("(\\%o) s\n", c);
  } else {
    out.Print("(");
    out.Put(&c, 1);
    out.Print(") s\n");
  }
}

// The outline path of a FreeType glyph in font units, as PostScript path
// operators; the quadratic arcs of TrueType outlines become cubic ones.
struct OutlinePath {
  OutStream& out;
  FT_Vector at{0, 0};
  bool open = false;

  static OutlinePath& Of(void* user) { return *static_cast<OutlinePath*>(user); }
  static int Move(const FT_Vector* to, void* user) {
    OutlinePath& o = Of(user);
    if (o.open) o.out.Print("closepath\n");
    o.out.Print("%ld %ld moveto\n", (long)to->x, (long)to->y);
    o.at = *to;
    o.open = true;
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    Of(user).out.Print("%ld %ld lineto\n", (long)to->x, (long)to->y);
    Of(user).at = *to;
    return 0;
  }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    OutlinePath& o = Of(user);
    const double x1 = o.at.x + 2.0 / 3 * (c->x - o.at.x), y1 = o.at.y + 2.0 / 3 * (c->y - o.at.y);
    const double x2 = to->x + 2.0 / 3 * (c->x - to->x), y2 = to->y + 2.0 / 3 * (c->y - to->y);
    o.out.Print("%.1f %.1f %.1f %.1f %ld %ld curveto\n", x1, y1, x2, y2, (long)to->x, (long)to->y);
    o.at = *to;
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    Of(user).out.Print("%ld %ld %ld %ld %ld %ld curveto\n", (long)c1->x, (long)c1->y, (long)c2->x, (long)c2->y, (long)to->x,
        (long)to->y);
    Of(user).at = *to;
    return 0;
  }
};

// A sign of the math face: the named faces of the prolog have no glyph for
// it, so its outline is filled as a path, in an em box as wide as its size
// and `h` high (its size again, or a growing bracket's height) at base-line
// origin (x, y). Nothing is drawn for a code point the face lacks. So is a
// growing glyph placed by its outline's ink, of any face.
void OutlineGlyph(OutStream& out, const Metrics& m, const Primitive& p, int x, int y, int h) {
  const LONG lcid = FontLcid(p.font, Clamp(p.size, NumSizes));
  FT_Face ft = platform::OutlineFace(hpsMemory, lcid, p.code);
  const unsigned gi = platform::GlyphIndex(hpsMemory, lcid, p.code);
  if (!ft || !gi || !ft->units_per_EM || FT_Load_Glyph(ft, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP)) return;
  if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE || ft->glyph->outline.n_contours == 0) return;
  const double scale = m.heights[Clamp(p.size, NumSizes)] / 5.0 / ft->units_per_EM;
  if (h == (int)m.heights[Clamp(p.size, NumSizes)])
    out.Print("%% U+%04X\ngsave\n%.4f %.4f translate %.6f dup scale\nnewpath\n", p.code, x / 5.0, y / 5.0, scale);
  else
    out.Print("%% U+%04X\ngsave\n%.4f %.4f translate %.6f %.6f scale\nnewpath\n", p.code, x / 5.0, y / 5.0, scale,
              h / 5.0 / ft->units_per_EM);
  FT_Outline_Funcs funcs{};
  funcs.move_to = OutlinePath::Move;
  funcs.line_to = OutlinePath::Line;
  funcs.conic_to = OutlinePath::Conic;
  funcs.cubic_to = OutlinePath::Cubic;
  OutlinePath path{out};
  FT_Outline_Decompose(&ft->glyph->outline, &funcs, &path);
  if (path.open) out.Print("closepath\n");
  out.Print("fill\ngrestore\n");
}

// The EPS painter: each primitive of a display list as PostScript, y
// measured up from the formula's bottom (offset C, the formula's height).
// Thick figures are strokes one layout unit apart: StrokeCount of them for
// radicals and line accents (LT), half as many for fraction bars (LD).
struct EpsPainter {
  OutStream& out;
  const Metrics& m;
  int C;

  int Strokes(int size) const { return StrokeCount(m, (int)Clamp(size, NumSizes)); }

  // One character: a move to its base-line origin, its font key and the glyph
  // (code 0 as a blank); a sign of the math face as its outline.
  void Glyph(const Primitive& p) {
    if (p.font == FontUnicode) return OutlineGlyph(out, m, p, p.x, C + p.y, (int)m.heights[Clamp(p.size, NumSizes)]);
    MoveTo(out, p.x, C + p.y);
    FontKey(out, p.font, p.size);
    ShowByte(out, p.font, p.code ? (unsigned char)p.code : ' ');
  }

  // One growing glyph: the key's face stretched by mk to the size's width and the item's height.
  void Stretched(const Primitive& p) {
    if (p.font == FontUnicode || p.outline) return OutlineGlyph(out, m, p, p.x, StretchedBase(p, C), p.height);
    MoveTo(out, p.x, StretchedBase(p, C));
    FontKey(out, p.font, p.size);
    out.Print("[%.4f 0 0 %.4f 0 0] mk\n", m.heights[Clamp(p.size, NumSizes)] / 5.0, p.height / 5.0);
    out.Print("%% Linien ovenover laver en font der er x points bred og y points hxj\n");
    out.Print("%% Hilsen Orvan\n");
    out.Print("\n");
    ShowByte(out, p.font, (unsigned char)p.code);
  }

  // Fraction bar: half the strokes of the screen, f in from either side.
  void FractionBar(const Primitive& p) {
    const int f = (int)m.forhold;
    out.Print("LD\n");
    for (int k = 0; k < Strokes(p.size) / 2; k++) {
      const int y = BarRow(p, m, C, k);
      const int x1 = p.w ? p.x + p.w - 2 * f : p.x + m.heights[2];
      MoveTo(out, p.x, y);
      LineTo(out, x1, y);
      out.Print("stroke\n");
    }
  }

  // Radical: its path once a stroke.
  void Radical(const Primitive& p) {
    out.Print("LD\n");
    for (int k = 0; k < Strokes(p.size); k++) {
      POINTL pts[5];
      RadicalPath(p, m, C, k, pts);
      MoveTo(out, pts[0].x, pts[0].y);
      for (int i = 1; i < 5; i++) LineTo(out, pts[i].x, pts[i].y);
      out.Print("stroke\n");
    }
  }

  // Line accent: LT, then its figure once a stroke, each one unit lower.
  void LineAccent(const Primitive& p) {
    out.Print("LT\n");
    if (!IsLineAccent(p.code)) return;
    for (int k = 0; k < AccentStrokes(p, m); k++) {
      POINTL pts[MaxAccentPoints];
      bool move[MaxAccentPoints];
      const int count = AccentPath(p, m, C, k, pts, move);
      for (int i = 0; i < count; i++) move[i] ? MoveTo(out, pts[i].x, pts[i].y) : LineTo(out, pts[i].x, pts[i].y);
      out.Print("stroke\n");
    }
  }

  // Dot accents: each dot a filled square DotSide units wide from its top row down.
  void Dots(const Primitive& p) {
    const int s = DotSide(p, m), y = C + p.y;
    int left[2];
    const int count = DotLefts(p, m, left);
    for (int i = 0; i < count; i++) {
      MoveTo(out, left[i], y);
      LineTo(out, left[i] + s, y);
      LineTo(out, left[i] + s, y - s);
      LineTo(out, left[i], y - s);
      out.Print("closepath fill\n");
    }
  }

  // End of top-level line n: its comment.
  void LineEnd(const Primitive& p) { out.Print("%%%% Line %u Done\n", p.code); }
};

}  // namespace

// The body of a display list and the trailer.
void PaintEPS(OutStream& out, const DisplayList& list) {
  EpsPainter p{out, list.metrics, (int)list.size.cy};
  unsigned ink = 0;  // black, as the page starts
  for (const Primitive& prim : list.prims) {
    if (prim.color != ink) {  // the item's colour, set where it changes
      ink = prim.color;
      const unsigned rgb = ColorRgb(ink);
      out.Print("%.4f %.4f %.4f setrgbcolor\n", (rgb >> 16) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    }
    PaintPrimitive(p, prim);
  }
  out.Print("%%%%Trailer\n");
  out.Print(" end\n");
  out.Print(" showpage\n");
}

namespace {

// An interpreter draws the text faces with its own fonts of the family
// (Ghostscript draws Times New Roman as Nimbus Roman), whose glyphs reach up
// to about half a point further than the editor's: the box allows 0.75 pt.
constexpr double InkAllowance = 0.75;

// The box of the marks drawn, in points from the page's origin (the formula's
// bottom left; five layout units to the point) with the allowance on every
// side: rounded outward to whole points, then as it is. A list that draws
// nothing has the formula's box, grown to hold the caret boxes of its items:
// a line of only empty structures has no height of its own, and an
// interpreter refuses a page without area.
void BoundingBox(OutStream& out, const DisplayList& list) {
  InkBox ink = InkOf(list, true);
  const double a = ink.empty ? 0 : InkAllowance;
  if (ink.empty) {
    ink.Add(0, -list.size.cy, list.size.cx, 0);
    for (const ItemBox& b : list.boxes) ink.Add(b.x, b.y, b.x, b.y + b.height);
  }
  const double C = list.size.cy;
  const double x0 = ink.x0 / 5.0 - a, y0 = (C + ink.y0) / 5.0 - a, x1 = ink.x1 / 5.0 + a, y1 = (C + ink.y1) / 5.0 + a;
  out.Print("%%%%BoundingBox: %ld %ld %ld %ld\n", (long)std::floor(x0), (long)std::floor(y0), (long)std::ceil(x1),
      (long)std::ceil(y1));
  out.Print("%%%%HiResBoundingBox: %.4f %.4f %.4f %.4f\n", x0, y0, x1, y1);
}

// The header comments and the prolog, with the additions described above.
// The path as the text of a comment line: control characters (line breaks
// above all, which would end the comment and put the rest into the program)
// are left out.
std::string CommentText(const char* text) {
  std::string out;
  for (const char* p = text; p && *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
  }
  return out;
}

void WritePrologue(OutStream& out, const char* path, unsigned year, unsigned month, unsigned day, const std::string& family,
                   const DisplayList& list) {
  for (int n = 1; n <= 118; n++) {
    const char* text = PrologLines[n - 1];
    switch (n) {
      case 3: out.Print("%%%%Title: %s\n", CommentText(path).c_str()); break;
      case 4: out.Print("%%%%CreationDate: %u %u %u\n", year, month, day); break;
      case 5: out.Print("%%%%DocumentFonts: %s\n", family.c_str()); break;
      case 6: out.Print("%%%%+ %s Italic\n", family.c_str()); break;
      case 7: out.Print("%%%%+ %s Bold\n", family.c_str()); break;
      case 8: out.Print("%%%%+ %s Bold Italic\n", family.c_str()); break;
      case 10: BoundingBox(out, list); break;
      case 84:
        out.Print("%s\n", SymbolAlias);
        if (family == "TimesNewRoman")
          for (auto& alias : TimesAliases)
            out.Print("/%s /Font resourcestatus {pop pop} {/%s /%s findfont definefont pop} ifelse\n", alias[0], alias[0], alias[1]);
        out.Print("/%s /F1 ISOLatin1Encoding ReENCODE\n", family.c_str());
        break;
      case 85: out.Print("/%s-Italic /F2 ISOLatin1Encoding ReENCODE\n", family.c_str()); break;
      case 86: out.Print("/%s-Bold /F3 ISOLatin1Encoding ReENCODE\n", family.c_str()); break;
      case 87: out.Print("/%s-BoldItalic /F4 ISOLatin1Encoding ReENCODE\n", family.c_str()); break;
      default: out.Print("%s\n", text); break;
    }
    if (n == 13) out.Print("%s\n", MkRedefinition);
    // The formula itself, for Load, as comment lines after the header comments.
    if (n == 11)
      for (const std::string& l : EmbeddedFormulaLines(*Formel)) out.Print("%s\n", l.c_str());
  }
}

}  // namespace

ExportStatus WriteEPSFile(const char* path) {
  const std::string refusal = StoreRefusal(path);
  if (!refusal.empty()) return {false, refusal};
  if (Formel->Style == StyleMath) return WriteMathEPSFile(path);
  ExportFile out;
  if (!out.Open(path)) return {false, ExportErrorText("Unable to open file !!")};
  LaidOutCopy copy(MetricsAt(360));
  if (!copy.ok) return {false, NoMemoryText};  // the output is abandoned
  DATETIME date{};
  DosGetDateTime(&date);
  WriteEPSPrologue(out, path, date.year, date.month, date.day, copy.list);
  PaintEPS(out, copy.list);
  if (!out.Close()) return {false, ExportErrorText(WriteErrorText)};
  return {};
}

void SaveAsEPS() { SaveAsWith("Save as an EPS file.", "Encapsulated PostScript (*.eps)", WriteEPSFile); }

void WriteEPSPrologue(OutStream& out, const char* path, unsigned year, unsigned month, unsigned day,
                      const DisplayList& list) {
  // The family name: FontName without its blanks, and without anything else
  // that cannot stand in a PostScript name or a comment line (control and
  // non-ASCII bytes, the delimiters ( ) < > [ ] { } / and the comment sign %).
  std::string family;
  for (size_t i = 0; i < sizeof FontName && FontName[i] && family.size() < 49; i++) {
    const unsigned char c = static_cast<unsigned char>(FontName[i]);
    if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%", c)) family += static_cast<char>(c);
  }
  WritePrologue(out, path, year, month, day, family, list);
}

