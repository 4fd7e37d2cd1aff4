// The user's own macros in the LaTeX reader: each kind of definition and use
// read as the text it stands for (a table of pairs), the limits against
// recursion with their exact messages and places, the read-what-you-can
// mode, a document's preamble with packages and text-mode junk, and the
// macro file beside the preferences.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "macros/LaTeXIn.h"
#include "shell/Prefs.h"
#include "tests/editor/editor_fixture.h"

namespace {

class LaTeXMacros : public EditorTest {
 protected:
  void TearDown() override {
    SetLaTeXMacros("");
    EditorTest::TearDown();
  }
  // Reads text into the empty formula; the tree picture, or "error: ...".
  static std::string Read(const std::string& text, bool lenient = false) {
    EXPECT_EQ(InitVurk(), 1);
    LaTeXReport r;
    if (!InsertLaTeX(text, lenient, &r)) return "error: " + r.Text();
    const std::string problem = treecheck::Check();
    if (!problem.empty()) return "tree: " + problem;
    return treecheck::Dump();
  }
};

// Each definition and use against the text it stands for.
TEST_F(LaTeXMacros, UsesReadAsTheirExpansion) {
  const struct {
    const char* id;
    const char* tex;
    const char* same;
  } cases[] = {
      {"no-args", "\\newcommand{\\half}{\\frac12}\\half+\\half", "\\frac12+\\frac12"},
      {"args", "\\newcommand\\pair[2]{(#1,#2)}\\pair{a}{b^2}", "(a,b^2)"},
      {"arg-tokens", "\\newcommand\\pair[2]{(#1,#2)}\\pair a\\alpha", "(a,\\alpha)"},
      {"default", "\\newcommand{\\norm}[2][2]{\\|#2\\|_{#1}}\\norm{x}+\\norm[p]{y}", "\\|x\\|_{2}+\\|y\\|_{p}"},
      {"starred", "\\newcommand*{\\e}{\\varepsilon}\\e", "\\varepsilon"},
      {"def", "\\def\\sq#1{#1^2}\\sq a+\\sq{b}", "a^2+b^2"},
      // delimited parameters: up to their text at brace level 0, one pair of braces around all of it dropped
      {"def-delimited", "\\def\\p#1.{(#1)}\\p a+b.+\\p{c.d}.", "(a+b)+(c.d)"},
      {"def-delimited-two", "\\def\\pt(#1,#2){P_{#1}^{#2}}\\pt(x,{y,z})", "P_{x}^{y,z}"},
      {"def-mixed", "\\def\\f#1#2;{#1/#2}\\f ab c;", "a/b c"},
      {"gdef-no-args", "\\gdef\\one{1}\\one", "1"},
      {"let", "\\let\\eps=\\varepsilon \\eps x", "\\varepsilon x"},
      {"let-copies-macro", "\\newcommand\\a{1}\\let\\b\\a\\renewcommand\\a{2}\\a\\b", "21"},
      {"renew", "\\newcommand\\a{1}\\renewcommand\\a{2}\\a", "2"},
      {"provide-keeps", "\\newcommand\\a{1}\\providecommand\\a{2}\\providecommand\\b{3}\\a\\b", "13"},
      {"operator", "\\DeclareMathOperator{\\tr}{tr}\\tr A", "\\operatorname{tr}A"},
      {"paired", "\\DeclarePairedDelimiter\\abs{\\lvert}{\\rvert}\\abs{x}+\\abs*{y}+\\abs[\\big]{z}",
       "\\left\\lvert x\\right\\rvert+\\left\\lvert y\\right\\rvert+\\left\\lvert z\\right\\rvert"},
      // a body ending in a control word stays apart from the letter after it
      {"control-word-end", "\\newcommand\\f[1]{#1\\cdot}\\f{a}b", "a\\cdot b"},
      {"arg-control-word", "\\newcommand\\g[1]{#1x}\\g\\alpha", "\\alpha x"},
      {"nested", "\\newcommand\\x{\\y}\\newcommand\\y{z}\\x", "z"},
      {"args-from-after", "\\newcommand\\fr{\\frac}\\fr ab", "\\frac ab"},
      {"hash", "\\newcommand\\h{\\#}\\h", "\\#"},
      {"in-text-eats-blank", "\\newcommand\\me{Bob}\\text{\\me is}", "\\text{Bobis}"},
      {"structures", "\\newcommand\\abs[1]{\\left|#1\\right|}\\abs{\\frac{1}{x}}", "\\left|\\frac{1}{x}\\right|"},
      {"comment-kept-out", "\\newcommand\\a{1% \\a\n}\\a", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.tex), Read(c.same)) << c.id;
}

// The limits, the malformed definitions and problems inside an expansion:
// exact message, at the macro's use in the text written.
TEST_F(LaTeXMacros, ProblemsNameTheirPlaceInTheTextWritten) {
  std::string huge = "\\def\\a{" + std::string(1000, 'x') + "}";
  for (char n = 'b'; n <= 'e'; ++n)
    huge += std::string("\\def\\") + n + "{" + [&] {
      std::string ten;
      for (int k = 0; k < 10; ++k) ten += std::string("\\") + char(n - 1);
      return ten;
    }() + "}";
  const struct {
    const char* id;
    std::string tex;
    const char* error;
  } cases[] = {
      {"depth", "a+\\def\\a{x\\a y}\\a", "line 1, column 16: macro \\a nested deeper than 100 levels"},
      {"loop", "\\def\\a{\\a}\n \\a", "line 2, column 2: more than 65536 macro expansions"},
      {"size", huge + "\n\\e", "line 2, column 1: macro expansion longer than 1048576 bytes"},
      {"missing-arg", "\\newcommand\\p[1]{#1}x\\p", "line 1, column 22: missing argument of \\p"},
      {"bad-count", "\\newcommand\\p[x]{#1}", "line 1, column 1: \\newcommand takes 0 to 9 arguments"},
      {"no-body", "x\\newcommand\\p", "line 1, column 2: \\newcommand needs its body in braces"},
      {"no-name", "\\renewcommand{p}{1}", "line 1, column 1: \\renewcommand needs a command name"},
      {"def-order", "\\def\\p#2{#2}", "line 1, column 1: \\def takes only the parameters #1 to #9 in order"},
      {"no-delimiter", "\\def\\p#1.{#1}x+\\p ab", "line 1, column 16: missing . after the argument of \\p"},
      {"no-prefix", "\\def\\p<#1>{#1}\\p a", "line 1, column 15: \\p is not followed by <"},
      {"unclosed-default", "\\newcommand\\p[1][0]{#1}\\p[3", "line 1, column 24: unclosed [ of \\p"},
      // a problem in a body is reported at the use; after it, in the text written
      {"in-body", "\\newcommand\\p{\\foo}x+\\p", "line 1, column 22: unknown command \\foo"},
      {"after-use", "\\newcommand\\p{ab}\\p+\n  \\foo", "line 2, column 3: unknown command \\foo"},
      {"unclosed-body", "\\newcommand\\p{\\frac{a}\n\\p", "line 1, column 1: \\newcommand needs its body in braces"},
      {"half-structure", "\\newcommand\\p{\\frac{a}}\n\\p", "line 2, column 1: missing argument of \\frac"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.tex), std::string("error: ") + c.error) << c.id;
  // a macro defined in one text is not known to the next
  EXPECT_EQ(Read("\\half"), "error: line 1, column 1: unknown command \\half");
}

// Read what you can: the expansion that breaks a limit is left out and
// listed; the rest is read.
TEST_F(LaTeXMacros, ReadWhatYouCanLeavesOutTheBrokenExpansion) {
  ASSERT_EQ(InitVurk(), 1);
  LaTeXReport r;
  ASSERT_TRUE(InsertLaTeX("a+\\def\\a{x\\a y}\\a+\\newcommand\\p[1]{#1}b\\p", true, &r));
  EXPECT_TREE_OK();
  const std::vector<std::string> skipped = {"line 1, column 16: macro \\a nested deeper than 100 levels",
                                            "line 1, column 40: missing argument of \\p"};
  EXPECT_EQ(r.skipped, skipped);
  // the 99 levels that were open are read; the 100th and its y's are not
  std::string expect = "a+";
  for (int k = 0; k < 100; ++k) expect += 'x';
  EXPECT_EQ(Read("a+\\def\\a{x\\a y}\\a+b", true), Read(expect + "+b"));
}

// A document's preamble as it is: the definitions it holds are taken, the
// packages, page setup, text-mode and @ commands passed over without a
// word, nothing after \begin{document}.
TEST_F(LaTeXMacros, PreambleGivesItsDefinitions) {
  const char* preamble =
      "\\documentclass[11pt,a4paper]{article}\n"
      "\\usepackage{amsmath,amssymb}\\usepackage[margin=1in]{geometry}\n"
      "\\title{Notes on \\emph{Groups}}\\author{A. N. Author}\\date{\\today}\n"
      "\\setlength{\\parindent}{0pt}\\pagestyle{plain}\n"
      "\\makeatletter\n"
      "\\def\\@maketitle{\\begin{center}\\@title\\end{center}}\n"
      "\\renewcommand\\section{\\@startsection{section}{1}{\\z@}{-3ex}{2ex}{\\bfseries}}\n"
      "\\makeatother\n"
      "\\newtheorem{thm}{Theorem}[section]\n"
      "\\newcommand{\\Z}{\\mathbf{Z}}\n"
      "\\newcommand{\\abs}[1]{\\left|#1\\right|}\n"
      "\\newcommand{\\inner}[2][V]{\\langle #2\\rangle_{#1}}\n"
      "\\DeclareMathOperator{\\Aut}{Aut}\n"
      "\\def\\d{\\mathrm{d}}\n"
      "\\let\\phi\\varphi\n"
      "\\def\\dot#1.{#1}\n"
      "\\begin{document}\n"
      "\\newcommand{\\late}{x}\n";
  EXPECT_EQ(SetLaTeXMacros(preamble), 8u);  // \section, \Z \abs \inner \Aut \d \phi \dot
  EXPECT_EQ(Read("\\Aut(\\Z)+\\abs{x}\\,\\d x+\\inner{u}+\\phi"),
            Read("\\operatorname{Aut}(\\mathbf{Z})+\\left|x\\right|\\,\\mathrm{d}x+\\langle u\\rangle_{V}+\\varphi"));
  EXPECT_EQ(Read("\\late"), "error: line 1, column 1: unknown command \\late");
  EXPECT_EQ(Read("\\dot a+b.=c"), Read("a+b=c"));
  // a text may replace a preamble's macro for itself
  EXPECT_EQ(Read("\\renewcommand\\Z{z}\\Z"), Read("z"));
  EXPECT_EQ(Read("\\Z"), Read("\\mathbf{Z}"));
  SetLaTeXMacros("");
  EXPECT_EQ(Read("\\Z"), "error: line 1, column 1: unknown command \\Z");
}

// The macro file beside the preferences: read when it changes, dropped when
// it goes.
TEST_F(LaTeXMacros, MacroFileBesideThePreferences) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vurk2-macros-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  SetPrefsPath((dir / "vurk2.cfg").string());
  EXPECT_EQ(LaTeXMacrosPath(), (dir / "macros.tex").string());
  const auto write = [&](const char* text) {
    std::ofstream out(dir / "macros.tex", std::ios::trunc);
    out << text;
  };
  write("\\newcommand\\R{\\mathbf{R}}");
  LoadLaTeXMacros();
  EXPECT_EQ(Read("x\\in\\R"), Read("x\\in\\mathbf{R}"));
  write("\\newcommand\\R{\\mathit{R}}\\newcommand\\C{C}");  // a different size: read again
  LoadLaTeXMacros();
  EXPECT_EQ(Read("\\R\\C"), Read("\\mathit{R}C"));
  std::filesystem::remove(dir / "macros.tex");
  LoadLaTeXMacros();
  EXPECT_EQ(Read("\\R"), "error: line 1, column 1: unknown command \\R");
  SetPrefsPath("");
  std::filesystem::remove_all(dir);
}

}  // namespace
