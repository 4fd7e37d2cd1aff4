// The LaTeX reader: what each construct reads as (a table of texts and tree
// pictures), the round trip writer -> reader for the built-in macros, a
// formula of every structure and seeded random trees, the distinctions LaTeX
// cannot keep, insertion at the caret, the read-what-you-can mode, and the
// errors: exact message and place, and the formula untouched.
#include <random>

#include "editor/Palettes.h"
#include "export/WriteMathML.h"
#include "export/WriteTeX.h"
#include "formula/File.h"
#include "formula/Symbols.h"
#include "macros/LaTeXIn.h"
#include "macros/Macro.h"
#include "tests/editor/editor_fixture.h"
#include "tests/export/handtree.h"

namespace {

// The LaTeX our writer gives for the formula in the window.
std::string WrittenTex() {
  handtree::Capture cap;
  WriteTexLines(cap);
  return cap.Text();
}

// The whole formula as the batch dump shows it, geometry left out: every
// record field the tree keeps, and the cursor.
void Full(const LineStruct* line, std::string& out);
void FullItem(const ItemStruct* it, std::string& out) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "[%u %u %d %u %u %u%s", it->Type, it->Font, it->Size, it->Value, it->Accent,
                it->Parentes, it == CurrentItem ? " ^" : "");
  out += buf;
  if (it->Type == TypeMatrix) {
    for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine) Full(c, out);
  } else {
    for (const LineStruct* l : {it->ItemPtr1, it->ItemPtr2})
      if (l) Full(l, out); else out += "-";
  }
  if (it->ItemPtr3) Full(it->ItemPtr3, out);
  out += "]";
}
void Full(const LineStruct* line, std::string& out) {
  out += line == CurrentLine ? "(^" : "(";
  for (const ItemStruct* it = line->FirstItem; it; it = it->NextItem) FullItem(it, out);
  out += ")";
}
std::string FullDump() {
  std::string out;
  for (const LineStruct* l = Formel->FirstLine; l; l = l->NextLine) Full(l, out);
  char buf[64];
  std::snprintf(buf, sizeof buf, " font %u size %u accent %u lines %u", CurrentFont, CurrentSize, Accent,
                Formel->NrOfLines);
  return out + buf;
}

// Whether the writer marks text faces (\mathrm, \mathbf, ...): then the
// round trip keeps the text fonts too.
bool WriterKeepsFaces() {
  static int keeps = -1;
  if (keeps < 0) {
    handtree::Arena arena;
    FormelStruct saved = Formular;
    arena.SetFormula({arena.Line({arena.Char('x', FontNormal), arena.Char('y', FontBold)})});
    const std::string t = WrittenTex();
    Formular = saved;
    keeps = t.find("\\mathrm") != std::string::npos && t.find("\\mathbf") != std::string::npos;
  }
  return keeps == 1;
}

// Symbol-font codes in the ASCII range that the writer gives as commands of
// their own (the rest it writes as the character itself).
bool GreekAsciiCommand(unsigned v) { return v == 0x22 || v == 0x24 || v == 0x27 || v == 0x2A || v == 0x40 || v == 0x5C || v == 0x5E || v == 0x7E; }

