// Golden images of small formulas at 100 dpi, compared pixel for pixel with
// tests/golden/*.pbm. Regenerate: VURK2_REGEN_GOLDEN=1 ctest --test-dir build -R Golden
// (then look at build/test-scratch/golden-*/ *.png before committing).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "display/Write.h"
#include "support/render_support.h"
#include "support/treebuild.h"

namespace {

using namespace tb;

// One row of the table: a name paired with a function that builds the formula's tree. The rows are
// filled by brace initialisation, so the order of the two members matters.
struct GoldenCase {
  // Serves both as the key handed to MatchesGolden and as the suffix of the test's name.
  // GoogleTest accepts only letters, digits and underscores there and needs each name to be
  // unique; renaming a case also cuts it off from its stored image.
  const char* name;
  // A function rather than a finished tree, so that nothing is built during static initialisation:
  // the tree comes into being inside the test body, after the fixture's SetUp has run.
  std::function<LineStruct*()> line;
};
// Test names show the case's name rather than its bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

const GoldenCase kCases[] = {
    {"fraction", [] { return Line({Char('a'), Char('='), Fraction(Line(Text("x+1")), Line({Char('y', 0, FontItalic)}))}); }},
    {"root_index", [] { return Line({Root(Line({Char('3', SizeSmall)}), Line(Text("ab")))}); }},
    {"root_tall", [] { return Line({Root(Empty(SizeSmall), Line({Fraction(Line({Char('1')}), Line({Char('x')}))}))}); }},
    {"integral_limits",
     [] {
       // The upper limit comes first, then the lower one, then the integrand: this is f(x)dx from
       // a to b. The parentheses are plain characters in the line, not a Brackets item, so they
       // are not stretched.
       return Line({tb::Integral(Line({Char('b', SizeSmall)}), Line({Char('a', SizeSmall)}),
                             Line(Join({Text("f"), {Char('(')}, Text("x"), {Char(')')}, Text("dx")})))});
     }},
    {"sum_limits",
     [] { return Line(Join({Text("s="), {Summa(Line({Char('n', SizeSmall)}), Line(Text("k=1", SizeSmall)), Line(Text("k")))}})); }},
    {"product_wide_limit",
     [] { return Line(Join({Text("p="), {Summa(Empty(SizeSmall), Line(Text("i=1000", SizeSmall)), Line(Text("x")), 0, GlyphProduct)}})); }},
    {"lim", [] { return Line({Lim(Line(Join({Text("n"), {Char(0xAE, SizeSmall, FontGreek)}, Text("0", SizeSmall)})), Line(Text("x")))}); }},
    {"matrix_2x2",
     [] { return Line({Matrix(2, 2, {Line(Text("a")), Line(Text("c")), Line(Text("bb")), Line(Text("d"))})}); }},
    {"brackets",
     [] {
       // The tall fraction makes the first pair stretch, while the others enclose a single letter.
       // A closing code of 0 leaves out the right glyph, and the item then ends right after its
       // content.
       return Line({Brackets(Line({Fraction(Line({Char('1')}), Line({Char('2')}))})),
                    Brackets(Line(Text("x")), '[', ']'), Brackets(Line(Text("y")), '{', '}'),
                    Brackets(Line(Text("z")), '{', 0)});
     }},
    {"scripts",
     [] {
       // A script is an item of its own that follows its base, superscript first: x gets 2 above
       // and i below. The nullptr means there is no subscript line at all, and the second script
       // follows a bracket item instead of a character.
       return Line({Char('x'), Script(Line({Char('2', SizeSmall)}), Line({Char('i', SizeSmall)})),
                    Brackets(Line(Text("a+b"))), Script(Line({Char('n', SizeSmall)}), nullptr)});
     }},
    {"accent_dot", [] { return Line({Char('x', 0, FontNormal, AccentDot)}); }},
    {"accent_doubledot", [] { return Line({Char('x', 0, FontNormal, AccentDoubleDot)}); }},
    {"accent_arrow", [] { return Line({LineAccent(AccentArrow, Line(Text("AB")))}); }},
    {"accent_bar", [] { return Line({LineAccent(AccentBar, Line(Text("AB")))}); }},
    {"accent_hat", [] { return Line({LineAccent(AccentHat, Line(Text("AB")))}); }},
    {"accent_check", [] { return Line({LineAccent(AccentCheck, Line(Text("AB")))}); }},
    {"accent_tilde", [] { return Line({LineAccent(AccentTilde, Line(Text("a")))}); }},
    {"accent_widetilde", [] { return Line({LineAccent(AccentWideTilde, Line(Text("AB")))}); }},
    {"accent_breve", [] { return Line({LineAccent(AccentBreve, Line(Text("a")))}); }},
    {"accent_acute", [] { return Line({LineAccent(AccentAcute, Line(Text("a")))}); }},
    {"accent_grave", [] { return Line({LineAccent(AccentGrave, Line(Text("a")))}); }},
    {"accent_ring", [] { return Line({LineAccent(AccentRing, Line(Text("a")))}); }},
    {"accent_leftarrow", [] { return Line({LineAccent(AccentLeftArrow, Line(Text("AB")))}); }},
    {"accent_leftrightarrow", [] { return Line({LineAccent(AccentLeftRightArrow, Line(Text("AB")))}); }},
    {"accent_underline", [] { return Line({LineAccent(AccentUnderline, Line(Text("gy")))}); }},
    {"accent_overbrace", [] { return Line({Brace(AccentOverBrace, Line(Text("a+b")), Line(Text("n", SizeSmall)))}); }},
    {"accent_underbrace", [] { return Line({Brace(AccentUnderBrace, Line(Text("gy")), Line(Text("k=1", SizeSmall)))}); }},
    {"accent_frame", [] { return Line({LineAccent(AccentBox, Line(Text("gy")))}); }},
    {"accent_phantoms",
     [] {
       // The plain letters between the accented items act as position marks: if the width one of
       // these items takes up changes, every letter after it shifts and the comparison fails.
       return Line(Join({Text("a"), {LineAccent(AccentPhantom, Line(Text("bb")))}, Text("c"),
                         {LineAccent(AccentVPhantom, Line({Fraction(Line({Char('1')}), Line({Char('2')}))}))}, Text("d"),
                         {LineAccent(AccentHPhantom, Line(Text("WW")))}, Text("e")}));
     }},
    {"greek", [] { return Line({Char(0x61, 0, FontGreek), Char('+'), Char(0x62, 0, FontGreek), Char('=', 0), Char('c', 0, FontBoldItalic)}); }},
};

class Golden : public rendertest::RenderFixture, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(Golden, ImageMatches) {
  // Must come before the comparison, which is given only a name and no bitmap.
  Draw({GetParam().line()});
  EXPECT_TRUE(rendertest::MatchesGolden(GetParam().name));
}

// Names tests by case, as in Formulas/Golden.ImageMatches/root_tall, where the default would be
// the index, which shifts when a row is inserted.
INSTANTIATE_TEST_SUITE_P(Formulas, Golden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
