// The Math style's layout: it leaves the formula's records alone, spaces
// atoms by their classes as TeX does (binary signs made ordinary where they
// cannot be binary, no medium or thick spaces in scripts), sets limits by the
// style, grows delimiters, and gives typed letters, digits, the hyphen and
// function names their math meaning while a forced face still wins.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "display/MathFont.h"
#include "display/MathLayout.h"
#include "editor/FileOps.h"
#include "editor/editor_fixture.h"
#include "export/Cairo.h"
#include "formula/File.h"
#include "macros/LaTeXIn.h"

namespace {

class MathLayoutTest : public EditorTest {
 protected:
  void Formula(const std::string& latex) {
    ASSERT_EQ(NewFormula(), 1);
    ASSERT_TRUE(InsertLaTeX(latex, false, nullptr)) << latex;
  }
  MathLayout Layout(bool inlineStyle = false) {
    MathSettings s;
    s.inlineStyle = inlineStyle;
    MathLayout out;
    EXPECT_TRUE(LayoutMath(*Formel, s, &out));
    return out;
  }
  static MathFont& Font() { return *MathFont::Get("Latin Modern Math"); }
  // The advance of a laid-out glyph in points.
  static double Advance(const MathGlyph& g) {
    MathFont& f = Font();
    return f.Metrics(g.glyph, g.text).advance * g.size / (g.text ? f.TextUnitsPerEm() : f.UnitsPerEm());
  }
};

// Every field of every record, to see that a layout writes none of them.
void Fields(const LineStruct* line, std::vector<long>& out) {
  out.insert(out.end(), {line->Xpos, line->Ypos, line->Ytop, line->Ymin, line->Width, line->Height,
                         (long)line->NrOfItems});
  for (const ItemStruct* it = line->FirstItem; it; it = it->NextItem) {
    out.insert(out.end(), {(long)it->Type, (long)it->Font, it->Xpos, it->Ypos, it->Width, it->Height, it->Size,
                           (long)it->Value, (long)it->Accent, (long)it->Parentes});
    if (it->Type == TypeMatrix) {
      for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine) Fields(c, out);
      continue;
    }
    for (const LineStruct* l : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
      if (l) Fields(l, out);
  }
}

// A formula of every structure: laid out twice, the same glyphs at the same
// places, and not one field of the tree changed.
TEST_F(MathLayoutTest, LeavesTheTreeAloneAndRepeatsItself) {
  Formula("\\int_{0}^{1}{x^{2}dx}+\\sum_{i=1}^{n}{i}+\\lim_{x\\to 0}{\\frac{\\sin x}{x}}+\\sqrt[3]{y}"
          "+\\left(\\frac{a}{b}\\right)+\\overline{z}+\\dot{q}+\\begin{array}{cc} a & b \\\\ c & d \\end{array}");
  std::vector<long> before, after;
  for (const LineStruct* l = Formel->FirstLine; l; l = l->NextLine) Fields(l, before);
  const MathLayout a = Layout(), b = Layout();
  for (const LineStruct* l = Formel->FirstLine; l; l = l->NextLine) Fields(l, after);
  EXPECT_EQ(before, after);
  ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
  for (size_t i = 0; i < a.glyphs.size(); ++i) {
    EXPECT_EQ(a.glyphs[i].glyph, b.glyphs[i].glyph);
    EXPECT_EQ(a.glyphs[i].x, b.glyphs[i].x);
    EXPECT_EQ(a.glyphs[i].y, b.glyphs[i].y);
  }
  EXPECT_GT(a.glyphs.size(), 20u);
  EXPECT_GT(a.rules.size(), 3u);  // fraction bars, the radical's and the overbar
}

// The space between neighbouring glyphs, in mu (1/18 of the font size of
// the glyph's style), glyph by glyph in drawing order.
TEST_F(MathLayoutTest, SpacesAtomsByClass) {
  const struct {
    const char* id;
    const char* latex;
    std::vector<double> gaps;  // mu after each glyph but the last
  } rows[] = {
      {"binary", "a+b", {4, 4}},
      {"relation", "a=b", {5, 5}},
      {"binary at the start", "-b", {0}},
      {"binary after a relation", "a=-b", {5, 5, 0}},
      {"punctuation", "a,b", {0, 3}},
      {"function name", "\\sin x", {0, 0, 3}},
      {"open and close", "(a)", {0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    Formula(row.latex);
    const MathLayout m = Layout();
    ASSERT_EQ(m.glyphs.size(), row.gaps.size() + 1);
    for (size_t i = 0; i + 1 < m.glyphs.size(); ++i) {
      const MathGlyph& g = m.glyphs[i];
      const double gap = (m.glyphs[i + 1].x - (g.x + Advance(g))) / (g.size / 18);
      EXPECT_NEAR(gap, row.gaps[i], 1e-6) << "after glyph " << i;
    }
  }
  // In a script the medium space goes: the sign stays binary but unspaced.
  Formula("x^{a+b}");
  const MathLayout m = Layout();
  ASSERT_EQ(m.glyphs.size(), 4u);
  EXPECT_NEAR(m.glyphs[2].x, m.glyphs[1].x + Advance(m.glyphs[1]), 1e-6);
  EXPECT_LT(m.glyphs[1].size, m.glyphs[0].size);
}

// Big operators, the sum structure and the operator signs alike: in display
// style the display variant (taller than the sign), with limits centred above
// and below it; in text style the sign itself with its scripts beside it. The
// integral signs keep their scripts beside them in both styles; \\limits and
// \\nolimits choose in either style.
TEST_F(MathLayoutTest, SetsLimitsByStyle) {
  struct Case {
    const char* latex;
    char32_t cp;
    bool limits;      // in display style
    bool textLimits;  // in text style
  } cases[] = {
      {"\\sum_{i}^{n}{k}", 0x2211, true, false},
      {"\\bigcup_{i}^{n}k", 0x22C3, true, false},
      {"\\bigoplus_{i}^{n}k", 0x2A01, true, false},
      {"\\coprod_{i}^{n}k", 0x2210, true, false},
      {"\\bigwedge_{i}^{n}k", 0x22C0, true, false},
      {"\\oint_{i}^{n}k", 0x222E, false, false},
      {"\\iint_{i}^{n}k", 0x222C, false, false},
      {"\\iiint_{i}^{n}k", 0x222D, false, false},
      // \\limits and \\nolimits win in both styles
      {"\\bigcup\\nolimits_{i}^{n}k", 0x22C3, false, false},
      {"\\oint\\limits_{i}^{n}k", 0x222E, true, true},
      {"\\sum\\nolimits_{i}^{n}{k}", 0x2211, false, false},
      {"\\int\\limits_{i}^{n}{k}", 0x222B, true, true},
  };
  MathFont& f = Font();
  for (const Case& c : cases) {
    for (bool inlineStyle : {false, true}) {
      SCOPED_TRACE(std::string(c.latex) + (inlineStyle ? " text style" : " display style"));
      Formula(c.latex);
      const MathLayout m = Layout(inlineStyle);
      ASSERT_EQ(m.glyphs.size(), 4u);  // operator, n, i, k
      const MathGlyph &op = m.glyphs[0], &n = m.glyphs[1], &i = m.glyphs[2];
      const double k = op.size / f.UnitsPerEm();
      const GlyphMetrics &om = f.Metrics(op.glyph), &tm = f.Metrics(f.Glyph(c.cp));
      const double top = op.y + om.ymax * k, bottom = op.y + om.ymin * k;
      if (inlineStyle) {
        EXPECT_EQ(op.glyph, f.Glyph(c.cp));
      } else {
        EXPECT_GT(om.ymax - om.ymin, 1.2 * (tm.ymax - tm.ymin));
        EXPECT_GE(om.ymax - om.ymin, f.Const(HB_OT_MATH_CONSTANT_DISPLAY_OPERATOR_MIN_HEIGHT));
      }
      // Ink centres of a glyph and of the operator, in points.
      auto centre = [&](const MathGlyph& g) {
        const GlyphMetrics& gm = f.Metrics(g.glyph, g.text);
        return g.x + (gm.xmin + gm.xmax) / 2 * g.size / f.UnitsPerEm();
      };
      if (inlineStyle ? c.textLimits : c.limits) {
        EXPECT_GT(n.y + f.Metrics(n.glyph).ymin * n.size / f.UnitsPerEm(), top);
        EXPECT_LT(i.y + f.Metrics(i.glyph).ymax * i.size / f.UnitsPerEm(), bottom);
        const double slack = f.Italic(op.glyph) * k / 2 + 0.3;
        EXPECT_NEAR(centre(n), centre(op), slack);
        EXPECT_NEAR(centre(i), centre(op), slack);
      } else {
        EXPECT_GE(n.x, op.x + om.xmax * k - f.Italic(op.glyph) * k - 0.05);
        EXPECT_GE(i.x, op.x + om.xmax * k - 2 * f.Italic(op.glyph) * k - 0.05);
        EXPECT_LT(n.y, top);  // beside the sign: scripts level with its ink
        EXPECT_LT(i.y, op.y);
        EXPECT_GT(i.y + f.Metrics(i.glyph).ymax * i.size / f.UnitsPerEm(), bottom);
      }
    }
  }
}

// \left( \right) around a fraction take a larger size of the parenthesis,
// nearly covering the fraction; around a letter the plain one.
TEST_F(MathLayoutTest, GrowsDelimiters) {
  Formula("\\left(x\\right)");
  EXPECT_EQ(Layout().glyphs[0].glyph, Font().Glyph('('));
  Formula("\\left(\\frac{a}{b}\\right)");
  const MathLayout m = Layout();
  const MathGlyph& paren = m.glyphs[0];
  EXPECT_NE(paren.glyph, Font().Glyph('('));
  const GlyphMetrics& pm = Font().Metrics(paren.glyph);
  const double k = paren.size / Font().UnitsPerEm();
  // TeX's delimiter factor: at least 901/1000 of what it encloses.
  EXPECT_GE((pm.ymax - pm.ymin) * k, 0.901 * (m.height + m.depth));
}

// What typing means: letters typed in the default face are math italic (h
// is Planck's constant), digits upright, the hyphen the minus sign, the
// apostrophe a prime, a run spelling a function name upright in the text
// face; the bold face forces bold upright letters.
TEST_F(MathLayoutTest, TypedSignsTakeTheirMathMeaning) {
  MathFont& f = Font();
  Type("h1-sinx");
  const MathLayout m = Layout();
  ASSERT_EQ(m.glyphs.size(), 7u);
  EXPECT_EQ(m.glyphs[0].glyph, f.Glyph(0x210E));
  EXPECT_EQ(m.glyphs[1].glyph, f.Glyph('1'));
  EXPECT_EQ(m.glyphs[2].glyph, f.Glyph(0x2212));
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(m.glyphs[i].text);
  EXPECT_EQ(m.glyphs[3].glyph, f.TextGlyph('s'));
  EXPECT_FALSE(m.glyphs[6].text);
  EXPECT_EQ(m.glyphs[6].glyph, f.Glyph(0x1D465));  // italic x
  // The apostrophe is a prime in the superscript; the partial sign italic.
  Formula("f'\\partial");
  const MathLayout p = Layout();
  ASSERT_EQ(p.glyphs.size(), 3u);
  EXPECT_EQ(p.glyphs[1].glyph, f.Glyph(0x2032, 1));
  EXPECT_GT(p.glyphs[1].y, 0);
  EXPECT_LT(p.glyphs[1].size, p.glyphs[0].size);
  EXPECT_EQ(p.glyphs[2].glyph, f.Glyph(0x1D715));
  Formula("\\mathbf{x}\\alpha\\Gamma");
  const MathLayout b = Layout();
  ASSERT_EQ(b.glyphs.size(), 3u);
  EXPECT_EQ(b.glyphs[0].glyph, f.Glyph(0x1D431));  // bold x
  EXPECT_EQ(b.glyphs[1].glyph, f.Glyph(0x1D6FC));  // italic alpha
  EXPECT_EQ(b.glyphs[2].glyph, f.Glyph(0x393));    // upright Gamma
}

// Two results alike to the last bit, in the same order.
void ExpectSame(const MathLayout& a, const MathLayout& b) {
  EXPECT_EQ(a.font, b.font);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.depth, b.depth);
  ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
  for (size_t i = 0; i < a.glyphs.size(); ++i) {
    const MathGlyph &p = a.glyphs[i], &q = b.glyphs[i];
    EXPECT_TRUE(p.glyph == q.glyph && p.text == q.text && p.size == q.size && p.x == q.x && p.y == q.y) << "glyph " << i;
  }
  ASSERT_EQ(a.rules.size(), b.rules.size());
  for (size_t i = 0; i < a.rules.size(); ++i) {
    const MathRule &p = a.rules[i], &q = b.rules[i];
    EXPECT_TRUE(p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h) << "rule " << i;
  }
  ASSERT_EQ(a.boxes.size(), b.boxes.size());
  for (size_t i = 0; i < a.boxes.size(); ++i) {
    const MathBox &p = a.boxes[i], &q = b.boxes[i];
    EXPECT_TRUE(p.item == q.item && p.line == q.line && p.x == q.x && p.y == q.y && p.width == q.width &&
                p.height == q.height && p.depth == q.depth)
        << "box " << i;
  }
}

// A formula of several lines edited step by step, laid out after each step
// with the lines kept from the layout before and into the result the cache
// made last: the result is the layout set anew, to the last bit, whichever
// line the edit touched, whether the lines below move, whether the records
// were rewritten in place, and when the settings or the result change.
TEST_F(MathLayoutTest, KeptLinesGiveTheLayoutSetAnew) {
  Formula("a+b");
  Type("\n");
  ASSERT_TRUE(InsertLaTeX("\\frac{x}{y}", false, nullptr));
  Type("\n");
  ASSERT_TRUE(InsertLaTeX("z^{2}+\\begin{array}{cc} a & b \\\\ c & d \\end{array}", false, nullptr));
  Type("\n");
  ASSERT_TRUE(InsertLaTeX("\\sqrt{q}", false, nullptr));
  ASSERT_EQ(Formel->NrOfLines, 4u);
  auto line = [](unsigned n) {
    LineStruct* l = Formel->FirstLine;
    while (n-- && l->NextLine) l = l->NextLine;
    return l;
  };
  auto item = [](LineStruct* l, unsigned n) {
    ItemStruct* it = l->FirstItem;
    while (n-- && it->NextItem) it = it->NextItem;
    return it;
  };
  struct Step {
    const char* what;
    std::function<void()> edit;
  };
  MathSettings settings;
  const Step steps[] = {
      {"nothing changed", [] {}},
      {"a letter typed in the last line", [] { Type("w"); }},
      {"and taken back", [] { Type("\b"); }},
      {"a letter made bold in place", [&] { item(line(0), 0)->Font = FontBold; }},
      {"a matrix cell's sign changed in place", [&] { item(line(2), 3)->ItemPtr1->FirstItem->Value = 'e'; }},
      {"the first line grown taller (the lines below move)",
       [&] {
         CurrentLine = line(0);
         CurrentItem = CurrentLine->FirstItem;
         ASSERT_TRUE(InsertLaTeX("\\frac{\\frac{1}{2}}{3}", false, nullptr));
       }},
      {"a line added in the middle", [&] {
         CurrentLine = line(1);
         CurrentItem = CurrentLine->FirstItem;
         Type("\n");
         Type("k");
       }},
      {"a line removed", [&] {
         CurrentLine = line(3);
         CurrentItem = CurrentLine->FirstItem;
         Type("\b");
       }},
      {"another point size", [&] { settings.pointSize = 12; }},
      {"inline style", [&] { settings.inlineStyle = true; }},
  };
  MathLineCache cache;
  MathLayout kept;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit();
    ASSERT_TRUE(LayoutMath(*Formel, settings, &kept, &cache));
    MathLayout fresh;
    ASSERT_TRUE(LayoutMath(*Formel, settings, &fresh));
    ExpectSame(kept, fresh);
  }
  // A result the cache did not make is made whole.
  MathLayout other;
  other.glyphs.resize(3);
  ASSERT_TRUE(LayoutMath(*Formel, settings, &other, &cache));
  ExpectSame(other, kept);
}

// Every offered font opens, carries a MATH table and its text face; an
// unknown family is refused and the layout says so.
TEST_F(MathLayoutTest, OpensTheOfferedFonts) {
  for (const char* family : MathFontFamilies) {
    SCOPED_TRACE(family);
    MathFont* f = MathFont::Get(family);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->Const(HB_OT_MATH_CONSTANT_AXIS_HEIGHT), 0);
    EXPECT_NE(f->Glyph(0x1D44E), 0u);
    EXPECT_NE(f->TextGlyph('s'), 0u);
    EXPECT_NE(f->Glyph('2', 1), f->Glyph('2')) << "no script-size alternate";
  }
  EXPECT_EQ(MathFont::Get("No Such Math"), nullptr);
  MathSettings s;
  s.font = "No Such Math";
  MathLayout out;
  EXPECT_FALSE(LayoutMath(*Formel, s, &out));
}