// The tree as LaTeX can carry it (see Distinctions): blanks left out, the
// bar of a fraction, the font of structure items and end items and the
// cursor not shown, Greek-font
// characters that the writer gives as Latin letters or plain signs shown as
// text, text fonts of letters shown only when the writer marks them (a sign
// keeps no face of its own).
void Sig(const LineStruct* line, std::string& out);
// An item's colour in the signature ("" for the default ink).
std::string ColorMark(const ItemStruct* it) {
  if (!it->Color) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", ColorRgb(it->Color));
  return buf;
}
void SigItem(const ItemStruct* it, std::string& out) {
  char buf[96];
  if (it->Type == TypeChar && it->NextItem) {
    unsigned v = it->Value, font = it->Font;
    if (v == 0 || v == ' ') return;
    if (font == FontGreek) {
      const SymbolEntry* e = (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') ? SymbolForItem(FontGreek, v) : nullptr;
      if (e && e->written && !e->written[1]) {
        v = static_cast<unsigned char>(e->written[0]);
        font = FontItalic;
      } else if (!e && v > 0x20 && v < 0x7F && !GreekAsciiCommand(v)) {
        font = FontNormal;
      }
    }
    // The writer marks the face of letters; a sign keeps no face of its own.
    const bool letter = (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z');
    const std::string fc = font == FontGreek ? "G" : WriterKeepsFaces() && letter ? std::to_string(font) : "T";
    std::snprintf(buf, sizeof buf, "%c%02X%s%d%s%s ", v > 0x20 && v < 0x7F ? char(v) : '?', v, fc.c_str(), it->Size,
                  it->Accent ? (it->Accent == AccentDot ? "." : ":") : "", ColorMark(it).c_str());
    out += buf;
    if (it->Big) out.insert(out.size() - 1, std::string(it->Big, '!'));  // a fence's fixed size
    return;
  }
  if (!it->NextItem) {
    std::snprintf(buf, sizeof buf, "e%u/%d", it->Type, it->Size);
    out += buf;
    return;
  }
  const unsigned parentes = it->Type == TypeFraction ? 1 : it->Parentes;
  std::snprintf(buf, sizeof buf, "S%u,%u,%u,%u,%d%s", it->Type, it->Value, parentes, it->Accent, it->Size,
                it->Type == TypeScript ? "" : ColorMark(it).c_str());
  out += buf;
  // a bracket of code points (a pair's font of the five faces is not written)
  std::snprintf(buf, sizeof buf, it->Type == TypeParentes && it->Font == FontUnicode ? ",U{" : "{");
  out += buf;
  if (it->Type == TypeMatrix) {
    for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine) Sig(c, out);
  } else {
    for (const LineStruct* l : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
      if (l) Sig(l, out); else out += "-";
  }
  out += "} ";
}
void Sig(const LineStruct* line, std::string& out) {
  out += "(";
  for (const ItemStruct* it = line->FirstItem; it; it = it->NextItem) SigItem(it, out);
  out += ")";
}
std::string Signature() {
  std::string out;
  for (const LineStruct* l = Formel->FirstLine; l; l = l->NextLine) Sig(l, out);
  return out;
}

class LaTeXIn : public EditorTest {
 protected:
  // Reads text into the empty formula; the tree picture, or "error: ..." .
  static std::string Read(const std::string& text) {
    LaTeXReport r;
    if (!InsertLaTeX(text, false, &r)) return "error: " + r.Text();
    const std::string problem = treecheck::Check();
    if (!problem.empty()) return "tree: " + problem;
    return treecheck::Dump();
  }
  // Writes the formula, reads the text back as a whole formula and compares.
  static void RoundTrip(const std::string& what) {
    ASSERT_TREE_OK() << what;
    const std::string before = Signature();
    const std::string tex = WrittenTex();
    LaTeXReport r;
    ASSERT_TRUE(ReadLaTeXFormula(tex, false, &r)) << what << ": " << r.Text() << "\n" << tex;
    ASSERT_TREE_OK() << what << "\n" << tex;
    EXPECT_EQ(Signature(), before) << what << "\n" << tex;
  }
};

// ---- what each construct reads as ----------------------------------------------

struct ReadCase {
  const char* id;
  const char* tex;
  const char* tree;
};

// Characters and signs: Greek-font ones after '~'; '.' ends a TypeNone line,
// ',' a TypeChar line; '^' marks the caret.
const ReadCase Reads[] = {
    // letters, digits, operators, blanks
    {"plain", "a+b=2", "a+b=2^."},
    {"blanks-ignored", "a  +\n b", "a+b^."},
    {"spacing", "a\\,b\\;c\\quad d~e\\!f", "a\\x20b\\x20c\\x20\\x20d\\x20ef^."},
    // scripts both orders, single tokens, the writer's empty base
    {"sup", "x^{2}", "xScr{2.|-}^."},
    {"sub-sup", "x_a^b", "xScr{b.|a.}^."},
    {"sup-sub", "x^{b}_{a}", "xScr{b.|a.}^."},
    {"two-scripts", "x^{a}{}^{b}", "xScr{a.|-}Scr{b.|-}^."},
    {"degree", "30^{\\circ}", "30~\\xB0^."},
    // fractions, binomial
    {"frac", "\\frac{a}{b}", "Frac{a,|b,}^."},
    {"frac-tokens", "\\frac12", "Frac{1,|2,}^."},
    {"dfrac-tfrac", "\\dfrac{a}{b}\\tfrac{c}{d}", "Frac{a,|b,}Frac{c,|d,}^."},
    {"binom", "\\binom{n}{k}", "Par{Frac{n,|k,}.}^."},
    // roots
    {"sqrt", "\\sqrt{x}", "Root{,|x,}^."},
    {"sqrt-index", "\\sqrt[3]{x}", "Root{3,|x,}^."},
    {"sqrt-braced-index", "\\sqrt[{n]}]{x}", "Root{n],|x,}^."},
    // operators with limits, either order, with and without a body group
    {"sum", "\\sum_{i=1}^{n}{i}", "Sum{n,|i=1,|i.}^."},
    {"sum-order", "\\sum^{n}_{i}", "Sum{n,|i,|.}^."},
    {"prod", "\\prod_{k}x", "Sum{,|k,|x.}^."},
    {"int", "\\int_0^1 f\\,dx", "Int{1,|0,|f\\x20dx.}^."},
    {"body-to-relation", "\\sum_{i} a_i + b = c", "Sum{,|i,|aScr{-|i.}+b.}=c^."},
    {"body-to-group-end", "{\\lim_{x} f}g", "Lim{x,|f,}g^."},
    {"empty-body", "\\int = 0", "Int{,|,|.}=0^."},
    {"lim", "\\lim_{x\\to 0}{f}", "Lim{x~\\xAE0,|f,}^."},
    // brackets
    {"left-right", "\\left( a \\right)", "Par{a.}^."},
    {"left-brace", "\\left\\{ a \\right\\}", "Par{a.}^."},
    {"left-mixed", "\\left[ 0,1 \\right)", "Par{0\\x2C1.}^."},
    {"single-open", "\\left( a \\right.", "Par{a.}^."},
    {"single-close", "\\left. a \\right)", "Par{a.}^."},
    {"left-bars", "\\left| x \\right|", "Par{x.}^."},
    {"left-floor-angle", "\\left\\lfloor x \\right\\rfloor\\left\\langle y \\right|", "Par{x.}Par{y.}^."},
    {"big-fences", "\\big( x \\Bigr]", "(x]^."},
    {"plain-brackets", "(a)[b]\\{c\\}", "(a)[b]\\x7Bc\\x7D^."},
    // matrices
    {"matrix", "\\begin{matrix} a & b \\\\ c & d \\end{matrix}", "Mat{a,|c,|b,|d,}^."},
    {"pmatrix", "\\begin{pmatrix} a \\\\ b \\end{pmatrix}", "Par{Mat{a,|b,}.}^."},
    {"bmatrix", "\\begin{bmatrix} 1 & 0 \\\\ 0 & 1 \\\\ \\end{bmatrix}", "Par{Mat{1,|0,|0,|1,}.}^."},
    {"vmatrix", "\\begin{vmatrix} a & b \\\\ c & d \\end{vmatrix}", "Par{Mat{a,|c,|b,|d,}.}^."},
    {"Vmatrix", "\\begin{Vmatrix} a \\\\ b \\end{Vmatrix}", "Par{Mat{a,|b,}.}^."},
    {"array", "\\begin{array}{lc} a & \\\\ & d \\end{array}", "Mat{a,|,|,|d,}^."},
    {"cases", "\\begin{cases} 1 & x \\\\ 0 & y \\end{cases}", "Par{Mat{1,|0,|x,|y,}.}^."},
    // accents
    {"line-accents", "\\vec{v}\\overline{a}\\hat{b}\\check{c}", "Acc{v.}Acc{a.}Acc{b.}Acc{c.}^."},
    {"dot-accents", "\\dot{x}\\ddot{\\alpha}\\dot y", "x~ay^."},
    // faces and text
    {"text", "\\text{a b}\\mbox{c}", "a\\x20bc^."},
    {"faces", "\\mathrm{d}\\mathbf{F}\\mathit{i}\\boldsymbol{v}", "dFiv^."},
    {"functions", "\\sin x", "sinx^."},
    // Greek and symbols, Unicode letters
    {"greek", "\\alpha\\Omega\\varphi", "~a~W~j^."},
    {"symbols", "\\cdot\\times\\leq\\infty\\partial\\nabla\\pm\\to\\Rightarrow\\subseteq\\in\\notin\\not\\subset",
     "~\\xD7~\\xB4~\\xA3~\\xA5~\\xB6~\\xD1~\\xB1~\\xAE~\\xDE~\\xCD~\\xCE~\\xCF~\\xCB^."},
    {"escapes", "\\#\\$\\%\\&\\_\\backslash\\mbox{\\textasciicircum}\\mbox{\\textasciitilde}", "#$%&_\\\\x5E\\x7E^."},
    {"utf8", "\xC3\xA9\xCE\xB1\xE2\x88\x9E", "\\xE9~a~\\xA5^."},
    // lines and wrappers
    {"newline", "a \\\\ b", "a./b^."},
    {"wrappers", "$a$ \\[b\\] \\(c\\) \\begin{equation}d\\end{equation} \\begin{align*}e&=f\\end{align*}",
     "a./b./c./d./e=f^."},
    {"comment", "a % b\nc", "ac^."},
};

TEST_F(LaTeXIn, EachConstructReadsAsItsStructure) {
  for (const ReadCase& c : Reads) {
    ASSERT_EQ(InitVurk(), 1);
    EXPECT_EQ(Read(c.tex), c.tree) << c.id;
  }
}

// Braces with their labels, the frame, the phantoms and colours: each reads
// as its structure (the line accent's code after "Acc", a brace's label
// after "|", an item's colour before it), writes LaTeX that reads back the
// same, and is carried by a version-2 file that loads back to the same text.
// \vspace is passed over.
TEST_F(LaTeXIn, BracesFramesPhantomsAndColoursRoundTrip) {
  const ReadCase cases[] = {
      {"overbrace", "\\overbrace{a+b}^{n}", "Acc16{a+b.|n.}^."},
      {"underbrace", "\\underbrace{x}_{k=1}", "Acc17{x.|k=1.}^."},
      {"brace-unlabelled", "\\overbrace{x}y", "Acc16{x.|.}y^."},
      {"brace-other-side", "\\overbrace{x}_{k}", "Acc16{x.|.}Scr{-|k.}^."},
      {"brace-label-and-script", "\\underbrace{x}_{k}^{2}", "Acc17{x.|k.}Scr{2.|-}^."},
      {"boxed", "\\boxed{x^2}", "Acc18{xScr{2.|-}.}^."},
      {"phantoms", "a\\phantom{bb}\\hphantom{c}\\vphantom{\\frac{1}{2}}d", "aAcc19{bb.}Acc20{c.}Acc21{Frac{1,|2,}.}d^."},
      {"vspace", "a\\vspace{1ex}b\\vspace*{2pt}", "ab^."},
      {"textcolor", "a\\textcolor{red}{b}c", "a#FF0000:bc^."},
      {"color-to-group-end", "{a\\color{blue}b}c", "a#0000FF:bc^."},
      {"color-in-structure", "\\textcolor{teal}{\\frac{a}{\\textcolor{black}{b}}}",
       "#008080:Frac{#008080:a,|b,}^."},
      {"color-models", "\\textcolor[rgb]{1,0.5,0}{a}\\textcolor[HTML]{12ab56}{b}\\color[RGB]{0,0,255}c\\color[gray]{0.5}d",
       "#FF8000:a#12AB56:b#0000FF:c#808080:d^."},
      {"colored-brace", "\\textcolor{orange}{\\overbrace{x}^{n}}", "#FF8000:Acc16{#FF8000:x.|#FF8000:n.}^."},
      {"color-in-text", "\\text{a \\color{red}b}", "a\\x20#FF0000:b^."},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(InitVurk(), 1);
    EXPECT_EQ(Read(c.tex), c.tree);
    RoundTrip(c.id);
    const std::string text = FormulaToJson(Formular, true);
    if (std::string(c.id) != "vspace") {
      EXPECT_NE(text.find("\"version\":2,"), std::string::npos) << text;
    }
    FormelStruct loaded;
    std::string error;
    ASSERT_TRUE(FormulaFromJson(text, &loaded, &error, nullptr, Heights)) << error;
    EXPECT_EQ(FormulaToJson(loaded, true), text);
    ReleaseFormel(&loaded);
  }
}

// Fonts and sizes the builders give: math letters italic, signs and \mathrm
// upright, \mathbf bold, \boldsymbol bold italic, Greek in the symbol font;
// scripts, limits and fractions at their size steps.
TEST_F(LaTeXIn, FontsAndSizesFollowTheBuilders) {
  ASSERT_TRUE(InsertLaTeX("x2\\mathrm{d}\\mathbf{F}\\boldsymbol{v}\\alpha\\text{t}", false, nullptr));
  LineStruct* l = Formel->FirstLine;
  const unsigned fonts[] = {FontItalic, FontNormal, FontNormal, FontBold, FontBoldItalic, FontGreek, FontNormal};
  ItemStruct* it = l->FirstItem;
  for (unsigned f : fonts) {
    EXPECT_EQ(it->Font, f) << static_cast<char>(it->Value);
    it = it->NextItem;
  }
  ASSERT_EQ(InitVurk(), 1);
  ASSERT_TRUE(InsertLaTeX("x^{a^{b}}\\frac{\\frac{c}{d}}{e}", false, nullptr));
  l = Formel->FirstLine;
  ItemStruct* scr = l->FirstItem->NextItem;
  EXPECT_EQ(scr->ItemPtr1->FirstItem->Size, SizeSmall);
  EXPECT_EQ(scr->ItemPtr1->FirstItem->NextItem->ItemPtr1->FirstItem->Size, SizeScript);
  ItemStruct* frac = scr->NextItem;
  EXPECT_EQ(frac->ItemPtr1->FirstItem->ItemPtr1->FirstItem->Size, SizeNormal);
  EXPECT_EQ(frac->ItemPtr2->FirstItem->Size, SizeLarge);
}

// Brackets keep their glyphs: a pair closes with the delimiter given, a
// single opening bracket is drawn from the symbol font; pairs with a sign
// beyond ( [ { | and a bracket without an opening sign hold code points.
// Each is written and read back the same.
TEST_F(LaTeXIn, BracketsKeepTheirGlyphs) {
  struct Case {
    const char* tex;
    unsigned parentes, value, font;
  };
  const Case cases[] = {{"\\left( a \\right)", '(', ')', FontNormal},
                        {"\\left[ a \\right)", '[', ')', FontNormal},
                        {"\\left\\{ a \\right.", '{', 0, FontGreek},
                        {"\\left. a \\right]", 0, ']', FontUnicode},
                        {"\\left| a \\right|", '|', '|', FontNormal},
                        {"\\left| a \\right.", '|', 0, FontGreek},
                        {"\\left. \\frac{a}{b} \\right|_{0}", 0, '|', FontUnicode},
                        {"\\lvert a \\rvert", '|', '|', FontNormal},
                        {"\\left\\| a \\right\\|", DoubleBar, DoubleBar, FontUnicode},
                        {"\\left\\Vert a \\right\\rVert", DoubleBar, DoubleBar, FontUnicode},
                        {"\\lVert a \\rVert", DoubleBar, DoubleBar, FontUnicode},
                        {"\\left\\lfloor a \\right\\rfloor", 0x230A, 0x230B, FontUnicode},
                        {"\\left\\lceil a \\right\\rceil", 0x2308, 0x2309, FontUnicode},
                        {"\\left\\langle a \\right|", 0x27E8, '|', FontUnicode},
                        {"\\left< a \\right>", 0x27E8, 0x27E9, FontUnicode},
                        {"\\left\xE2\x8C\x8A a \\right\xE2\x8C\x8B", 0x230A, 0x230B, FontUnicode},
                        {"\\begin{vmatrix} a \\\\ b \\end{vmatrix}", '|', '|', FontNormal},
                        {"\\begin{Vmatrix} a \\\\ b \\end{Vmatrix}", DoubleBar, DoubleBar, FontUnicode},
                        {"\\begin{rcases} a \\\\ b \\end{rcases}", 0, '}', FontUnicode},
                        {"\\alpha\\left( a \\right)", '(', ')', FontNormal}};
  for (const Case& c : cases) {
    ASSERT_EQ(InitVurk(), 1);
    ASSERT_TRUE(InsertLaTeX(c.tex, false, nullptr)) << c.tex;
    ItemStruct* it = Formel->FirstLine->FirstItem;
    while (it->Type != TypeParentes) it = it->NextItem;
    EXPECT_EQ(it->Parentes, c.parentes) << c.tex;
    EXPECT_EQ(it->Value, c.value) << c.tex;
    EXPECT_EQ(it->Font, c.font) << c.tex;
    RoundTrip(c.tex);
  }
}

// \limits and \nolimits: kept on the sum or integral item, or on the script
// item right after an operator sign; after anything else passed over. Each
// is written and read back the same.
TEST_F(LaTeXIn, LimitsPlacementIsKept) {
  struct Case {
    const char* tex;
    unsigned type;  // the item that holds the placement
    unsigned accent;
  };
  const Case cases[] = {{"\\sum\\nolimits_{i}^{n}{k}", TypeSumma, LimitsBeside},
                        {"\\int\\limits_{0}^{1}{x}", TypeIntegral, LimitsAbove},
                        {"\\prod_{i}{k}", TypeSumma, 0},
                        {"\\bigcup\\nolimits_{i}^{n}A", TypeScript, LimitsBeside},
                        {"\\oint\\limits_{C}f", TypeScript, LimitsAbove},
                        {"\\bigcap_{i}A", TypeScript, 0},
                        {"x\\limits_{2}", TypeScript, 0},
                        {"\\bigcup\\limits x_{2}", TypeScript, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(InitVurk(), 1);
    ASSERT_TRUE(InsertLaTeX(c.tex, false, nullptr)) << c.tex;
    ItemStruct* it = Formel->FirstLine->FirstItem;
    while (it && it->Type != c.type) it = it->NextItem;
    ASSERT_TRUE(it) << c.tex;
    EXPECT_EQ(it->Accent, c.accent) << c.tex;
    RoundTrip(c.tex);
  }
}

// \big and its kin: one sign each, a fence of its fixed size, written back
// with the l or r its sign's class asks for and read again the same.
TEST_F(LaTeXIn, BigFencesKeepTheirSizes) {
  const struct {
    const char* tex;
    unsigned font, value, big;
    const char* written;
  } cases[] = {
      {"\\bigl( x", FontNormal, '(', 1, "\\bigl("},
      {"\\Big[ x", FontNormal, '[', 2, "\\Bigl["},
      {"\\biggr\\} x", FontNormal, '}', 3, "\\biggr\\}"},
      {"\\Biggm| x", FontNormal, '|', 4, "\\Bigg|"},
      {"\\bigl\\langle x", FontGreek, 0xE1, 1, "\\bigl\\langle"},
      {"\\Bigr\\rfloor x", FontUnicode, 0x230B, 2, "\\Bigr\\rfloor"},
      {"\\bigg\\| x", FontUnicode, DoubleBar, 3, "\\bigg\\Vert"},
      {"\\Bigg/ x", FontNormal, '/', 4, "\\Bigg/"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(InitVurk(), 1);
    ASSERT_TRUE(InsertLaTeX(c.tex, false, nullptr)) << c.tex;
    const ItemStruct* it = Formel->FirstLine->FirstItem;
    EXPECT_EQ(it->Type, TypeChar) << c.tex;
    EXPECT_EQ(it->Font, c.font) << c.tex;
    EXPECT_EQ(it->Value, c.value) << c.tex;
    EXPECT_EQ(it->Big, c.big) << c.tex;
    EXPECT_EQ(it->NextItem->Big, 0u) << c.tex;
    EXPECT_NE(WrittenTex().find(c.written), std::string::npos) << c.tex << "\n" << WrittenTex();
    const char* const sizes[] = {"", "1.2em", "1.8em", "2.4em", "3.0em"};
    EXPECT_NE(FormulaToMathML(Formular).find(std::string("minsize=\"") + sizes[c.big] + "\" maxsize=\"" + sizes[c.big]),
              std::string::npos)
        << c.tex << "\n" << FormulaToMathML(Formular);
    RoundTrip(c.tex);
  }
  // \big. is no sign
  ASSERT_EQ(InitVurk(), 1);
  const std::string dot = Read("\\big. x");
  ASSERT_EQ(InitVurk(), 1);
  EXPECT_EQ(dot, Read("x"));
}

// The writer's own Greek names read back as the letters they were written for.
TEST_F(LaTeXIn, WritersGreekNamesReadBack) {
  for (int k = 0; k < 52; ++k) {
    const SymbolEntry* e = SymbolForItem(FontGreek, k < 26 ? 'a' + k : 'A' + k - 26);
    ASSERT_TRUE(e);
    if (e->written) continue;
    const std::string name(FirstCommand(*e));
    ASSERT_EQ(InitVurk(), 1);
    ASSERT_TRUE(InsertLaTeX(std::string("\\") + name, false, nullptr)) << name;
    ItemStruct* it = Formel->FirstLine->FirstItem;
    EXPECT_EQ(it->Font, FontGreek) << name;
    EXPECT_EQ(it->Value, static_cast<unsigned>(k < 26 ? 'a' + k : 'A' + k - 26)) << name;
  }
}

// ---- round trips ---------------------------------------------------------------

TEST_F(LaTeXIn, MacrosRoundTrip) {
  for (unsigned m = 0; m < 18; ++m) {
    ASSERT_EQ(InitVurk(), 1);
    Selected = m;
    ProcessSelected();
    RoundTrip(std::string("macro ") + std::to_string(m) + " " + Descript[m]);
  }
}

// Generated from the symbol table: every command of every sign reads as the
// sign, stored as the table says (\sum, \prod and \int as their structures),
// and the LaTeX written for it reads back to the same tree; so does each math
// alphabet's letter.
TEST_F(LaTeXIn, EverySignOfTheTableRoundTrips) {
  size_t n = 0;
  const SymbolEntry* all = AllSymbols(&n);
  for (size_t i = 0; i < n; i++) {
    const SymbolEntry& e = all[i];
    if (e.font == FontNormal) continue;  // the text faces' characters and escapes
    std::string names = e.latex;
    for (size_t at = 0; at < names.size();) {
      size_t end = names.find(' ', at);
      if (end == std::string::npos) end = names.size();
      const std::string name = names.substr(at, end - at);
      at = end + 1;
      ASSERT_EQ(InitVurk(), 1);
      LaTeXReport r;
      ASSERT_TRUE(InsertLaTeX("x\\" + name + " y", false, &r)) << name << ": " << r.Text();
      const ItemStruct* it = Formel->FirstLine->FirstItem->NextItem;
      ASSERT_TRUE(it) << name;
      // The sum, product and integral signs make their structures.
      const bool op = e.font == FontGreek && (e.code == GlyphSumma || e.code == GlyphProduct);
      const bool integral = e.font == FontGreek && e.code == GlyphIntegral;
      EXPECT_EQ(it->Type, (unsigned)(op ? TypeSumma : integral ? TypeIntegral : TypeChar)) << name;
      if (!op && !integral) {
        EXPECT_EQ(it->Font, e.font) << name;
        EXPECT_EQ(it->Value, e.code) << name;
      }
      RoundTrip("\\" + name);
    }
  }
  for (const char* tex : {"\\mathcal{L}", "\\mathbb{R}", "\\mathfrak{g}", "\\mathscr{F}", "\\mathsf{a}",
                          "\\mathtt{z}", "\\mathbb{1}"}) {
    ASSERT_EQ(InitVurk(), 1);
    LaTeXReport r;
    ASSERT_TRUE(InsertLaTeX(tex, false, &r)) << tex << ": " << r.Text();
    const ItemStruct* it = Formel->FirstLine->FirstItem;
    EXPECT_EQ(it->Font, (unsigned)FontUnicode) << tex;
    MathAlphabet a;
    char c;
    EXPECT_TRUE(AlphabetOf(it->Value, &a, &c)) << tex;
    RoundTrip(tex);
  }
}

// Every structure once, nested, over two lines, built with the keyboard and
// the builders.
TEST_F(LaTeXIn, EveryStructureRoundTrips) {
  Type("a");
  F(3); Type("2"); Grey(keys::Right);
  F(2); Type("i"); Grey(keys::Right);
  SetSuperScriptSize(); Type("k"); Grey(keys::Right);
  F(5); Type("1"); Grey(keys::Right); Type("b"); Grey(keys::Right);
  F(6); Type("n"); Grey(keys::Right); Type("k"); Grey(keys::Right);
  F(4); Type("3"); Grey(keys::Right); Type("x+1"); Grey(keys::Right);
  CreateIntegral(); Type("1"); Grey(keys::Right); Type("0"); Grey(keys::Right); Type("f"); Grey(keys::Right);
  CreateSumma(GlyphSumma); Type("n"); Grey(keys::Right); Type("i"); Grey(keys::Right); Type("x"); Grey(keys::Right);
  CreateSumma(GlyphProduct); Grey(keys::Right); Grey(keys::Right); Type("y"); Grey(keys::Right);
  CreateLim(); Type("x"); ProcessKeyboard(3, 0, 4); Type("0"); Grey(keys::Right); Type("g"); Grey(keys::Right);
  Type("\n");
  CreateRowsColumn(2, 3); Type("a"); Grey(keys::Right); Type("b"); Grey(keys::Right, 2); Type("d");
  Grey(keys::Right, 3);
  for (unsigned acc = AccentArrow; acc <= AccentCheck; ++acc) {
    CreateLineAccent(acc); Type("v"); Grey(keys::Right);
  }
  CreateItemAccent(AccentDot); Type("q");
  CreateItemAccent(AccentDoubleDot); ProcessKeyboard(0, 0, 1);
  CreateParentes('('); Type("p"); Grey(keys::Right);
  CreateParentes('['); Type("s"); Grey(keys::Right);
  CreateParentes('{'); Type("t"); Grey(keys::Right);
  CreateSingleParentes('{'); Type("u"); Grey(keys::Right);
  for (unsigned k = 0; k < PaletteSize(PaletteSpecials); ++k) ProcessKeyboard(static_cast<uint8_t>(k), 0, 3);
  for (unsigned k = 0; k < PaletteSize(PaletteArrows); ++k) ProcessKeyboard(static_cast<uint8_t>(k), 0, 4);
  for (unsigned k = 0; k < PaletteSize(PaletteUpperGreek); ++k) ProcessKeyboard(static_cast<uint8_t>(k), 0, 2);
  RoundTrip("every structure");
}

// What math mode would lose is written so that it comes back: blanks as
// control spaces, runs of letters and blanks as \text, a fraction without
// its bar as \genfrac (in round brackets alone as \binom).
TEST_F(LaTeXIn, BlanksTextAndBarlessFractionsRoundTrip) {
  const struct {
    const char* id;
    void (*build)();
    const char* written;  // part of the text written
  } rows[] = {
      {"text run", [] { Type("if x"); }, "\\text{if x}"},
      {"blanks between signs", [] { Type("1 + 2"); }, "1\\ +\\ 2"},
      {"bar-less fraction", [] { SetFraction(0); Type("a"); Grey(keys::Right); Type("b"); },
       "\\genfrac{}{}{0pt}{}{\\mathrm{a} }{\\mathrm{b} }"},
      {"binomial", [] { CreateParentes('('); SetFraction(0); Type("n"); Grey(keys::Right); Type("k"); },
       "\\binom{\\mathrm{n} }{\\mathrm{k} }"},
      {"fraction in brackets with more", [] { CreateParentes('('); SetFraction(0); Grey(keys::Right, 2); Type("x"); },
       "\\left( \\genfrac{}{}{0pt}{}"},
  };
  for (const auto& r : rows) {
    ASSERT_EQ(InitVurk(), 1);
    r.build();
    EXPECT_NE(WrittenTex().find(r.written), std::string::npos) << r.id << "\n" << WrittenTex();
    RoundTrip(r.id);
  }
}

// Seeded random editing with the keys, palettes and builders; each tree
// written and read back.
TEST_F(LaTeXIn, RandomTreesRoundTrip) {
  static const char typed[] = "abcxyz0123+-=()[/\b\b";
  for (unsigned seed = 1; seed <= 60; ++seed) {
    ASSERT_EQ(InitVurk(), 1);
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 120; ++step) {
      // Typing goes on at the size of the caret's line (the editor takes the
      // size of the item right of the caret, and a matrix item has size 0).
      LineStruct* line = CurrentLine;
      ItemStruct* end = line->FirstItem;
      while (end->NextItem) end = end->NextItem;
      CurrentSize = static_cast<unsigned>(end->Size);
      switch (pick(12)) {
        case 0: case 1: case 2: case 3:
          ProcessKeyboard(static_cast<uint8_t>(typed[pick(sizeof typed - 1)]), 0, 0);
          break;
        case 4: ProcessKeyboard(static_cast<uint8_t>(pick(24)), 0, 1 + pick(4)); break;
        case 5: ProcessKeyboard(0xE0, pick(3) ? keys::Right : keys::Left, 0); break;
        case 6: {
          static void (*const builders[])() = {SetSuperScriptSize, SetSubScriptSize, SetRoot, CreateIntegral,
                                               CreateLim};
          builders[pick(5)]();
          break;
        }
        case 7:
          switch (pick(6)) {
            case 0: SetFraction(1); break;
            case 1: CreateLineAccent(1 + pick(4)); break;
            case 2: CreateItemAccent(5 + pick(2)); break;
            case 3: CreateParentes("([{"[pick(3)]); break;
            case 4: CreateSingleParentes("([{"[pick(3)]); break;
            case 5: CreateSumma(pick(2) ? GlyphSumma : GlyphProduct); break;
          }
          break;
        case 8:  // typing goes on at the cells' own size
          if (pick(4) == 0) {
            CreateRowsColumn(2 + pick(3), 2 + pick(3));
            CurrentSize = SizeLarge;
          }
          break;
        case 9: if (pick(6) == 0) ProcessKeyboard(0x0D, 0, 0); break;
        default: ProcessKeyboard(0xE0, keys::Right, 0); break;
      }
    }
    RoundTrip("seed " + std::to_string(seed));
  }
}

// The distinctions of the tree that LaTeX cannot keep: what the tree had, and
// what comes back (the picture, and where the picture cannot show it, one
// field of the first item before and after).
TEST_F(LaTeXIn, DistinctionsLaTeXCannotKeep) {
  using Field = unsigned (*)(const ItemStruct*);
  const Field size = [](const ItemStruct* it) { return static_cast<unsigned>(it->Size); };
  const Field font = [](const ItemStruct* it) { return it->Font; };
  const unsigned boldBack = WriterKeepsFaces() ? FontBold : FontItalic;
  struct Row {
    const char* id;
    void (*build)();
    const char* back;  // the tree picture after writing and reading
    Field field;
    unsigned before, after;
  };
  const Row rows[] = {
      {"bracket-not-a-pair-glyph", [] { CreateParentes('<'); Type("a"); }, "a^.", nullptr, 0, 0},
      {"single-column-empty-last-row", [] { CreateRowsColumn(3, 1); Type("a"); }, "Mat{a,|,}^.", nullptr, 0, 0},
      {"greek-capital-lookalike", [] { ProcessKeyboard(0, 0, 2); }, "A^.", font, FontGreek, FontItalic},
      {"greek-omicron", [] { ProcessKeyboard(14, 0, 1); }, "o^.", font, FontGreek, FontItalic},
      {"greek-font-sign", [] { ProcessKeyboard(0, 0, 3); }, "<^.", font, FontGreek, FontNormal},
      {"bracket-pair-in-symbol-font", [] { CurrentFont = FontGreek; CreateParentes('('); }, "Par{.}^.", font,
       FontGreek, FontNormal},
      {"size-unlike-its-line", [] { CurrentSize = SizeScript; Type("a"); }, "a^.", size, SizeScript, SizeLarge},
      {"text-face", [] { CurrentFont = FontBold; Type("x"); }, "x^.", font, FontBold, boldBack},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(InitVurk(), 1);
    r.build();
    ASSERT_TREE_OK() << r.id;
    if (r.field) {
      EXPECT_EQ(r.field(Formel->FirstLine->FirstItem), r.before) << r.id;
    }
    const std::string tex = WrittenTex();
    LaTeXReport rep;
    const bool ok = ReadLaTeXFormula(tex, false, &rep);
    EXPECT_EQ(ok ? treecheck::Dump() : std::string("error"), r.back) << r.id << "\n" << tex;
    if (ok && r.field) {
      EXPECT_EQ(r.field(Formel->FirstLine->FirstItem), r.after) << r.id;
    }
  }
}

// ---- insertion at the caret -------------------------------------------------------

TEST_F(LaTeXIn, InsertsAtTheCaretAndSplitsLines) {
  Type("ab");
  Grey(keys::Left);
  ASSERT_TRUE(InsertLaTeX("x^{2}", false, nullptr));
  EXPECT_EQ(Dump(), "axScr{2.|-}^b.");
  EXPECT_TREE_OK();
  // inside a script the sizes follow the script's
  Grey(keys::Left);  // into the script line
  ASSERT_TRUE(InsertLaTeX("\\frac{p}{q}", false, nullptr));
  EXPECT_TREE_OK();
  ItemStruct* scr = Formel->FirstLine->FirstItem->NextItem->NextItem;
  ASSERT_EQ(scr->Type, TypeScript);
  ItemStruct* frac = scr->ItemPtr1->FirstItem->NextItem;
  ASSERT_EQ(frac->Type, TypeFraction);
  EXPECT_EQ(frac->ItemPtr1->FirstItem->Size, SizeScript);
  // a line break splits the caret's line
  ASSERT_EQ(InitVurk(), 1);
  Type("ab\ncd");
  ProcessKeyboard(0xE0, keys::Up, 0);
  CursorHome();
  Grey(keys::Right);
  ASSERT_TRUE(InsertLaTeX("x\\\\y\\\\z", false, nullptr));
  EXPECT_EQ(Dump(), "ax./y./z^b./cd.");
  EXPECT_TREE_OK();
  // a line break cannot go into a sub-line
  F(3);
  const std::string before = FullDump();
  LaTeXReport r;
  EXPECT_FALSE(InsertLaTeX("a\\\\b", false, &r));
  EXPECT_EQ(r.Text(), "line 1, column 2: \\\\ inside a structure");
  EXPECT_EQ(FullDump(), before);
}

// Nesting: the limit counts from the caret's own depth.
TEST_F(LaTeXIn, NestingLimitCountsFromTheCaret) {
  std::string deep;
  for (unsigned k = 0; k < MaxDepth; ++k) deep += "x^{";
  deep += std::string(MaxDepth, '}');
  ASSERT_TRUE(InsertLaTeX(deep, false, nullptr));
  EXPECT_TREE_OK();
  ASSERT_EQ(InitVurk(), 1);
  F(3);
  const std::string before = FullDump();
  LaTeXReport r;
  EXPECT_FALSE(InsertLaTeX(deep, false, &r));
  EXPECT_EQ(r.Text(), "line 1, column 299: nesting deeper than 100 levels");
  EXPECT_EQ(r.command, "^");
  EXPECT_EQ(FullDump(), before);
}

// ---- errors --------------------------------------------------------------------------

TEST_F(LaTeXIn, ErrorsNameThePlaceAndChangeNothing) {
  struct Case {
    const char* tex;
    const char* text;
    const char* command;
  };
  const Case cases[] = {
      {"a+\\foo", "line 1, column 3: unknown command \\foo", "\\foo"},
      {"a\n  \\cancel", "line 2, column 3: \\cancel cannot be represented", "\\cancel"},
      {"\\sideset{x}", "line 1, column 1: \\sideset cannot be represented", "\\sideset"},
      {"a\\color{mauve}b", "line 1, column 2: unknown colour \"mauve\"", "\\color"},
      {"\\textcolor[rgb]{1,2,0}{a}", "line 1, column 1: colour \"1,2,0\" cannot be read in the model rgb",
       "\\textcolor"},
      {"\\textcolor[HTML]{FF00}{a}", "line 1, column 1: colour \"FF00\" cannot be read in the model HTML",
       "\\textcolor"},
      {"\\color red", "line 1, column 1: \\color needs a colour in braces", "\\color"},
      {"{a", "line 1, column 1: unclosed {", "{"},
      {"a}", "line 1, column 2: unmatched }", "}"},
      {"\\frac{a}", "line 1, column 1: missing argument of \\frac", "\\frac"},
      {"x^2^3", "line 1, column 4: double superscript", "^"},
      {"x_2_3", "line 1, column 4: double subscript", "_"},
      {"\\left( a", "line 1, column 1: \\left without \\right", "\\left"},
      {"a \\right)", "line 1, column 3: \\right without \\left", "\\right"},
      {"\\begin{matrix} a \\\\ b \\end{pmatrix}", "line 1, column 23: \\end{pmatrix} does not match \\begin{matrix}",
       "\\end{pmatrix}"},
      {"\\begin{matrix}a&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&\\\\b\\end{matrix}",
       "line 1, column 1: a matrix needs 1 to 50 rows and 1 to 50 columns, not 2 x 52", "\\begin{matrix}"},
      {"\\begin{foo}", "line 1, column 1: unknown environment foo", "\\begin{foo}"},
      {"a & b", "line 1, column 3: & outside a matrix", "&"},
      {"\\dot{ab}", "line 1, column 7: \\dot takes one character", "b"},
      {"\\lim^{2}", "line 1, column 5: \\lim takes no upper limit", "^"},
      {"x\x01", "line 1, column 2: control character 0x01", "\x01"},
      {"x\xFF", "line 1, column 2: invalid UTF-8 byte 0xFF", "\xFF"},
      {"\xE4\xB8\xAD", "line 1, column 1: character U+4E2D cannot be represented", "\xE4\xB8\xAD"},
      {"$a", "line 1, column 1: unclosed $", "$"},
      {"\\frac{\\sum}", "line 1, column 1: missing argument of \\frac", "\\frac"},
      {"\\text{$$x$$}", "line 1, column 7: math inside text", "$$"},
      {"a\\", "line 1, column 2: a backslash ends the text", "\\"},
  };
  Type("q");
  F(3);
  Type("r");
  const std::string before = FullDump();
  for (const Case& c : cases) {
    LaTeXReport r;
    EXPECT_FALSE(InsertLaTeX(c.tex, false, &r)) << c.tex;
    EXPECT_EQ(r.Text(), c.text) << c.tex;
    EXPECT_EQ(r.command, c.command) << c.tex;
    EXPECT_EQ(FullDump(), before) << c.tex;
    EXPECT_TREE_OK() << c.tex;
  }
}

// Hostile input: deep nesting of every kind, a very long text, every byte.
TEST_F(LaTeXIn, HostileInputFailsCleanly) {
  Type("q");
  const std::string before = FullDump();
  struct Case {
    const char* id;
    std::string tex;
    const char* text;
  };
  auto repeat = [](const char* s, size_t n) {
    std::string out;
    for (size_t k = 0; k < n; ++k) out += s;
    return out;
  };
  const Case cases[] = {
      {"braces", repeat("{", 100000) + "x" + repeat("}", 99999), "line 1, column 1: unclosed {"},
      {"fractions", repeat("\\frac{", 100000), "line 1, column 601: nesting deeper than 100 levels"},
      {"roots", repeat("\\sqrt[", 100000), "line 1, column 601: nesting deeper than 100 levels"},
      {"scripts", repeat("x^{", 100000), "line 1, column 302: nesting deeper than 100 levels"},
      {"lefts", repeat("\\left(", 10000) + repeat("\\right)", 10000),
       "line 1, column 601: nesting deeper than 100 levels"},
      {"matrices", repeat("\\begin{matrix}a\\\\", 50000), "line 1, column 1: \\begin{matrix} without \\end{matrix}"},
      {"ten-megabytes", std::string(10u << 20, 'x'), "line 1, column 1048577: the text is longer than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    LaTeXReport r;
    EXPECT_FALSE(InsertLaTeX(c.tex, false, &r)) << c.id;
    EXPECT_EQ(r.Text(), c.text) << c.id;
    EXPECT_EQ(FullDump(), before) << c.id;
  }
  // Every byte value alone and all in a row: read or refused, never half.
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    LaTeXReport r;
    const std::string one(1, static_cast<char>(b));
    if (!InsertLaTeX(one, false, &r)) {
      EXPECT_FALSE(r.message.empty()) << b;
      EXPECT_EQ(r.line, 1u) << b;
      EXPECT_EQ(FullDump(), before) << b;
    } else {
      ASSERT_EQ(InitVurk(), 1);
      Type("q");
    }
    ASSERT_TREE_OK() << b;
  }
  LaTeXReport r;
  EXPECT_FALSE(InsertLaTeX(all, false, &r));
  EXPECT_EQ(r.Text(), "line 1, column 1: control character 0x00");
  EXPECT_TRUE(InsertLaTeX(all, true, &r));
  EXPECT_TREE_OK();
}

// Running out of memory at any allocation of a read: the formula unchanged.
TEST_F(LaTeXIn, FailedAllocationChangesNothing) {
  Type("q");
  const std::string before = FullDump();
  const char* tex = "\\frac{a}{b}+\\sqrt[3]{x^{2}}\\begin{pmatrix}1&2\\\\3&4\\end{pmatrix}\\\\\\sum_{i}^{n}{i}";
  for (unsigned n = 1; n < 200; ++n) {
    fault::FailAllocationAt(n);
    LaTeXReport r;
    const bool ok = InsertLaTeX(tex, false, &r);
    fault::FailAllocationAt(0);
    ASSERT_TREE_OK() << n;
    if (ok) break;
    EXPECT_EQ(r.message, "not enough memory") << n;
    EXPECT_EQ(FullDump(), before) << n;
  }
  headless::Boxes.clear();
}

// ---- read what you can -------------------------------------------------------------

TEST_F(LaTeXIn, ReadWhatYouCanInsertsTheRestAsText) {
  LaTeXReport r;
  ASSERT_TRUE(InsertLaTeX("a+\\cancel+\\frac{1}{\\foo}}", true, &r));
  EXPECT_TREE_OK();
  EXPECT_EQ(Dump(), "a+\\cancel+Frac{1,|\\foo,}\\x7D^.");
  const std::vector<std::string> skipped = {"line 1, column 3: \\cancel cannot be represented",
                                            "line 1, column 20: unknown command \\foo",
                                            "line 1, column 25: unmatched }"};
  EXPECT_EQ(r.skipped, skipped);
  // too deep: the structure command as text, its groups read in place
  ASSERT_EQ(InitVurk(), 1);
  std::string deep;
  for (unsigned k = 0; k <= MaxDepth; ++k) deep += "\\sqrt{";
  ASSERT_TRUE(InsertLaTeX(deep + "x" + std::string(MaxDepth + 1, '}'), true, &r));
  EXPECT_TREE_OK();
  ASSERT_EQ(r.skipped.size(), 1u);
  EXPECT_EQ(r.skipped[0], "line 1, column 601: nesting deeper than 100 levels");
}

}  // namespace

namespace {

// Read what you can past the rows and columns a matrix was made with: an
// \end without its name leaves the matrix open while the pre-pass has closed
// it, so the breaks and & that follow find no cell. They are listed and read
// as text inside the last cell; nothing is read outside the matrix's cells.
TEST_F(LaTeXIn, ReadWhatYouCanStaysInsideTheMatrixCells) {
  const struct {
    const char* id;
    const char* tex;
  } cases[] = {
      {"amp-after-last-row", "\\begin{matrix}&&\\\\&\\end\\\\&"},
      {"amps-after-last-row", "\\begin{matrix}a&b\\\\c&d\\end\\\\&&&\\\\&"},
      {"breaks-after-last-row", "\\begin{matrix}&&\\\\&\\end\\\\\\\\&\\\\&"},
      {"pmatrix-open", "\\begin{pmatrix}1&2\\\\3\\end x\\\\&\\\\&&"},
      {"too-many-columns", "\\begin{matrix}a\\\\b\\end\\\\&&&&"},
      {"nested", "\\begin{matrix}\\begin{matrix}&\\\\&\\end\\\\&\\\\&\\end\\\\&"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(InitVurk(), 1);
    LaTeXReport r;
    EXPECT_TRUE(InsertLaTeX(c.tex, true, &r)) << c.id;
    EXPECT_TREE_OK() << c.id;
    EXPECT_FALSE(r.skipped.empty()) << c.id;
    // strict reading refuses each of them and changes nothing
    ASSERT_EQ(InitVurk(), 1);
    const std::string before = FullDump();
    EXPECT_FALSE(InsertLaTeX(c.tex, false, &r)) << c.id;
    EXPECT_EQ(FullDump(), before) << c.id;
  }
  ASSERT_EQ(InitVurk(), 1);
  LaTeXReport r;
  ASSERT_TRUE(InsertLaTeX("\\begin{matrix}&&\\\\&\\end\\\\&", true, &r));
  const std::vector<std::string> skipped = {"line 1, column 20: missing environment name after \\end",
                                            "line 1, column 26: too many rows", "line 1, column 1: unclosed matrix"};
  EXPECT_EQ(r.skipped, skipped);
}

}  // namespace

namespace {

// The character items of the first line as "font:value" (code points in hex).
std::string CharItems() {
  std::string out;
  for (const ItemStruct* it = Formel->FirstLine->FirstItem; it && it->NextItem; it = it->NextItem) {
    if (it->Type != TypeChar) continue;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%u:%X", out.empty() ? "" : " ", it->Font, it->Value);
    out += buf;
  }
  return out;
}

// The constructs beyond the first repertoire, read into the nearest tree the
// program has: each against a text of constructs read before it (the same
// tree), and the signs and accents of their own by their codes.
TEST_F(LaTeXIn, ConstructsReadAsTheirNearestTree) {
  const struct {
    const char* id;
    const char* tex;
    const char* same;
  } cases[] = {
      // plain TeX's infix fractions, in every kind of group
      {"over", "{a \\over b}+c", "\\frac{a}{b}+c"},
      {"over-top", "a+b \\over c", "\\frac{a+b}{c}"},
      {"over-left", "\\left( x \\over y \\right)", "\\left( \\frac{x}{y} \\right)"},
      {"over-cells", "\\begin{matrix} a\\over b & c \\\\ d & e \\end{matrix}",
       "\\begin{matrix} \\frac{a}{b} & c \\\\ d & e \\end{matrix}"},
      {"over-lines", "$a\\over b$ \\[c \\over d\\]", "$\\frac{a}{b}$ \\[\\frac{c}{d}\\]"},
      {"over-nested", "{{a\\over b}\\over c}", "\\frac{\\frac{a}{b}}{c}"},
      {"choose", "{n \\choose k}", "\\binom{n}{k}"},
      {"atop", "{a \\atop b}", "\\genfrac{}{}{0pt}{}{a}{b}"},
      {"above", "{a \\above 1.5pt b}", "\\frac{a}{b}"},
      {"genfrac-binom", "\\genfrac{(}{)}{0pt}{}{n}{k}", "\\binom{n}{k}"},
      {"genfrac-bar", "\\genfrac{[}{]}{}{1}{a}{b}", "\\left[\\frac{a}{b}\\right]"},
      {"binoms", "\\dbinom{n}{k}\\tbinom{a}{b}\\cfrac{1}{2}", "\\binom{n}{k}\\binom{a}{b}\\frac{1}{2}"},
      // modulo forms
      {"pmod", "a\\equiv b \\pmod{n}", "a\\equiv b\\quad(\\mathrm{mod}\\,n)"},
      {"bmod", "a\\bmod b", "a\\,\\mathrm{mod}\\,b"},
      {"mod-pod", "\\mod{n}\\pod m", "\\quad\\mathrm{mod}\\,n\\quad(m)"},
      // fences
      {"lvert", "\\lvert x\\rvert+\\left\\lvert y\\right\\rvert", "\\left| x\\right|+\\left| y\\right|"},
      // a bar without its partner in its group, cell or \left stays a sign
      {"lvert-alone", "\\lvert x+{\\rvert}", "|x+{|}"},
      {"lvert-cells", "\\begin{matrix}\\lvert a & b\\rvert\\\\ \\lvert c\\rvert & d\\end{matrix}",
       "\\begin{matrix}| a & b|\\\\ \\left| c\\right| & d\\end{matrix}"},
      {"lvert-left", "\\lvert \\left( x \\rvert \\right)", "|\\left( x | \\right)"},
      {"lvert-around", "\\lVert \\begin{matrix} a & b \\end{matrix} \\rVert + \\lVert\\sum_i x_i\\rVert",
       "\\left\\| \\begin{matrix} a & b \\end{matrix} \\right\\| + \\left\\|\\sum_i x_i\\right\\|"},
      {"middle", "\\left( a \\middle| b \\right)", "\\left( a | b \\right)"},
      {"big", "\\bigl( x \\bigr) \\Bigm| \\biggl[ \\Biggr]", "(x)|[]"},
      // faces and text
      {"switches", "{\\rm d}x+{\\bf v}+{\\it y}", "\\mathrm{d}x+\\mathbf{v}+\\mathit{y}"},
      {"cal-switch", "{\\cal L}x", "\\mathcal{L}x"},
      {"text-math", "\\text{if $x>0$}", "\\text{if }x>0"},
      {"faces", "\\mathnormal{x}\\pmb{v}", "x\\boldsymbol{v}"},
      {"operatorname-star", "\\operatorname*{argmax}_x", "\\operatorname{argmax}_x"},
      // stacked constructs as a sign with a script, a matrix of lines
      {"stackrel", "\\stackrel{f}{\\to}\\overset{a}{=}\\underset{b}{=}", "{\\to}^{f}{=}^{a}{=}_{b}"},
      {"substack", "\\sum_{\\substack{i<n\\\\j<m}}a", "\\sum_{\\begin{matrix}i<n\\\\j<m\\end{matrix}}a"},
      {"limits", "\\sum\\limits_{i}a+\\int\\nolimits_0 b", "\\sum_{i}a+\\int_0 b"},
      // lines, matrices and cases
      {"cr", "a\\cr b", "a\\\\b"},
      {"row-space", "\\begin{matrix}a\\\\[1ex]b\\end{matrix}", "\\begin{matrix}a\\\\b\\end{matrix}"},
      {"one-row", "\\begin{pmatrix} a & b \\end{pmatrix}", "\\left( a\\quad b \\right)"},
      {"one-cell", "\\begin{bmatrix} a \\end{bmatrix}", "\\left[ a \\right]"},
      {"dcases", "\\begin{dcases} a \\\\ b \\end{dcases}", "\\begin{cases} a \\\\ b \\end{cases}"},
      {"rcases", "\\begin{rcases} a \\\\ b \\end{rcases}", "\\left. \\begin{matrix} a \\\\ b \\end{matrix}\\right\\}"},
      // styles, blanks and commands passed over
      {"styles", "\\displaystyle a\\textstyle b\\scriptstyle c\\scriptscriptstyle d", "abcd"},
      {"spaces", "a\\hspace{1em}b\\hspace*{2pt}c\\kern2pt d\\mkern-3mu e", "a\\,b\\,c\\,d\\,e"},
      {"ignored", "a\\nonumber\\notag\\label{eq:1}\\qedhere\\nobreak\\allowbreak b", "ab"},
      // \not over any relation, alphabets and signs as their code points
      {"not", "a\\not= b\\not\\in c\\not\\leq d\\not\\equiv e",
       "a\\neq b\\notin c\\nleq d\xE2\x89\xA2 e"},
      {"alphabets", "\\mathcal{L}\\mathbb{R}\\mathfrak{g}\\mathscr{F}\\mathsf{A}\\mathtt{x1}",
       "\xE2\x84\x92\xE2\x84\x9D\xF0\x9D\x94\xA4\xE2\x84\xB1\xF0\x9D\x96\xA0\xF0\x9D\x9A\xA1\xF0\x9D\x9F\xB7"},
      {"alphabet-rest", "\\mathbb{R+1}^n", "\xE2\x84\x9D+\xF0\x9D\x9F\x99^n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(InitVurk(), 1);
    const std::string got = Read(c.tex);
    ASSERT_EQ(InitVurk(), 1);
    EXPECT_EQ(got, Read(c.same)) << c.id;
    EXPECT_TRUE(got.rfind("error", 0) != 0 && got.rfind("tree", 0) != 0) << c.id << ": " << got;
  }
  // signs beyond the five faces, by their code points; the five faces' own as before
  ASSERT_EQ(InitVurk(), 1);
  const std::string signs = Read("\\mapsto\\hbar\\ell\\cdots\\bigcup\\lfloor\\rceil\\langle\\leq\\ldots");
  EXPECT_EQ(CharItems(), "5:21A6 5:210F 5:2113 5:22EF 5:22C3 5:230A 5:2309 4:E1 4:A3 4:BC");
  ASSERT_EQ(InitVurk(), 1);
  EXPECT_EQ(signs, Read("\xE2\x86\xA6\xE2\x84\x8F\xE2\x84\x93\xE2\x8B\xAF\xE2\x8B\x83\xE2\x8C\x8A\xE2\x8C\x89\xE2\x9F\xA8\xE2\x89\xA4\xE2\x80\xA6"));
  // the accents by their codes
  ASSERT_EQ(InitVurk(), 1);
  LaTeXReport r;
  ASSERT_TRUE(InsertLaTeX("\\tilde{x}\\widetilde{xy}\\breve{a}\\acute{b}\\grave{c}\\ring{d}\\mathring{e}"
                          "\\overleftarrow{f}\\overleftrightarrow{g}\\underline{h}",
                          false, &r))
      << r.Text();
  EXPECT_TREE_OK();
  std::vector<unsigned> accents;
  for (const ItemStruct* it = Formel->FirstLine->FirstItem; it && it->NextItem; it = it->NextItem)
    if (it->Type == TypeLineAccent) accents.push_back(it->Accent);
  const std::vector<unsigned> expect = {AccentTilde,     AccentWideTilde, AccentBreve, AccentAcute,
                                        AccentGrave,     AccentRing,      AccentRing,  AccentLeftArrow,
                                        AccentLeftRightArrow, AccentUnderline};
  EXPECT_EQ(accents, expect);
}

}  // namespace

namespace {

// Aligned equations: rows and & columns kept as a matrix in the aligned mode,
// written back as aligned (MathML: columnalign), the tag kept as text; one
// row or no & stays display lines. (Their layout: tests/scripts/
// batch_latex_macros.sh, with the real fonts.)
TEST_F(LaTeXIn, AlignedEquationsKeepTheirColumns) {
  ASSERT_EQ(InitVurk(), 1);
  const std::string tagged = Read("\\begin{aligned} a &= b + c & x &= 1 \\\\ d + e &= f & & \\quad(2) \\end{aligned}");
  ASSERT_EQ(InitVurk(), 1);
  ASSERT_EQ(Read("\\begin{align*} a &= b + c & x &= 1 \\\\ d + e &= f \\tag{2} \\end{align*}"), tagged);
  const ItemStruct* m = Formel->FirstLine->FirstItem;
  ASSERT_EQ(m->Type, TypeMatrix);
  EXPECT_EQ(m->Accent, MatrixAligned);
  EXPECT_EQ(m->Value, 2u);
  EXPECT_EQ(m->Parentes, 4u);
  RoundTrip("aligned");
  const std::string tex = WrittenTex();
  EXPECT_NE(tex.find("\\begin{aligned}"), std::string::npos) << tex;
  EXPECT_NE(tex.find("(2)"), std::string::npos) << tex;
  const std::string mml = FormulaToMathML(Formular);
  EXPECT_NE(mml.find("<mtable columnalign=\"right left right left\""), std::string::npos) << mml;
  // the environments of rows, inside a structure too: the matrix each makes
  const struct {
    const char* id;
    const char* tex;
    unsigned mode, rows, cols;
  } aligned[] = {
      {"aligned-in-brace", "\\left\\{ \\begin{aligned} x &= 1 \\\\ y &= 2 \\end{aligned} \\right.", MatrixAligned, 2, 2},
      {"split", "\\begin{equation} \\begin{split} a &= b \\\\ &= c \\end{split} \\end{equation}", MatrixAligned, 2, 2},
      {"alignat", "\\begin{alignat}{2} a &= b & c &= d \\\\ e &= f & g &= h \\end{alignat}", MatrixAligned, 2, 4},
      {"align-without-amp", "\\begin{align} a = b \\\\ c = d \\end{align}", MatrixAligned, 2, 1},
      {"eqnarray", "\\begin{eqnarray} a &=& b \\\\ c &=& d \\end{eqnarray}", MatrixEqnarray, 2, 3},
      {"gather", "\\begin{gather} a+b \\\\ c \\\\ d \\end{gather}", MatrixCentred, 3, 1},
      {"gathered-in-frac", "\\frac{\\begin{gathered} a \\\\ b \\end{gathered}}{2}", MatrixCentred, 2, 1},
      {"multline", "\\begin{multline*} a+b \\\\ +c \\end{multline*}", MatrixCentred, 2, 1},
      {"array-centred", "\\begin{array}{|c|c|} 1 & 2 \\\\ 3 & 4 \\end{array}", MatrixCentred, 2, 2},
      {"array-rcl", "\\begin{array}{rcl} a & = & b \\\\ c & = & d \\end{array}", MatrixEqnarray, 2, 3},
      {"array-other", "\\begin{array}{lc} a & b \\\\ c & d \\end{array}", 0, 2, 2},
  };
  for (const auto& c : aligned) {
    ASSERT_EQ(InitVurk(), 1);
    LaTeXReport r;
    ASSERT_TRUE(InsertLaTeX(c.tex, false, &r)) << c.id << ": " << r.Text();
    const ItemStruct* found = nullptr;
    std::vector<const LineStruct*> todo = {Formel->FirstLine};
    while (!todo.empty() && !found) {
      const LineStruct* l = todo.back();
      todo.pop_back();
      for (const ItemStruct* it = l->FirstItem; it && !found; it = it->NextItem) {
        if (it->Type == TypeMatrix) found = it;
        for (const LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
          if (sub) todo.push_back(sub);
      }
    }
    ASSERT_TRUE(found) << c.id << ": " << treecheck::Dump();
    EXPECT_EQ(found->Accent, c.mode) << c.id;
    EXPECT_EQ(found->Value, c.rows) << c.id;
    EXPECT_EQ(found->Parentes, c.cols) << c.id;
    const char* columns = c.mode == MatrixAligned ? "<mtable columnalign=\"right"
                          : c.mode == MatrixCentred ? "<mtable columnalign=\"center"
                          : c.mode == MatrixEqnarray ? "<mtable columnalign=\"right center left"
                                                     : "<mtable columnalign=\"left\">";
    EXPECT_NE(FormulaToMathML(Formular).find(columns), std::string::npos) << c.id << ": " << FormulaToMathML(Formular);
    RoundTrip(c.id);
  }
  // a \tag stands at the end of its row, wherever it is written in it
  ASSERT_EQ(InitVurk(), 1);
  const std::string atEnd = Read("\\begin{align} a &= b \\tag{1} & x &= 1 \\\\ c &= d \\tag*{B} & y &= 2 \\end{align}");
  ASSERT_EQ(InitVurk(), 1);
  EXPECT_EQ(atEnd, Read("\\begin{align} a &= b & x &= 1\\quad(1) \\\\ c &= d & y &= 2\\quad B \\end{align}"));
  // one row: its cells side by side, nothing inside an aligned pair; in a
  // structure too; a second block at the top a line of its own
  ASSERT_EQ(InitVurk(), 1);
  const std::string rows = Read("\\begin{align} a &= b & c &= d \\end{align}\\begin{gather} e \\end{gather}"
                                "\\begin{align*} \\frac{\\begin{aligned} x &= y \\end{aligned}}{2} \\end{align*}");
  ASSERT_EQ(InitVurk(), 1);
  EXPECT_EQ(rows, Read("a=b\\quad c=d\\\\e\\\\\\frac{x=y}{2}"));
}

}  // namespace