// The upright mark of a normal-face letter: set by \mathrm, \rm, \text and
// \operatorname and by the Normal Font button, not by plain letters or other
// faces; the file carries it (as version 2, only then), the LaTeX writer
// writes it back as \mathrm, and the Math layout sets a marked letter
// upright where an unmarked one of the normal face is math italic.
TEST_F(MathLayoutTest, UprightMarkKeepsALetterUpright) {
  MathFont& f = Font();
  auto marks = [] {
    std::string m;
    for (const ItemStruct* it = Formel->FirstLine->FirstItem; it && it->NextItem; it = it->NextItem)
      m += it->Upright ? '1' : '0';
    return m;
  };
  struct Row {
    const char* latex;
    const char* marks;  // one a character of the line
    const char* tex;    // the LaTeX written back
  };
  const Row rows[] = {
      {"\\mathrm{d}x", "10", "\\[ \\mathrm{d}x \\]\n"},
      {"{\\rm d}x", "10", "\\[ \\mathrm{d}x \\]\n"},
      {"\\text{d}x", "10", "\\[ \\mathrm{d}x \\]\n"},
      {"\\operatorname{d}x", "10", "\\[ \\mathrm{d}x \\]\n"},
      {"\\mathbf{d}x", "00", "\\[ \\mathbf{d}x \\]\n"},
      {"dx", "00", "\\[ dx \\]\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.latex);
    Formula(r.latex);
    EXPECT_EQ(marks(), r.marks);
    EXPECT_EQ(TexFragmentText(), r.tex);
    const bool marked = r.marks[0] == '1';
    const std::string file = FormulaToJson(*Formel);
    EXPECT_EQ(file.find("\"upright\": true") != std::string::npos, marked) << file;
    EXPECT_EQ(file.find("\"version\": 2") != std::string::npos, marked) << file;
    // Read back: the same marks.
    FormelStruct back;
    std::string error;
    ASSERT_TRUE(FormulaFromJson(file, &back, &error, nullptr, nullptr, nullptr)) << error;
    std::string backMarks;
    for (const ItemStruct* it = back.FirstLine->FirstItem; it && it->NextItem; it = it->NextItem)
      backMarks += it->Upright ? '1' : '0';
    EXPECT_EQ(backMarks, r.marks);
    ReleaseFormel(&back);
    // The picture: the marked d upright, the plain one italic.
    const MathLayout m = Layout();
    ASSERT_GE(m.glyphs.size(), 1u);
    if (r.marks[0] == '1') {
      EXPECT_EQ(m.glyphs[0].glyph, f.Glyph('d'));
    } else if (r.latex[0] == 'd') {
      EXPECT_EQ(m.glyphs[0].glyph, f.Glyph(0x1D451));
    }
  }
  // The buttons: Normal marks the letters typed next, Italic ends it; a
  // letter typed in the normal face without the button stays unmarked.
  ASSERT_EQ(NewFormula(), 1);
  Type("d");
  SelectFont(FontNormal);
  Type("d");
  SelectFont(FontItalic);
  Type("d");
  EXPECT_EQ(marks(), "010");
  const MathLayout m = Layout();
  ASSERT_EQ(m.glyphs.size(), 3u);
  EXPECT_EQ(m.glyphs[0].glyph, f.Glyph(0x1D451));
  EXPECT_EQ(m.glyphs[1].glyph, f.Glyph('d'));
  EXPECT_EQ(m.glyphs[2].glyph, f.Glyph(0x1D451));
  // A mark on anything but a normal-face letter is refused by the reader.
  FormelStruct bad;
  std::string error;
  EXPECT_FALSE(FormulaFromJson(
      "{\"format\":\"vurk2\",\"version\":2,\"lines\":[{\"items\":[{\"type\":\"char\",\"font\":1,\"size\":0,"
      "\"value\":100,\"accent\":0,\"parentes\":0,\"upright\":true}],\"end\":{\"type\":\"none\",\"font\":0,\"size\":0}}]}",
      &bad, &error, nullptr, nullptr, nullptr));
  EXPECT_NE(error.find("only a character of the normal face can be marked upright"), std::string::npos) << error;
  EXPECT_TREE_OK();
}

// Aligned equations as amsmath sets them: a left column starts after an
// empty ordinary atom (the relation keeps its thick space), no gap between
// a right column and its left one, 10 pt between pairs, base lines 12 pt
// spread by the 3 pt jot apart.
TEST_F(MathLayoutTest, SetsAlignedColumnsAsAmsmath) {
  MathFont& f = Font();
  Formula("\\begin{aligned} a &= b & x &= y \\\\ c &= i & z &= w \\end{aligned}");
  const MathLayout m = Layout();
  auto glyph = [&](char32_t cp, int nth = 0) {
    const unsigned g = f.Glyph(cp);
    for (const MathGlyph& q : m.glyphs)
      if (q.glyph == g && nth-- == 0) return q;
    ADD_FAILURE() << "no glyph " << (unsigned)cp;
    return MathGlyph{};
  };
  const MathGlyph a = glyph(0x1D44E), c = glyph(0x1D450), eq1 = glyph('=', 0), eq2 = glyph('=', 1);
  const MathGlyph b = glyph(0x1D44F), x = glyph(0x1D465);
  const double thick = 10.0 * 5 / 18;
  EXPECT_NEAR(eq1.x, eq2.x, 1e-9) << "the left column starts at one x";
  EXPECT_NEAR(eq1.x - (a.x + Advance(a)), thick, 1e-6) << "no gap inside the pair, the relation's space kept";
  EXPECT_NEAR(c.y - a.y, -15, 1e-6) << "base lines 12 pt + jot apart";
  EXPECT_NEAR(x.x - (b.x + Advance(b)), 10, 1e-6) << "10 pt between pairs";
}

}  // namespace
